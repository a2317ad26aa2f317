#pragma once
// The explained match as rich text for the inspector: both texts with their shared words
// highlighted, the four detail scores and the runners-up.
#include <QString>
#include <optional>

#include "matching/match_explanation.h"
#include "matching/review_queue.h"

namespace vf {

// Shared words: light text on dark amber, readable on the dark panels.
inline constexpr const char* SHARED_WORD_STYLE =
    "background-color:#6b5312; color:#ffe7a3; font-weight:600;";

// `text` as HTML with the spans marked; everything else escaped.
QString highlighted_html(const std::string& text, const std::vector<TextSpan>& spans);

// `timeline_scene` is the scene the timeline shows for the subtitle; it is named when it is
// not the matched one.
QString explanation_html(const Subtitle& subtitle, const Scene* scene,
                         const MatchExplanation& explanation, std::optional<ReviewReason> doubt,
                         std::optional<int> timeline_scene = std::nullopt);

QString review_reason_text(ReviewReason reason);
// One departure of the narration from the story, for the user.
QString narration_departure_text(const NarrationDeparture& departure);

}  // namespace vf
