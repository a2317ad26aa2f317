/*
 * Converts the project's timeline clips into ClipSpecs. It sorts the clips by start time, resolves
 * each image through a single ImageIndex, and converts each start and end to whole microseconds. A
 * clip whose file does not resolve, or whose duration is not positive, becomes an error and is
 * left out of the result. The kept specs are then compared in neighbouring pairs: overlaps are
 * errors and gaps are warnings.
 */
#include "capcut/timeline_converter.h"

#include <fmt/format.h>

#include <algorithm>

#include "images/image_discovery.h"
#include "utils/time_format.h"

namespace vf {

std::pair<std::vector<ClipSpec>, ValidationReport> TimelineConverter::convert(
    const Project& project) const {
    ValidationReport report;
    report.subject = "Timeline";
    std::vector<ClipSpec> specs;

    std::vector<const Clip*> clips;
    clips.reserve(project.timeline.clips.size());
    for (const Clip& clip : project.timeline.clips) clips.push_back(&clip);
    // Sorting pointers avoids copying clips, and stable_sort keeps clips with equal starts in the
    // project's order.
    std::stable_sort(clips.begin(), clips.end(),
                     [](const Clip* a, const Clip* b) { return a->start < b->start; });
    if (clips.empty()) {
        report.error("TL_EMPTY", "The timeline has no clips. Build the timeline first.");
        // An empty timeline yields no specs and a single TL_EMPTY error.
        return {specs, report};
    }

    specs.reserve(clips.size());
    // One index for the whole timeline: a lookup by map would confirm the map per clip.
    const std::shared_ptr<ImageIndex> images = image_index(project.images);
    for (const Clip* clip : clips) {
        const auto path = images->resolve(clip->image);
        if (!path) {
            report.error("TL_IMAGE",
                         fmt::format("Image file not found for clip '{}' (scene {}, at {})",
                                     clip->image, clip->scene, format_time(clip->start)));
            continue;
        }
        // Each end is converted by itself, so clips that touch in seconds touch exactly
        // in microseconds.
        const std::int64_t start_us = seconds_to_us(clip->start);
        // For a clip from 2.5 s to 4.0 s, the duration is seconds_to_us(4.0) minus
        // seconds_to_us(2.5), not seconds_to_us(1.5).
        const std::int64_t duration_us = seconds_to_us(clip->end) - start_us;
        if (duration_us <= 0) {
            report.error("TL_DURATION", fmt::format("Clip '{}' has non-positive duration at {}",
                                                    clip->image, format_time(clip->start)));
            continue;
        }
        specs.push_back(ClipSpec{clip->image, *path, start_us, duration_us, clip->scene});
    }

    // Only neighbours among the kept specs are compared. When a clip in the middle is dropped, the
    // gap it leaves shows up as a TL_GAP before the next clip.
    for (size_t i = 1; i < specs.size(); ++i) {
        const ClipSpec& prev = specs[i - 1];
        const ClipSpec& spec = specs[i];
        if (spec.start_us < prev.end_us()) {
            report.error(
                "TL_OVERLAP",
                fmt::format("Clips overlap: '{}' ends at {} but '{}' starts at {}", prev.image_name,
                            format_time(static_cast<double>(prev.end_us()) / MICROS),
                            spec.image_name,
                            format_time(static_cast<double>(spec.start_us) / MICROS)));
        } else if (spec.start_us > prev.end_us()) {
            // A previous clip ending at 2.000 s and a next clip starting at 2.250 s give "Gap of
            // 0.250s".
            const double gap = static_cast<double>(spec.start_us - prev.end_us()) / MICROS;
            report.warning("TL_GAP",
                           fmt::format("Gap of {:.3f}s before '{}'", gap, spec.image_name));
        }
    }
    return {specs, report};
}

}  // namespace vf
