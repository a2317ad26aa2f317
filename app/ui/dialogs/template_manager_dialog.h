#pragma once
// "CapCut Template Manager": the template library as a table with each template's status
// and findings, and the buttons to add, remove, make default and revalidate.
#include <QDialog>
#include <QStringList>

#include "ui/user_prompts.h"

class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace vf {

class TemplateManager;

class TemplateManagerDialog : public QDialog {
    Q_OBJECT
public:
    // Column headings in English, in order; shown translated.
    static const QStringList COLUMNS;
    // The last column: the folder each template lives in.
    static constexpr int FOLDER_COLUMN = 8;

    TemplateManagerDialog(TemplateManager& manager, UserPrompts& prompts,
                          QWidget* parent = nullptr);

    // The path held by the selected row, or an empty text.
    QString selected_path() const;

signals:
    // After a change of the default template or of the library: the default path as it
    // stands (empty when there is none).
    void templateChosen(const QString& path);

private slots:
    void add_template();
    void remove_selected();
    void use_selected_as_default();
    void show_details();

private:
    void build_layout();
    void _reload(bool revalidate);
    void select_path(const QString& path);

    TemplateManager& manager_;
    UserPrompts& prompts_;
    QTableWidget* table_ = nullptr;
    QPlainTextEdit* details_ = nullptr;
};

}  // namespace vf
