// "template check" predicts the export: a template the check passes exports, and one it
// refuses is refused by the export too, over real drafts and over mutated ones.
#include <gtest/gtest.h>

#include "capcut/draft_json.h"
#include "capcut/exporter.h"
#include "capcut/template_validator.h"
#include "export_test_support.h"

namespace vf::test {
namespace {

// JSON pointers of every value below the root, down to `depth` levels.
void pointers(const Json& value, const Json::json_pointer& at, int depth,
              std::vector<Json::json_pointer>& out) {
    // Depth counts the levels still to descend, so a call with 4 from the root collects the root's
    // children and everything down to four levels below the root, then stops.
    if (depth == 0) return;
    // The is_structured test sits in the loop condition so that a scalar adds no pointers and the
    // recursion ends at leaves.
    for (auto it = value.begin(); value.is_structured() && it != value.end(); ++it) {
        // Object members extend the pointer by key, and array elements by index, taken as the
        // iterator's distance from begin(). For example, the third track becomes /tracks/2.
        const auto below =
            value.is_object() ? at / it.key() : at / static_cast<size_t>(it - value.begin());
        // Each parent is pushed before its children, so the list comes out in pre-order.
        out.push_back(below);
        pointers(*it, below, depth - 1, out);
    }
}

// One project with two still clips, added once in the fixture's temporary folder, is exported
// against every template the tests try.
class CheckAgreement : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_gui_app();
        add_still_clips(project_, temp_.path(), 2);
    }
    // The check's verdict and the export's, with the findings that decided them.
    std::string disagreement(const fs::path& template_dir) {
        // The check runs first, on the same untouched folder the export reads next.
        const TemplateInfo info = TemplateValidator().validate(template_dir);
        ExportOptions options;
        options.template_dir = template_dir.string();
        options.output_parent = (temp_ / "out").string();
        // The counter gives each call its own export name (e1, e2, ...), so repeated exports into
        // one output parent never collide.
        options.export_name = fmt::format("e{}", ++runs_);
        fs::create_directories(options.output_parent);
        const ExportResult result =
            Exporter("", fake_tools({}, {{"narr.wav", 2.0}})).export_project(project_, options);
        // Only TEMPLATE_OK counts as the check passing; every other status is a refusal.
        const bool check_ok = info.status == TEMPLATE_OK;
        // Agreement, whether both pass or both refuse, yields an empty string, which the tests
        // compare with "". A disagreement quotes the findings of the side that refused.
        if (check_ok == result.success) return {};
        return (check_ok ? "check OK, export refused: " + result.report.summary()
                         : "check refused, export OK: " + info.report.summary());
    }
    TempFolder temp_;
    Project project_;
    int runs_ = 0;
};

TEST_F(CheckAgreement, RealDrafts) {
    const std::vector<std::string> names = capcut_fixture_names();
    if (names.empty()) GTEST_SKIP() << "no shared CapCut drafts at " << capcut_fixtures_dir();
    // Each draft is tried twice, each time in a fresh temporary folder, so the two tries cannot
    // affect each other.
    for (const std::string& name : names) {
        TempFolder copies;
        EXPECT_EQ(disagreement(copy_fixture(name, copies)), "") << name << " as stored";
        TempFolder prepared;
        EXPECT_EQ(disagreement(prepare_fixture(name, prepared)), "") << name << " with its media";
    }
}

TEST_F(CheckAgreement, MutatedDrafts) {
    // Every target is replaced in turn by a number, a string, null, an empty array and an empty
    // object.
    const Json replacements[] = {Json(42), Json("x"), Json(nullptr), Json::array(), Json::object()};
    const fs::path original = write_small_draft(temp_ / "original");
    // The unmutated draft must agree first; otherwise every mutation would only repeat the
    // baseline's disagreement.
    ASSERT_EQ(disagreement(original), "");
    int cases = 0;
    std::vector<std::string> failures;
    // Only one document is mutated per case; the other stays as in the original copy.
    for (const char* document : {"draft_info.json", "draft_meta_info.json"}) {
        const Json doc = load_draft_json(original / document);
        std::vector<Json::json_pointer> targets;
        pointers(doc, Json::json_pointer(), 4, targets);
        for (const auto& target : targets) {
            for (const Json& replacement : replacements) {
                // Each case copies the whole original into its own folder m1, m2, ..., and that
                // folder is removed again after the comparison.
                const fs::path dir = temp_ / fmt::format("m{}", ++cases);
                fs::copy(original, dir, fs::copy_options::recursive);
                // The change is made on a fresh copy of the loaded document, so mutations never
                // accumulate.
                Json changed = doc;
                // Every target came from this same document, so the path exists and the value is
                // replaced there rather than created.
                changed[target] = replacement;
                write_file(dir / document, dump_compact(changed));
                const std::string problem = disagreement(dir);
                // Disagreements are collected instead of asserted, so one run reports all of them.
                if (!problem.empty())
                    failures.push_back(std::string(document) + target.to_string() + " = " +
                                       replacement.dump() + ": " + problem);
                fs::remove_all(dir);
            }
        }
    }
    // More than 200 cases means the walk found more than 40 targets across both documents, given
    // the five replacements for each.
    EXPECT_GT(cases, 200);
    // The full count is printed, but only the first 15 failures are listed.
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << cases << " disagree, e.g.\n"
                                  << ::testing::PrintToString(std::vector<std::string>(
                                         failures.begin(),
                                         failures.begin() + static_cast<long>(std::min<size_t>(
                                                                failures.size(), 15))));
}

}  // namespace
}  // namespace vf::test
