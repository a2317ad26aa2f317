#pragma once
// Entry shapes as CapCut itself writes them, for the few places where a template gives
// no entry to copy: the identity of a locally imported file, the neutral placement of a
// clip, and a narration clip for a template without any sound.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "capcut/draft_analyzer.h"

namespace vf {

// Gives a material that now points at the user's file the identity of a local import:
// library categories, library ids and generated-speech members are cleared (only
// members the material already has are touched).
void make_local_import(Json& material, const std::string& category);

// Full size, centred, upright, unflipped and opaque: the placement of a clip on the
// main track, for a clone of an overlay's clip.
void reset_placement(Json& segment);

// The major number of the draft's `new_version` ("135.0.0" gives 135), or nothing.
std::optional<int> draft_schema_major(const DraftAnalyzer& analyzer);

// An audio clip in the shape CapCut writes for the draft's version: a track, a segment,
// a material and the extras in that version's order. The segment is derived from the
// main track's clip `visual_segment` (members every clip shares), the track from the
// main track. Nothing when the draft's version is older or newer than every version
// whose audio clips are known.
struct AudioShape {
    Json track;
    Json segment;
    Json material;
    std::vector<std::pair<std::string, Json>> extras;  // category, material
};
std::optional<AudioShape> narration_shape(DraftAnalyzer& analyzer, const Json& main_track,
                                          const Json& visual_segment);

}  // namespace vf
