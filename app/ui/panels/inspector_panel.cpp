#include "ui/panels/inspector_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <utility>

#include "i18n/i18n.h"
#include "matching/match_explanation.h"
#include "matching/scene_matcher.h"
#include "matching/scene_preparation.h"
#include "models/project.h"
#include "timeline/timeline_status.h"
#include "ui/panels/explanation_html.h"
#include "ui/panels/match_table_model.h"
#include "ui/panels/scene_chooser_dialog.h"

namespace vf {

namespace {

// Up to this many scenes are prepared on the spot: a few milliseconds, less than a thread
// would take to report back.
constexpr size_t PREPARED_AT_ONCE = 500;

}  // namespace

void MatchFilterProxy::set_filters(const QString& status, const QString& text) {
    status_ = status;
    text_ = text.toLower();
    // One layout change instead of a removal or insertion per run of rows: on tens of
    // thousands of rows the view's per-range updates cost seconds.
    invalidate();
}

bool MatchFilterProxy::filterAcceptsRow(int source_row, const QModelIndex& parent) const {
    const QAbstractItemModel* model = sourceModel();
    const auto* matches = qobject_cast<const MatchTableModel*>(model);
    if (status_ == REVIEW_FILTER) {
        if (!queue_ || !queue_->contains_row(static_cast<size_t>(source_row))) return false;
    } else if (status_ != "All" && status_ != model->index(source_row, 0, parent)
                                                  .data(MatchTableModel::STATUS_ROLE)
                                                  .toString()) {
        return false;
    }
    if (text_.isEmpty()) return true;
    const auto cell = [&](int column) {
        return model->index(source_row, column, parent).data().toString().toLower();
    };
    // Both texts are kept lowered, not lowered again on every keystroke.
    if (matches)
        return matches->lowered_text(source_row).contains(text_) ||
               matches->lowered_image(source_row).contains(text_);
    return cell(MatchTableModel::Text).contains(text_) ||
           cell(MatchTableModel::Image).contains(text_);
}

InspectorPanel::InspectorPanel(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    auto* top = new QHBoxLayout;
    status_ = new QComboBox(this);
    for (const char* word : {"All", "MATCHED", "UNMATCHED", "MANUAL"})
        status_->addItem(t(QString(word)), QString(word));
    status_->addItem(t(QString("Needs review")), QString(REVIEW_FILTER));
    text_ = new QLineEdit(this);
    text_->setPlaceholderText(t(QString("Filter by subtitle or image...")));
    text_->setClearButtonEnabled(true);
    count_ = new QLabel(this);
    count_->setStyleSheet("color: #8a8d99;");
    override_ = new QPushButton(t(QString("Override Match...")), this);
    override_->setEnabled(false);
    accept_ = new QPushButton(t(QString("Accept Match")), this);
    accept_->setToolTip(t(QString("Take this decision as right: the match becomes your own")));
    accept_->setEnabled(false);
    top->addWidget(status_);
    top->addWidget(text_, 1);
    top->addWidget(count_);
    top->addWidget(accept_);
    top->addWidget(override_);
    layout->addLayout(top);

    model_ = new MatchTableModel(this);
    proxy_ = new MatchFilterProxy(this);
    proxy_->setSourceModel(model_);
    proxy_->set_review_queue(&review_);
    auto* split = new QSplitter(Qt::Horizontal, this);
    table_ = new QTableView(split);
    table_->setModel(proxy_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->setVisible(false);
    table_->verticalHeader()->setDefaultSectionSize(22);
    table_->horizontalHeader()->setStretchLastSection(false);
    const int widths[] = {46, 76, 380, 84, 60, 120, 90};
    for (int i = 0; i < 7; ++i) table_->setColumnWidth(i, widths[i]);
    explanation_ = new QTextBrowser(split);
    explanation_->setOpenLinks(false);
    explanation_->setMinimumWidth(240);
    split->addWidget(table_);
    split->addWidget(explanation_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    split->setSizes({900, 340});
    layout->addWidget(split, 1);

    chooser_ = [](const Project& project, QWidget* parent) -> std::optional<int> {
        SceneChooserDialog dialog(project, parent);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.selected_scene();
    };
    connect(status_, &QComboBox::currentIndexChanged, this, &InspectorPanel::apply_filters);
    connect(text_, &QLineEdit::textChanged, this, &InspectorPanel::apply_filters);
    connect(table_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        emit seekRequested(index.data(MatchTableModel::START_ROLE).toDouble());
    });
    connect(table_, &QTableView::doubleClicked, this, &InspectorPanel::on_override);
    connect(override_, &QPushButton::clicked, this, &InspectorPanel::on_override);
    connect(accept_, &QPushButton::clicked, this, [this] {
        if (const auto row = current_row()) emit acceptRequested(project_->subtitles[*row].index);
    });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &InspectorPanel::on_current_changed);
    connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &InspectorPanel::on_current_changed);
    update_count();
}

InspectorPanel::~InspectorPanel() {
    if (preparing_) preparing_->wait();
}

void InspectorPanel::set_matcher(const SceneMatcher* matcher) {
    matcher_ = matcher;
    explained_.reset();
    if (matcher_) review_.set_threshold(matcher_->threshold);
    update_review();
}

void InspectorPanel::set_close_runner_ups(CloseRunnerUps close) {
    review_.set_close_runner_ups(std::move(close));
    update_review();
    // The filter reads the queue, which the model's data does not show.
    if (status_->currentData().toString() == REVIEW_FILTER) apply_filters();
}

void InspectorPanel::set_project(const Project* project) {
    project_ = project;
    ++project_generation_;
    explained_.reset();
    if (project_) scene_candidates();
    review_.update(project_);
    model_->set_project(project);
    update_count();
    on_current_changed();
    emit reviewChanged(static_cast<int>(review_.size()));
}

void InspectorPanel::refresh() {
    // The queue first: the proxy re-filters as the model announces its change.
    review_.update(project_);
    model_->refresh();
    after_refresh();
}

void InspectorPanel::refresh_subtitle(int subtitle_index) {
    if (!project_) return;
    if (const auto row = model_->row_of(subtitle_index))
        review_.update_row(*project_, static_cast<size_t>(*row));
    model_->refresh_subtitle(subtitle_index);
    after_refresh();
}

void InspectorPanel::refresh_clips() {
    if (!project_) return;
    // Which rows pass the status filter and the queue depend on the match records alone;
    // only the text filter also reads a clip's picture name, so with it on the rows whose
    // picture changed are filtered again. Otherwise only what the visible rows draw can
    // have changed.
    model_->refresh_pictures(!proxy_->text_filter_empty());
    table_->viewport()->update();
    on_current_changed();
}

void InspectorPanel::after_refresh() {
    update_count();
    on_current_changed();
    emit reviewChanged(static_cast<int>(review_.size()));
}

void InspectorPanel::update_review() {
    review_.update(project_);
    on_current_changed();
    emit reviewChanged(static_cast<int>(review_.size()));
}

std::optional<size_t> InspectorPanel::current_row() const {
    const QModelIndex current = proxy_->mapToSource(table_->currentIndex());
    if (!current.isValid() || !project_) return std::nullopt;
    const auto row = static_cast<size_t>(current.row());
    if (row >= project_->subtitles.size()) return std::nullopt;
    return row;
}

bool InspectorPanel::select_row(size_t row) {
    const QModelIndex source = model_->index(static_cast<int>(row), 0);
    const QModelIndex index = proxy_->mapFromSource(source);
    if (!index.isValid()) return false;
    table_->setCurrentIndex(index);
    table_->selectRow(index.row());
    table_->scrollTo(index);
    return true;
}

void InspectorPanel::on_current_changed() {
    const auto row = current_row();
    override_->setEnabled(row.has_value());
    accept_->setEnabled(row && review_.contains_row(*row));
    show_explanation();
}

void InspectorPanel::show_explanation() {
    const auto row = current_row();
    // Refreshes come with every clip edit; the scores only change with the match itself.
    const MatchResult* match =
        row ? project_->match_for_subtitle(project_->subtitles[*row].index) : nullptr;
    const Clip* shown =
        row ? clip_showing(project_->timeline.clips, project_->subtitles[*row]) : nullptr;
    ExplainedKey key{row, matcher_ != nullptr,
                     match ? std::optional<MatchResult>(*match) : std::nullopt,
                     row ? review_.reason_at(*row) : std::nullopt,
                     shown ? std::optional<int>(shown->scene) : std::nullopt};
    if (explained_ && *explained_ == key) return;
    explained_ = std::move(key);
    if (!row || !matcher_) {
        explanation_->setHtml("<div style=\"color:#8a8d99;\">" +
                              t(QString("Select a subtitle to see why it got its scene.")) +
                              "</div>");
        return;
    }
    const Subtitle& subtitle = project_->subtitles[*row];
    const SceneCandidates* candidates = scene_candidates();
    const MatchExplanation e =
        candidates ? explain_match(*matcher_, subtitle, project_->scenes, *candidates, match)
                   : explain_match_pending(*matcher_, subtitle, project_->scenes, match);
    const Scene* scene = e.scene_number ? project_->scene_by_number(*e.scene_number) : nullptr;
    explanation_->setHtml(
        explanation_html(subtitle, scene, e, review_.reason_at(*row), explained_->timeline_scene));
}

InspectorPanel::SceneListId InspectorPanel::scene_list_id() const {
    return {project_generation_, project_->scenes.data(), project_->scenes.size()};
}

const SceneCandidates* InspectorPanel::scene_candidates() {
    const SceneListId current = scene_list_id();
    if (candidates_ && candidates_of_ == current) return candidates_.get();
    if (current.size <= PREPARED_AT_ONCE) {
        candidates_ = std::make_unique<SceneCandidates>(project_->scenes);
        candidates_of_ = current;
        return candidates_.get();
    }
    // One preparation at a time: one made for scenes since replaced is followed by another
    // when it reports.
    if (!preparing_) start_preparation();
    return nullptr;
}

void InspectorPanel::start_preparation() {
    preparing_of_ = scene_list_id();
    preparing_ = new ScenePreparation(project_->scenes, std::move(candidates_), this);
    connect(preparing_, &QThread::finished, this, &InspectorPanel::on_scenes_prepared);
    preparing_->start(QThread::LowPriority);
}

void InspectorPanel::on_scenes_prepared() {
    if (!preparing_) return;
    // The thread has reported; waiting lets it leave its last frame before it is deleted.
    preparing_->wait();
    const std::unique_ptr<ScenePreparation> done(std::exchange(preparing_, nullptr));
    if (!project_) return;
    if (preparing_of_ == scene_list_id()) {
        candidates_ = done->take();
        // A worker that failed (it reported why) is not tried again in a loop.
        if (!candidates_) candidates_ = std::make_unique<SceneCandidates>(project_->scenes);
        candidates_of_ = preparing_of_;
    } else {
        scene_candidates();  // prepares the scenes that replaced them
    }
    // The explanation shown with its runners-up pending gets them now.
    explained_.reset();
    show_explanation();
}

void InspectorPanel::apply_filters() {
    const QVariant word = status_->currentData();
    proxy_->set_filters(word.isValid() ? word.toString() : QString("All"), text_->text());
    update_count();
    // A row the filter hid is no longer the current one: its explanation goes with it.
    on_current_changed();
}

void InspectorPanel::update_count() {
    count_->setText(QString::number(proxy_->rowCount()) + " " + t(QString("rows")));
}

QString InspectorPanel::count_text() const {
    return count_->text();
}

void InspectorPanel::on_override() {
    const QModelIndex current = table_->currentIndex();
    if (!current.isValid() || !project_) return;
    const int subtitle_index = current.data(MatchTableModel::SUBTITLE_INDEX_ROLE).toInt();
    if (const auto scene = chooser_(*project_, this))
        emit overrideRequested(subtitle_index, *scene);
}

}  // namespace vf
