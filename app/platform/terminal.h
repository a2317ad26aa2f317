#pragma once
// Whether standard error is an interactive terminal (progress lines are redrawn there).
namespace vf::platform {

bool stderr_is_terminal();

}  // namespace vf::platform
