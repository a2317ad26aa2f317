/*
 * Runs ProjectRepository's save and load against real files in temporary folders. Saving must
 * create missing parent folders and write pretty-printed UTF-8 that loads back equal. New files
 * must get fixed permission bits, while an existing file keeps its own. Any failure must leave the
 * old file intact, with no ".timeline_" temporary behind. Loading must refuse missing, malformed,
 * foreign, newer-format and deeply nested files with exact messages.
 */
#include "storage/project_repository.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <csignal>
#include <filesystem>

#include "support/test_support.h"

namespace vf {
namespace {
namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

// Puts Polish and Turkish letters in every text field, so escaped or mangled non-ASCII bytes fail
// both the raw-text search and the round-trip equality.
Project polish_turkish_project() {
    Project p;
    p.scenes = {{1, "Zażółć gęślą jaźń. Şimdi ığdır!", "1.png", "zazolc gesla jazn simdi igdir"}};
    p.subtitles = {{0, 0.0, 2.0, "Zażółć gęślą jaźń", "zazolc gesla jazn"}};
    p.timeline.clips = {Clip{1, "1.png", 0.0, 2.0, "Zażółć", 88.0, new_clip_id()}};
    p.timeline.duration = 2.0;
    return p;
}

// rfind at position 0 only matches at the start of the name, so this counts names that begin with
// the temporary-file prefix.
int count_temp_files(const fs::path& dir) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(".timeline_", 0) == 0) ++n;
    return n;
}

// Masking with 0777 keeps only the permission bits. If stat fails, the zero-initialised struct
// yields 0, which no expectation accepts.
mode_t mode_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

TEST(ProjectRepository, NonAsciiTextIsReadableUtf8AndReadsBackEqual) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("nested/deeper/story.json").toStdString();
    ProjectRepository repo;
    Project p = polish_turkish_project();
    // save takes the project by reference and must stamp modified no earlier than before, so the
    // equality check after load includes that stamp.
    const double before = p.modified;
    repo.save(p, path);  // the folder does not exist yet
    EXPECT_GE(p.modified, before);
    const std::string text = read_file(path);
    EXPECT_NE(text.find("Zażółć gęślą jaźń"), std::string::npos);
    EXPECT_NE(text.find("\n  \"format\": \"vtl-builder\""), std::string::npos);
    EXPECT_EQ(repo.load(path), p);
}

TEST(ProjectRepository, PermissionBits) {
    QTemporaryDir dir;
    ProjectRepository repo;
    Project p;
    const fs::path fresh = dir.filePath("fresh.json").toStdString();
    // Under umask 0077 a plain create would give 0600, so expecting 0644 checks that save sets the
    // bits of new files itself. The mask is restored before asserting, so later tests see the old
    // mask.
    const mode_t old_mask = ::umask(0077);
    repo.save(p, fresh.string());
    ::umask(old_mask);
    EXPECT_EQ(mode_of(fresh), 0644u);

    const fs::path kept = dir.filePath("kept.json").toStdString();
    write_file(kept, "{}");
    ::chmod(kept.c_str(), 0600);
    repo.save(p, kept.string());
    EXPECT_EQ(mode_of(kept), 0600u);
    EXPECT_EQ(count_temp_files(dir.path().toStdString()), 0);
}

TEST(ProjectRepository, FailedWriteKeepsOldFileAndLeavesNoTemp) {
    QTemporaryDir dir;
    const fs::path path = dir.filePath("timeline.json").toStdString();
    ProjectRepository repo;
    Project small;
    repo.save(small, path.string());
    const std::string old_text = read_file(path);

    // A file-size limit makes the write fail midway, as a full disk would.
    Project big = polish_turkish_project();
    big.scenes.resize(5000, big.scenes[0]);
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Going past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. Once ignored, the
    // oversized write fails with an error instead, so save can throw.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered, so restoring saved later needs no privilege.
    limited.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    try {
        repo.save(big, path.string());
        ADD_FAILURE() << "save should fail";
    } catch (const ProjectRepositoryError& e) {
        EXPECT_EQ(
            std::string(e.what()).rfind("Could not save project to " + path.string() + ": ", 0), 0u)
            << e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(read_file(path), old_text);
    EXPECT_EQ(count_temp_files(dir.path().toStdString()), 0);
}

TEST(ProjectRepository, RenameOntoFolderFailsCleanly) {
    QTemporaryDir dir;
    const fs::path target = dir.filePath("occupied.json").toStdString();
    // A non-empty folder at the target path cannot be replaced, so save must throw and still
    // remove any temporary it made.
    fs::create_directories(target / "child");
    ProjectRepository repo;
    Project p;
    EXPECT_THROW(repo.save(p, target.string()), ProjectRepositoryError);
    EXPECT_EQ(count_temp_files(dir.path().toStdString()), 0);
}

TEST(ProjectRepository, LoadErrors) {
    QTemporaryDir dir;
    ProjectRepository repo;
    struct Case {
        const char* name;
        std::string content;
        std::string message_start;
    } cases[] = {
        {"missing.json", "", "Could not load project from "},
        {"garbage.json", "{not json", "Could not load project from "},
        {"bad_utf8.json", "{\"format\": \"vtl-builder\", \"x\": \"\xff\xfe\"}",
         "Could not load project from "},
        {"array.json", "[1, 2]", ""},
        {"no_format.json", "{\"version\": 1}", ""},
        {"other.json", "{\"format\": \"other\"}", ""},
        {"bad_type.json", R"({"format": "vtl-builder", "story": [{"number": {}}]})",
         "Could not load project from "},
        {"newer.json", R"({"format": "vtl-builder", "version": 2})", ""},
    };
    for (const auto& c : cases) {
        const std::string path = dir.filePath(c.name).toStdString();
        if (std::string(c.name) != "missing.json") write_file(path, c.content);
        try {
            repo.load(path);
            ADD_FAILURE() << c.name << " loaded";
        } catch (const ProjectRepositoryError& e) {
            const bool newer = std::string(c.name) == "newer.json";
            // There are three shapes of message. newer.json needs the full update sentence naming
            // format 2. An empty message_start needs the full "is not a project file" sentence, as
            // for "[1, 2]" or a missing or other format. Every other case needs "Could not load
            // project from <path>: " at the start.
            const std::string expected =
                newer ? path +
                            " was saved by a newer version of Velnor Fenzo (project format 2); "
                            "update the program to open it."
                : c.message_start.empty() ? path + " is not an Velnor Fenzo project file."
                                          : c.message_start + path + ": ";
            if (c.message_start.empty())
                EXPECT_EQ(e.what(), expected) << c.name;
            else
                EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u)
                    << c.name << ": " << e.what();
        }
    }
}

// nested(3) is "[[[]]]".
std::string nested(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// Files nested far beyond anything the program writes, under any member, are refused
// with a message instead of overflowing the stack.
TEST(ProjectRepository, DeeplyNestedFileIsDamagedNotACrash) {
    QTemporaryDir dir;
    ProjectRepository repo;
    const std::string deep = nested(50000);
    // The deep array sits under "view", inside a story entry, after a string of 600 '[', and as
    // the whole file. Each must give the damaged-file message.
    for (const std::string& text :
         {R"({"format": "vtl-builder", "view": )" + deep + "}",
          R"({"format": "vtl-builder", "story": [{"number": 1, "text": )" + deep + "}]}",
          R"({"format": "vtl-builder", "x": ")" + std::string(600, '[') + R"(", "y": )" + deep +
              "}",
          deep}) {
        const std::string path = dir.filePath("deep.json").toStdString();
        write_file(path, text);
        try {
            repo.load(path);
            ADD_FAILURE() << "loaded";
        } catch (const ProjectRepositoryError& e) {
            EXPECT_NE(std::string(e.what()).find("project file is damaged"), std::string::npos)
                << e.what();
        }
    }
    // Brackets inside strings are text, not nesting.
    Project p;
    p.scenes = {{1, std::string(5000, '['), "", ""}};
    const std::string ok = dir.filePath("brackets.json").toStdString();
    repo.save(p, ok);
    EXPECT_EQ(repo.load(ok).scenes.at(0).text, p.scenes[0].text);
}

TEST(ProjectRepository, AutosavePathAppendsSuffix) {
    // The suffix goes after the full name, whether or not it has an extension.
    EXPECT_EQ(ProjectRepository::autosave_path("/a/b/story.json"), "/a/b/story.json.autosave");
    EXPECT_EQ(ProjectRepository::autosave_path("/a/b/noext"), "/a/b/noext.autosave");
}

}  // namespace
}  // namespace vf
