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
    ResourceLocations locations(bool with_tree = true) const {
        return {root() / "resources", with_tree ? std::optional(root() / "tree") : std::nullopt};
    }
    void make_sample(const fs::path& folder) const {
        write_file(folder / "story.txt", "Scene 1\nText: Hi.\nImage: 1.jpg\n");
        write_file(folder / "seslendirme.srt", "1\n00:00:00,000 --> 00:00:01,000\nHi.\n");
        write_file(folder / "gorseller" / "1.jpg", "jpeg bytes");
    }
    QTemporaryDir temp_;
};

TEST_F(HelpResources, TheResourceFolderWinsOverTheDevelopmentTree) {
    struct Case {
        const char* name;
        std::function<std::optional<fs::path>(const ResourceLocations&)> find;
        fs::path installed;
        fs::path in_tree;
    };
    const Case cases[] = {
        {"guide", find_user_guide, "kilavuz/index.html", "docs/kilavuz/index.html"},
        {"notices", find_notices, "licenses/THIRD_PARTY_NOTICES.md",
         "packaging/THIRD_PARTY_NOTICES.md"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.find(locations()), std::nullopt) << c.name;
        write_file(root() / "tree" / c.in_tree, "tree");
        EXPECT_EQ(c.find(locations()), root() / "tree" / c.in_tree) << c.name;
        EXPECT_EQ(c.find(locations(false)), std::nullopt) << c.name;
        write_file(root() / "resources" / c.installed, "installed");
        EXPECT_EQ(c.find(locations()), root() / "resources" / c.installed) << c.name;
    }
}

TEST_F(HelpResources, ASampleFolderCountsOnlyWithItsStory) {
    fs::create_directories(root() / "resources" / "demo" / SAMPLE_PROJECT_NAME / "gorseller");
    EXPECT_EQ(find_sample_project(locations()), std::nullopt);
    make_sample(root() / "tree" / "demo" / SAMPLE_PROJECT_NAME);
    EXPECT_EQ(find_sample_project(locations()), root() / "tree" / "demo" / SAMPLE_PROJECT_NAME);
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

TEST_F(HelpResources, TheBundledSampleHoldsEveryInput) {
    const auto tree = ResourceLocations::find_source_root(binary_dir());
    ASSERT_EQ(tree, source_dir().lexically_normal());
    const auto sample = find_sample_project({root() / "none", tree});
    ASSERT_TRUE(sample.has_value());
    const auto inputs = sample_inputs(*sample);
    std::vector<std::string> kinds;
    for (const auto& input : inputs) {
        kinds.push_back(input.kind);
        EXPECT_TRUE(fs::exists(input.path)) << input.path;
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"story", "subtitle", "audio", "images"}));
    EXPECT_TRUE(fs::is_regular_file(*sample / "gorseller" / "1.jpg"));
    EXPECT_TRUE(find_user_guide({root() / "none", tree}).has_value());
    EXPECT_TRUE(find_notices({root() / "none", tree}).has_value());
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
