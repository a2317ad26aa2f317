// The review of doubtful cuts: stepping through the inspector's review queue, hearing
// each cut, and accepting a decision as the user's own.
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QUndoStack>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <memory>

#include "controllers/project_controller.h"
#include "i18n/i18n.h"
#include "matching/review_queue.h"
#include "preview/playback_controller.h"
#include "shell/app_context.h"
#include "timeline/edit_commands.h"
#include "ui/main_window.h"
#include "ui/panels/inspector_panel.h"
#include "ui/shortcuts.h"
#include "ui/widgets/timeline/timeline_canvas.h"
#include "ui/widgets/timeline/timeline_panel.h"
#include "utils/log.h"

namespace vf {

namespace {

// Enough before a cut to hear the sentence end, enough after to hear the next begin.
constexpr double REVIEW_PLAY_MARGIN_S = 1.5;
// About 80 ms of scoring: up to this many subtitle-scene pairs the search runs at once.
constexpr size_t RUNNER_UP_PAIRS_INLINE = 1000000;

std::shared_ptr<spdlog::logger> log() {
    return get_logger("vtl.ui");
}

}  // namespace

// Creates the four review actions with their shortcuts. Adding them to the window itself lets the
// shortcuts work without the menu. Accept Match sits after a separator in the Review menu.
void MainWindow::build_review_actions() {
    act_next_review =
        make_action("Next Cut to Review", shortcut_list({"N"}), &MainWindow::on_next_review);
    act_prev_review = make_action("Previous Cut to Review", shortcut_list({"Shift+N"}),
                                  &MainWindow::on_prev_review);
    act_play_review =
        make_action("Play Around Cut", shortcut_list({"P"}), &MainWindow::on_play_review);
    act_accept_match = make_action("Accept Match", shortcut_list({"Ctrl+Return", "Ctrl+Enter"}),
                                   &MainWindow::on_accept_current);
    addActions({act_next_review, act_prev_review, act_play_review, act_accept_match});
    QMenu* review = menuBar()->addMenu(t(QString("&Review")));
    review->addActions({act_next_review, act_prev_review, act_play_review});
    review->addSeparator();
    review->addAction(act_accept_match);

    // The review count label goes first among the permanent status-bar widgets and stays hidden
    // until on_review_changed shows it.
    review_label_ = new QLabel(this);
    review_label_->setVisible(false);
    statusBar()->insertPermanentWidget(0, review_label_);
    connect(inspector_, &InspectorPanel::reviewChanged, this, &MainWindow::on_review_changed);
    connect(inspector_, &InspectorPanel::acceptRequested, this, &MainWindow::on_accept_match);
    inspector_->set_matcher(context_.matcher.get());
}

// Gives the inspector the close runners-up for its review queue, and cancels any search already
// running. Up to RUNNER_UP_PAIRS_INLINE subtitle-scene pairs, the search runs at once on the
// window's thread. Above that, it runs through QtConcurrent with a shared cancel flag, and
// runner_up_cancel_ marks which search is current.
void MainWindow::find_close_runner_ups() {
    // A search still running for an earlier build or load answers a question nobody asks.
    if (runner_up_cancel_) runner_up_cancel_->store(true);
    runner_up_cancel_.reset();
    const Project& project = controller_->project();
    // Without a matcher there is no threshold and nothing is searched, though any earlier search
    // has already been cancelled.
    if (!context_.matcher) return;
    const double threshold = context_.matcher->threshold;
    if (runner_up_pairs(project.scenes, project.matches, threshold) <= RUNNER_UP_PAIRS_INLINE) {
        QElapsedTimer timer;
        timer.start();
        inspector_->set_close_runner_ups(vf::find_close_runner_ups(
            project.subtitles, project.scenes, project.matches, threshold));
        log()->debug("Review queue: runners-up checked in {} ms", timer.elapsed());
        return;
    }
    // Large projects: the window stays usable while the search runs on copies; the queue
    // shows the cheaper reasons at once and gains the close runners-up when it ends.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    runner_up_cancel_ = cancel;
    auto* watcher = new QFutureWatcher<CloseRunnerUps>(this);
    // The watcher is always scheduled for deletion. Its result is applied only if this search was
    // not cancelled and is still the current one, so an older search that finishes after a newer
    // one starts is dropped.
    connect(watcher, &QFutureWatcher<CloseRunnerUps>::finished, this, [this, watcher, cancel] {
        watcher->deleteLater();
        if (cancel->load() || runner_up_cancel_ != cancel) return;
        runner_up_cancel_.reset();
        inspector_->set_close_runner_ups(watcher->result());
    });
    // Subtitles, scenes and matches are captured as copies, so the project can change while the
    // search runs.
    watcher->setFuture(QtConcurrent::run([subtitles = project.subtitles, scenes = project.scenes,
                                          matches = project.matches, threshold, cancel] {
        // The lambda holds the shared flag, so the raw pointer passed to the search stays valid
        // for as long as the search runs.
        return vf::find_close_runner_ups(subtitles, scenes, matches, threshold, 0, cancel.get());
    }));
    message(t(QString("Checking close runners-up for the review...")), 3000);
}

void MainWindow::on_review_changed(int count) {
    // The label shows only once a build has produced matches. A count of 1 uses the singular text.
    const bool built = !controller_->project().matches.empty();
    review_label_->setVisible(built);
    review_label_->setText(
        count == 1
            ? t(QString("1 cut to review"))
            : t(QString("{count} cuts to review")).replace("{count}", QString::number(count)));
}

void MainWindow::on_next_review() {
    step_review(true);
}

void MainWindow::on_prev_review() {
    step_review(false);
}

void MainWindow::step_review(bool forward) {
    const ReviewQueue& queue = inspector_->review_queue();
    const auto from = inspector_->current_row();
    // Searches from the inspector's current row. With no entry found, the message says "No cuts to
    // review" for an empty queue and "No more cuts to review" otherwise.
    const auto entry = forward ? queue.next_after(from) : queue.previous_before(from);
    if (!entry) {
        message(t(QString(queue.size() == 0 ? "No cuts to review" : "No more cuts to review")),
                3000);
        return;
    }
    go_to_review(entry->row);
}

void MainWindow::go_to_review(size_t row) {
    const Project& project = controller_->project();
    // A row outside the subtitle list is ignored.
    if (row >= project.subtitles.size()) return;
    const Subtitle& subtitle = project.subtitles[row];
    inspector_dock_->raise();
    inspector_->select_row(row);
    // The clip the subtitle opens, or the one it falls in.
    const Clip* clip = controller_->model().clip_at(subtitle.start + TIME_TOLERANCE);
    timeline_->canvas()->select(clip ? clip->id : std::string());
    timeline_->canvas()->update();
    seek(subtitle.start);
}

void MainWindow::on_play_review() {
    const Project& project = controller_->project();
    const auto row = inspector_->current_row();
    // With no selected row, the playhead position is used instead of a subtitle start.
    const double cut = row ? project.subtitles[*row].start : playback_->position();
    playback_->play_around(cut, REVIEW_PLAY_MARGIN_S);
}

void MainWindow::on_accept_current() {
    // The inspector row indexes the subtitles, but accepting takes the subtitle's own index field.
    if (const auto row = inspector_->current_row())
        on_accept_match(controller_->project().subtitles[*row].index);
}

// Turns the current decision for a subtitle into a manual one. It does nothing when there is no
// match or the match is already manual. The scene comes from the clip at the subtitle if that clip
// has a positive scene, and from the match otherwise. For example, a match for scene 3 under a
// clip of scene 4 is accepted as 4.
void MainWindow::on_accept_match(int subtitle_index) {
    Project& project = controller_->project();
    const MatchResult* match = project.match_for_subtitle(subtitle_index);
    if (!match || match->manual) return;
    const Subtitle* subtitle = nullptr;
    // If several subtitles share the index, the last one in the list is used.
    for (const Subtitle& s : project.subtitles)
        if (s.index == subtitle_index) subtitle = &s;
    if (!subtitle) return;
    // What the timeline shows at the subtitle is what the user heard and saw.
    const Clip* clip = controller_->model().clip_at(subtitle->start + TIME_TOLERANCE);
    std::optional<int> scene =
        clip && clip->scene > 0 ? std::optional<int>(clip->scene) : match->scene_number;
    if (!scene) {
        message(t(QString("Nothing to accept here; choose a scene with Override Match")), 5000);
        return;
    }
    // The image comes from the clip when there is one, even if the scene came from the match. An
    // empty image becomes no image.
    std::optional<std::string> image =
        clip ? std::optional<std::string>(clip->image) : match->image;
    if (image && image->empty()) image.reset();
    controller_->undo_stack().push(
        new AcceptMatchCommand(controller_->model(), *match, *scene, std::move(image)));
    message(t(QString("Subtitle #{subtitle} accepted as Scene {scene}"))
                .replace("{subtitle}", QString::number(subtitle_index + 1))
                .replace("{scene}", QString::number(*scene)),
            4000);
}

}  // namespace vf
