/*
 * Builds the platform and runtime lines of a crash report from Qt's system queries and
 * compile-time macros.
 */
#include "crash/crash_report.h"

#include <QString>
#include <QSysInfo>
#include <QtGlobal>

namespace vf {

std::string crash_platform_line() {
    return "Platform: " + QSysInfo::prettyProductName().toStdString() + " (" +
           QSysInfo::kernelType().toStdString() + " " + QSysInfo::kernelVersion().toStdString() +
           ", " + QSysInfo::currentCpuArchitecture().toStdString() + ")";
}

std::string crash_runtime_line() {
    // The macro gives the Qt built against and qVersion() the Qt loaded at run time, so a mismatch
    // shows up in reports.
    std::string line = "Runtime: Qt " QT_VERSION_STR " (running " + std::string(qVersion()) + ")";
#if defined(__clang__)
    line += ", clang " __clang_version__;
#elif defined(__GNUC__)
    line += ", g++ " __VERSION__;
#endif
    line += ", C++ " + std::to_string(__cplusplus);
    return line;
}

}  // namespace vf
