#include "ui/panels/scene_chooser_dialog.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "i18n/i18n.h"
#include "models/project.h"

namespace vf {

QString scene_search_text(int number, const std::string& text, const std::string& image) {
    return (QString("scene ") + QString::number(number) + " " + QString::fromStdString(text) + " " +
            QString::fromStdString(image))
        .toLower();
}

SceneChooserDialog::SceneChooserDialog(const Project& project, QWidget* parent)
    : QDialog(parent), project_(project) {
    setWindowTitle(t(QString::fromUtf8("Override Match — Choose Scene")));
    resize(560, 420);
    auto* layout = new QVBoxLayout(this);
    filter_ = new QLineEdit(this);
    filter_->setPlaceholderText(t(QString("Filter scenes...")));
    list_ = new QListWidget(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(filter_);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    connect(filter_, &QLineEdit::textChanged, this, &SceneChooserDialog::refilter);
    connect(list_, &QListWidget::itemDoubleClicked, this, &SceneChooserDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, &SceneChooserDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    refilter();
}

void SceneChooserDialog::refilter() {
    list_->clear();
    const QString query = filter_->text().toLower();
    for (const Scene& scene : project_.scenes) {
        if (!scene_search_text(scene.number, scene.text, scene.image).contains(query)) continue;
        const QString image =
            scene.image.empty() ? t(QString("no image")) : QString::fromStdString(scene.image);
        auto* item =
            new QListWidgetItem(t(QString("Scene")) + " " + QString::number(scene.number) + "  [" +
                                image + "]  " + QString::fromStdString(scene.text).left(80));
        item->setData(Qt::UserRole, scene.number);
        list_->addItem(item);
    }
}

void SceneChooserDialog::accept() {
    const QListWidgetItem* current = list_->currentItem();
    selected_ = current ? std::optional<int>(current->data(Qt::UserRole).toInt()) : std::nullopt;
    QDialog::accept();
}

}  // namespace vf
