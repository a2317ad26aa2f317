// The id graph of a draft: definitions, references, broken and unused ids, removal.
#include <gtest/gtest.h>

#include "capcut/draft_analyzer.h"
#include "capcut/reference_resolver.h"
#include "capcut_test_support.h"

namespace vf {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// Two tracks sharing material "M1"; "M3" is referenced only from another material.
constexpr const char* GRAPH = R"({
  "id": "PROJECT",
  "tracks": [
    {"id": "T1", "type": "video", "segments": [
      {"id": "S1", "material_id": "M1", "extra_material_refs": ["X1", "none", 5, "T1"]},
      {"id": "S2", "material_id": "None", "extra_material_refs": null},
      {"material_id": "GONE"},
      {"id": "S4"},
      "not a segment"]},
    {"id": "T2", "type": "video", "segments": [
      {"id": "S5", "material_id": "M1", "extra_material_refs": ["ZZZ", "AAA"]},
      {"id": "S5", "material_id": "M2"}]},
    {"id": "T3", "segments": null}
  ],
  "materials": {
    "videos": [{"id": "M1", "link": "M3"}, {"id": "M2"}, {"id": "M3", "crop": {"id": "NESTED"}}],
    "speeds": [{"id": "X1"}, {"id": 9}, "junk"],
    "broken": {"id": "CATEGORY_OBJECT"}
  }
})";

// The analyzer sits in an optional so it can be built in SetUp, after the draft files are written;
// the fixture's members are constructed before SetUp runs.
class ReferenceResolverTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::write_file(temp_ / "draft_info.json", GRAPH);
        test::write_file(temp_ / "draft_meta_info.json", "{}");
        analyzer_.emplace(temp_.path());
    }
    TempFolder temp_;
    std::optional<DraftAnalyzer> analyzer_;
};

// Every text "id" counts, including the nested crop id and the id of the category object; the
// numeric id 9 does not.
TEST_F(ReferenceResolverTest, DefinitionsAreEveryTextIdAnywhere) {
    ReferenceResolver r(*analyzer_);
    const auto ids = r.defined_ids();
    for (const char* id : {"PROJECT", "T1", "S1", "M1", "M3", "NESTED", "X1", "CATEGORY_OBJECT"})
        EXPECT_TRUE(ids.count(id)) << id;
    EXPECT_FALSE(ids.count("9"));
}

TEST_F(ReferenceResolverTest, ReferencesComeOnlyFromSegments) {
    ReferenceResolver r(*analyzer_);
    // S1 drops "none" and 5, and S2 drops "None" and its null list; a segment without an id
    // appears as "?", S4 has no references and is left out, as are the string entry and T3's null
    // segments.
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"S1", {"M1", "X1", "T1"}},
        {"?", {"GONE"}},
        {"S5", {"M2"}},  // a later segment with the same id replaces the list in place
    };
    EXPECT_EQ(r.referenced_ids(), expected);
    // Track ids count as defined, so referring to one is not broken.
    EXPECT_EQ(r.broken_references(), std::vector<std::string>{"GONE"});
    // M3 is referenced only by M1's "link", and only segment references count, so it is unused.
    const std::vector<std::pair<std::string, std::string>> unused = {{"videos", "M3"}};
    EXPECT_EQ(r.unused_materials(), unused);
}

TEST_F(ReferenceResolverTest, RemovesOnlyUnreferencedMaterialsUnlessTold) {
    ReferenceResolver r(*analyzer_);
    // Both are still referenced by segments, so nothing is removed.
    EXPECT_EQ(r.remove_materials({"M1", "M2"}), 0);  // still used by segments
    // Only M3 is removed: CATEGORY_OBJECT is the category object itself, not an entry in a
    // category's list.
    EXPECT_EQ(r.remove_materials({"M3", "CATEGORY_OBJECT"}), 1);
    EXPECT_FALSE(analyzer_->material_by_id("M3"));
    // Passing false skips the reference check, so the used M1 is removed.
    EXPECT_EQ(r.remove_materials({"M1"}, false), 1);
    EXPECT_FALSE(analyzer_->material_by_id("M1"));
    EXPECT_EQ(analyzer_->materials()["videos"].size(), 1u);
    EXPECT_EQ(analyzer_->materials()["speeds"].size(), 3u);  // non-objects stay
    EXPECT_TRUE(analyzer_->materials()["broken"].is_object());
    // S1 still points at M1, so it is now broken, listed after GONE.
    EXPECT_EQ(r.broken_references(), (std::vector<std::string>{"GONE", "M1"}));
}

TEST(ReferenceResolver, CapCutDraftsHaveNoBrokenOrUnusedReferences) {
    VF_REQUIRE_CAPCUT_FIXTURES();
    for (const std::string& name : test::capcut_fixture_names()) {
        DraftAnalyzer a(test::capcut_fixtures_dir() / name);
        ReferenceResolver r(a);
        EXPECT_TRUE(r.broken_references().empty()) << name;
        EXPECT_TRUE(r.unused_materials().empty()) << name;
        // Each segment contributes exactly one reference list.
        EXPECT_EQ(r.referenced_ids().size(), a.iter_segments().size()) << name;
    }
}

}  // namespace
}  // namespace vf
