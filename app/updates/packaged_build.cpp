#include "updates/packaged_build.h"

#include <QCoreApplication>
#include <optional>

#include "platform/file_access.h"
#include "updates/mac_install_script.h"

namespace vf {

namespace fs = std::filesystem;

fs::path current_executable() {
    return fs::path(QCoreApplication::applicationFilePath().toStdString());
}

bool is_packaged_build(const fs::path& executable) {
    const fs::path dir = executable.parent_path();
    std::error_code ec;
    return !fs::exists(dir / "CMakeCache.txt", ec) &&
           !fs::exists(dir.parent_path() / "CMakeCache.txt", ec);
}

bool self_update_supported(const std::string& platform, bool packaged, const fs::path& executable) {
    if (!packaged) return false;
    if (platform == "windows") return true;
    if (platform != "mac") return false;
    // The swap renames the bundle inside its folder, so both must be writable.
    const std::optional<fs::path> bundle = mac_app_bundle(executable);
    return bundle && platform::is_writable(*bundle) && platform::is_writable(bundle->parent_path());
}

}  // namespace vf
