#pragma once
// Runs one of the system's media tools (ffmpeg, sox, espeak-ng) for a benchmark's input or
// its comparison, and stops the benchmark with the tool's own output when it fails.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace vf::bench {

inline void run_tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(program.toStdString() + " failed: " + p.readAll().toStdString());
}

}  // namespace vf::bench
