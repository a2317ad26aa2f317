// A first start: the real program launched with a home folder it has never seen (no
// settings, no font, plug-in or media caches), opening the sample project, until it logs
// that its window is ready. The figure is the program's own "Window ready N ms after
// start", so the time to launch the process is left out the same way on every run; the
// median over the repetitions is the one to quote. Beside it: the time from launching the
// process (loading its libraries included) and the processor time the program had used
// by then. The system's own file cache stays warm: emptying it needs an administrator,
// so a first start after boot is slower still.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <optional>
#include <stdexcept>

#include "run_tool.h"

namespace {

constexpr int READY_TIMEOUT_MS = 60000;

// The programs sit in the build folder, one above the benchmarks.
QString program(const QString& name) {
    return QDir(QCoreApplication::applicationDirPath() + "/..").absoluteFilePath(name);
}

struct SampleProject {
    QTemporaryDir dir;
    QString path = dir.filePath("sample-project.json");

    SampleProject() {
        const QString samples = QStringLiteral(VF_SOURCE_DIR "/samples/");
        vf::bench::run_tool(
            program("velnor-fenzo-cli"),
            {"build", "--story", samples + "story.txt", "--subtitles", samples + "narration.srt",
             "--images", samples + "images", "--audio", samples + "narration.wav", "--out", path});
    }
};

// A home with only the settings a returning user would not be asked for again.
void prepare_home(const QString& home) {
    QDir(home).mkpath(".velnor_fenzo");
    QFile config(home + "/.velnor_fenzo/config.json");
    if (!config.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + config.fileName().toStdString());
    config.write(R"({"language": "en", "show_welcome": false})");
}

std::optional<double> ready_ms(const QByteArray& output) {
    static const QRegularExpression ready("Window ready (\\d+) ms after start");
    const QRegularExpressionMatch m = ready.match(QString::fromUtf8(output));
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).toDouble();
}

// User and system time of a running process, from the system's process table.
double processor_ms(qint64 pid) {
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0.0;
    const QByteArray line = stat.readAll();
    // The fields after the parenthesised name; user and system time are the 12th and 13th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return 0.0;
    const double ticks = fields[11].toDouble() + fields[12].toDouble();
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct FirstStart {
    double ready_ms = 0.0;      // the program's own figure
    double launched_ms = 0.0;   // from the launch, as seen from here
    double processor_ms = 0.0;  // user and system time by then
};

FirstStart first_start(const QString& project) {
    QTemporaryDir home;
    prepare_home(home.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    // Caches and settings follow the fresh home, wherever the caller's session keeps them.
    for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                             "XDG_RUNTIME_DIR", "GST_REGISTRY", "GST_REGISTRY_1_0"})
        env.remove(name);
    if (!env.contains("QT_QPA_PLATFORM") && !env.contains("DISPLAY"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess window;
    window.setProcessEnvironment(env);
    window.setProcessChannelMode(QProcess::MergedChannels);
    window.setWorkingDirectory(home.path());
    QElapsedTimer launched;
    launched.start();
    window.start(program("velnor-fenzo"), {project});
    QByteArray output;
    std::optional<double> ms;
    FirstStart out;
    while (!ms && launched.elapsed() < READY_TIMEOUT_MS && window.state() != QProcess::NotRunning) {
        window.waitForReadyRead(100);
        output += window.readAll();
        ms = ready_ms(output);
    }
    out.launched_ms = static_cast<double>(launched.elapsed());
    out.processor_ms = processor_ms(window.processId());
    window.kill();
    window.waitForFinished();
    if (!ms) throw std::runtime_error("no ready line from the window:\n" + output.toStdString());
    out.ready_ms = *ms;
    return out;
}

void BM_FirstStartWithSampleProject(benchmark::State& state) {
    static SampleProject sample;
    for (auto _ : state) {
        const FirstStart start = first_start(sample.path);
        state.SetIterationTime(start.ready_ms / 1000.0);
        state.counters["launched_ms"] = start.launched_ms;
        state.counters["processor_ms"] = start.processor_ms;
    }
}
BENCHMARK(BM_FirstStartWithSampleProject)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(7);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
