#include "updates/installer_launch.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <optional>

#include "updates/mac_install_script.h"
#include "updates/packaged_build.h"
#include "updates/version_check.h"

namespace vf {

namespace fs = std::filesystem;

void launch_detached(const LaunchRequest& request) {
    QProcess process;
    process.setProgram(QString::fromStdString(request.program));
    QStringList arguments;
    for (const std::string& a : request.arguments) arguments << QString::fromStdString(a);
    process.setArguments(arguments);
#ifdef Q_OS_WIN
    const unsigned flags = request.creation_flags;
    process.setCreateProcessArgumentsModifier([flags](QProcess::CreateProcessArguments* args) {
        args->flags |= flags;
        args->inheritHandles = false;
    });
#endif
    if (!process.startDetached()) throw std::runtime_error(process.errorString().toStdString());
}

InstallTarget InstallTarget::current(const fs::path& log_dir) {
    return InstallTarget{current_platform(), current_executable(),
                         static_cast<std::int64_t>(QCoreApplication::applicationPid()), log_dir};
}

void install(const fs::path& installer, const InstallTarget& target,
             const ProcessLauncher& launcher) {
    if (target.platform == "windows") {
        try {
            launcher({installer.string(), WINDOWS_ARGS, WINDOWS_CREATION_FLAGS});
        } catch (const std::exception& e) {
            throw UpdateError(std::string("could not start the installer: ") + e.what());
        }
        return;
    }
    if (target.platform != "mac") throw UpdateError("unsupported platform: " + target.platform);
    const std::optional<fs::path> bundle = mac_app_bundle(target.executable);
    if (!bundle) throw UpdateError("not running from an app bundle");
    const fs::path folder = installer.parent_path();
    const fs::path log_path = (target.log_dir.empty() ? folder : target.log_dir) / "update.log";
    try {
        const fs::path script = write_mac_install_script(installer, *bundle, target.pid, log_path);
        launcher({"/bin/bash", {script.string()}, 0});
    } catch (const std::exception& e) {
        throw UpdateError(std::string("could not start the installer: ") + e.what());
    }
}

}  // namespace vf
