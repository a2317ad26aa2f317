// Every value of a draft replaced by a value of another kind: reading, validating,
// resolving references and writing must report, never crash or throw.
#include <gtest/gtest.h>

#include "capcut/draft_analyzer.h"
#include "capcut/draft_json.h"
#include "capcut/draft_validator.h"
#include "capcut/reference_resolver.h"
#include "capcut/template_validator.h"
#include "capcut_test_support.h"

namespace vf {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// JSON pointers of every value below the root, down to `depth` levels.
void pointers(const Json& value, const Json::json_pointer& at, int depth,
              std::vector<Json::json_pointer>& out) {
    // Each level of recursion spends one unit of depth, so at most `depth` levels of pointers are
    // collected.
    if (depth == 0) return;
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            // A value's pointer is added before its children's, so parents come first.
            out.push_back(at / it.key());
            pointers(*it, at / it.key(), depth - 1, out);
        }
    } else if (value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i) {
            out.push_back(at / i);
            pointers(value[i], at / i, depth - 1, out);
        }
    }
}

// Runs every reader on the folder and discards the results; only a thrown exception makes the
// caller's expectation fail.
void exercise(const fs::path& dir) {
    ValidationReport report = DraftValidator().validate(dir);
    TemplateInfo info = TemplateValidator().validate(dir);
    (void)report.summary();
    (void)info.resolution();
    DraftAnalyzer a(dir);
    ReferenceResolver r(a);
    (void)r.broken_references();
    (void)r.unused_materials();
    (void)a.find_image_prototype();
    (void)a.find_audio_prototype();
    for (const auto& seg : a.iter_segments()) (void)a.segment_extras(*seg.segment);
    (void)a.version_string();
    (void)a.fps();
    (void)a.duration_us();
    (void)a.canvas();
    (void)dump_compact(a.draft());
}

TEST(DraftRobustness, AnyValueOfTheWrongKindIsReportedNotFatal) {
    // Eight replacements cover every JSON kind, including an array that mixes a number and a
    // string.
    const Json replacements[] = {Json(42),      Json(-1.5),     Json("x"),  Json(nullptr),
                                 Json::array(), Json::object(), Json(true), Json::array({1, "a"})};
    TempFolder temp;
    const fs::path dir = test::copy_own_draft(temp);
    for (const char* document : {"draft_info.json", "draft_meta_info.json"}) {
        const Json original = load_draft_json(dir / document);
        std::vector<Json::json_pointer> targets;
        pointers(original, Json::json_pointer(), 5, targets);
        // Guards against a draft too small to make the sweep meaningful.
        ASSERT_GT(targets.size(), 50u);
        for (const auto& target : targets) {
            for (const Json& replacement : replacements) {
                // Starting from the original each time means each run changes exactly one value.
                Json changed = original;
                changed[target] = replacement;
                test::write_file(dir / document, dump_compact(changed));
                EXPECT_NO_THROW(exercise(dir)) << document << target.to_string();
            }
        }
        // Restoring the original before the next document means each sweep of the meta document
        // runs with a well-formed draft_info.json.
        save_draft_json(dir / document, original);
    }
}

}  // namespace
}  // namespace vf
