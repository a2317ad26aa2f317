// Start-up of the window: from the settings to a shown window with the sample project open
// and its narration's waveform loaded. The sample project is built once, before timing.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>

#include "controllers/project_controller.h"
#include "images/image_discovery.h"
#include "shell/app_context.h"
#include "shell/log_setup.h"
#include "ui/style.h"
#include "ui/window/main_window.h"

namespace vf {
namespace {
namespace fs = std::filesystem;

// Builds the sample project once from the source tree's samples folder and saves it as JSON inside
// a temporary folder that lives as long as this object, so every timed start-up opens the same
// file.
struct Sample {
    QTemporaryDir dir;
    fs::path project_file;

    Sample() {
        const fs::path samples = fs::path(VF_SOURCE_DIR) / "samples";
        auto context = AppContext::create_in(fs::path(dir.path().toStdString()) / "build-config");
        ProjectController controller(*context);
        controller.set_input(KIND_STORY, (samples / "story.txt").string());
        controller.set_input(KIND_SUBTITLE, (samples / "narration.srt").string());
        controller.set_input(KIND_AUDIO, (samples / "narration.wav").string());
        controller.set_input(KIND_IMAGES, (samples / "images").string());
        // The build runs inside an event loop that ends on success, on failure or after 120
        // seconds, whichever comes first; the project is saved in each of these cases.
        QEventLoop loop;
        QObject::connect(&controller, &ProjectController::buildFinished, &loop, &QEventLoop::quit);
        QObject::connect(&controller, &ProjectController::buildFailed, &loop, &QEventLoop::quit);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        controller.build();
        loop.exec();
        project_file = fs::path(dir.path().toStdString()) / "sample.json";
        controller.save(project_file.string());
    }
};

void BM_StartupWithSampleProject(benchmark::State& state) {
    // Static, so the build happens on the first call only, before the timed loop.
    static Sample sample;
    set_console_log_level(spdlog::level::err);
    for (auto _ : state) {
        // A fresh configuration folder for each iteration, so no settings carry from one start-up
        // to the next.
        QTemporaryDir config;
        QElapsedTimer timer;
        timer.start();
        auto context = AppContext::create_in(config.path().toStdString());
        {
            MainWindow window(*context);
            window.show();
            window.open_path(QString::fromStdString(sample.project_file.string()));
            QApplication::processEvents();
            // Taken after one pass of events: the time to a shown window with the project opened,
            // before its waveform is ready.
            state.counters["window_ms"] = static_cast<double>(timer.elapsed());
            // Usable includes the narration's waveform on the audio track.
            while (window.waveform_label().contains('('))
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            // The loop above waits in steps of up to 5 ms and ends once the waveform label holds
            // no '('.
            state.counters["with_waveform_ms"] = static_cast<double>(timer.elapsed());
            // The window is destroyed at the end of this block with the project marked unchanged.
            window.controller().mark_dirty(false);
        }
    }
}

// Each of the five start-ups overwrites the counters, so they report the last one.
BENCHMARK(BM_StartupWithSampleProject)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace vf

int main(int argc, char** argv) {
    // Keeps a platform chosen in the environment and falls back to offscreen otherwise.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    // Qt's test mode points standard locations at test folders, away from the user's own settings
    // and data.
    QStandardPaths::setTestModeEnabled(true);
    QElapsedTimer app_timer;
    app_timer.start();
    QApplication app(argc, argv);
    vf::apply_dark_theme(app);
    // The application and theme set-up is timed once here, outside the benchmark, and printed on
    // its own.
    std::printf("QApplication and theme: %lld ms\n", static_cast<long long>(app_timer.elapsed()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
