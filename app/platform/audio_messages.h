#pragma once
// The sound library of Linux desktops (ALSA) prints its own complaints straight to standard
// error when a media back end probes a machine without sound devices. The program reports
// audio failures itself, so those lines are only noise on the user's terminal.
namespace vf::platform {

// Replaces the sound library's message printer with one that drops everything. Returns
// false where there is no such library (other systems, or none installed): nothing to do.
bool silence_sound_library_messages();

}  // namespace vf::platform
