#pragma once
// Runs one of the system's media tools (espeak-ng, sox, ffmpeg) to make a test's input; a
// failure stops the test with the command and the tool's own output.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

namespace vf::test {

inline void run_tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    ASSERT_TRUE(p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit &&
                p.exitCode() == 0)
        << program.toStdString() << " " << args.join(' ').toStdString() << ": "
        << p.readAll().toStdString();
}

}  // namespace vf::test
