#include "ui/panels/inspector_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "i18n/i18n.h"
#include "ui/panels/match_table_model.h"
#include "ui/panels/scene_chooser_dialog.h"

namespace vf {

void MatchFilterProxy::set_filters(const QString& status, const QString& text) {
    status_ = status;
    text_ = text.toLower();
    invalidateFilter();
}

bool MatchFilterProxy::filterAcceptsRow(int source_row, const QModelIndex& parent) const {
    const QAbstractItemModel* model = sourceModel();
    const QString status =
        model->index(source_row, 0, parent).data(MatchTableModel::STATUS_ROLE).toString();
    if (status_ != "All" && status_ != status) return false;
    if (text_.isEmpty()) return true;
    const auto cell = [&](int column) {
        return model->index(source_row, column, parent).data().toString().toLower();
    };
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
    text_ = new QLineEdit(this);
    text_->setPlaceholderText(t(QString("Filter by subtitle or image...")));
    text_->setClearButtonEnabled(true);
    count_ = new QLabel(this);
    count_->setStyleSheet("color: #8a8d99;");
    override_ = new QPushButton(t(QString("Override Match...")), this);
    override_->setEnabled(false);
    top->addWidget(status_);
    top->addWidget(text_, 1);
    top->addWidget(count_);
    top->addWidget(override_);
    layout->addLayout(top);

    model_ = new MatchTableModel(this);
    proxy_ = new MatchFilterProxy(this);
    proxy_->setSourceModel(model_);
    table_ = new QTableView(this);
    table_->setModel(proxy_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->setVisible(false);
    table_->verticalHeader()->setDefaultSectionSize(22);
    table_->horizontalHeader()->setStretchLastSection(false);
    const int widths[] = {46, 76, 380, 84, 60, 120, 90};
    for (int i = 0; i < 7; ++i) table_->setColumnWidth(i, widths[i]);
    layout->addWidget(table_, 1);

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
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { override_->setEnabled(table_->currentIndex().isValid()); });
    update_count();
}

void InspectorPanel::set_project(const Project* project) {
    project_ = project;
    model_->set_project(project);
    update_count();
}

void InspectorPanel::refresh() {
    model_->refresh();
    update_count();
}

void InspectorPanel::apply_filters() {
    const QVariant word = status_->currentData();
    proxy_->set_filters(word.isValid() ? word.toString() : QString("All"), text_->text());
    update_count();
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
