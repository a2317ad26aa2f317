#pragma once
// Choice of Qt Multimedia back end for playback and the application object a player needs.

namespace vf {

// Selects Qt's GStreamer media back end on Linux, where the FFmpeg one stalls on some
// MP3 sample rates and on damaged files and crashes during playback without a sound
// card. Qt reads the choice once, so start-up code calls this before it creates the
// application object. Elsewhere the platform's default back end is kept.
void prefer_gstreamer_backend();

// Creates an application object for command-line use of a player when none exists yet.
// It is a GUI application (offscreen when there is no display) so that a video sink can
// work; it lives for the rest of the process.
void ensure_app();

}  // namespace vf
