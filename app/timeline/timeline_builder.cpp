#include "timeline/timeline_builder.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "matching/code_points.h"
#include "matching/fuzz.h"
#include "utils/log.h"

namespace vf {

namespace {

struct Opened {
    Clip clip;
    size_t block = 0;  // position of the opening subtitle in start order
};

std::vector<std::u32string_view> split_words(std::u32string_view text) {
    std::vector<std::u32string_view> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_word_separator(text[i])) ++i;
        const size_t begin = i;
        while (i < text.size() && !is_word_separator(text[i])) ++i;
        if (i > begin) words.push_back(text.substr(begin, i - begin));
    }
    return words;
}

std::u32string_view head(std::u32string_view text, size_t n) {
    return text.substr(0, std::min(n, text.size()));
}

std::u32string_view tail(std::u32string_view text, size_t n) {
    return text.substr(text.size() - std::min(n, text.size()));
}

// Normalized scene texts by number, the first scene of a number winning.
std::unordered_map<int, std::u32string> scene_texts(const std::vector<Scene>& scenes) {
    std::unordered_map<int, std::u32string> texts;
    for (const Scene& scene : scenes)
        texts.try_emplace(scene.number, decode_utf8(scene.normalized));
    return texts;
}

void refine_cuts(std::vector<Opened>& opened, const std::vector<const Subtitle*>& ordered,
                 const std::vector<Scene>& scenes) {
    const auto texts = scene_texts(scenes);
    auto text_of = [&texts](int number) -> std::u32string_view {
        const auto it = texts.find(number);
        return it == texts.end() ? std::u32string_view() : std::u32string_view(it->second);
    };
    for (size_t k = 1; k < opened.size(); ++k) {
        const std::u32string_view prev = text_of(opened[k - 1].clip.scene);
        const std::u32string_view next = text_of(opened[k].clip.scene);
        const size_t at = opened[k].block;
        std::optional<double> new_start;
        // Early cut: the opening block still ends the previous scene.
        const Subtitle& block = *ordered[at];
        if (auto f = TimelineBuilder::split_fraction(decode_utf8(block.normalized), prev, next)) {
            new_start = block.start + *f * block.duration();
        } else if (at > 0) {
            // Late cut: the new scene's words already begin in the block before.
            const Subtitle& before = *ordered[at - 1];
            if (auto g =
                    TimelineBuilder::split_fraction(decode_utf8(before.normalized), prev, next)) {
                new_start = before.start + *g * before.duration();
            }
        }
        if (!new_start) continue;
        Clip& clip = opened[k].clip;
        if (std::fabs(*new_start - clip.start) < TimelineBuilder::MIN_SHIFT) continue;
        if (*new_start <= opened[k - 1].clip.start + TimelineBuilder::MIN_CLIP_GAP) continue;
        clip.start = *new_start;
    }
}

}  // namespace

std::optional<double> TimelineBuilder::split_fraction(std::u32string_view block,
                                                      std::u32string_view prev,
                                                      std::u32string_view next) {
    const std::vector<std::u32string_view> words = split_words(block);
    if (words.size() < 2 || next.empty()) return std::nullopt;
    std::u32string joined;
    std::vector<size_t> ends;  // length of the first j + 1 words joined
    for (std::u32string_view word : words) {
        if (!joined.empty()) joined.push_back(U' ');
        joined += word;
        ends.push_back(joined.size());
    }
    const size_t length = joined.size();
    double baseline = fuzz::ratio(joined, head(next, length));
    if (!prev.empty()) baseline = std::max(baseline, fuzz::ratio(joined, tail(prev, length)));
    double best = baseline + MARGIN;
    std::optional<size_t> best_before;
    for (size_t j = 1; j < words.size(); ++j) {
        const std::u32string_view joined_view = joined;
        const std::u32string_view before = joined_view.substr(0, ends[j - 1]);
        const std::u32string_view after = joined_view.substr(ends[j - 1] + 1);
        const double score_after = fuzz::ratio(after, head(next, after.size()));
        const double score_before =
            prev.empty() ? 0.0 : fuzz::ratio(before, tail(prev, before.size()));
        if (score_after < MIN_PART_SCORE || score_before < MIN_PART_SCORE) continue;
        const double score = (score_after * static_cast<double>(after.size()) +
                              score_before * static_cast<double>(before.size())) /
                             static_cast<double>(length);
        if (score > best) {
            best = score;
            best_before = before.size();
        }
    }
    if (!best_before) return std::nullopt;
    return std::min(1.0, (static_cast<double>(*best_before) + 0.5) / static_cast<double>(length));
}

TimelineData TimelineBuilder::build(const std::vector<Subtitle>& subtitles,
                                    const std::vector<MatchResult>& matches, const ImageMap& images,
                                    double audio_duration, const std::vector<Scene>& scenes) const {
    std::unordered_map<int, const MatchResult*> match_of;
    for (const MatchResult& match : matches) match_of.try_emplace(match.subtitle_index, &match);

    std::vector<const Subtitle*> ordered;
    ordered.reserve(subtitles.size());
    for (const Subtitle& subtitle : subtitles) ordered.push_back(&subtitle);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Subtitle* a, const Subtitle* b) { return a->start < b->start; });

    const std::shared_ptr<ImageIndex> index = images.empty() ? nullptr : image_index(images);
    auto usable = [&](const Subtitle& subtitle) -> const MatchResult* {
        const auto it = match_of.find(subtitle.index);
        if (it == match_of.end()) return nullptr;
        const MatchResult& m = *it->second;
        if (!(m.matched || m.manual) || !m.scene_number || !m.image || m.image->empty()) {
            return nullptr;
        }
        return index && index->resolve(*m.image) ? &m : nullptr;
    };

    std::vector<Opened> opened;
    std::optional<int> current_scene;
    for (size_t pos = 0; pos < ordered.size(); ++pos) {
        const Subtitle& subtitle = *ordered[pos];
        const MatchResult* m = usable(subtitle);
        if (!m) continue;
        if (current_scene != m->scene_number) {
            Clip clip;
            clip.scene = *m->scene_number;
            clip.image = *m->image;
            clip.start = subtitle.start;
            clip.end = subtitle.end;
            clip.subtitle = subtitle.text;
            clip.score = m->score;
            opened.push_back({std::move(clip), pos});
            current_scene = m->scene_number;
        } else {
            opened.back().clip.end = subtitle.end;
        }
    }

    if (refine_transitions() && !scenes.empty()) refine_cuts(opened, ordered, scenes);

    double duration = std::max(audio_duration, 0.0);
    for (const Subtitle& subtitle : subtitles) duration = std::max(duration, subtitle.end);

    TimelineData timeline;
    timeline.duration = duration;
    timeline.clips.reserve(opened.size());
    for (size_t k = 0; k < opened.size(); ++k) {
        Clip& clip = opened[k].clip;
        if (k + 1 < opened.size()) {
            clip.end = opened[k + 1].clip.start;
        } else {
            clip.end = std::max(duration, clip.start + MIN_LAST_CLIP);
            timeline.duration = std::max(duration, clip.end);
        }
        timeline.clips.push_back(std::move(clip));
    }
    get_logger("velnor-fenzo.build")
        ->debug("Timeline built: {} clips over {:.3f} s", timeline.clips.size(), timeline.duration);
    return timeline;
}

}  // namespace vf
