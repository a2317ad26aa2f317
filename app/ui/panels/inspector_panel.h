#pragma once
// Every subtitle with the scene it was matched to, colour-coded and filterable, with a
// manual override through the scene chooser.
#include <QSortFilterProxyModel>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "matching/review_queue.h"
#include "models/project.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTextBrowser;

namespace vf {

class MatchTableModel;
class SceneCandidates;
class SceneMatcher;
class ScenePreparation;

// The status filter's word for the subtitles of the review queue.
inline constexpr const char* REVIEW_FILTER = "REVIEW";

class MatchFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void set_filters(const QString& status, const QString& text);
    bool text_filter_empty() const { return text_.isEmpty(); }
    // The queue the "Needs review" filter reads; not owned.
    void set_review_queue(const ReviewQueue* queue) { queue_ = queue; }

protected:
    bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

private:
    QString status_ = "All";
    QString text_;
    const ReviewQueue* queue_ = nullptr;
};

class InspectorPanel : public QWidget {
    Q_OBJECT
public:
    // Opens the scene chooser for a project; the chosen scene number, or none. Tests
    // replace it so no modal dialog opens.
    using SceneChooser = std::function<std::optional<int>(const Project&, QWidget*)>;

    explicit InspectorPanel(QWidget* parent = nullptr);
    ~InspectorPanel() override;

    void set_project(const Project* project);
    // After changes to any number of match records.
    void refresh();
    // After a change to the match records of one subtitle: only its row is updated.
    void refresh_subtitle(int subtitle_index);
    // After clip edits: what rows show under each subtitle changed, no match record did.
    void refresh_clips();
    void set_scene_chooser(SceneChooser chooser) { chooser_ = std::move(chooser); }
    // The scorers the explanation of the selected row is computed with; not owned.
    void set_matcher(const SceneMatcher* matcher);
    // Runners-up found close after a build; the queue follows every later edit itself.
    void set_close_runner_ups(CloseRunnerUps close);

    const ReviewQueue& review_queue() const { return review_; }
    // Subtitle row of the table's current row, if any.
    std::optional<size_t> current_row() const;
    // Makes a subtitle row current and visible; false when the filters hide it.
    bool select_row(size_t row);

    QComboBox* status_filter() const { return status_; }
    QLineEdit* text_filter() const { return text_; }
    QTableView* table() const { return table_; }
    QPushButton* override_button() const { return override_; }
    QPushButton* accept_button() const { return accept_; }
    QTextBrowser* explanation() const { return explanation_; }
    QString count_text() const;

signals:
    void seekRequested(double seconds);
    void overrideRequested(int subtitle_index, int scene_number);
    // The user takes the current row's decision as right.
    void acceptRequested(int subtitle_index);
    // The review queue was recomputed (a build, an edit, an undo).
    void reviewChanged(int count);

private:
    void apply_filters();
    void update_count();
    void on_override();
    void on_current_changed();
    void update_review();
    void after_refresh();
    void show_explanation();
    // The prepared scenes of the project, or null while a worker thread prepares them.
    const SceneCandidates* scene_candidates();
    void start_preparation();
    void on_scenes_prepared();

    const Project* project_ = nullptr;
    MatchTableModel* model_ = nullptr;
    MatchFilterProxy* proxy_ = nullptr;
    QComboBox* status_ = nullptr;
    QLineEdit* text_ = nullptr;
    QLabel* count_ = nullptr;
    QPushButton* override_ = nullptr;
    QPushButton* accept_ = nullptr;
    QTableView* table_ = nullptr;
    QTextBrowser* explanation_ = nullptr;
    SceneChooser chooser_;
    const SceneMatcher* matcher_ = nullptr;
    ReviewQueue review_;
    // What the explanation shows now, so a refresh that changed nothing skips the scoring.
    struct ExplainedKey {
        std::optional<size_t> row;
        bool scored = false;
        std::optional<MatchResult> match;
        std::optional<ReviewReason> doubt;
        std::optional<int> timeline_scene;
        bool operator==(const ExplainedKey&) const = default;
    };
    std::optional<ExplainedKey> explained_;
    // The project's scenes prepared for the explanations: a short story's at once, a long
    // one's on a worker thread as soon as the project arrives. Scenes change only with a
    // new project or a build, both of which replace the list.
    struct SceneListId {
        unsigned project = 0;  // counts set_project calls
        const Scene* data = nullptr;
        size_t size = 0;
        bool operator==(const SceneListId&) const = default;
    };
    SceneListId scene_list_id() const;
    unsigned project_generation_ = 0;
    std::unique_ptr<SceneCandidates> candidates_;
    SceneListId candidates_of_;
    ScenePreparation* preparing_ = nullptr;
    SceneListId preparing_of_;
};

}  // namespace vf
