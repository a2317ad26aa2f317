// Where file choosers open: the caller's places first, then the folder last used for the
// same kind (kept between runs), then the caller's usual place, then home.
#include "shell/start_folders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include "models/project.h"
#include "support/test_support.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

class StartFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = dir_.path();
        for (const char* folder : {"project", "images", "last", "usual"})
            QDir(root_).mkpath(folder);
        test::write_file(fs::path(path("project/story.txt").toStdString()), "Scene 1");
    }
    QString path(const QString& relative) const { return QDir(root_).filePath(relative); }
    std::unique_ptr<QSettings> store() const {
        return std::make_unique<QSettings>(path("folders.ini"), QSettings::IniFormat);
    }

    QTemporaryDir dir_;
    QString root_;
};

TEST_F(StartFoldersTest, FirstExistingPlaceThenLastUsedThenUsualThenHome) {
    StartFolders folders;
    folders.remember("image", path("last/picked.png"));
    const struct {
        StartHint hint;
        QString start;
    } cases[] = {
        {{"image", {path("project/story.txt"), path("images")}, path("usual")}, path("project")},
        {{"image", {path("gone/story.txt"), path("images")}, path("usual")}, path("images")},
        {{"image", {"", path("gone")}, path("usual")}, path("last")},
        {{"story", {path("gone")}, path("usual")}, path("usual")},
        {{"story", {}, path("gone")}, QDir::homePath()},
        {{"", {}, {}}, QDir::homePath()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(folders.start_for(c.hint), c.start) << c.hint.kind.toStdString();
}

TEST_F(StartFoldersTest, LastFoldersPerKindOutliveTheRun) {
    {
        StartFolders folders(store());
        folders.remember("project", path("project/new-name.json"));  // not written yet
        folders.remember("images", path("images"));
        folders.remember("", path("usual"));  // a chooser of no kind remembers nothing
    }
    StartFolders next_run(store());
    EXPECT_EQ(next_run.start_for({"project", {}, {}}), path("project"));
    EXPECT_EQ(next_run.start_for({"images", {}, {}}), path("images"));
    EXPECT_EQ(next_run.start_for({"audio", {}, {}}), QDir::homePath());
    // A remembered folder that has since gone is passed over.
    QDir(path("images")).removeRecursively();
    EXPECT_EQ(next_run.start_for({"images", {}, path("usual")}), path("usual"));
}

TEST_F(StartFoldersTest, ProjectPlacesInOrder) {
    Project project;
    project.paths.audio = "/a/voice.mp3";
    project.paths.images_dir = "/a/images";
    project.paths.story = "";
    EXPECT_EQ(project_places(project, std::string("/p/timeline.json")),
              (QStringList{"/p/timeline.json", "/a/voice.mp3", "/a/images"}));
    EXPECT_EQ(project_places(Project{}), QStringList{});
}

}  // namespace
}  // namespace vf
