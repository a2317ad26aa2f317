#include "ui/panels/match_table_model.h"

#include <QColor>

#include "i18n/i18n.h"
#include "models/project.h"
#include "timeline/timeline_status.h"
#include "ui/qt_strings.h"
#include "utils/time_format.h"

namespace vf {

namespace {

QColor status_colour(const std::string& status) {
    if (status == STATUS_MATCHED) return QColor(30, 70, 45);
    if (status == STATUS_MANUAL) return QColor(40, 55, 90);
    return QColor(85, 40, 40);
}

QString image_label(const Clip* shown) {
    return shown && !shown->image.empty() ? QString::fromStdString(shown->image) : DASH;
}

}  // namespace

void MatchTableModel::set_project(const Project* project) {
    beginResetModel();
    project_ = project;
    scene_text_.clear();
    row_of_subtitle_.clear();
    lowered_.clear();
    pictures_.clear();
    lowered_pictures_.clear();
    pictures_current_ = false;
    if (project_) {
        for (const Scene& scene : project_->scenes)
            scene_text_.try_emplace(scene.number, &scene.text);
        for (size_t row = 0; row < project_->subtitles.size(); ++row)
            row_of_subtitle_.try_emplace(project_->subtitles[row].index, static_cast<int>(row));
    }
    index_matches();
    endResetModel();
}

void MatchTableModel::index_matches() {
    match_position_.clear();
    indexed_matches_ = project_ ? project_->matches.size() : 0;
    for (size_t i = 0; i < indexed_matches_; ++i)
        match_position_.try_emplace(project_->matches[i].subtitle_index, i);
}

void MatchTableModel::refresh() {
    if (!project_ || rowCount() == 0) return;
    // Overrides may add match records; positions are looked up again.
    index_matches();
    refresh_rows();
}

void MatchTableModel::refresh_rows() {
    if (!project_ || rowCount() == 0) return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

void MatchTableModel::refresh_subtitle(int subtitle_index) {
    if (!project_) return;
    // Records change in place; only a list that grew or shrank moves positions.
    if (indexed_matches_ != project_->matches.size()) index_matches();
    if (const auto row = row_of(subtitle_index))
        emit dataChanged(index(*row, 0), index(*row, ColumnCount - 1));
}

std::optional<int> MatchTableModel::row_of(int subtitle_index) const {
    const auto row = row_of_subtitle_.find(subtitle_index);
    if (row == row_of_subtitle_.end()) return std::nullopt;
    return row->second;
}

const QString& MatchTableModel::lowered_text(int row) const {
    if (lowered_.size() != static_cast<size_t>(rowCount())) {
        lowered_.clear();
        lowered_.reserve(static_cast<size_t>(rowCount()));
        for (const Subtitle& sub : project_->subtitles)
            lowered_.push_back(QString::fromStdString(sub.text).toLower());
    }
    static const QString none;
    return row >= 0 && static_cast<size_t>(row) < lowered_.size()
               ? lowered_[static_cast<size_t>(row)]
               : none;
}

std::vector<int> MatchTableModel::read_pictures() const {
    std::vector<int> changed;
    const std::vector<const Clip*> shown =
        clips_showing(project_->timeline.clips, project_->subtitles);
    const bool first = pictures_.size() != shown.size();
    if (first) {
        pictures_.assign(shown.size(), std::string());
        lowered_pictures_.assign(shown.size(), QString());
    }
    for (size_t row = 0; row < shown.size(); ++row) {
        const std::string& name = shown[row] ? shown[row]->image : std::string();
        if (!first && name == pictures_[row]) continue;
        pictures_[row] = name;
        lowered_pictures_[row] = image_label(shown[row]).toLower();
        if (!first) changed.push_back(static_cast<int>(row));
    }
    pictures_current_ = true;
    return changed;
}

void MatchTableModel::refresh_pictures(bool now) {
    if (!project_) return;
    pictures_current_ = false;
    if (!now || pictures_.empty()) return;
    const std::vector<int> changed = read_pictures();
    // Neighbouring rows are announced as one range.
    for (size_t k = 0; k < changed.size();) {
        size_t last = k;
        while (last + 1 < changed.size() && changed[last + 1] == changed[last] + 1) ++last;
        emit dataChanged(index(changed[k], 0), index(changed[last], ColumnCount - 1));
        k = last + 1;
    }
}

const QString& MatchTableModel::lowered_image(int row) const {
    static const QString none;
    if (!project_ || row < 0 || row >= rowCount()) return none;
    if (!pictures_current_) read_pictures();
    return lowered_pictures_[static_cast<size_t>(row)];
}

QString MatchTableModel::image_text(int row) const {
    if (!project_ || row < 0 || row >= rowCount()) return {};
    return image_label(
        clip_showing(project_->timeline.clips, project_->subtitles[static_cast<size_t>(row)]));
}

int MatchTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !project_ ? 0 : static_cast<int>(project_->subtitles.size());
}

int MatchTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MatchTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char* titles[] = {"#", "Start", "Subtitle", "Scene", "Score", "Image", "Status"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= ColumnCount)
        return {};
    return t(QString(titles[section]));
}

const MatchResult* MatchTableModel::match_for(int subtitle_index) const {
    const auto it = match_position_.find(subtitle_index);
    if (it == match_position_.end() || it->second >= project_->matches.size()) return nullptr;
    const MatchResult& match = project_->matches[it->second];
    return match.subtitle_index == subtitle_index ? &match : nullptr;
}

QVariant MatchTableModel::data(const QModelIndex& index, int role) const {
    if (!project_ || !index.isValid() || index.row() >= rowCount()) return {};
    const Subtitle& sub = project_->subtitles[static_cast<size_t>(index.row())];
    const MatchResult* match = match_for(sub.index);
    const std::string status = match ? match->status() : STATUS_UNMATCHED;
    switch (role) {
        case Qt::BackgroundRole:
            return status_colour(status);
        case SUBTITLE_INDEX_ROLE:
            return sub.index;
        case START_ROLE:
            return sub.start;
        case STATUS_ROLE:
            return QString::fromStdString(status);
        default:
            break;
    }
    const int column = index.column();
    if (role == Qt::ToolTipRole) {
        if (column == Text) return QString::fromStdString(sub.text);
        const Clip* shown =
            column == SceneColumn ? clip_showing(project_->timeline.clips, sub) : nullptr;
        if (shown) {
            const auto it = scene_text_.find(shown->scene);
            if (it != scene_text_.end()) return QString::fromStdString(*it->second);
        }
        if (column == Score && match && !match->scores.empty()) {
            QStringList lines;
            for (const auto& [name, value] : match->scores.items())
                lines << QString::fromStdString(name) + ": " + QString::number(value, 'f', 1);
            return lines.join("\n");
        }
        return {};
    }
    if (role != Qt::DisplayRole) return {};
    // What the timeline shows for the subtitle, which is what the user sees and exports:
    // an unmatched record's scene is only the best text match (the explanation names it).
    const Clip* shown = clip_showing(project_->timeline.clips, sub);
    const bool holds = match && (match->matched || match->manual);
    switch (column) {
        case Number:
            return sub.index + 1;
        case Start:
            return QString::fromStdString(format_time(sub.start, false));
        case Text:
            return QString::fromStdString(sub.text);
        case SceneColumn:
            return shown ? t(QString("Scene")) + " " + QString::number(shown->scene) : DASH;
        case Score:
            return shown && holds && match->scene_number == shown->scene
                       ? QString::number(match->score, 'f', 1)
                       : DASH;
        case Image:
            return image_text(index.row());
        case Status:
            return t(QString::fromStdString(status));
        default:
            return {};
    }
}

}  // namespace vf
