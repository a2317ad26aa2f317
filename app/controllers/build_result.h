#pragma once
// The outcome of one successful build, handed from the worker thread to the controller.
#include <QMetaType>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "models/project.h"

namespace vf {

struct BuildResult {
    std::vector<Scene> scenes;
    std::vector<Subtitle> subtitles;
    std::vector<MatchResult> matches;
    TimelineData timeline;
    std::map<std::string, std::string> images;
    double audio_duration = 0.0;
    std::vector<std::string> warnings;
    std::optional<std::string> auto_subtitle_path;
    std::optional<std::string> auto_audio_path;
    int auto_split_scenes = 0;
    // Built from a folder of per-scene narration files. The folder stays the project's
    // input: the merged narration and the generated subtitles are derived from it.
    bool split_narration = false;
};

// The four inputs of a build; story and subtitle may be empty.
struct BuildInputs {
    std::string story;
    std::string subtitle;
    std::optional<std::string> images_dir;
    std::optional<std::string> audio;
};

// SubRip text as the build writes it: numbered blocks, LF line breaks, UTF-8.
std::string render_srt(const std::vector<Subtitle>& subtitles);

}  // namespace vf

Q_DECLARE_METATYPE(vf::BuildResult)
