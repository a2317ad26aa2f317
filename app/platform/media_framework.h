#pragma once
// The system's media framework behind Qt's playback (GStreamer on Linux) started ahead of
// the first player. Its first start on a machine searches every installed plug-in and
// writes a registry, which takes seconds; started on a worker thread, that search no
// longer holds up the window. Qt's own later start then finds it done.
namespace vf::platform {

// Blocks until the framework is started. Safe on any thread and more than once. Does
// nothing where playback has no such framework or the library is not installed.
void start_media_framework();

}  // namespace vf::platform
