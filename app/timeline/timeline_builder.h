#pragma once
// Turns subtitle blocks and their scene matches into image clips whose cuts fall exactly on
// subtitle boundaries: a clip starts with the first subtitle of its scene and lasts until
// the next clip starts; nothing is estimated. Optionally a cut moves inside a block whose
// words show the end of one scene and the start of the next.
#include <atomic>
#include <optional>
#include <string_view>
#include <vector>

#include "images/image_discovery.h"
#include "models/project.h"

namespace vf {

class TimelineBuilder {
public:
    // A refined cut that moves a clip start by less than this is not applied.
    static constexpr double MIN_SHIFT = 0.05;
    // Both halves of a split block must score at least this.
    static constexpr double MIN_PART_SCORE = 75.0;
    // A split must beat the unsplit block's score by more than this.
    static constexpr double MARGIN = 3.0;
    // A refined start must stay more than this after the previous clip's start.
    static constexpr double MIN_CLIP_GAP = 0.1;
    static constexpr double MIN_LAST_CLIP = 0.001;

    explicit TimelineBuilder(bool refine_transitions = true)
        : refine_transitions_(refine_transitions) {}
    // Copyable, so that a build can take its own builder.
    TimelineBuilder(const TimelineBuilder& other)
        : refine_transitions_(other.refine_transitions()) {}
    TimelineBuilder& operator=(const TimelineBuilder& other) {
        set_refine_transitions(other.refine_transitions());
        return *this;
    }

    bool refine_transitions() const { return refine_transitions_.load(); }
    void set_refine_transitions(bool on) { refine_transitions_.store(on); }

    // Pure: the inputs are not changed. audio_duration is 0 when unknown; the cut
    // refinement needs the scenes and is skipped without them.
    TimelineData build(const std::vector<Subtitle>& subtitles,
                       const std::vector<MatchResult>& matches, const ImageMap& images,
                       double audio_duration, const std::vector<Scene>& scenes = {}) const;

    // Where a block (normalized text) divides between the end of prev and the start of
    // next, as a fraction of its characters; nothing when it reads better as one scene.
    static std::optional<double> split_fraction(std::u32string_view block, std::u32string_view prev,
                                                std::u32string_view next);

private:
    std::atomic<bool> refine_transitions_;
};

}  // namespace vf
