#include "ui/panels/statistics_panel.h"

#include <QFormLayout>
#include <QLabel>

#include "i18n/i18n.h"
#include "models/statistics.h"
#include "utils/time_format.h"

namespace vf {

namespace {

constexpr const char* TITLES[] = {
    "Scene count", "Subtitle count", "Matched scenes", "Unmatched scenes",  "Average score",
    "Images used", "Unused images",  "Missing images", "Timeline duration", "Audio duration"};
constexpr const char* MONO = "font-family: Menlo, monospace;";

QString good_or_bad(int value) {
    return QString(MONO) + (value ? " color: #e06c60;" : " color: #3fa66a;");
}

}  // namespace

StatisticsPanel::StatisticsPanel(QWidget* parent) : QWidget(parent) {
    auto* form = new QFormLayout(this);
    form->setContentsMargins(10, 8, 10, 8);
    form->setVerticalSpacing(4);
    for (size_t i = 0; i < values_.size(); ++i) {
        values_[i] = new QLabel(QString::fromUtf8("—"), this);
        values_[i]->setStyleSheet(MONO);
        form->addRow(t(QString(TITLES[i])) + ":", values_[i]);
    }
}

void StatisticsPanel::update_stats(const Statistics& s) {
    const QString texts[] = {QString::number(s.scene_count),
                             QString::number(s.subtitle_count),
                             QString::number(s.matched_scenes),
                             QString::number(s.unmatched_scenes),
                             QString::number(s.average_score, 'f', 2),
                             QString::number(s.images_used),
                             QString::number(s.images_unused),
                             QString::number(s.images_missing),
                             QString::fromStdString(format_time(s.timeline_duration, true)),
                             QString::fromStdString(format_time(s.audio_duration, true))};
    for (size_t i = 0; i < values_.size(); ++i) values_[i]->setText(texts[i]);
    values_[3]->setStyleSheet(good_or_bad(s.unmatched_scenes));
    values_[7]->setStyleSheet(good_or_bad(s.images_missing));
}

QString StatisticsPanel::value_text(int row) const {
    return values_.at(row)->text();
}
QString StatisticsPanel::value_style(int row) const {
    return values_.at(row)->styleSheet();
}

}  // namespace vf
