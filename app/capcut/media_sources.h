#pragma once
// The files an export is about to copy into a draft, checked before anything is written:
// each must be media by its content, and those kept outside the project's folders are
// listed, since a draft is often shared whole.
#include <map>
#include <string>
#include <vector>

#include "capcut/capcut_types.h"
#include "models/project.h"

namespace vf {

// EX_MEDIA errors for clip sources that are not images or videos, EX_OUTSIDE notes for
// sources outside the project's folders. Each names the project's "images" entry.
void check_clip_sources(const Project& project, const std::vector<ClipSpec>& clips,
                        ValidationReport& report);

// EX_MEDIA errors for narration files that hold no sound (audio or video by content),
// EX_OUTSIDE notes as for clips.
void check_narration_sources(const Project& project, const std::vector<std::string>& files,
                             ValidationReport& report);

}  // namespace vf
