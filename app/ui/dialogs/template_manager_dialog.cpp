#include "ui/dialogs/template_manager_dialog.h"

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "capcut/draft_cloner.h"
#include "capcut/template_manager.h"
#include "i18n/i18n.h"
#include "ui/dialogs/export_texts.h"
#include "ui/dialogs/validation_text.h"
#include "ui/qt_strings.h"
#include "utils/log.h"
#include "utils/path_rules.h"

namespace vf {

namespace {

QString or_dash(const std::string& text) {
    return text.empty() ? DASH : qs(text);
}

QString modified_text(double epoch_seconds) {
    if (epoch_seconds == 0.0) return DASH;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(epoch_seconds * 1000.0))
        .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QTableWidgetItem* item(const QString& text) {
    auto* cell = new QTableWidgetItem(text);
    cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
    return cell;
}

// "~/Desktop/drafts" rather than the home folder spelt out.
QString home_relative(const QString& folder) {
    const QString home = QDir::homePath();
    if (folder == home) return QStringLiteral("~");
    if (folder.startsWith(home + '/')) return QStringLiteral("~") + folder.mid(home.size());
    return QDir::toNativeSeparators(folder);
}

}  // namespace

const QStringList TemplateManagerDialog::COLUMNS = {
    QStringLiteral("Project Name"), QStringLiteral("CapCut Version"),
    QStringLiteral("Resolution"),   QStringLiteral("FPS"),
    QStringLiteral("Aspect"),       QStringLiteral("Last Modified"),
    QStringLiteral("Size"),         QStringLiteral("Status"),
    QStringLiteral("Folder")};

TemplateManagerDialog::TemplateManagerDialog(TemplateManager& manager, UserPrompts& prompts,
                                             QWidget* parent)
    : QDialog(parent), manager_(manager), prompts_(prompts) {
    setWindowTitle(t(QStringLiteral("CapCut Template Manager")));
    resize(860, 520);
    build_layout();
    _reload(false);
}

void TemplateManagerDialog::build_layout() {
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(
        t(QStringLiteral("Templates are real CapCut project folders. The exporter always "
                         "clones a template — it never creates a project from scratch.")),
        this);
    hint->setWordWrap(true);
    hint->setStyleSheet("color: #8a8d99;");
    layout->addWidget(hint);

    table_ = new QTableWidget(0, COLUMNS.size(), this);
    table_->setObjectName("templateTable");
    QStringList headings;
    for (const auto& column : COLUMNS) headings << t(column);
    table_->setHorizontalHeaderLabels(headings);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < FOLDER_COLUMN; ++column)
        table_->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(FOLDER_COLUMN, QHeaderView::Stretch);
    layout->addWidget(table_, 1);

    details_ = new QPlainTextEdit(this);
    details_->setObjectName("templateDetails");
    details_->setReadOnly(true);
    details_->setMaximumHeight(130);
    details_->setPlaceholderText(t(QStringLiteral("Select a template to see validation details")));
    layout->addWidget(details_);

    auto* buttons = new QHBoxLayout;
    auto add_button = [&](const char* text, const char* name) {
        auto* button = new QPushButton(t(QString::fromUtf8(text)), this);
        button->setObjectName(name);
        buttons->addWidget(button);
        return button;
    };
    auto* add = add_button("Add Template...", "addTemplateButton");
    auto* remove = add_button("Remove", "removeTemplateButton");
    auto* use = add_button("Use as Default", "defaultTemplateButton");
    auto* revalidate = add_button("Revalidate", "revalidateButton");
    buttons->addStretch();
    auto* close = add_button("Close", "closeButton");
    layout->addLayout(buttons);

    connect(add, &QPushButton::clicked, this, &TemplateManagerDialog::add_template);
    connect(remove, &QPushButton::clicked, this, &TemplateManagerDialog::remove_selected);
    connect(use, &QPushButton::clicked, this, &TemplateManagerDialog::use_selected_as_default);
    connect(revalidate, &QPushButton::clicked, this, [this] { _reload(true); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(table_, &QTableWidget::itemSelectionChanged, this,
            &TemplateManagerDialog::show_details);
    connect(table_, &QTableWidget::cellDoubleClicked, this,
            &TemplateManagerDialog::use_selected_as_default);
}

void TemplateManagerDialog::_reload(bool revalidate) {
    const QString keep = selected_path();
    const auto default_path = manager_.default_template(false);
    const std::vector<TemplateInfo> templates = manager_.templates(revalidate);
    table_->clearSelection();
    table_->setRowCount(static_cast<int>(templates.size()));
    for (int row = 0; row < static_cast<int>(templates.size()); ++row) {
        const TemplateInfo& info = templates[static_cast<size_t>(row)];
        const bool is_default = default_path && same_path(default_path->path, info.path);
        auto* name = item(qs(info.name) + (is_default ? QStringLiteral("  ★") : QString()));
        name->setData(Qt::UserRole, qs(info.path));
        name->setToolTip(qs(info.path));
        table_->setItem(row, 0, name);
        table_->setItem(row, 1, item(or_dash(info.capcut_version)));
        table_->setItem(row, 2, item(qs(info.resolution())));
        table_->setItem(
            row, 3,
            item(info.fps == 0.0 ? DASH
                                 : QString::number(info.fps, 'g', QLocale::FloatingPointShortest)));
        table_->setItem(row, 4, item(or_dash(info.ratio)));
        table_->setItem(row, 5, item(modified_text(info.last_modified)));
        table_->setItem(row, 6, item(qs(human_size(info.size_bytes))));
        auto* status = item(qs(info.status));
        status->setForeground(QBrush(QColor(info.status == TEMPLATE_OK ? "#3fa66a" : "#e06c60")));
        table_->setItem(row, 7, status);
        // Two templates may carry one name; where each lives tells them apart.
        auto* folder = item(home_relative(QFileInfo(qs(info.path)).absolutePath()));
        folder->setToolTip(qs(info.path));
        table_->setItem(row, FOLDER_COLUMN, folder);
    }
    if (!keep.isEmpty()) select_path(keep);
    show_details();
}

void TemplateManagerDialog::select_path(const QString& path) {
    for (int row = 0; row < table_->rowCount(); ++row) {
        if (table_->item(row, 0)->data(Qt::UserRole).toString() == path) {
            table_->selectRow(row);
            return;
        }
    }
}

QString TemplateManagerDialog::selected_path() const {
    const auto rows = table_->selectionModel()->selectedRows();
    if (rows.isEmpty()) return {};
    const auto* cell = table_->item(rows.front().row(), 0);
    return cell ? cell->data(Qt::UserRole).toString() : QString();
}

void TemplateManagerDialog::show_details() {
    const QString path = selected_path();
    if (path.isEmpty()) {
        details_->clear();
        return;
    }
    const TemplateInfo info = manager_.info_for(path.toStdString(), false);
    QStringList lines{t(QStringLiteral("Path: ")) + path, qs(info.report.summary())};
    if (!info.report.ok()) lines << validation_summary(info.report) << QString();
    lines << validation_details(info.report);
    details_->setPlainText(lines.join('\n'));
}

void TemplateManagerDialog::add_template() {
    const QString folder =
        prompts_.choose_folder(this, t(QStringLiteral("Select CapCut project folder")),
                               {"template", {}, qs(default_drafts_dir())});
    if (folder.isEmpty()) return;
    const TemplateInfo info = manager_.add_template(folder.toStdString());
    if (info.status != TEMPLATE_OK) {
        show_refused_template(prompts_, this, info);
        return;
    }
    get_logger("velnor-fenzo.ui")->info("Template added: {} ({})", info.path, info.status);
    _reload(false);
    select_path(qs(info.path));
    const auto default_path = manager_.default_template(false);
    if (default_path && same_path(default_path->path, info.path))
        emit templateChosen(qs(info.path));
}

void TemplateManagerDialog::remove_selected() {
    const QString path = selected_path();
    if (path.isEmpty()) return;
    manager_.remove_template(path.toStdString());
    _reload(false);
    const auto default_path = manager_.default_template(false);
    emit templateChosen(default_path ? qs(default_path->path) : QString());
}

void TemplateManagerDialog::use_selected_as_default() {
    const QString path = selected_path();
    if (path.isEmpty()) return;
    manager_.set_default(path.toStdString());
    _reload(false);
    emit templateChosen(path);
}

}  // namespace vf
