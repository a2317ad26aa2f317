#include "capcut/main_track_gaps.h"

#include <fmt/format.h>

#include <algorithm>

#include "capcut/draft_analyzer.h"
#include "utils/json_read.h"

namespace vf {

GapOutcome gap_outcome(bool magnetic_main_track) {
    return magnetic_main_track ? GapOutcome::Lengthened : GapOutcome::Kept;
}

bool main_track_is_magnetic(const Json& draft) {
    const Json* config = json_member(draft, "config");
    const Json* magnetic = config ? json_member(*config, "maintrack_adsorb") : nullptr;
    return !(magnetic && magnetic->is_boolean() && !magnetic->get<bool>());
}

bool draft_main_track_is_magnetic(const std::filesystem::path& draft_dir) {
    try {
        return main_track_is_magnetic(DraftAnalyzer(draft_dir).draft());
    } catch (const AnalyzerError&) {
        return true;
    }
}

std::vector<GapClosure> plan_gap_closures(const std::vector<ClipSpec>& clips) {
    std::vector<GapClosure> gaps;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const std::int64_t previous_end = i == 0 ? 0 : clips[i - 1].end_us();
        const std::int64_t gap = clips[i].start_us - previous_end;
        if (gap <= 0) continue;
        gaps.push_back({previous_end, gap, clips[i == 0 ? 0 : i - 1].image_name});
    }
    return gaps;
}

std::vector<ClipSpec> close_gaps(std::vector<ClipSpec> clips) {
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const std::int64_t previous_end = i == 0 ? 0 : clips[i - 1].end_us();
        const std::int64_t gap = clips[i].start_us - previous_end;
        if (gap <= 0) continue;
        ClipSpec& grown = clips[i == 0 ? 0 : i - 1];
        if (i == 0) grown.start_us = 0;
        grown.duration_us += gap;
    }
    return clips;
}

std::string lengthened_names(const std::vector<GapClosure>& gaps, std::size_t shown) {
    std::vector<std::string> names;
    for (const GapClosure& gap : gaps)
        if (std::find(names.begin(), names.end(), gap.lengthened) == names.end())
            names.push_back(gap.lengthened);
    std::string text;
    for (std::size_t i = 0; i < std::min(shown, names.size()); ++i)
        text += (i == 0 ? "" : ", ") + names[i];
    if (names.size() > shown) text += fmt::format(" and {} more", names.size() - shown);
    return text;
}

}  // namespace vf
