#include "matching/review_queue.h"

#include <gtest/gtest.h>

#include <functional>

#include "matching/match_explanation.h"
#include "matching/scene_matcher.h"
#include "utils/text.h"

namespace vf {
namespace {

// A small story matched for real: every kind of doubt appears once, beside clear matches.
struct Fixture {
    Project project;
    SceneMatcher matcher;

    Fixture() {
        const std::vector<std::string> scenes = {
            "The old lighthouse stood alone on the northern cliff.",
            "A storm rolled in from the sea and the waves grew taller than the houses.",
            "The keeper rang the great bell with all his strength.",
            "The keeper rang the great bell with all his might.",
            "Morning came, and the little boat lay safe in the harbour.",
        };
        for (size_t i = 0; i < scenes.size(); ++i) {
            const int number = static_cast<int>(i) + 1;
            project.scenes.push_back(
                {number, scenes[i], std::to_string(number) + ".png", normalize_text(scenes[i])});
        }
        const std::vector<std::string> subtitles = {
            "The old lighthouse stood alone on the northern cliff.",       // 0 clear
            "A storm rolled in from the sea",                              // 1 clear
            "and the waves grew taller than the houses.",                  // 2 clear
            "The keeper rang the great bell",                              // 3 scene 4 as close
            "Zebras juggle quantum xylophones.",                           // 4 rescued for scene 4
            "Morning came, and the little boat lay safe in the harbour.",  // 5 clear
            "the old lighthouse",                                          // 6 out of order
            "Zebras juggle quantum xylophones.",                           // 7 unmatched
        };
        for (size_t i = 0; i < subtitles.size(); ++i) {
            const double start = static_cast<double>(i) * 3.0;
            project.subtitles.push_back({static_cast<int>(i), start, start + 2.5, subtitles[i],
                                         normalize_text(subtitles[i])});
        }
        project.matches = matcher.match(project.subtitles, project.scenes);
        matcher.prune_nonmonotonic(project.subtitles, project.matches);
        matcher.rescue(project.subtitles, project.scenes, project.matches);
    }

    ReviewQueue queue() const {
        ReviewQueue q;
        q.set_threshold(matcher.threshold);
        q.set_close_runner_ups(find_close_runner_ups(project.subtitles, project.scenes,
                                                     project.matches, matcher.threshold, 2));
        q.update(&project);
        return q;
    }
};

TEST(ReviewQueue, ListsExactlyTheDoubtfulSubtitlesWithTheirReasons) {
    Fixture f;
    const ReviewQueue queue = f.queue();
    const std::vector<ReviewEntry> expected = {
        {3, 3, ReviewReason::close_runner_up},
        {4, 4, ReviewReason::rescued},
        {6, 6, ReviewReason::pruned},
        {7, 7, ReviewReason::unmatched},
    };
    EXPECT_EQ(queue.entries(), expected);
    EXPECT_TRUE(queue.contains_row(4));
    EXPECT_FALSE(queue.contains_row(5));
    EXPECT_FALSE(queue.contains_row(99));
}

TEST(ReviewQueue, ListsSureMatchesWhoseNarrationDeparts) {
    Fixture f;
    f.project.subtitles[5].departures = {{"dropped", "morning"}};      // sure match
    f.project.subtitles[7].departures = {{"added_before", "zebras"}};  // already unmatched
    f.project.subtitles[0].departures = {{"added_after", "cliff"}};
    f.project.match_for_subtitle(0)->manual = true;  // the user decided this one
    const ReviewQueue queue = f.queue();
    EXPECT_EQ(queue.reason_at(5), ReviewReason::narration_differs);
    EXPECT_EQ(queue.reason_at(7), ReviewReason::unmatched);
    EXPECT_FALSE(queue.contains_row(0));
}

TEST(ReviewQueue, RunnerUpSearchCountsItsPairsAndStopsWhenCancelled) {
    Fixture f;
    EXPECT_GT(runner_up_pairs(f.project.scenes, f.project.matches, f.matcher.threshold), 0u);
    const std::atomic<bool> cancelled{true};
    EXPECT_TRUE(find_close_runner_ups(f.project.subtitles, f.project.scenes, f.project.matches,
                                      f.matcher.threshold, 2, &cancelled)
                    .empty());
}

TEST(ReviewQueue, ReasonsFollowTheMatchRecord) {
    const double threshold = 70.0;
    MatchResult low;
    low.scene_number = 2;
    low.matched = true;
    low.score = 79.99;
    MatchResult sure = low;
    sure.score = 80.0;
    MatchResult rescued = sure;
    rescued.scores.set("rescued_start_align", 80.0);
    MatchResult manual = low;
    manual.manual = true;
    MatchResult manual_unmatched;
    manual_unmatched.manual = true;
    EXPECT_EQ(review_reason(nullptr, threshold, false), ReviewReason::unmatched);
    EXPECT_EQ(review_reason(&low, threshold, false), ReviewReason::low_score);
    EXPECT_EQ(review_reason(&sure, threshold, false), std::nullopt);
    EXPECT_EQ(review_reason(&sure, threshold, true), ReviewReason::close_runner_up);
    EXPECT_EQ(review_reason(&rescued, threshold, false), ReviewReason::rescued);
    EXPECT_EQ(review_reason(&manual, threshold, true), std::nullopt);
    EXPECT_EQ(review_reason(&manual_unmatched, threshold, false), std::nullopt);
}

TEST(ReviewQueue, StepsBothWaysAndForgetsWhatTheUserDecided) {
    Fixture f;
    ReviewQueue queue = f.queue();
    EXPECT_EQ(queue.next_after(std::nullopt)->row, 3u);
    EXPECT_EQ(queue.next_after(3)->row, 4u);
    EXPECT_EQ(queue.next_after(5)->row, 6u);
    EXPECT_EQ(queue.next_after(7), std::nullopt);
    EXPECT_EQ(queue.previous_before(std::nullopt)->row, 7u);
    EXPECT_EQ(queue.previous_before(4)->row, 3u);
    EXPECT_EQ(queue.previous_before(3), std::nullopt);

    // Accepting a match makes it the user's own; a different scene than the one found
    // close also drops the stale runner-up flag.
    f.project.match_for_subtitle(3)->manual = true;
    queue.update(&f.project);
    EXPECT_EQ(queue.next_after(std::nullopt)->row, 4u);
    f.project.match_for_subtitle(3)->manual = false;
    f.project.match_for_subtitle(3)->scene_number = 1;
    queue.update(&f.project);
    EXPECT_FALSE(queue.contains_row(3));
}

// After an edit of one subtitle's records, reading that row alone leaves the queue as a
// full pass would: entries join, leave, change their reason and stay in row order.
TEST(ReviewQueue, OneRowUpdateAgreesWithAFullPass) {
    struct Edit {
        const char* what;
        size_t row;
        std::function<void(Project&)> apply;
    };
    const std::vector<Edit> edits = {
        {"accepted: leaves", 3, [](Project& p) { p.match_for_subtitle(3)->manual = true; }},
        {"sure match dropped: joins between rows", 5,
         [](Project& p) { p.match_for_subtitle(5)->matched = false; }},
        {"close runner-up's scene replaced: leaves", 3,
         [](Project& p) { p.match_for_subtitle(3)->scene_number = 1; }},
        {"rescued becomes low score: reason changes", 4,
         [](Project& p) {
             MatchResult& m = *p.match_for_subtitle(4);
             m.scores = {};
             m.score = 71.0;
         }},
        {"record added for the last row", 7,
         [](Project& p) {
             p.matches.erase(p.matches.begin() + 7);
             MatchResult m;
             m.subtitle_index = 7;
             m.scene_number = 5;
             m.score = 99.0;
             m.manual = true;
             p.matches.push_back(m);
         }},
        {"record removed from the first row", 0,
         [](Project& p) { p.matches.erase(p.matches.begin()); }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        Fixture f;
        ReviewQueue queue = f.queue();
        edit.apply(f.project);
        queue.update_row(f.project, edit.row);
        ReviewQueue full = queue;
        full.update(&f.project);
        EXPECT_EQ(queue.entries(), full.entries());
        for (size_t row = 0; row < f.project.subtitles.size(); ++row)
            EXPECT_EQ(queue.contains_row(row), full.contains_row(row)) << "row " << row;
    }
}

TEST(MatchExplanation, UsesTheMatchersScoresAndFindsTheRunnersUp) {
    Fixture f;
    const Subtitle& sub = f.project.subtitles[3];
    const MatchResult* match = f.project.match_for_subtitle(3);
    ASSERT_TRUE(match && match->scene_number == 3);
    const MatchExplanation e = explain_match(f.matcher, sub, f.project.scenes, match);
    ASSERT_EQ(e.scene_number, 3);
    const std::string& scene_text = f.project.scenes[2].normalized;
    EXPECT_EQ(e.composite, f.matcher.composite_score(sub.normalized, scene_text));
    EXPECT_EQ(e.composite, match->score);
    EXPECT_EQ(e.composite, 95.0);  // the subtitle is a subset of both keeper scenes
    EXPECT_EQ(e.details, f.matcher.detail_scores(sub.normalized, scene_text));
    EXPECT_EQ(e.shared_words, (std::vector<std::string>{"the", "keeper", "rang", "great", "bell"}));
    ASSERT_EQ(e.runners_up.size(), 2u);
    EXPECT_EQ(e.runners_up[0].scene_number, 4);
    EXPECT_EQ(e.runners_up[0].score, 95.0);
}

TEST(MatchExplanation, RunnersUpEqualScoringEveryScene) {
    Fixture f;
    for (const Subtitle& sub : f.project.subtitles) {
        for (std::optional<int> excluded : {std::optional<int>(), std::optional<int>(1)}) {
            std::vector<RunnerUp> all;
            for (const Scene& scene : f.project.scenes) {
                if (excluded && scene.number == *excluded) continue;
                const double v = f.matcher.composite_score(sub.normalized, scene.normalized);
                if (v > 0) all.push_back({scene.number, v});
            }
            std::stable_sort(all.begin(), all.end(), [](const RunnerUp& a, const RunnerUp& b) {
                return a.score > b.score;
            });
            all.resize(std::min<size_t>(all.size(), 2));
            const auto best = best_scenes(sub.normalized, f.project.scenes, excluded, 2);
            ASSERT_EQ(best.size(), all.size()) << sub.text;
            for (size_t k = 0; k < all.size(); ++k) {
                EXPECT_EQ(best[k].scene_number, all[k].scene_number) << sub.text;
                EXPECT_EQ(best[k].score, all[k].score) << sub.text;
            }
        }
    }
}

TEST(MatchExplanation, UnmatchedSubtitleGetsTheClosestScenesOnly) {
    Fixture f;
    const MatchExplanation e =
        explain_match(f.matcher, f.project.subtitles[4], f.project.scenes, nullptr);
    EXPECT_EQ(e.scene_number, std::nullopt);
    EXPECT_TRUE(e.details.empty());
    EXPECT_TRUE(e.shared_words.empty());
    EXPECT_EQ(e.runners_up.size(), 2u);
}

TEST(MatchExplanation, ACandidateTheMatcherDroppedIsNamedButNeverGivenAsTheScene) {
    Fixture f;
    struct Case {
        size_t subtitle;
        std::optional<int> scene, best_text;
        bool dropped;
    };
    const Case cases[] = {
        {6, std::nullopt, 1, true},  // "the old lighthouse" after scene 5: out of order
        {0, 1, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const MatchResult* match = f.project.match_for_subtitle(static_cast<int>(c.subtitle));
        ASSERT_NE(match, nullptr);
        const MatchExplanation e =
            explain_match(f.matcher, f.project.subtitles[c.subtitle], f.project.scenes, match);
        EXPECT_EQ(e.scene_number, c.scene) << c.subtitle;
        EXPECT_EQ(e.best_text_scene, c.best_text) << c.subtitle;
        EXPECT_EQ(e.dropped_out_of_order, c.dropped) << c.subtitle;
        EXPECT_EQ(e.details.empty(), !c.scene) << c.subtitle;
    }
}

TEST(MatchExplanation, AMatchRestingOnCommonWordsOnlyIsMarkedWeak) {
    SceneMatcher matcher;
    std::vector<Scene> scenes;
    for (const char* text : {"The keeper climbed the stairs of the tower.",
                             "A storm rolled in from the sea.", "Bir fırtına ve deniz için."})
        scenes.push_back(
            {static_cast<int>(scenes.size()) + 1, text, "x.png", normalize_text(text)});
    struct Case {
        const char* subtitle;
        int scene;
        bool common_only;
        std::vector<std::string> shared;
    };
    const Case cases[] = {
        {"And then the night came.", 1, true, {"the"}},
        {"The keeper waited.", 1, false, {"the", "keeper"}},
        {"Zebras juggle.", 1, true, {}},
        {"Ve bu, onun için.", 3, true, {"ve", "icin"}},
        {"Deniz bu gece.", 3, false, {"deniz"}},
    };
    for (const Case& c : cases) {
        const Subtitle sub{0, 0, 1, c.subtitle, normalize_text(c.subtitle)};
        MatchResult match;
        match.scene_number = c.scene;
        match.matched = true;
        const MatchExplanation e = explain_match(matcher, sub, scenes, &match);
        EXPECT_EQ(e.common_words_only, c.common_only) << c.subtitle;
        EXPECT_EQ(e.shared_words, c.shared) << c.subtitle;
    }
    // A runner-up that shares only "the" says so too.
    const Subtitle night{0, 0, 1, "And then the night came.",
                         normalize_text("And then the night came.")};
    MatchResult other;
    other.scene_number = 3;
    other.matched = true;
    const MatchExplanation e = explain_match(matcher, night, scenes, &other);
    ASSERT_FALSE(e.runners_up.empty());
    for (const RunnerUp& r : e.runners_up) EXPECT_TRUE(r.common_words_only) << r.scene_number;
}

TEST(MatchExplanation, SharedWordsAreFoundAsWritten) {
    const std::string text = "The Keeper, forty years on — rang!";
    const auto spans = shared_word_spans(text, {"keeper", "40", "rang"});
    std::vector<std::string> marked;
    for (const TextSpan& s : spans) marked.push_back(text.substr(s.start, s.length));
    EXPECT_EQ(marked, (std::vector<std::string>{"Keeper,", "forty", "rang!"}));
    EXPECT_TRUE(shared_word_spans(text, {}).empty());
    EXPECT_TRUE(shared_word_spans("", {"a"}).empty());
}

}  // namespace
}  // namespace vf
