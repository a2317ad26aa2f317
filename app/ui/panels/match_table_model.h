#pragma once
// One row per subtitle with the scene it was matched to; a model over the project's own
// lists, so edits recolour rows in place without rebuilding them.
#include <QAbstractTableModel>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vf {

struct Project;
struct MatchResult;

class MatchTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int SUBTITLE_INDEX_ROLE = Qt::UserRole;
    static constexpr int START_ROLE = Qt::UserRole + 1;
    static constexpr int STATUS_ROLE = Qt::UserRole + 2;
    enum Column { Number, Start, Text, SceneColumn, Score, Image, Status, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void set_project(const Project* project);
    // Every row may have changed.
    void refresh();
    // Every row may show something else, but no match record changed.
    void refresh_rows();
    // Only the match records of one subtitle changed: its row is announced, no other.
    void refresh_subtitle(int subtitle_index);
    // The row of a subtitle, if the project has it.
    std::optional<int> row_of(int subtitle_index) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The row's subtitle text in lower case, for the text filter: made once per project
    // on first use, as subtitle texts never change under the inspector.
    const QString& lowered_text(int row) const;
    // What the row's image column shows.
    QString image_text(int row) const;
    // The same in lower case, for the text filter: kept for every row and read again in one
    // pass after clip edits.
    const QString& lowered_image(int row) const;
    // After clip edits: reads the picture under every row again and announces the rows
    // whose picture changed, so that a filter re-reads those alone. With `now` false the
    // pass waits for the next reader and nothing is announced.
    void refresh_pictures(bool now);

private:
    const MatchResult* match_for(int subtitle_index) const;
    void index_matches();

    const Project* project_ = nullptr;
    std::unordered_map<int, const std::string*> scene_text_;
    std::unordered_map<int, size_t> match_position_;
    size_t indexed_matches_ = 0;
    std::unordered_map<int, int> row_of_subtitle_;
    mutable std::vector<QString> lowered_;
    // Per row: the name of the picture shown (empty for none) and the filter's text of it.
    // Both are read again together, after a clip edit, when `pictures_current_` is false.
    // Returns the rows whose picture changed.
    std::vector<int> read_pictures() const;
    mutable std::vector<std::string> pictures_;
    mutable std::vector<QString> lowered_pictures_;
    mutable bool pictures_current_ = false;
};

}  // namespace vf
