#pragma once
// The window's log: what the user asked for and how it went, beside the core's own logs.
#include "utils/log.h"

namespace vf {

inline Logger ui_log() {
    return get_logger("velnor-fenzo.ui");
}

}  // namespace vf
