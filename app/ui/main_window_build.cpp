// Build, input choice and the narration's waveform.
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>

#include "audio/waveform_loader.h"
#include "controllers/project_controller.h"
#include "i18n/i18n.h"
#include "images/image_discovery.h"
#include "preview/playback_controller.h"
#include "ui/main_window.h"
#include "ui/widgets/timeline/timeline_panel.h"
#include "utils/log.h"

namespace vf {

namespace {

std::shared_ptr<spdlog::logger> log() {
    return get_logger("vtl.ui");
}

}  // namespace

// Translates a build message in two ways. A text with a whole entry of its own returns that entry.
// Otherwise, if it starts with one of three known prefixes, only the prefix is translated and the
// rest, such as a count or a list, is kept as it stands. For example, "Missing inputs: audio" with
// no whole entry becomes t("Missing inputs:") + " audio". Any other text comes back unchanged.
QString MainWindow::translate_build_message(const QString& text) {
    const QString whole = t(text);
    // A result that differs from the input is taken to mean that a translation for the whole text
    // exists.
    if (whole != text) return whole;
    for (const char* prefix :
         {"Transcribing audio...", "Matching subtitles...", "Missing inputs:"}) {
        const QString p = QString::fromUtf8(prefix);
        if (text.startsWith(p)) return t(p) + text.mid(p.size());
    }
    return text;
}

void MainWindow::on_build() {
    controller_->build();
}

void MainWindow::on_cancel_build() {
    controller_->cancel_build();
}

// The progress bar and the cancel controls show only while a build runs. The Build button needs
// both an idle build and no missing inputs, so it stays disabled after a build ends if an input is
// still missing.
void MainWindow::set_building(bool building) {
    progress_->setVisible(building);
    act_cancel_build->setEnabled(building);
    cancel_build_slot_->setVisible(building);
    build_button_->setEnabled(!building && controller_->missing_inputs().empty());
}

void MainWindow::on_build_started() {
    set_building(true);
    // set_building does not reset the bar, so without this the bar would start at the last build's
    // final value.
    progress_->setValue(0);
    message(t(QString("Building timeline...")));
}

void MainWindow::on_build_progress(const QString& text, int percent) {
    progress_->setValue(percent);
    message(translate_build_message(text));
}

void MainWindow::on_build_cancelled() {
    set_building(false);
    message(t(QString("Build cancelled")), 5000);
}

void MainWindow::on_build_finished(const BuildResult& result) {
    set_building(false);
    // Only the first 50 warnings are logged, so a build with many warnings cannot flood the log.
    for (size_t i = 0; i < result.warnings.size() && i < 50; ++i)
        log()->warn("{}", result.warnings[i]);
    // The status text reads matched over total, e.g. 42 matched out of 50 subtitles gives "42/50
    // subtitles matched".
    const auto matched = std::count_if(result.matches.begin(), result.matches.end(),
                                       [](const MatchResult& m) { return m.matched; });
    message(QString("%1: %2 %3, %4/%5 %6")
                .arg(t(QString("Timeline built")))
                .arg(result.timeline.clips.size())
                .arg(t(QString("clips")))
                .arg(matched)
                .arg(result.matches.size())
                .arg(t(QString("subtitles matched"))),
            8000);
    // The box appears only when the build split scenes by itself, and {count} in the translated
    // detail is replaced with that number.
    if (result.auto_split_scenes != 0)
        show_box(MessageKind::Information, t(QString("Story split automatically")),
                 t(QString(STORY_SPLIT_AUTOMATICALLY_DETAIL))
                     .replace("{count}", QString::number(result.auto_split_scenes)));
}

void MainWindow::on_build_failed(const QString& text) {
    set_building(false);
    log()->error("Build failed: {}", text.toStdString());
    show_box(MessageKind::Warning, t(QString("Build failed")), translate_build_message(text));
}

void MainWindow::on_file_selected(const QString& kind, const QString& path) {
    // An unknown kind name and a path the controller rejects lead to the same warning, and nothing
    // further is loaded.
    const auto input = input_kind_from_name(kind.toStdString());
    if (!input || !controller_->set_input(*input, path.toStdString())) {
        show_box(MessageKind::Warning, t(QString("Invalid file")),
                 t(QString("Could not use")) + ": " + path + " (" + kind + ")");
        return;
    }
    message(kind + ": " + path, 4000);
    // Only a new audio input reloads playback and the waveform; other kinds stop after the status
    // message.
    if (*input != InputKind::Audio) return;
    playback_->load_audio(controller_->project().paths.audio);
    start_waveform();
}

void MainWindow::set_waveform_label(const QString& label) {
    waveform_label_ = label;
}

// Loads the waveform of the project's audio on a WaveformLoader thread. Any current loader is
// cancelled first, and the generation that this bumps is captured, so a late result from an older
// loader is dropped in on_waveform_loaded.
void MainWindow::start_waveform() {
    stop_waveform_loader();
    const int generation = waveform_generation_;
    const auto& audio = controller_->project().paths.audio;
    // With no audio path, or an empty one, the label is cleared and nothing is loaded.
    if (!audio || audio->empty()) return set_waveform_label({});
    QString file = QString::fromStdString(*audio);
    // A folder is usable only when it holds narration_combined.wav, which is then loaded. A folder
    // without that file only gets a label.
    if (QFileInfo(file).isDir()) {
        const QString combined = file + "/narration_combined.wav";
        if (!QFileInfo(combined).isFile())
            return set_waveform_label("(" + t(QString("split audio folder selected")) + ")");
        file = combined;
    }
    const QString name = QFileInfo(file).fileName();
    set_waveform_label(name + " (" + t(QString("loading waveform...")) + ")");
    auto* loader = new WaveformLoader(file, this);
    connect(loader, &WaveformLoader::loaded, this,
            [this, generation, name](const WaveformResult& result) {
                on_waveform_loaded(result, generation, name);
            });
    connect(loader, &WaveformLoader::failed, this,
            [](const QString& text) { log()->warn("{}", text.toStdString()); });
    // finished arrives whether the loader completed, failed or was cancelled, so the cleanup
    // happens here and not in the loaded handler.
    connect(loader, &QThread::finished, this, [this, loader] { on_waveform_finished(loader); });
    waveform_loader_ = loader;
    loader->start();
}

void MainWindow::on_waveform_loaded(const WaveformResult& result, int generation,
                                    const QString& name) {
    // A different generation means a newer load started, or loading was stopped, after this one
    // began, so its result is discarded.
    if (generation != waveform_generation_) return;
    waveform_label_ = name;
    timeline_->set_waveform(result, name);
    log()->info("Waveform ready ({:.1f} s)", result.duration);
}

void MainWindow::on_waveform_finished(WaveformLoader* loader) {
    // The current pointer is cleared only if it still refers to this loader. A newer loader
    // started in the meantime stays current.
    if (waveform_loader_ == loader) waveform_loader_ = nullptr;
    loader->deleteLater();
}

// Bumping the generation makes every result still in flight stale, including one from a loader
// that finishes despite the cancel.
void MainWindow::stop_waveform_loader() {
    ++waveform_generation_;
    WaveformLoader* loader = waveform_loader_;
    waveform_loader_ = nullptr;
    if (loader) loader->cancel();
}

// Called on close. It cancels every WaveformLoader that is still a child of the window, including
// replaced ones that are not yet deleted. It then waits up to timeout_ms for each running loader,
// so the total wait can be several times the timeout. A loader that does not stop is only logged.
void MainWindow::wait_waveform_loaders(int timeout_ms) {
    stop_waveform_loader();
    for (WaveformLoader* loader : findChildren<WaveformLoader*>()) {
        loader->cancel();
        if (loader->isRunning() && !loader->wait(timeout_ms))
            log()->warn("Waveform loader did not stop in {} ms", timeout_ms);
    }
}

}  // namespace vf
