#pragma once
// Helpers shared by the test executables.
#include <QTemporaryDir>
#include <filesystem>
#include <string>

namespace vf::test {

namespace fs = std::filesystem;

// Repository test data (tests/data).
inline fs::path data_dir() {
    return fs::path(VF_TEST_DATA_DIR);
}
inline fs::path source_dir() {
    return fs::path(VF_SOURCE_DIR);
}
inline fs::path binary_dir() {
    return fs::path(VF_BINARY_DIR);
}

// The read-only shared folder beside the project, or VF_SHARED_DIR from the environment.
fs::path shared_dir();

// Writes bytes to a file, creating parent folders.
void write_file(const fs::path& path, const std::string& bytes);
std::string read_file(const fs::path& path);

}  // namespace vf::test

namespace vf::test {
// A QGuiApplication for tests that need Qt's event loop, media or images; created once,
// on the first call, on the test thread.
void ensure_gui_app();
}  // namespace vf::test

namespace vf::test {
// Runs a shell command (media generation with sox, espeak-ng, ffmpeg); true on exit 0.
bool run_command(const std::string& command);
// A mono 16-bit WAV of a tone (or silence with frequency 0) made with sox.
bool make_tone_wav(const fs::path& path, double seconds, int frequency = 440, int rate = 22050);
}  // namespace vf::test
