#pragma once
// The "Export To CapCut" dialog: what will be exported, where and under which name, the
// export options, then the export itself on an ExportWorker with its progress, log,
// findings and outcome.
#include <QDialog>
#include <QPointer>
#include <optional>
#include <string>
#include <vector>

#include "capcut/capcut_types.h"
#include "capcut/video_fitting.h"
#include "models/project.h"
#include "ui/user_prompts.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTextEdit;

namespace vf {

class ConfigManager;
class ExportWorker;

class CapCutExportDialog : public QDialog {
    Q_OBJECT
public:
    CapCutExportDialog(const Project& project, std::string project_name, TemplateInfo template_info,
                       ConfigManager& config_manager, std::string backup_dir, UserPrompts& prompts,
                       QWidget* parent = nullptr);
    // Stops a running export and waits for it: its thread belongs to this dialog.
    ~CapCutExportDialog() override;

    // The media tools the exports of this dialog use (tests slow or watch copies with it).
    void set_tools(ReplacerTools tools) { tools_ = std::move(tools); }
    const std::optional<ExportResult>& result() const { return result_; }
    bool is_exporting() const;

public slots:
    // Closing the dialog asks a running export to stop and waits for it to end: it then
    // leaves either nothing or a whole draft.
    void reject() override;

signals:
    // After every export, successful or not, once its result is shown.
    void exportFinished(bool success);

private slots:
    void start_export();
    void cancel_export();
    void on_progress(const QString& message, int percent);
    void on_finished(const vf::ExportResult& result);
    void browse();
    void open_export_folder();
    void save_debug_report();

private:
    void build_layout();
    void load_settings();
    void store_settings(const QString& folder);
    QString summary_html() const;
    void append_plain(const QString& line);
    void update_name_preview();
    void stop_worker();

    Project project_;
    std::string project_name_;
    TemplateInfo template_info_;
    ConfigManager& config_manager_;
    std::string backup_dir_;
    UserPrompts& prompts_;
    ReplacerTools tools_ = ReplacerTools::system();
    std::optional<ExportResult> result_;
    QPointer<ExportWorker> worker_;

    QLabel* summary_ = nullptr;
    QLineEdit* folder_edit_ = nullptr;
    QLineEdit* pattern_edit_ = nullptr;
    QLabel* name_preview_ = nullptr;
    QSpinBox* volume_ = nullptr;
    QCheckBox* loop_box_ = nullptr;
    QComboBox* template_audio_ = nullptr;
    QCheckBox* captions_box_ = nullptr;
    QCheckBox* backup_box_ = nullptr;
    QCheckBox* debug_box_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QTextEdit* log_ = nullptr;
    QPushButton* export_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    QPushButton* open_button_ = nullptr;
    QPushButton* report_button_ = nullptr;
    QPushButton* close_button_ = nullptr;
};

}  // namespace vf
