#include "ui/window/review_handler.h"

#include <QAction>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <memory>

#include "controllers/project_controller.h"
#include "i18n/i18n.h"
#include "matching/review_queue.h"
#include "preview/playback_controller.h"
#include "shell/app_context.h"
#include "timeline/edit_commands.h"
#include "ui/panels/inspector_panel.h"
#include "ui/ui_log.h"
#include "ui/widgets/timeline/timeline_canvas.h"
#include "ui/widgets/timeline/timeline_panel.h"
#include "ui/window/action_registry.h"

namespace vf {

namespace {

// Enough before a cut to hear the sentence end, enough after to hear the next begin.
constexpr double REVIEW_PLAY_MARGIN_S = 1.5;
// About 80 ms of scoring: up to this many subtitle-scene pairs the search runs at once.
constexpr size_t RUNNER_UP_PAIRS_INLINE = 1000000;

}  // namespace

ReviewHandler::ReviewHandler(QMainWindow& window, ProjectController& controller,
                             PlaybackController& playback, const SceneMatcher* matcher,
                             ReviewWidgets widgets)
    : window_(window),
      controller_(controller),
      playback_(playback),
      matcher_(matcher),
      widgets_(widgets) {
    widgets_.inspector->set_matcher(matcher);
    connect(widgets_.inspector, &InspectorPanel::reviewChanged, this,
            &ReviewHandler::on_review_changed);
    connect(widgets_.inspector, &InspectorPanel::acceptRequested, this,
            &ReviewHandler::on_accept_match);
}

void ReviewHandler::connect_actions(const ActionRegistry& actions) {
    const auto on = [&actions, this](ActionId id, void (ReviewHandler::*slot)()) {
        connect(actions.get(id), &QAction::triggered, this, slot);
    };
    on(ActionId::NextReview, &ReviewHandler::on_next_review);
    on(ActionId::PrevReview, &ReviewHandler::on_prev_review);
    on(ActionId::PlayReview, &ReviewHandler::on_play_review);
    on(ActionId::AcceptMatch, &ReviewHandler::on_accept_current);
}

ReviewHandler::~ReviewHandler() {
    if (runner_up_cancel_) runner_up_cancel_->store(true);
}

void ReviewHandler::message(const QString& text, int timeout_ms) {
    window_.statusBar()->showMessage(text, timeout_ms);
}

void ReviewHandler::find_close_runner_ups() {
    // A search still running for an earlier build or load answers a question nobody asks.
    if (runner_up_cancel_) runner_up_cancel_->store(true);
    runner_up_cancel_.reset();
    const Project& project = controller_.project();
    if (!matcher_) return;
    const double threshold = matcher_->threshold;
    if (runner_up_pairs(project.scenes, project.matches, threshold) <= RUNNER_UP_PAIRS_INLINE) {
        QElapsedTimer timer;
        timer.start();
        widgets_.inspector->set_close_runner_ups(vf::find_close_runner_ups(
            project.subtitles, project.scenes, project.matches, threshold));
        ui_log()->debug("Review queue: runners-up checked in {} ms", timer.elapsed());
        return;
    }
    // Large projects: the window stays usable while the search runs on copies; the queue
    // shows the cheaper reasons at once and gains the close runners-up when it ends.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    runner_up_cancel_ = cancel;
    auto* watcher = new QFutureWatcher<CloseRunnerUps>(this);
    connect(watcher, &QFutureWatcher<CloseRunnerUps>::finished, this, [this, watcher, cancel] {
        watcher->deleteLater();
        if (cancel->load() || runner_up_cancel_ != cancel) return;
        runner_up_cancel_.reset();
        widgets_.inspector->set_close_runner_ups(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([subtitles = project.subtitles, scenes = project.scenes,
                                          matches = project.matches, threshold, cancel] {
        return vf::find_close_runner_ups(subtitles, scenes, matches, threshold, 0, cancel.get());
    }));
    message(t(QString("Checking close runners-up for the review...")), 3000);
}

void ReviewHandler::on_review_changed(int count) {
    const bool built = !controller_.project().matches.empty();
    widgets_.count_label->setVisible(built);
    widgets_.count_label->setText(
        count == 1
            ? t(QString("1 cut to review"))
            : t(QString("{count} cuts to review")).replace("{count}", QString::number(count)));
}

void ReviewHandler::on_next_review() {
    step_review(true);
}

void ReviewHandler::on_prev_review() {
    step_review(false);
}

void ReviewHandler::step_review(bool forward) {
    const ReviewQueue& queue = widgets_.inspector->review_queue();
    const auto from = widgets_.inspector->current_row();
    const auto entry = forward ? queue.next_after(from) : queue.previous_before(from);
    if (!entry) {
        message(t(QString(queue.size() == 0 ? "No cuts to review" : "No more cuts to review")),
                3000);
        return;
    }
    go_to_review(entry->row);
}

void ReviewHandler::go_to_review(size_t row) {
    const Project& project = controller_.project();
    if (row >= project.subtitles.size()) return;
    const Subtitle& subtitle = project.subtitles[row];
    widgets_.inspector_dock->raise();
    widgets_.inspector->select_row(row);
    // The clip the subtitle opens, or the one it falls in.
    const Clip* clip = controller_.model().clip_at(subtitle.start + TIME_TOLERANCE);
    widgets_.timeline->canvas()->select(clip ? clip->id : std::string());
    widgets_.timeline->canvas()->update();
    playback_.seek(subtitle.start);
}

void ReviewHandler::on_play_review() {
    const Project& project = controller_.project();
    const auto row = widgets_.inspector->current_row();
    const double cut = row ? project.subtitles[*row].start : playback_.position();
    playback_.play_around(cut, REVIEW_PLAY_MARGIN_S);
}

void ReviewHandler::on_accept_current() {
    if (const auto row = widgets_.inspector->current_row())
        on_accept_match(controller_.project().subtitles[*row].index);
}

void ReviewHandler::on_accept_match(int subtitle_index) {
    Project& project = controller_.project();
    const MatchResult* match = project.match_for_subtitle(subtitle_index);
    if (!match || match->manual) return;
    const Subtitle* subtitle = nullptr;
    for (const Subtitle& s : project.subtitles)
        if (s.index == subtitle_index) subtitle = &s;
    if (!subtitle) return;
    // What the timeline shows at the subtitle is what the user heard and saw.
    const Clip* clip = controller_.model().clip_at(subtitle->start + TIME_TOLERANCE);
    std::optional<int> scene =
        clip && clip->scene > 0 ? std::optional<int>(clip->scene) : match->scene_number;
    if (!scene) {
        message(t(QString("Nothing to accept here; choose a scene with Override Match")), 5000);
        return;
    }
    std::optional<std::string> image =
        clip ? std::optional<std::string>(clip->image) : match->image;
    if (image && image->empty()) image.reset();
    controller_.undo_stack().push(
        new AcceptMatchCommand(controller_.model(), *match, *scene, std::move(image)));
    message(t(QString("Subtitle #{subtitle} accepted as Scene {scene}"))
                .replace("{subtitle}", QString::number(subtitle_index + 1))
                .replace("{scene}", QString::number(*scene)),
            4000);
}

}  // namespace vf
