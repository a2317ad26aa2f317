#include "ui/dialogs/export_dialog.h"

#include <fmt/format.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>

#include "capcut/debug_reporter.h"
#include "capcut/draft_cloner.h"
#include "capcut/export_worker.h"
#include "capcut/exporter.h"
#include "capcut/main_track_gaps.h"
#include "capcut/timeline_converter.h"
#include "i18n/i18n.h"
#include "shell/config.h"
#include "ui/dialogs/export_texts.h"
#include "ui/qt_strings.h"
#include "utils/log.h"

namespace vf {

namespace {

QString shortest_number(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// The outcome lines; their texts go through t(), the Turkish ones being the wording the
// program's users know from its earlier releases.
const char* SUCCESS_HTML =
    "<br><div style='color: #2ecc71; font-weight: bold; font-size: 15px; margin-top: 8px;'>"
    "{} 🚀</div><div style='color: #8a8d99; font-size: 12px; margin-top: 4px;'><b>{}</b> {}"
    "</div>";
const char* CANCELLED_HTML =
    "<br><div style='color: #e6a23c; font-weight: bold; font-size: 15px; margin-top: 8px;'>"
    "%1</div>";
const char* FAILURE_HTML =
    "<br><div style='color: #e74c3c; font-weight: bold; font-size: 15px; margin-top: 8px;'>"
    "{}</div>";
const char* EXPORT_SUCCEEDED = "Export to CapCut completed successfully!";
const char* EXPORT_FAILED = "EXPORT FAILED — no valid project could be produced.";

// One text of each pair for a single gap, the other for several.
QString counted(std::size_t count, const char* one, const char* many) {
    if (count == 1) return t(QString::fromUtf8(one));
    return t(QString::fromUtf8(many)).replace(QStringLiteral("{count}"), QString::number(count));
}

// What the export will do with the gaps of the image track, said before it runs so that
// the change is the user's to see: a draft never differs from the window without warning.
QString gap_notice(const Project& project, const TemplateInfo& template_info) {
    const std::vector<GapClosure> gaps =
        plan_gap_closures(TimelineConverter().convert(project).first);
    if (gaps.empty()) return {};
    if (gap_outcome(draft_main_track_is_magnetic(template_info.path)) == GapOutcome::Kept)
        return counted(gaps.size(),
                       "1 gap on the image track will stay in the draft: the template's main "
                       "track is not magnetic",
                       "{count} gaps on the image track will stay in the draft: the template's "
                       "main track is not magnetic");
    return counted(gaps.size(), "1 gap on the image track will be closed by lengthening {names}",
                   "{count} gaps on the image track will be closed by lengthening {names}")
        .replace(QStringLiteral("{names}"), qs(lengthened_names(gaps)).toHtmlEscaped());
}

}  // namespace

CapCutExportDialog::CapCutExportDialog(const Project& project, std::string project_name,
                                       TemplateInfo template_info, ConfigManager& config_manager,
                                       std::string backup_dir, UserPrompts& prompts,
                                       QWidget* parent)
    : QDialog(parent),
      project_(project),
      project_name_(std::move(project_name)),
      template_info_(std::move(template_info)),
      config_manager_(config_manager),
      backup_dir_(std::move(backup_dir)),
      prompts_(prompts) {
    setWindowTitle(t(QStringLiteral("Export To CapCut")));
    resize(640, 520);
    build_layout();
    load_settings();
}

CapCutExportDialog::~CapCutExportDialog() {
    stop_worker();
}

void CapCutExportDialog::stop_worker() {
    if (!worker_ || !worker_->isRunning()) return;
    // The draft is being written into a hidden work folder: the export removes it at its
    // next cancellation point, or finishes a draft that was already complete. Waiting
    // is the only way to leave neither that folder nor a half-finished draft behind.
    get_logger("velnor-fenzo.ui")->info("Stopping the running export before closing its dialog");
    worker_->cancel();
    worker_->wait();
}

void CapCutExportDialog::reject() {
    stop_worker();
    QDialog::reject();
}

void CapCutExportDialog::cancel_export() {
    if (!is_exporting()) return;
    worker_->cancel();
    cancel_button_->setEnabled(false);
    append_plain(t(QStringLiteral("Cancelling the export...")));
}

bool CapCutExportDialog::is_exporting() const {
    return worker_ && worker_->isRunning();
}

QString CapCutExportDialog::summary_html() const {
    const QString version = template_info_.capcut_version.empty()
                                ? QStringLiteral("?")
                                : qs(template_info_.capcut_version);
    QString html = QStringLiteral("<b>%1</b> %2 (%3, %4 fps, CapCut %5)<br><b>%6</b> %7 %8, %9s")
                       .arg(t(QStringLiteral("Template:")), qs(template_info_.name).toHtmlEscaped(),
                            qs(template_info_.resolution()), shortest_number(template_info_.fps),
                            version.toHtmlEscaped(), t(QStringLiteral("Timeline:")))
                       .arg(project_.timeline.clips.size())
                       .arg(t(QStringLiteral("clips")))
                       .arg(QString::number(project_.timeline.duration, 'f', 2));
    if (!project_.paths.audio || project_.paths.audio->empty())
        html += QStringLiteral(" — <i>%1</i>").arg(t(QStringLiteral("no narration audio")));
    if (const QString gaps = gap_notice(project_, template_info_); !gaps.isEmpty())
        html += QStringLiteral("<br><span style='color: #e0a030;'>%1</span>").arg(gaps);
    return html;
}

void CapCutExportDialog::build_layout() {
    auto* layout = new QVBoxLayout(this);
    summary_ = new QLabel(summary_html(), this);
    summary_->setObjectName("exportSummary");
    summary_->setWordWrap(true);
    summary_->setTextFormat(Qt::RichText);
    layout->addWidget(summary_);

    auto* folder_row = new QHBoxLayout;
    folder_row->addWidget(new QLabel(t(QStringLiteral("Output folder:")), this));
    folder_edit_ = new QLineEdit(this);
    folder_edit_->setObjectName("outputFolderEdit");
    folder_edit_->setPlaceholderText(
        t(QStringLiteral("Export into CapCut's drafts folder to see it inside CapCut")));
    folder_row->addWidget(folder_edit_, 1);
    auto* browse_button = new QPushButton(t(QStringLiteral("Browse...")), this);
    browse_button->setObjectName("browseButton");
    folder_row->addWidget(browse_button);
    layout->addLayout(folder_row);

    auto* pattern_row = new QHBoxLayout;
    pattern_row->addWidget(new QLabel(t(QStringLiteral("Name pattern:")), this));
    pattern_edit_ = new QLineEdit(this);
    pattern_edit_->setObjectName("namePatternEdit");
    pattern_row->addWidget(pattern_edit_, 1);
    layout->addLayout(pattern_row);

    name_preview_ = new QLabel(this);
    name_preview_->setObjectName("namePreview");
    name_preview_->setStyleSheet("color: #8a8d99;");
    layout->addWidget(name_preview_);

    auto* music_row = new QHBoxLayout;
    music_row->addWidget(new QLabel(t(QStringLiteral("Background music volume:")), this));
    volume_ = new QSpinBox(this);
    volume_->setObjectName("musicVolume");
    volume_->setRange(0, 100);
    volume_->setSuffix(QStringLiteral(" %"));
    volume_->setToolTip(t(QStringLiteral(
        "Volume of the template's background music under the narration (100 % = unchanged)")));
    music_row->addWidget(volume_);
    music_row->addSpacing(12);
    loop_box_ =
        new QCheckBox(t(QStringLiteral("Loop background music until the narration ends")), this);
    loop_box_->setObjectName("loopMusicBox");
    music_row->addWidget(loop_box_);
    music_row->addStretch();
    layout->addLayout(music_row);

    auto* audio_row = new QHBoxLayout;
    audio_row->addWidget(new QLabel(t(QStringLiteral("Template audio to the end:")), this));
    template_audio_ = new QComboBox(this);
    template_audio_->setObjectName("templateAudioCombo");
    template_audio_->addItem(t(QStringLiteral("Background music")), QStringLiteral("music"));
    template_audio_->addItem(t(QStringLiteral("All audio tracks")), QStringLiteral("all"));
    template_audio_->addItem(t(QStringLiteral("None")), QStringLiteral("none"));
    template_audio_->setToolTip(
        t(QStringLiteral("Which of the template's own audio tracks repeat until the narration "
                         "ends: its background music (tracks covering at least half of the "
                         "template), every track, or none. The others play once and are cut "
                         "at the end.")));
    audio_row->addWidget(template_audio_);
    audio_row->addSpacing(12);
    captions_box_ = new QCheckBox(t(QStringLiteral("Captions from the subtitles")), this);
    captions_box_->setObjectName("captionsBox");
    captions_box_->setToolTip(
        t(QStringLiteral("Put the project's subtitles into the draft as captions, styled like "
                         "the template's first caption")));
    audio_row->addWidget(captions_box_);
    audio_row->addStretch();
    layout->addLayout(audio_row);

    backup_box_ = new QCheckBox(t(QStringLiteral("Backup template before export")), this);
    backup_box_->setObjectName("backupBox");
    layout->addWidget(backup_box_);
    debug_box_ = new QCheckBox(t(QStringLiteral("Debug mode (build full debug report)")), this);
    debug_box_->setObjectName("debugBox");
    layout->addWidget(debug_box_);

    progress_ = new QProgressBar(this);
    progress_->setObjectName("exportProgress");
    progress_->setRange(0, 100);
    progress_->setVisible(false);
    layout->addWidget(progress_);

    log_ = new QTextEdit(this);
    log_->setObjectName("exportLog");
    log_->setReadOnly(true);
    log_->setAcceptRichText(true);
    log_->setPlaceholderText(t(QStringLiteral("Export log")));
    layout->addWidget(log_, 1);

    auto* buttons = new QHBoxLayout;
    export_button_ = new QPushButton(t(QStringLiteral("Export To CapCut")), this);
    export_button_->setObjectName("buildButton");
    buttons->addWidget(export_button_);
    cancel_button_ = new QPushButton(t(QStringLiteral("Cancel Export")), this);
    cancel_button_->setObjectName("cancelExportButton");
    cancel_button_->setToolTip(
        t(QStringLiteral("Stop the export; nothing of it is left in the output folder")));
    cancel_button_->setEnabled(false);
    buttons->addWidget(cancel_button_);
    buttons->addStretch();
    open_button_ = new QPushButton(t(QStringLiteral("Open Export Folder")), this);
    open_button_->setObjectName("openFolderButton");
    open_button_->setEnabled(false);
    buttons->addWidget(open_button_);
    report_button_ = new QPushButton(t(QStringLiteral("Save Debug Report (HTML)...")), this);
    report_button_->setObjectName("debugReportButton");
    report_button_->setEnabled(false);
    buttons->addWidget(report_button_);
    close_button_ = new QPushButton(t(QStringLiteral("Close")), this);
    close_button_->setObjectName("closeButton");
    buttons->addWidget(close_button_);
    layout->addLayout(buttons);

    connect(browse_button, &QPushButton::clicked, this, &CapCutExportDialog::browse);
    connect(pattern_edit_, &QLineEdit::textChanged, this, &CapCutExportDialog::update_name_preview);
    connect(export_button_, &QPushButton::clicked, this, &CapCutExportDialog::start_export);
    connect(cancel_button_, &QPushButton::clicked, this, &CapCutExportDialog::cancel_export);
    connect(open_button_, &QPushButton::clicked, this, &CapCutExportDialog::open_export_folder);
    connect(report_button_, &QPushButton::clicked, this, &CapCutExportDialog::save_debug_report);
    connect(close_button_, &QPushButton::clicked, this, &QDialog::reject);
}

void CapCutExportDialog::load_settings() {
    const AppConfig& config = config_manager_.config();
    folder_edit_->setText(qs(config.capcut_recent_export_folder.empty()
                                 ? default_drafts_dir()
                                 : config.capcut_recent_export_folder));
    const std::string& pattern = config.capcut_export_name_pattern;
    pattern_edit_->setText(qs(pattern.find('{') == std::string::npos ? "{name}" : pattern));
    backup_box_->setChecked(config.capcut_auto_backup);
    debug_box_->setChecked(config.capcut_debug_mode);
    volume_->setValue(config.capcut_music_volume_percent);
    loop_box_->setChecked(config.capcut_loop_music);
    // A value this version does not know (a hand-edited file) falls back to the music.
    const int audio = template_audio_->findData(qs(config.capcut_template_audio));
    template_audio_->setCurrentIndex(audio < 0 ? 0 : audio);
    captions_box_->setChecked(config.capcut_captions);
    update_name_preview();
}

void CapCutExportDialog::update_name_preview() {
    name_preview_->setText(t(QStringLiteral("Export folder name: ")) +
                           qs(expand_pattern(pattern_edit_->text().toStdString(), project_name_)));
}

void CapCutExportDialog::append_plain(const QString& line) {
    log_->append(line.toHtmlEscaped());
}

void CapCutExportDialog::browse() {
    const QString chosen = prompts_.choose_folder(
        this, t(QStringLiteral("Choose export destination")), {"export", {folder_edit_->text()}});
    if (!chosen.isEmpty()) folder_edit_->setText(chosen);
}

void CapCutExportDialog::store_settings(const QString& folder) {
    AppConfig& config = config_manager_.config();
    config.capcut_recent_export_folder = folder.toStdString();
    const std::string pattern = pattern_edit_->text().trimmed().toStdString();
    config.capcut_export_name_pattern = pattern.empty() ? "{name}" : pattern;
    config.capcut_auto_backup = backup_box_->isChecked();
    config.capcut_debug_mode = debug_box_->isChecked();
    config.capcut_loop_music = loop_box_->isChecked();
    config.capcut_music_volume_percent = volume_->value();
    config.capcut_template_audio = template_audio_->currentData().toString().toStdString();
    config.capcut_captions = captions_box_->isChecked();
    config_manager_.save();
}

void CapCutExportDialog::start_export() {
    if (is_exporting()) return;
    const QString folder = folder_edit_->text().trimmed();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        append_plain(t(QStringLiteral("ERROR: choose a valid output folder first.")));
        return;
    }
    store_settings(folder);

    ExportOptions options;
    options.template_dir = template_info_.path;
    options.output_parent = folder.toStdString();
    options.export_name =
        expand_pattern(config_manager_.config().capcut_export_name_pattern, project_name_);
    options.backup_template = backup_box_->isChecked();
    options.debug_mode = debug_box_->isChecked();
    options.loop_music = loop_box_->isChecked();
    options.music_volume = volume_->value() / 100.0;
    options.template_audio =
        parse_template_audio(template_audio_->currentData().toString().toStdString())
            .value_or(TemplateAudio::Music);
    options.captions = captions_box_->isChecked();

    auto* worker = new ExportWorker(Exporter(backup_dir_, tools_), project_, options, this);
    worker->setObjectName("exportWorker");
    connect(worker, &ExportWorker::progressed, this, &CapCutExportDialog::on_progress);
    connect(worker, &ExportWorker::finished_ok, this, &CapCutExportDialog::on_finished);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker_ = worker;

    result_.reset();
    export_button_->setEnabled(false);
    cancel_button_->setEnabled(true);
    open_button_->setEnabled(false);
    report_button_->setEnabled(false);
    progress_->setValue(0);
    progress_->setVisible(true);
    log_->clear();
    worker->start();
}

void CapCutExportDialog::on_progress(const QString& message, int percent) {
    progress_->setValue(percent);
    append_plain(message);
}

void CapCutExportDialog::on_finished(const ExportResult& result) {
    result_ = result;
    export_button_->setEnabled(true);
    cancel_button_->setEnabled(false);
    progress_->setVisible(result.success);
    for (const auto& line : format_issues_for_log(result.report.issues)) append_plain(qs(line));
    if (result.cancelled) {
        log_->append(QString::fromUtf8(CANCELLED_HTML)
                         .arg(t(QStringLiteral("Export cancelled — nothing was written to the "
                                               "output folder."))
                                  .toHtmlEscaped()));
    } else if (result.success) {
        log_->append(qs(fmt::format(fmt::runtime(SUCCESS_HTML), t(EXPORT_SUCCEEDED), t("Path:"),
                                    html_escape(result.output_dir))));
    } else {
        log_->append(qs(fmt::format(fmt::runtime(FAILURE_HTML), t(EXPORT_FAILED))));
    }
    open_button_->setEnabled(!result.output_dir.empty() &&
                             QFileInfo(qs(result.output_dir)).isDir());
    report_button_->setEnabled(result.debug_report.has_value());
    emit exportFinished(result.success);
}

void CapCutExportDialog::open_export_folder() {
    if (!result_ || result_->output_dir.empty()) return;
    if (!prompts_.open_path(qs(result_->output_dir))) {
        append_plain(t(QStringLiteral("Cannot open the folder: ")) + qs(result_->output_dir));
    }
}

void CapCutExportDialog::save_debug_report() {
    if (!result_ || !result_->debug_report) return;
    const QString path = prompts_.save_file(this, t(QStringLiteral("Save debug report")),
                                            QStringLiteral("capcut_debug_report.html"),
                                            t(QStringLiteral("HTML files (*.html)")),
                                            {"debug_report", {folder_edit_->text().trimmed()}});
    if (path.isEmpty()) return;
    try {
        DebugReporter().save_html(*result_->debug_report, path.toStdString());
        append_plain(t(QStringLiteral("Debug report saved: ")) + path);
    } catch (const std::exception& e) {
        // A full disk or a read-only folder is the user's to fix, not a reason to end
        // the program: say so in the log and keep the dialog usable.
        append_plain(t(QStringLiteral("Cannot save the debug report: ")) + qs(e.what()));
    }
}

}  // namespace vf
