// The desktop tells a project file from other JSON by the opening bytes the installed MIME
// type declares (data/linux/velnor-fenzo-mime.xml), so every saved project must open with
// them, inside the range of bytes the desktop looks at.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <filesystem>

#include "storage/project_repository.h"
#include "support/test_support.h"

namespace vf {
namespace {
namespace fs = std::filesystem;

struct MagicMatch {
    std::string value;
    size_t last_offset = 0;  // the match may start anywhere from 0 to this
};

MagicMatch declared_magic() {
    QFile file(QString::fromStdString(
        (test::source_dir() / "data" / "linux" / "velnor-fenzo-mime.xml").string()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != u"match") continue;
        const auto attributes = xml.attributes();
        const QString range = attributes.value("offset").toString();  // "first:last"
        return {attributes.value("value").toString().toStdString(),
                range.section(':', 1).toULong()};
    }
    ADD_FAILURE() << "no <match> in the MIME type";
    return {};
}

TEST(ProjectFileType, EverySavedProjectOpensWithTheDeclaredBytes) {
    const MagicMatch magic = declared_magic();
    ASSERT_EQ(magic.value, R"("format": "vtl-builder")");
    struct Case {
        const char* name;
        Project project;
    };
    Project full;
    full.scenes = {{1, "Once upon a time", "1.png", "once upon a time"}};
    full.subtitles = {{0, 0.0, 2.0, "Once upon a time", "once upon a time"}};
    full.timeline.clips = {Clip{1, "1.png", 0.0, 2.0, "Once", 88.0, new_clip_id()}};
    full.timeline.duration = 2.0;
    Case cases[] = {{"empty", Project{}}, {"with clips", full}};

    QTemporaryDir dir;
    for (auto& c : cases) {
        const fs::path path = fs::path(dir.path().toStdString()) / "project.json";
        ProjectRepository().save(c.project, path.string());
        const std::string bytes = test::read_file(path);
        const size_t at = bytes.find(magic.value);
        ASSERT_NE(at, std::string::npos) << c.name << "\n" << bytes.substr(0, 200);
        EXPECT_LE(at, magic.last_offset) << c.name << "\n" << bytes.substr(0, 200);
    }
}

}  // namespace
}  // namespace vf
