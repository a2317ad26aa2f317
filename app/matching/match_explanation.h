#pragma once
// Why a subtitle got its scene: the words the two texts share, the four detail scores and
// the closest other scenes, recomputed on demand with the matcher's own scorers. Nothing
// here is kept in the project: it is cheap enough for one subtitle at a time.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "matching/fuzz.h"
#include "matching/scene_matcher.h"
#include "models/project.h"

namespace vf {

struct RunnerUp {
    int scene_number = 0;
    double score = 0.0;  // exact composite against the subtitle
    // The two texts share no word but common ones (set by explain_match).
    bool common_words_only = false;
};

struct MatchExplanation {
    std::optional<int> scene_number;  // the scene the subtitle is matched to, if any
    double composite = 0.0;           // exact composite of the subtitle and that scene
    ScoreMap details;                 // the four detail scores of that pair
    // Normalized words found in both texts, once each, in the subtitle's order.
    std::vector<std::string> shared_words;
    // Every word shared with the scene is a common one ("the"): the composite then says
    // nothing about the content.
    bool common_words_only = false;
    // For a subtitle left without a scene: the scene its text matched best, and whether
    // the story-order pass dropped it (otherwise it scored below the threshold).
    std::optional<int> best_text_scene;
    bool dropped_out_of_order = false;
    // The best other scenes, best first, earliest scene on equal scores.
    std::vector<RunnerUp> runners_up;
    // The runners-up are still to be searched for (the scenes are being prepared).
    bool runners_up_pending = false;
};

// A byte range of an original (not normalized) text.
struct TextSpan {
    size_t start = 0;
    size_t length = 0;
    bool operator==(const TextSpan&) const = default;
};

inline constexpr size_t EXPLAINED_RUNNERS_UP = 2;

// The scenes of a project prepared once for many searches of the closest scenes: on a
// long story, decoding and splitting every scene again for each selected row costs more
// than the scoring itself. Valid while the scene list it was made from is unchanged.
class SceneCandidates {
public:
    // A scene as the candidates read it: its number and its normalized text.
    struct Text {
        int number = 0;
        std::string_view normalized;
    };
    explicit SceneCandidates(const std::vector<Scene>& scenes);
    explicit SceneCandidates(const std::vector<Text>& scenes);
    SceneCandidates(const SceneCandidates&) = delete;
    SceneCandidates& operator=(const SceneCandidates&) = delete;

    size_t size() const { return numbers_.size(); }
    int number(size_t candidate) const { return numbers_[candidate]; }
    const fuzz::PreparedText& text(size_t candidate) const { return texts_[candidate]; }
    // Candidates whose text has that normalized word, in scene order.
    const std::vector<size_t>* with_word(const std::string& word) const;
    // The same for a word as the scorers split it.
    const std::vector<size_t>* with_word(std::u32string_view word) const;

private:
    std::vector<int> numbers_;
    // Never reallocated once filled: the index below points into its words.
    std::vector<fuzz::PreparedText> texts_;
    // By the scorers' own words, so that a scene listed under none of a subtitle's words
    // is known to share no word with it.
    std::unordered_map<std::u32string_view, std::vector<size_t>> by_word_;
};

// The explanation of one subtitle and its match record (none counts as unmatched). Only a
// match that holds (matched or the user's own) gives the subtitle its scene; an unmatched
// record's scene is its best text match. A subtitle without a scene gets the closest
// scenes as its runners-up.
MatchExplanation explain_match(const SceneMatcher& matcher, const Subtitle& subtitle,
                               const std::vector<Scene>& scenes, const MatchResult* match,
                               size_t runners_up = EXPLAINED_RUNNERS_UP);
// The same with the scenes' candidates prepared beforehand from `scenes`.
MatchExplanation explain_match(const SceneMatcher& matcher, const Subtitle& subtitle,
                               const std::vector<Scene>& scenes, const SceneCandidates& candidates,
                               const MatchResult* match, size_t runners_up = EXPLAINED_RUNNERS_UP);
// Everything but the runners-up, which are marked pending: what can be shown at once while
// the scenes are still being prepared.
MatchExplanation explain_match_pending(const SceneMatcher& matcher, const Subtitle& subtitle,
                                       const std::vector<Scene>& scenes, const MatchResult* match);

// The best `count` scenes for a normalized subtitle text, skipping scenes numbered
// `excluded`; scenes without normalized text never compete, nor do scores of 0.
std::vector<RunnerUp> best_scenes(std::string_view subtitle_normalized,
                                  const std::vector<Scene>& scenes, std::optional<int> excluded,
                                  size_t count);
std::vector<RunnerUp> best_scenes(std::string_view subtitle_normalized,
                                  const SceneCandidates& candidates, std::optional<int> excluded,
                                  size_t count);

// Where the words of an original text lie whose normalized form is one of `words`, so
// both texts can be highlighted as the user wrote them.
std::vector<TextSpan> shared_word_spans(std::string_view text,
                                        const std::vector<std::string>& words);

}  // namespace vf
