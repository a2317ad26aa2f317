#include "support/test_support.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vf::test {

fs::path shared_dir() {
    if (const char* env = std::getenv("VF_SHARED_DIR"); env && *env) return fs::path(env);
    return fs::path(VF_SHARED_DIR);
}

void write_file(const fs::path& path, const std::string& bytes) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path.string());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace vf::test

#include <QGuiApplication>

namespace vf::test {

void ensure_gui_app() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "vf-tests";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
    static QGuiApplication app(argc, argv);
}

}  // namespace vf::test

namespace vf::test {

bool run_command(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

bool make_tone_wav(const fs::path& path, double seconds, int frequency, int rate) {
    fs::create_directories(path.parent_path());
    const std::string synth = frequency > 0 ? "sine " + std::to_string(frequency) : "sine 0 vol 0";
    return run_command("sox -n -r " + std::to_string(rate) + " -c 1 -b 16 '" + path.string() +
                       "' synth " + std::to_string(seconds) + " " + synth);
}

}  // namespace vf::test
