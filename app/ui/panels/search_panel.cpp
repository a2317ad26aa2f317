#include "ui/panels/search_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <unordered_map>

#include "i18n/i18n.h"
#include "models/project.h"
#include "ui/panels/scene_chooser_dialog.h"
#include "utils/time_format.h"

namespace vf {

namespace {

constexpr int TIME_ROLE = Qt::UserRole;

QString short_time(double seconds) {
    return QString::fromStdString(format_time(seconds, false));
}

// Enter on an entry jumps like a click does.
class ResultList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem())
            emit itemActivated(currentItem());
        else
            QListWidget::keyPressEvent(event);
    }
};

}  // namespace

SearchPanel::SearchPanel(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    auto* top = new QHBoxLayout;
    mode_ = new QComboBox(this);
    for (const char* mode : {"Scenes", "Subtitles", "Images"}) mode_->addItem(t(QString(mode)));
    field_ = new QLineEdit(this);
    field_->setPlaceholderText(t(QString("Search...")));
    field_->setClearButtonEnabled(true);
    top->addWidget(mode_);
    top->addWidget(field_, 1);
    layout->addLayout(top);
    results_ = new ResultList(this);
    layout->addWidget(results_, 1);

    debounce_.setSingleShot(true);
    debounce_.setInterval(DEBOUNCE_MS);
    connect(&debounce_, &QTimer::timeout, this, &SearchPanel::search);
    connect(field_, &QLineEdit::textEdited, this, [this] { debounce_.start(); });
    connect(field_, &QLineEdit::textChanged, this, [this] { debounce_.start(); });
    connect(mode_, &QComboBox::currentIndexChanged, this, &SearchPanel::search);
    connect(results_, &QListWidget::itemClicked, this, &SearchPanel::activate);
    connect(results_, &QListWidget::itemDoubleClicked, this, &SearchPanel::activate);
    connect(results_, &QListWidget::itemActivated, this, &SearchPanel::activate);
}

void SearchPanel::set_project(const Project* project) {
    project_ = project;
    search();
}

void SearchPanel::focus_search() {
    field_->setFocus();
    field_->selectAll();
}

void SearchPanel::activate(QListWidgetItem* item) {
    const QVariant time = item ? item->data(TIME_ROLE) : QVariant();
    if (time.isValid()) emit seekRequested(time.toDouble());
}

void SearchPanel::search() {
    debounce_.stop();
    results_->clear();
    if (!project_) return;
    const QString query = field_->text().trimmed().toLower();
    std::unordered_map<int, double> scene_start;
    std::unordered_map<std::string, double> image_start;
    for (const Clip& clip : project_->timeline.clips) {
        scene_start.try_emplace(clip.scene, clip.start);
        image_start.try_emplace(QString::fromStdString(clip.image).toLower().toStdString(),
                                clip.start);
    }
    int count = 0;
    const auto add = [&](const QString& text, std::optional<double> time) {
        auto* item = new QListWidgetItem(text, results_);
        if (time)
            item->setData(TIME_ROLE, *time);
        else
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
        return ++count < MAX_RESULTS;
    };
    switch (mode_->currentIndex()) {
        case 0:
            for (const Scene& scene : project_->scenes) {
                if (!scene_search_text(scene.number, scene.text, scene.image).contains(query))
                    continue;
                const auto it = scene_start.find(scene.number);
                const std::optional<double> time =
                    it == scene_start.end() ? std::nullopt : std::optional<double>(it->second);
                const QString where = time ? short_time(*time) : t(QString("not placed"));
                if (!add(t(QString("Scene")) + " " + QString::number(scene.number) + "  [" + where +
                             "]  " + QString::fromStdString(scene.text).left(60),
                         time))
                    break;
            }
            break;
        case 1:
            for (const Subtitle& sub : project_->subtitles) {
                const QString text = QString::fromStdString(sub.text);
                if (!text.toLower().contains(query)) continue;
                if (!add(short_time(sub.start) + "  " + text.left(70), sub.start)) break;
            }
            break;
        default:
            for (const auto& [name, path] : project_->images) {
                const QString lower = QString::fromStdString(name).toLower();
                if (!lower.contains(query)) continue;
                const auto it = image_start.find(lower.toStdString());
                const std::optional<double> time =
                    it == image_start.end() ? std::nullopt : std::optional<double>(it->second);
                const QString where = time ? short_time(*time) : t(QString("unused"));
                if (!add(QString::fromStdString(name) + "  [" + where + "]", time)) break;
            }
            break;
    }
}

}  // namespace vf
