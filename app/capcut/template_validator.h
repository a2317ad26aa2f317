#pragma once
// Decides whether a folder can serve as export template and describes it.
#include <filesystem>

#include "capcut/capcut_types.h"

namespace vf {

class TemplateValidator {
public:
    // Never throws for bad data: every defect is a finding of the returned report.
    TemplateInfo validate(const std::filesystem::path& path) const;
};

}  // namespace vf
