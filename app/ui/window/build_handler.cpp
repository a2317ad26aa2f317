#include "ui/window/build_handler.h"

#include <QAction>
#include <QFileInfo>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include "audio/waveform_loader.h"
#include "controllers/project_controller.h"
#include "i18n/i18n.h"
#include "images/image_discovery.h"
#include "preview/playback_controller.h"
#include "ui/ui_log.h"
#include "ui/user_prompts.h"
#include "ui/widgets/timeline/timeline_panel.h"
#include "ui/window/action_registry.h"

namespace vf {

namespace {}  // namespace

BuildHandler::BuildHandler(QMainWindow& window, ProjectController& controller,
                           PlaybackController& playback, TimelinePanel& timeline,
                           UserPrompts& prompts, BuildControls controls)
    : window_(window),
      controller_(controller),
      playback_(playback),
      timeline_(timeline),
      prompts_(prompts),
      controls_(controls) {
    using B = BuildHandler;
    connect(&controller_, &ProjectController::buildStarted, this, &B::on_build_started);
    connect(&controller_, &ProjectController::buildProgress, this, &B::on_build_progress);
    connect(&controller_, &ProjectController::buildFinished, this, &B::on_build_finished);
    connect(&controller_, &ProjectController::buildFailed, this, &B::on_build_failed);
    connect(&controller_, &ProjectController::buildCancelled, this, &B::on_build_cancelled);
    connect(controls_.build_button, &QPushButton::clicked, this, &B::on_build);
    connect(controls_.cancel_button, &QPushButton::clicked, this, &B::on_cancel_build);
    controls_.cancel_action->setEnabled(false);
}

void BuildHandler::connect_actions(const ActionRegistry& actions) {
    connect(actions.get(ActionId::CancelBuild), &QAction::triggered, this,
            &BuildHandler::on_cancel_build);
}

void BuildHandler::message(const QString& text, int timeout_ms) {
    window_.statusBar()->showMessage(text, timeout_ms);
}

void BuildHandler::update_build_enabled() {
    controls_.build_button->setEnabled(!controller_.is_building() &&
                                       controller_.missing_inputs().empty());
}

QString BuildHandler::translate_build_message(const QString& text) {
    const QString whole = t(text);
    if (whole != text) return whole;
    for (const char* prefix :
         {"Transcribing audio...", "Matching subtitles...", "Missing inputs:"}) {
        const QString p = QString::fromUtf8(prefix);
        if (text.startsWith(p)) return t(p) + text.mid(p.size());
    }
    return text;
}

void BuildHandler::on_build() {
    controller_.build();
}

void BuildHandler::on_cancel_build() {
    controller_.cancel_build();
}

void BuildHandler::set_building(bool building) {
    controls_.progress->setVisible(building);
    controls_.cancel_action->setEnabled(building);
    controls_.cancel_slot->setVisible(building);
    controls_.build_button->setEnabled(!building && controller_.missing_inputs().empty());
}

void BuildHandler::on_build_started() {
    set_building(true);
    controls_.progress->setValue(0);
    message(t(QString("Building timeline...")));
}

void BuildHandler::on_build_progress(const QString& text, int percent) {
    controls_.progress->setValue(percent);
    message(translate_build_message(text));
}

void BuildHandler::on_build_cancelled() {
    set_building(false);
    message(t(QString("Build cancelled")), 5000);
}

void BuildHandler::on_build_finished(const BuildResult& result) {
    set_building(false);
    for (size_t i = 0; i < result.warnings.size() && i < 50; ++i)
        ui_log()->warn("{}", result.warnings[i]);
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
    if (result.auto_split_scenes != 0)
        prompts_.inform(&window_, t(QString("Story split automatically")),
                        t(QString(STORY_SPLIT_AUTOMATICALLY_DETAIL))
                            .replace("{count}", QString::number(result.auto_split_scenes)));
}

void BuildHandler::on_build_failed(const QString& text) {
    set_building(false);
    ui_log()->error("Build failed: {}", text.toStdString());
    prompts_.warn(&window_, t(QString("Build failed")), translate_build_message(text));
}

void BuildHandler::on_file_selected(const QString& kind, const QString& path) {
    const auto input = input_kind_from_name(kind.toStdString());
    if (!input || !controller_.set_input(*input, path.toStdString())) {
        prompts_.warn(&window_, t(QString("Invalid file")),
                      t(QString("Could not use")) + ": " + path + " (" + kind + ")");
        return;
    }
    message(kind + ": " + path, 4000);
    if (*input != InputKind::Audio) return;
    playback_.load_audio(controller_.project().paths.audio);
    start_waveform();
}

// The audio track never shows another project's waveform: it is emptied at once and shows
// what is happening (loading, a split folder, nothing) until the new waveform arrives.
void BuildHandler::start_waveform() {
    stop_waveform_loader();
    const int generation = waveform_generation_;
    const auto& audio = controller_.project().paths.audio;
    const auto show_label = [this](const QString& label) {
        waveform_label_ = label;
        timeline_.set_waveform(std::nullopt, label);
    };
    if (!audio || audio->empty()) return show_label({});
    QString file = QString::fromStdString(*audio);
    if (QFileInfo(file).isDir()) {
        const QString combined = file + "/narration_combined.wav";
        if (!QFileInfo(combined).isFile())
            return show_label("(" + t(QString("split audio folder selected")) + ")");
        file = combined;
    }
    const QString name = QFileInfo(file).fileName();
    show_label(name + " (" + t(QString("loading waveform...")) + ")");
    auto* loader = new WaveformLoader(file, this);
    connect(loader, &WaveformLoader::loaded, this,
            [this, generation, name](const WaveformResult& result) {
                on_waveform_loaded(result, generation, name);
            });
    connect(loader, &WaveformLoader::failed, this, [this, generation, name](const QString& text) {
        ui_log()->warn("{}", text.toStdString());
        if (generation != waveform_generation_) return;
        waveform_label_ = name + " (" + t(QString("no waveform")) + ")";
        timeline_.set_waveform(std::nullopt, waveform_label_);
    });
    connect(loader, &QThread::finished, this, [this, loader] { on_waveform_finished(loader); });
    waveform_loader_ = loader;
    loader->start();
}

void BuildHandler::on_waveform_loaded(const WaveformResult& result, int generation,
                                      const QString& name) {
    if (generation != waveform_generation_) return;
    waveform_label_ = name;
    timeline_.set_waveform(result, name);
    ui_log()->info("Waveform ready ({:.1f} s)", result.duration);
}

void BuildHandler::on_waveform_finished(WaveformLoader* loader) {
    if (waveform_loader_ == loader) waveform_loader_ = nullptr;
    loader->deleteLater();
}

void BuildHandler::stop_waveform_loader() {
    ++waveform_generation_;
    WaveformLoader* loader = waveform_loader_;
    waveform_loader_ = nullptr;
    if (loader) loader->cancel();
}

void BuildHandler::wait_waveform_loaders(int timeout_ms) {
    stop_waveform_loader();
    for (WaveformLoader* loader : findChildren<WaveformLoader*>()) {
        loader->cancel();
        if (loader->isRunning() && !loader->wait(timeout_ms))
            ui_log()->warn("Waveform loader did not stop in {} ms", timeout_ms);
    }
}

}  // namespace vf
