/*
 * Turns build inputs that would give an empty or mismatched project into exceptions or translated
 * warning strings. The two require_ functions throw when no item keeps any text after
 * normalize_text. The warning builders return an optional string or a list of strings. Each text
 * goes through t() first and then has placeholder keys such as {narration} replaced with values,
 * so a translation must keep those keys as written.
 */
#include "controllers/build_checks.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "i18n/i18n.h"
#include "images/image_size.h"
#include "utils/text.h"
#include "utils/time_format.h"

namespace vf {

namespace {

// Bounds on the allowed gap between narration and subtitle length; a tenth of the subtitles' end
// is clamped between them.
constexpr double MAX_LENGTH_GAP_S = 3.0;
constexpr double MIN_LENGTH_GAP_S = 1.0;

// Replaces only the first occurrence of key; when the key is absent the text comes back unchanged.
std::string fill(std::string text, const std::string& key, const std::string& value) {
    if (const size_t at = text.find(key); at != std::string::npos)
        text.replace(at, key.size(), value);
    return text;
}

// Text counts as having words only when normalization leaves something, so punctuation-only blocks
// fail.
bool has_words(const std::string& text) {
    return !normalize_text(text).empty();
}

}  // namespace

void require_scene_text(const std::vector<Scene>& scenes) {
    if (std::none_of(scenes.begin(), scenes.end(),
                     [](const Scene& s) { return has_words(s.text); }))
        throw std::runtime_error(t("The story's scenes have no text to match."));
}

void require_subtitle_text(const std::vector<Subtitle>& subtitles) {
    if (std::none_of(subtitles.begin(), subtitles.end(),
                     [](const Subtitle& s) { return has_words(s.text); }))
        throw std::runtime_error(t("The subtitles have no text to match."));
}

std::optional<std::string> narration_length_warning(double narration_seconds,
                                                    const std::vector<Subtitle>& subtitles) {
    // With no subtitles, or a NaN or infinite narration length, there is nothing to compare and no
    // warning.
    if (subtitles.empty() || !std::isfinite(narration_seconds)) return std::nullopt;
    double subtitles_end = 0.0;
    // Takes the latest end of any block, not the end of the last block in order.
    for (const Subtitle& s : subtitles) subtitles_end = std::max(subtitles_end, s.end);
    // A subtitle end of 25 s allows 2.5 s; 5 s clamps up to 1 s; 60 s clamps down to 3 s.
    const double allowed = std::clamp(subtitles_end / 10.0, MIN_LENGTH_GAP_S, MAX_LENGTH_GAP_S);
    if (std::abs(narration_seconds - subtitles_end) <= allowed) return std::nullopt;
    const char* text = narration_seconds < subtitles_end
                           ? "The narration ({narration}) is much shorter than the subtitles "
                             "({subtitles}); check that the narration file is complete."
                           : "The narration ({narration}) is much longer than the subtitles "
                             "({subtitles}); check that the subtitles belong to it.";
    return fill(fill(t(text), "{narration}", format_time(narration_seconds)), "{subtitles}",
                format_time(subtitles_end));
}

std::vector<std::string> image_size_warnings(const std::map<std::string, std::string>& images) {
    std::vector<std::string> warnings;
    for (const auto& [name, path] : images)
        if (const auto problem = image_size_problem(path))
            warnings.push_back(fill(
                fill(t("Image {name} cannot be placed: its header {problem}."), "{name}", name),
                "{problem}", *problem));
    return warnings;
}

std::optional<std::string> swapped_blocks_warning(int swapped) {
    // Zero or a negative count gives no warning; exactly one gets the singular sentence.
    if (swapped <= 0) return std::nullopt;
    if (swapped == 1) return t("1 block ended before it started; its times were swapped.");
    return fill(t("{count} blocks ended before they started; their times were swapped."), "{count}",
                std::to_string(swapped));
}

std::string decoder_stopped_message(const DecoderStopped& stopped) {
    // Only the crashed reason picks the crash wording; every other reason reads as a hang.
    const char* text = stopped.why() == DecoderStopped::Why::crashed
                           ? "Cannot decode {path}: the decoder stopped unexpectedly."
                           : "Cannot decode {path}: the decoder stopped responding.";
    return fill(t(text), "{path}", stopped.path());
}

}  // namespace vf
