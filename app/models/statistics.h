#pragma once
// A summary of a project for the statistics and explorer panels: counts, match quality,
// which images are used, unused or missing, and the two durations.
#include <string>
#include <vector>

#include "models/project.h"

namespace vf {

struct Statistics {
    int scene_count = 0;
    int subtitle_count = 0;
    int matched_scenes = 0;
    int unmatched_scenes = 0;
    double average_score = 0.0;
    int images_used = 0;
    int images_unused = 0;
    int images_missing = 0;
    double timeline_duration = 0.0;
    double audio_duration = 0.0;
    std::vector<std::string> unused_image_names;   // sorted by character code
    std::vector<std::string> missing_image_names;  // sorted by character code

    // Reads the project only. Linear in clips, scenes, matches and images; image names
    // are resolved through the cached index, so after the first resolution of a name no
    // file is touched.
    static Statistics compute(const Project& project);
    // The figures that follow from scene_count, matched_scenes and the scores of the
    // counted matches, whichever way those were gathered.
    void finish_match_figures(double score_total, size_t scored);

    bool operator==(const Statistics&) const = default;
};

// A match record that counts towards the matched scenes and the average score.
bool counts_as_matched(const MatchResult& match);

}  // namespace vf
