#include "matching/scene_matcher.h"

#include <algorithm>

#include "matching/code_points.h"
#include "matching/match_search.h"

namespace vf {

namespace {

using match_detail::PreparedQuery;
using match_detail::PreparedText;

MatchResult empty_result(int subtitle_index) {
    MatchResult r;
    r.subtitle_index = subtitle_index;
    return r;
}

size_t rows_per_chunk(size_t candidates) {
    const size_t by_cells = SceneMatcher::CHUNK_CELLS / std::max<size_t>(1, candidates);
    return std::max<size_t>(1, std::min(SceneMatcher::MAX_CHUNK_ROWS, by_cells));
}

}  // namespace

double SceneMatcher::composite_score(std::string_view subtitle, std::string_view scene) const {
    return match_detail::composite(PreparedQuery(decode_utf8(subtitle)),
                                   PreparedText(decode_utf8(scene)));
}

ScoreMap SceneMatcher::detail_scores(std::string_view subtitle, std::string_view scene) const {
    return match_detail::detail_scores(PreparedQuery(decode_utf8(subtitle)),
                                       PreparedText(decode_utf8(scene)));
}

std::vector<MatchResult> SceneMatcher::match(const std::vector<Subtitle>& subtitles,
                                             const std::vector<Scene>& scenes,
                                             const ProgressFn& progress,
                                             const CancelFn& cancelled) const {
    std::vector<const Scene*> candidates;
    std::vector<PreparedText> columns;
    for (const Scene& scene : scenes) {
        if (scene.normalized.empty()) continue;
        candidates.push_back(&scene);
        columns.emplace_back(decode_utf8(scene.normalized));
    }

    std::vector<MatchResult> results;
    results.reserve(subtitles.size());
    std::vector<size_t> pending;
    for (size_t i = 0; i < subtitles.size(); ++i) {
        results.push_back(empty_result(subtitles[i].index));
        if (!subtitles[i].normalized.empty() && !candidates.empty()) pending.push_back(i);
    }

    const size_t total = subtitles.size();
    const size_t chunk = rows_per_chunk(candidates.size());
    for (size_t start = 0; start < pending.size(); start += chunk) {
        if (cancelled && cancelled()) throw MatchCancelled();
        if (progress) progress(start, total);
        const size_t end = std::min(pending.size(), start + chunk);
        std::vector<std::u32string> rows;
        for (size_t k = start; k < end; ++k)
            rows.push_back(decode_utf8(subtitles[pending[k]].normalized));
        const auto winners = match_detail::find_winners(strategy, rows, columns, threads);
        for (size_t k = start; k < end; ++k) {
            const auto& win = winners[k - start];
            const Scene& scene = *candidates[win.column];
            MatchResult& r = results[pending[k]];
            r.scene_number = scene.number;
            r.score = win.score;
            r.scores =
                match_detail::detail_scores(PreparedQuery(rows[k - start]), columns[win.column]);
            if (!scene.image.empty()) r.image = scene.image;
            r.matched = win.score >= threshold && !scene.image.empty();
        }
    }
    if (progress) progress(total, total);
    return results;
}

}  // namespace vf
