#pragma once
// Checks that turn a build which would come out empty or out of step into an error or a
// warning the user sees, instead of a project that looks fine and holds nothing.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "audio/decode_process.h"
#include "models/project.h"

namespace vf {

// Throw when no scene, or no subtitle block, has a word to match: such a build would
// write a project with no clips and no hint why.
void require_scene_text(const std::vector<Scene>& scenes);
void require_subtitle_text(const std::vector<Subtitle>& subtitles);

// A warning when the narration and the subtitles differ in length by more than a few
// seconds (a tenth of the subtitles when shorter, but at least a second), saying both.
std::optional<std::string> narration_length_warning(double narration_seconds,
                                                    const std::vector<Subtitle>& subtitles);

// One warning per image of the folder that no video editor can place, by name.
std::vector<std::string> image_size_warnings(const std::map<std::string, std::string>& images);

// A warning naming how many blocks had their start and end swapped; none for zero.
std::optional<std::string> swapped_blocks_warning(int swapped);

// Why the narration could not be decoded when its decoder crashed or hung, naming the file.
std::string decoder_stopped_message(const DecoderStopped& stopped);

}  // namespace vf
