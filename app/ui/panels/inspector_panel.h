#pragma once
// Every subtitle with the scene it was matched to, colour-coded and filterable, with a
// manual override through the scene chooser.
#include <QSortFilterProxyModel>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace vf {

struct Project;
class MatchTableModel;

class MatchFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void set_filters(const QString& status, const QString& text);

protected:
    bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

private:
    QString status_ = "All";
    QString text_;
};

class InspectorPanel : public QWidget {
    Q_OBJECT
public:
    // Opens the scene chooser for a project; the chosen scene number, or none. Tests
    // replace it so no modal dialog opens.
    using SceneChooser = std::function<std::optional<int>(const Project&, QWidget*)>;

    explicit InspectorPanel(QWidget* parent = nullptr);

    void set_project(const Project* project);
    void refresh();
    void set_scene_chooser(SceneChooser chooser) { chooser_ = std::move(chooser); }

    QComboBox* status_filter() const { return status_; }
    QLineEdit* text_filter() const { return text_; }
    QTableView* table() const { return table_; }
    QPushButton* override_button() const { return override_; }
    QString count_text() const;

signals:
    void seekRequested(double seconds);
    void overrideRequested(int subtitle_index, int scene_number);

private:
    void apply_filters();
    void update_count();
    void on_override();

    const Project* project_ = nullptr;
    MatchTableModel* model_ = nullptr;
    MatchFilterProxy* proxy_ = nullptr;
    QComboBox* status_ = nullptr;
    QLineEdit* text_ = nullptr;
    QLabel* count_ = nullptr;
    QPushButton* override_ = nullptr;
    QTableView* table_ = nullptr;
    SceneChooser chooser_;
};

}  // namespace vf
