#pragma once
// The benchmark project: a long documentary of 20,000 clips, each with its own picture
// (20,000 distinct image files), two subtitles and two match records per clip (40,000 of
// each). The figures of project size quoted for saving, loading and editing are on it.
#include <filesystem>
#include <fstream>
#include <string>

#include "models/project.h"

namespace vf::bench {

inline constexpr int CLIPS = 20000;

// Contiguous 3 s clips, two subtitles per clip, one match per subtitle, and an image
// file per clip so that the statistics resolve real files.
inline Project benchmark_project(const std::filesystem::path& folder) {
    Project p;
    p.timeline.clips.reserve(CLIPS * 2);
    for (int i = 0; i < CLIPS; ++i) {
        Clip c;
        c.scene = i + 1;
        c.image = std::to_string(i + 1) + ".png";
        c.start = i * 3.0;
        c.end = c.start + 3.0;
        c.subtitle = "subtitle " + std::to_string(2 * i + 1);
        c.score = 75.0;
        p.timeline.clips.push_back(c);
        const std::filesystem::path file = folder / c.image;
        std::ofstream(file).put('x');
        p.images[c.image] = file.string();
        Scene s;
        s.number = c.scene;
        s.image = c.image;
        p.scenes.push_back(s);
        for (int k = 0; k < 2; ++k) {
            const int index = 2 * i + k + 1;
            p.subtitles.push_back(Subtitle{index, c.start + 1.5 * k, c.start + 1.5 * (k + 1),
                                           "subtitle " + std::to_string(index), ""});
            MatchResult m;
            m.subtitle_index = index;
            m.scene_number = c.scene;
            m.image = c.image;
            m.score = 75.0;
            m.matched = true;
            p.matches.push_back(m);
        }
    }
    p.timeline.duration = CLIPS * 3.0;
    return p;
}

}  // namespace vf::bench
