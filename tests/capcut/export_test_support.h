/*
 * Builds the inputs the export tests use and reads back what an export leaves behind. The media
 * makers write real files to disk, and add_still_clips and write_small_draft combine those files
 * with a Project or with a draft folder. small_draft and small_meta only build JSON in memory;
 * write_small_draft saves them, with the draft's media paths prefixed by TOKEN and the meta's
 * paths made absolute. fake_tools answers duration, size and last-frame queries by file name
 * alone, and prepare_fixture starts from a copied real draft and makes sure every file its media
 * materials point at exists. files_below, hidden_entries, has_code and find_code inspect an
 * export's output folders and its reports.
 */
#pragma once
// Generated media, projects and drafts for the export tests: stills drawn with QImage,
// videos and narration made with ffmpeg and sox, small drafts written as JSON, and real
// CapCut drafts prepared with stand-in files for the media their authors' disks held.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "capcut/draft_analyzer.h"
#include "capcut/draft_json.h"
#include "capcut/draft_layout.h"
#include "capcut/draft_validator.h"
#include "capcut/json_values.h"
#include "capcut/video_fitting.h"
#include "capcut_test_support.h"
#include "models/project.h"
#include "support/test_support.h"

namespace vf::test {

// Duration given to both photo materials in small_draft. It has no link to the 2 s and 3 s their
// segments show, because segments carry their own source and target ranges.
inline constexpr std::int64_t PHOTO_DURATION = 10800000000LL;
// Prefix that write_small_draft puts on small_draft's media paths. prepare_fixture treats any
// stored path containing "##" as inside the draft, so it creates that file in place instead of
// repointing the path.
inline const std::string TOKEN = "##_draftpath_placeholder_0E685133-18CE-45ED-8CB8-2904A212EC80_##";

// Saves a solid-colour still whose hue is (seed * 37) % 360. Seed 2 gives hue 74, and seeds 0 to
// 359 all give different hues because 37 and 360 share no factor.
inline void make_still(const fs::path& path, int width, int height, int seed = 0) {
    fs::create_directories(path.parent_path());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 37) % 360, 200, 200));
    const std::string ext = path.extension().string();
    // Only a ".png" extension gives PNG; ".jpg", any other extension or no extension is saved as
    // JPEG.
    const char* format = (ext == ".png") ? "PNG" : "JPEG";
    // A fatal gtest assertion in a void helper returns from the helper only. After a failed save
    // the failure is recorded and the calling test keeps running.
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), format)) << path;
}

// Bytes that are sound or video by their header only: for tests whose tools never decode.
inline std::string wav_stub() {
    // The explicit length keeps the zero bytes inside the header; built from the literal alone,
    // the string would end at the first zero byte.
    return std::string("RIFF\x24\0\0\0WAVEfmt ", 16) + "narration stand-in";
}
inline std::string mp4_stub() {
    // The first byte is zero, so without the length 16 this header would be an empty string.
    return std::string(
               "\0\0\0\x18"
               "ftypisom\0\0\x02\0",
               16) +
           "video stand-in";
}

// A project of `count` one-second clips, each on its own small still in folder/img, over a
// narration stub in folder: the export tests' usual input.
inline void add_still_clips(Project& project, const fs::path& folder, int count) {
    // Clip i covers i-1 to i seconds, so each clip's end meets the next clip's start. For i = 3
    // the still is "03.png", 24 by 8 pixels, and each still differs in width and colour. A tenth
    // clip would be named "010.png".
    for (int i = 1; i <= count; ++i) {
        const std::string name = fmt::format("0{}.png", i);
        make_still(folder / "img" / name, 8 * i, 8, i);
        project.images[name] = (folder / "img" / name).string();
        Clip clip;
        clip.scene = i;
        clip.image = name;
        clip.start = i - 1;
        clip.end = i;
        project.timeline.clips.push_back(clip);
    }
    write_file(folder / "narr.wav", wav_stub());
    project.paths.audio = (folder / "narr.wav").string();
    // Set to count seconds, which equals the last clip's end.
    project.audio_duration = count;
}

// Needs ffmpeg with libx264 on the PATH. The 64x48 frame matches the size fake_tools reports, and
// the function returns run_command's result instead of asserting it.
inline bool make_video(const fs::path& path, double seconds) {
    fs::create_directories(path.parent_path());
    return run_command(fmt::format(
        "ffmpeg -v error -y -f lavfi -i color=c=blue:s=64x48:r=10 -t {} -pix_fmt yuv420p -c:v "
        "libx264 '{}'",
        seconds, path.string()));
}

// Reads a document written by the export (or any JSON file).
inline Json load_doc(const fs::path& path) {
    return load_draft_json(path);
}

// Tools that never decode: video lengths from a table (whose videos are 64x48), last
// frames drawn as stills,
// audio lengths from a table; copying stays real.
inline ReplacerTools fake_tools(std::map<std::string, double> video_seconds,
                                std::map<std::string, double> audio_seconds = {},
                                bool frames_work = true) {
    // Starting from the system tools keeps every member not replaced below working on real files,
    // copying among them.
    ReplacerTools tools = ReplacerTools::system();
    // Lookups use the file name only, so files with the same name in two folders share one entry,
    // and a name missing from the table gets no duration. The maps are captured by value, so the
    // tools still work after the arguments are gone.
    tools.video_duration = [video_seconds](const std::string& path) -> std::optional<double> {
        auto it = video_seconds.find(fs::path(path).filename().string());
        if (it == video_seconds.end()) return std::nullopt;
        return it->second;
    };
    // Ignores the source video and writes a 16x9 red JPEG at quality 92 to out. With frames_work
    // false it writes nothing and returns false, as a failed extraction would.
    tools.last_frame = [frames_work](const std::string&, const std::string& out) {
        if (!frames_work) return false;
        QImage image(16, 9, QImage::Format_RGB32);
        image.fill(Qt::red);
        return image.save(QString::fromStdString(out), "JPEG", 92);
    };
    // Every video named in video_seconds reports 64x48; any other name gets no size.
    tools.video_size = [video_seconds](const std::string& path) -> std::optional<ImageSize> {
        if (!video_seconds.count(fs::path(path).filename().string())) return std::nullopt;
        return ImageSize{64, 48};
    };
    tools.audio_duration = [audio_seconds](const std::string& path) -> std::optional<double> {
        auto it = audio_seconds.find(fs::path(path).filename().string());
        if (it == audio_seconds.end()) return std::nullopt;
        return it->second;
    };
    return tools;
}

// A small draft in CapCut's shape: a main video track with two photo clips, a text track
// whose clip shares one canvas with the first photo clip, and a 60 s music clip.
inline Json small_draft(const std::string& photo_path, const std::string& music_path) {
    // Each segment refers to its own speed material (SPEED-A, SPEED-B or SPEED-M) through
    // extra_material_refs.
    auto speed = [](const char* id) {
        return Json{
            {"curve_speed", nullptr}, {"id", id}, {"mode", 0}, {"speed", 1.0}, {"type", "speed"}};
    };
    auto photo = [&](const char* id) {
        return Json{{"duration", PHOTO_DURATION},
                    {"has_audio", false},
                    {"height", 10},
                    {"id", id},
                    {"local_material_id", "abc"},
                    {"material_name", "sample.png"},
                    {"path", photo_path},
                    {"type", "photo"},
                    {"width", 10}};
    };
    // Every source range starts at 0 and lasts as long as the target range; start only places the
    // segment on the timeline.
    auto segment = [](const char* id, const char* material, Json refs, std::int64_t start,
                      std::int64_t duration) {
        return Json{{"extra_material_refs", refs},
                    {"id", id},
                    {"last_nonzero_volume", 1.0},
                    {"material_id", material},
                    {"source_timerange", Json{{"duration", duration}, {"start", 0}}},
                    {"speed", 1.0},
                    {"target_timerange", Json{{"duration", duration}, {"start", start}}},
                    {"volume", 1.0}};
    };
    Json draft = Json::object();
    draft["canvas_config"] = Json{{"height", 1080}, {"ratio", "16:9"}, {"width", 1920}};
    draft["custom_member"] = Json{{"kept", true}};
    // 60000000 microseconds, the same as the music segment's length.
    draft["duration"] = 60000000;
    draft["fps"] = 30.0;
    draft["id"] = "0F6A1E8C-1B6A-4A57-9A0F-6C3F7E2B9D11";
    draft["materials"] =
        Json{{"audios", Json::array({Json{{"duration", 60000000},
                                          {"id", "MUSIC-MAT"},
                                          {"local_material_id", ""},
                                          {"music_id", "5f3c1d2e-aaaa-bbbb-cccc-111122223333"},
                                          {"name", "music.mp3"},
                                          {"path", music_path},
                                          {"type", "extract_music"}}})},
             {"beats", Json::array({Json{{"id", "BEAT-1"}, {"type", "beats"}}})},
             {"canvases", Json::array({Json{{"id", "CANVAS-SHARED"}, {"type", "canvas_color"}},
                                       Json{{"id", "CANVAS-B"}, {"type", "canvas_color"}}})},
             {"images", Json::array()},
             {"speeds", Json::array({speed("SPEED-A"), speed("SPEED-B"), speed("SPEED-M")})},
             {"texts", Json::array({Json{{"id", "TEXT-1"}, {"type", "text"}}})},
             {"videos", Json::array({photo("PHOTO-A"), photo("PHOTO-B")})}};
    draft["new_version"] = "110.0.0";
    // The main track runs SEG-A from 0 to 2 s and SEG-B from 2 s to 5 s, so the two meet at
    // 2000000.
    Json main_segments = Json::array(
        {segment("SEG-A", "PHOTO-A", Json::array({"SPEED-A", "CANVAS-SHARED"}), 0, 2000000),
         segment("SEG-B", "PHOTO-B", Json::array({"SPEED-B", "CANVAS-B"}), 2000000, 3000000)});
    // The text segment covers both photo segments (0 to 5 s) and refers to CANVAS-SHARED, the same
    // canvas SEG-A uses. Its source range is then set to null.
    Json text_segment = segment("SEG-T", "TEXT-1", Json::array({"CANVAS-SHARED"}), 0, 5000000);
    text_segment["source_timerange"] = nullptr;
    Json music_segment =
        segment("SEG-M", "MUSIC-MAT", Json::array({"SPEED-M", "BEAT-1"}), 0, 60000000);
    draft["tracks"] = Json::array({Json{{"attribute", 0},
                                        {"flag", 0},
                                        {"id", "TRACK-MAIN"},
                                        {"segments", main_segments},
                                        {"type", "video"}},
                                   Json{{"attribute", 0},
                                        {"flag", 0},
                                        {"id", "TRACK-TEXT"},
                                        {"segments", Json::array({text_segment})},
                                        {"type", "text"}},
                                   Json{{"attribute", 0},
                                        {"flag", 0},
                                        {"id", "TRACK-MUSIC"},
                                        {"segments", Json::array({music_segment})},
                                        {"type", "audio"}}});
    draft["version"] = 360000;
    return draft;
}

inline Json small_meta(const std::string& photo_file, const std::string& music_file) {
    // Each item reports duration 5000000 and a size of 10 by 10, whatever file it names;
    // extra_info holds the file name alone.
    auto item = [](const char* id, const std::string& file, const char* kind) {
        return Json{{"create_time", 1},
                    {"duration", 5000000},
                    {"extra_info", fs::path(file).filename().string()},
                    {"file_Path", file},
                    {"height", 10},
                    {"id", id},
                    {"import_time", 1},
                    {"import_time_ms", 1},
                    {"md5", "x"},
                    {"metetype", kind},
                    {"roughcut_time_range", Json{{"duration", -1}, {"start", -1}}},
                    {"type", 0},
                    {"width", 10}};
    };
    // The first group's values mix the two file items with an entry that has no file_Path, and the
    // second group (type 1) is empty.
    return Json{{"draft_fold_path", "/somewhere/template"},
                {"draft_id", "8d4b6c1e-0000-4000-8000-00000000abcd"},
                {"draft_materials",
                 Json::array({Json{{"type", 0},
                                   {"value",
                                    Json::array({item("0a1b-photo", photo_file, "photo"),
                                                 item("0a1b-music", music_file, "music"),
                                                 Json{{"id", "internal"}, {"metetype", "none"}}})}},
                              Json{{"type", 1}, {"value", Json::array()}}})},
                {"draft_name", "template"},
                {"draft_root_path", "/somewhere"},
                {"tm_draft_create", 1},
                {"tm_draft_modified", 1},
                {"tm_duration", 60000000}};
}

// Writes the small draft with placeholder media paths and its media files.
inline fs::path write_small_draft(const fs::path& dir,
                                  const std::function<void(Json&, Json&)>& edit = {}) {
    // Media files are written first, under Resources/local, which is where the TOKEN paths in the
    // draft point.
    fs::create_directories(dir / "Resources" / "local");
    make_still(dir / "Resources" / "local" / "sample.png", 10, 10);
    write_file(dir / "Resources" / "local" / "music.mp3", "stand-in music");
    Json draft =
        small_draft(TOKEN + "/Resources/local/sample.png", TOKEN + "/Resources/local/music.mp3");
    // Unlike the draft, the meta gets absolute paths into dir.
    Json meta = small_meta((dir / "Resources/local/sample.png").string(),
                           (dir / "Resources/local/music.mp3").string());
    // The edit runs after both documents are built and before either is saved, so a test's change
    // to draft or meta gets written. An empty function is skipped.
    if (edit) edit(draft, meta);
    save_draft_json(dir / "draft_info.json", draft);
    save_draft_json(dir / "draft_meta_info.json", meta);
    return dir;
}

// Drive letters and other systems' roots: paths that only existed on the author's disk.
inline bool is_foreign_absolute(const std::string& path) {
    // A letter, then a colon, then at least one more character counts as a drive path: "D:\\a.mp3"
    // gives true, while "C:" alone falls through to the slash test and gives false. A leading "/"
    // also counts, which on a POSIX host includes local paths, but prepare_fixture only asks after
    // fs::exists has failed.
    if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':')
        return true;
    return !path.empty() && path[0] == '/';
}

// A writable copy of a real draft whose media files exist: files the draft keeps inside
// itself are created in place; paths into the author's disk are pointed at stand-ins.
inline fs::path prepare_fixture(const std::string& name, const TempFolder& temp) {
    const fs::path dir = copy_fixture(name, temp);
    DraftAnalyzer analyzer(dir);
    bool changed = false;
    int n = 0;
    // Only media categories with a non-empty string path are handled, and paths that already
    // resolve to an existing file are left as they are.
    for (const IndexedMaterial& entry : analyzer.material_index()) {
        if (!is_media_category(entry.category)) continue;
        Json* path = json_member(*entry.material, "path");
        if (!path || !path->is_string() || path->get<std::string>().empty()) continue;
        const std::string stored = path->get<std::string>();
        const fs::path resolved = resolve_media_path(stored, dir);
        if (fs::exists(resolved)) continue;
        // A foreign absolute path without "##" gets a replacement file under temp/standins, named
        // counter_filename: if "C:\\m\\song.mp3" is the first, it becomes "1_song.mp3". The
        // counter keeps two materials with the same file name apart. When no separator is found,
        // npos + 1 wraps to 0 and the whole string is used.
        if (stored.find("##") == std::string::npos && is_foreign_absolute(stored)) {
            const size_t slash = stored.find_last_of("/\\");
            const fs::path standin =
                temp / "standins" / fmt::format("{}_{}", ++n, stored.substr(slash + 1));
            write_file(standin, "stand-in for " + stored);
            *path = standin.string();
            changed = true;
        } else {
            // For paths inside the draft or carrying "##", the file is created where
            // resolve_media_path points and the draft text is not changed.
            write_file(resolved, "stand-in for " + stored);
        }
    }
    // The draft is saved only when some path was rewritten; files created in place need no JSON
    // change.
    if (changed) analyzer.save();
    return dir;
}

// Relative paths of every regular file below a folder.
inline std::set<std::string> files_below(const fs::path& dir) {
    // generic_string gives forward slashes on every platform, and the set keeps the paths sorted.
    // Folders themselves are not listed.
    std::set<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file())
            out.insert(entry.path().lexically_relative(dir).generic_string());
    return out;
}

// Entries of a folder whose name starts with "." (work folders of exports).
inline std::vector<std::string> hidden_entries(const fs::path& dir) {
    std::vector<std::string> out;
    // Only direct children are checked. rfind from position 0 is a starts-with test, and the full
    // paths of both files and folders are returned.
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind(".", 0) == 0)
            out.push_back(entry.path().string());
    return out;
}

// True when any entry of report.issues, whatever its severity, has the code.
inline bool has_code(const ValidationReport& report, const std::string& code) {
    for (const auto& issue : report.issues)
        if (issue.code == code) return true;
    return false;
}

// Returns the first matching issue, or nullptr if there is none. The pointer points into
// report.issues and stays valid only while that vector is unchanged.
inline const ValidationIssue* find_code(const ValidationReport& report, const std::string& code) {
    for (const auto& issue : report.issues)
        if (issue.code == code) return &issue;
    return nullptr;
}

}  // namespace vf::test
