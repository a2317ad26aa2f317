/*
 * Builds a Statistics summary of a project in one pass each over its match records, timeline
 * clips, image map and scenes. Counted matches add their scene number to a set and their score to
 * a running total, and finish_match_figures derives the remaining match figures from those. Clip
 * picture names are resolved to files. A project image is unused when no clip name resolves to its
 * file, and a scene picture that resolves nowhere is missing.
 */
#include "models/statistics.h"

#include <algorithm>
#include <unordered_set>

#include "images/image_discovery.h"
#include "models/exact_sum.h"

namespace vf {

bool counts_as_matched(const MatchResult& match) {
    // A manual or matched record without a scene number is not counted.
    return (match.matched || match.manual) && match.scene_number.has_value();
}

void Statistics::finish_match_figures(double score_total, size_t scored) {
    // Distinct matched scene numbers need not exist among the project's scenes, so they can
    // outnumber them; 3 scenes with 4 matched numbers give 0, not -1.
    unmatched_scenes = std::max(0, scene_count - matched_scenes);
    // Zero when nothing was scored; a total of 2.5 over 3 records gives 0.8333…, written as 0.83.
    average_score = scored ? round_decimals(score_total / static_cast<double>(scored), 2) : 0.0;
}

namespace {

// The set's order is unspecified, so the names are sorted into character-code order.
std::vector<std::string> sorted(std::unordered_set<std::string> names) {
    std::vector<std::string> out(std::make_move_iterator(names.begin()),
                                 std::make_move_iterator(names.end()));
    std::sort(out.begin(), out.end());
    return out;
}

void count_matches(const Project& project, Statistics& stats) {
    std::unordered_set<int> scenes;
    ExactSum total;
    size_t scored = 0;
    for (const MatchResult& match : project.matches) {
        if (!counts_as_matched(match)) continue;
        // Two subtitles matched to scene 4 count the scene once, but both scores enter the
        // average.
        scenes.insert(*match.scene_number);
        total.add(match.score);
        ++scored;
    }
    stats.matched_scenes = static_cast<int>(scenes.size());
    stats.finish_match_figures(total.value(), scored);
}

}  // namespace

Statistics Statistics::compute(const Project& project) {
    Statistics stats;
    stats.scene_count = static_cast<int>(project.scenes.size());
    stats.subtitle_count = static_cast<int>(project.subtitles.size());
    stats.timeline_duration = project.timeline.duration;
    stats.audio_duration = project.audio_duration;
    count_matches(project, stats);

    // With no project images there is no index, so every scene picture is reported missing.
    const std::shared_ptr<ImageIndex> index =
        project.images.empty() ? nullptr : image_index(project.images);
    auto resolve = [&index](const std::string& name) -> std::optional<std::string> {
        return index ? index->resolve(name) : std::nullopt;
    };

    std::unordered_set<std::string> used_names;
    std::unordered_set<std::string> shown_paths;
    for (const Clip& clip : project.timeline.clips) {
        // Each distinct non-empty clip name is counted once as used, whether or not it resolves.
        if (clip.image.empty() || !used_names.insert(clip.image).second) continue;
        if (auto path = resolve(clip.image)) shown_paths.insert(std::move(*path));
    }
    stats.images_used = static_cast<int>(used_names.size());

    for (const auto& [name, path] : project.images) {
        // Compared by file path, so every name pointing to a file shown under any name is used.
        if (!shown_paths.count(path)) stats.unused_image_names.push_back(name);
    }
    std::sort(stats.unused_image_names.begin(), stats.unused_image_names.end());
    stats.images_unused = static_cast<int>(stats.unused_image_names.size());

    std::unordered_set<std::string> checked;
    std::unordered_set<std::string> missing;
    for (const Scene& scene : project.scenes) {
        if (scene.image.empty() || !checked.insert(scene.image).second) continue;
        if (!resolve(scene.image)) missing.insert(scene.image);
    }
    stats.missing_image_names = sorted(std::move(missing));
    stats.images_missing = static_cast<int>(stats.missing_image_names.size());
    return stats;
}

}  // namespace vf
