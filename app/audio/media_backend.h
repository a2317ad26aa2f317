#pragma once
// Choice of Qt Multimedia back end and the application object that media calls need.

#include <string>

namespace vf {

// Selects Qt's GStreamer media back end on Linux, where the FFmpeg one stalls on some
// MP3 sample rates and on damaged files and crashes during playback without a sound
// card. Qt reads the choice once, so start-up code calls this before it creates the
// application object. Elsewhere the platform's default back end is kept.
void prefer_gstreamer_backend();

// Creates an application object for command-line use when none exists yet. It is a
// GUI application (offscreen when there is no display) so that video frames can be
// converted to images; it lives for the rest of the process.
void ensure_app();

// True for a path that exists but is no regular file (a folder, a pipe, a device). Qt's
// back ends open sources on the calling thread and may wait forever on a pipe, so
// such paths are never handed to them.
bool is_special_file(const std::string& path);

// True when the current application object can convert video frames to images.
bool has_gui_app();

}  // namespace vf
