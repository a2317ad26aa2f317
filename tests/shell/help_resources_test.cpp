// Finding the files that ship beside the program, and the sample project copied once into
// the user's folder and reused afterwards.
#include "shell/help_resources.h"

#include <gtest/gtest.h>

#include "i18n/i18n.h"
#include "shell/app_info.h"
#include "support/test_support.h"

namespace vf::test {
namespace {

class HelpResources : public ::testing::Test {
protected:
    void TearDown() override { set_language("en"); }
    fs::path root() const { return fs::path(temp_.path().toStdString()); }
    ResourceLocations locations(bool with_build = true) const {
        return {root() / "resources", with_build ? std::optional(root() / "build") : std::nullopt};
    }
    void make_sample(const fs::path& folder) const {
        write_file(folder / "story.txt", "Scene 1\nText: Hi.\nImage: 1.jpg\n");
        write_file(folder / "seslendirme.srt", "1\n00:00:00,000 --> 00:00:01,000\nHi.\n");
        write_file(folder / "gorseller" / "1.jpg", "jpeg bytes");
    }
    QTemporaryDir temp_;
};

TEST_F(HelpResources, TheInstalledFolderWinsOverTheBuildFolder) {
    struct Case {
        const char* name;
        std::function<std::optional<fs::path>(const ResourceLocations&)> find;
        fs::path file;
    };
    const Case cases[] = {
        {"guide", find_user_guide, "kilavuz/index.html"},
        {"notices", find_notices, "licenses/THIRD_PARTY_NOTICES.md"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.find(locations()), std::nullopt) << c.name;
        write_file(root() / "build" / c.file, "built");
        EXPECT_EQ(c.find(locations()), root() / "build" / c.file) << c.name;
        EXPECT_EQ(c.find(locations(false)), std::nullopt) << c.name;
        write_file(root() / "resources" / c.file, "installed");
        EXPECT_EQ(c.find(locations()), root() / "resources" / c.file) << c.name;
    }
}

TEST_F(HelpResources, ASampleFolderCountsOnlyWithItsStory) {
    fs::create_directories(root() / "resources" / "demo" / SAMPLE_PROJECT_NAME / "gorseller");
    EXPECT_EQ(find_sample_project(locations()), std::nullopt);
    make_sample(root() / "build" / "demo" / SAMPLE_PROJECT_NAME);
    EXPECT_EQ(find_sample_project(locations()), root() / "build" / "demo" / SAMPLE_PROJECT_NAME);
}

TEST_F(HelpResources, AnInstalledProgramFindsItsDataBesideItsOwnFolder) {
    // Wherever the prefix is (a package unpacked anywhere, /usr, /opt/...).
    const fs::path prefix = root() / "unpacked" / "usr";
    make_sample(prefix / "share" / "velnor-fenzo" / "demo" / SAMPLE_PROJECT_NAME);
    const ResourceLocations where = ResourceLocations::for_program_dir(prefix / "bin");
    EXPECT_EQ(where.build_resource_dir, std::nullopt);
    EXPECT_EQ(find_sample_project(where),
              prefix / "share" / "velnor-fenzo" / "demo" / SAMPLE_PROJECT_NAME);
}

TEST_F(HelpResources, OnlyTheFileTheBuildWritesNamesABuildFolder) {
    struct Case {
        const char* name;
        std::optional<std::string> file_text;
        std::optional<fs::path> expected;
    };
    const Case cases[] = {
        {"no file", std::nullopt, std::nullopt},
        {"empty file", "", std::nullopt},
        {"a folder", (root() / "staged").string() + "\n", root() / "staged"},
    };
    for (const auto& c : cases) {
        const fs::path program_dir = root() / c.name;
        fs::create_directories(program_dir);
        if (c.file_text) write_file(program_dir / BUILD_RESOURCES_FILE, *c.file_text);
        EXPECT_EQ(ResourceLocations::build_resource_dir_for(program_dir), c.expected) << c.name;
    }
    // A program run from inside the checkout does not find the checkout's own sample.
    EXPECT_EQ(find_sample_project(ResourceLocations::for_program_dir(source_dir() / "app")),
              std::nullopt);
}

TEST_F(HelpResources, TheSampleIsCopiedOnceAndTheCopyReused) {
    const fs::path sample = root() / "sample";
    make_sample(sample);
    const fs::path target = sample_target_dir(root() / "home");
    EXPECT_EQ(target, root() / "home" / "Documents" / "Velnor Fenzo - Sample");

    const SampleCopyResult first = prepare_sample_project(sample, target);
    ASSERT_TRUE(first.ok()) << first.error;
    EXPECT_TRUE(first.copied);
    EXPECT_EQ(read_file(target / "gorseller" / "1.jpg"), "jpeg bytes");

    // The user's changes survive the second open, and a changed bundle is not copied over.
    write_file(target / "story.txt", "my own story");
    write_file(sample / "story.txt", "a newer bundled story");
    const SampleCopyResult second = prepare_sample_project(sample, target);
    ASSERT_TRUE(second.ok()) << second.error;
    EXPECT_FALSE(second.copied);
    EXPECT_EQ(read_file(target / "story.txt"), "my own story");
    EXPECT_EQ(second.folder, target);
}

TEST_F(HelpResources, AFailedCopyLeavesNothingBehind) {
    const fs::path sample = root() / "sample";
    make_sample(sample);
    struct Case {
        const char* name;
        fs::path target;
        fs::path source;
    };
    write_file(root() / "a-file", "in the way");
    const Case cases[] = {
        {"parent is a file", root() / "a-file" / "Sample", sample},
        {"target is a file", root() / "a-file", sample},
        {"not a sample", root() / "out" / "Sample", root() / "nothing-here"},
        {"unwritable place", "/proc/velnor-sample", sample},
    };
    for (const auto& c : cases) {
        const SampleCopyResult result = prepare_sample_project(c.source, c.target);
        EXPECT_FALSE(result.ok()) << c.name;
        EXPECT_FALSE(result.copied) << c.name;
    }
    EXPECT_FALSE(fs::exists(root() / "out" / "Sample"));
    EXPECT_EQ(read_file(root() / "a-file"), "in the way");
}

TEST_F(HelpResources, TheBuildStagesEveryShippedFile) {
    const ResourceLocations build = ResourceLocations::for_program_dir(binary_dir());
    ASSERT_TRUE(build.build_resource_dir.has_value());
    const auto sample = find_sample_project(build);
    ASSERT_TRUE(sample.has_value());
    EXPECT_EQ(sample->parent_path().parent_path(), *build.build_resource_dir);
    const auto inputs = sample_inputs(*sample);
    std::vector<std::string> kinds;
    for (const auto& input : inputs) {
        kinds.push_back(input.kind);
        EXPECT_TRUE(fs::exists(input.path)) << input.path;
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"story", "subtitle", "audio", "images"}));
    EXPECT_TRUE(fs::is_regular_file(*sample / "gorseller" / "1.jpg"));
    EXPECT_TRUE(find_user_guide(build).has_value());
    EXPECT_TRUE(find_notices(build).has_value());
}

TEST_F(HelpResources, TheAboutTextIsTranslated) {
    set_language("en");
    const std::string english = about_html();
    for (const char* part : {APP_NAME, APP_VERSION, PUBLISHER, PUBLISHER_URL,
                             "Automatic editing for faceless YouTube videos.", "Version"})
        EXPECT_NE(english.find(part), std::string::npos) << part;
    set_language("tr");
    const std::string turkish = about_html();
    EXPECT_NE(turkish.find(t("Automatic editing for faceless YouTube videos.")), std::string::npos);
    EXPECT_EQ(turkish.find("Automatic editing for faceless YouTube videos."), std::string::npos);
    EXPECT_NE(sample_target_dir("/h").filename().string(), "Velnor Fenzo - Sample");
}

}  // namespace
}  // namespace vf::test
