#include "ui/dialogs/render_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "i18n/i18n.h"
#include "shell/config.h"
#include "ui/user_prompts.h"

namespace vf {
namespace {

constexpr const char* SIZES[] = {"1920x1080", "1280x720", "3840x2160", "1080x1920", "1080x1080"};
constexpr int FRAME_RATES[] = {24, 25, 30, 50, 60};

QSize size_of(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('x'));
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

QString minutes_and_seconds(qint64 seconds) {
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

RenderThread::RenderThread(Project project, std::string output, render::RenderOptions options,
                           QObject* parent)
    : GuardedThread(parent),
      project_(std::move(project)),
      output_(std::move(output)),
      options_(options) {}

void RenderThread::guarded_run() {
    render::RenderHooks hooks;
    hooks.progress = [this](std::int64_t done, std::int64_t total) {
        emit progressed(done, total);
    };
    hooks.cancelled = [this] { return cancelled_.load(); };
    try {
        const render::RenderReport report =
            render::render_project(project_, output_, options_, hooks);
        QStringList warnings;
        for (const std::string& warning : report.warnings)
            warnings << QString::fromStdString(warning);
        emit rendered(warnings);
    } catch (const render::RenderCancelled&) {
        emit failed(QString(), true);
    } catch (const std::exception& e) {
        emit failed(QString::fromStdString(e.what()), false);
    }
}

RenderDialog::RenderDialog(const Project& project, const QString& proposed_name, AppConfig& config,
                           UserPrompts& prompts, QWidget* parent)
    : QDialog(parent), project_(project), config_(config), prompts_(prompts) {
    setWindowTitle(t(QStringLiteral("Render Video")));
    build_controls(proposed_name);
}

RenderDialog::~RenderDialog() {
    if (thread_) {
        thread_->cancel();
        thread_->wait();
    }
}

void RenderDialog::build_controls(const QString& proposed_name) {
    const QString folder = config_.render_folder.empty()
                               ? QDir::homePath()
                               : QString::fromStdString(config_.render_folder);
    output_ = new QLineEdit(QDir(folder).filePath(proposed_name + QStringLiteral(".mp4")));
    auto* browse = new QPushButton(t(QStringLiteral("Browse...")));
    connect(browse, &QPushButton::clicked, this, &RenderDialog::on_browse);
    auto* file_row = new QHBoxLayout;
    file_row->addWidget(output_, 1);
    file_row->addWidget(browse);

    size_ = new QComboBox;
    for (const char* size : SIZES) size_->addItem(QString::fromLatin1(size));
    size_->setCurrentText(QString::fromStdString(config_.render_size));
    fps_ = new QComboBox;
    for (int rate : FRAME_RATES) fps_->addItem(QString::number(rate), rate);
    fps_->setCurrentIndex(std::max(0, fps_->findData(config_.fps)));
    crf_ = new QSpinBox;
    crf_->setRange(render::MIN_CRF, render::MAX_CRF);
    crf_->setValue(config_.render_crf);
    crf_->setToolTip(t(QStringLiteral("Lower is better and larger; 18-28 is usual")));
    fit_ = new QComboBox;
    fit_->addItem(t(QStringLiteral("Whole picture on a blurred copy")),
                  QString::fromLatin1(render::fit_mode_name(render::FitMode::Blur)));
    fit_->addItem(t(QStringLiteral("Fill the frame")),
                  QString::fromLatin1(render::fit_mode_name(render::FitMode::Fill)));
    fit_->setCurrentIndex(std::max(0, fit_->findData(QString::fromStdString(config_.render_fit))));

    motion_ = new QComboBox;
    motion_->addItem(t(QStringLiteral("No motion")),
                     QString::fromLatin1(render::motion_name(render::Motion::None)));
    motion_->addItem(t(QStringLiteral("Gentle zoom or pan")),
                     QString::fromLatin1(render::motion_name(render::Motion::Gentle)));
    motion_->setCurrentIndex(
        std::max(0, motion_->findData(QString::fromStdString(config_.render_motion))));
    motion_->setToolTip(t(QStringLiteral(
        "A slow zoom or pan over every picture, different from one picture to the next")));
    burn_subtitles_ = new QCheckBox(t(QStringLiteral("Draw the subtitles into the picture")));
    burn_subtitles_->setChecked(config_.render_burn_subtitles);

    auto* form = new QFormLayout;
    form->addRow(t(QStringLiteral("Video file:")), file_row);
    form->addRow(t(QStringLiteral("Size:")), size_);
    form->addRow(t(QStringLiteral("Frame rate:")), fps_);
    form->addRow(t(QStringLiteral("Quality (CRF):")), crf_);
    form->addRow(t(QStringLiteral("Pictures of another shape:")), fit_);
    form->addRow(t(QStringLiteral("Motion on pictures:")), motion_);
    form->addRow(QString(), burn_subtitles_);

    progress_ = new QProgressBar;
    progress_->setRange(0, 100);
    progress_->setValue(0);
    status_ = new QLabel;
    status_->setWordWrap(true);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Cancel);
    render_button_ = buttons_->addButton(t(QStringLiteral("Render")), QDialogButtonBox::AcceptRole);
    connect(render_button_, &QPushButton::clicked, this, &RenderDialog::start_render);
    connect(buttons_, &QDialogButtonBox::rejected, this, &RenderDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(progress_);
    layout->addWidget(status_);
    layout->addWidget(buttons_);
}

render::RenderOptions RenderDialog::chosen_options() const {
    render::RenderOptions options;
    options.video.size = size_of(size_->currentText());
    options.video.fps = fps_->currentData().toInt();
    options.video.crf = crf_->value();
    options.fit = render::fit_mode_from_name(fit_->currentData().toString().toStdString())
                      .value_or(render::FitMode::Blur);
    options.motion = render::motion_from_name(motion_->currentData().toString().toStdString())
                         .value_or(render::Motion::None);
    options.burn_subtitles = burn_subtitles_->isChecked();
    return options;
}

QString RenderDialog::output_path() const {
    return output_->text().trimmed();
}

void RenderDialog::on_browse() {
    // The field's file first; without one, the last folder a video was rendered into.
    const QString current = output_path();
    const QString name =
        current.isEmpty() ? QStringLiteral("video.mp4") : QFileInfo(current).fileName();
    const QString chosen =
        prompts_.save_file(this, t(QStringLiteral("Render Video")), name,
                           t(QStringLiteral("MP4 video (*.mp4)")), StartHint("video", {current}));
    if (!chosen.isEmpty()) output_->setText(chosen);
}

bool RenderDialog::start_render() {
    if (thread_) return false;
    if (output_path().isEmpty()) {
        status_->setText(t(QStringLiteral("Choose a file for the video.")));
        return false;
    }
    remember_choices();
    thread_ =
        std::make_unique<RenderThread>(project_, output_path().toStdString(), chosen_options());
    connect(thread_.get(), &RenderThread::progressed, this, &RenderDialog::on_progress);
    connect(thread_.get(), &RenderThread::rendered, this, &RenderDialog::on_rendered);
    connect(thread_.get(), &RenderThread::failed, this, &RenderDialog::on_failed);
    for (QWidget* control : choice_controls()) control->setEnabled(false);
    progress_->setValue(0);
    status_->setText(t(QStringLiteral("Rendering...")));
    clock_.start();
    thread_->start();
    return true;
}

void RenderDialog::remember_choices() {
    config_.render_size = size_->currentText().toStdString();
    config_.fps = fps_->currentData().toInt();
    config_.render_crf = crf_->value();
    config_.render_fit = fit_->currentData().toString().toStdString();
    config_.render_motion = motion_->currentData().toString().toStdString();
    config_.render_burn_subtitles = burn_subtitles_->isChecked();
    config_.render_folder = QFileInfo(output_path()).absolutePath().toStdString();
}

std::array<QWidget*, 8> RenderDialog::choice_controls() const {
    return {output_, size_, fps_, crf_, fit_, motion_, burn_subtitles_, render_button_};
}

// The time left is judged from the pace so far, once a little of the work is done.
void RenderDialog::on_progress(qint64 done, qint64 total) {
    if (total <= 0) return;
    progress_->setValue(static_cast<int>(100 * done / total));
    const qint64 elapsed_ms = clock_.elapsed();
    if (done <= 0 || elapsed_ms < 1000) return;
    const qint64 left = elapsed_ms * (total - done) / done / 1000;
    status_->setText(t(QStringLiteral("Rendering: {time} left"))
                         .replace(QStringLiteral("{time}"), minutes_and_seconds(left)));
}

void RenderDialog::on_rendered(const QStringList& warnings) {
    end_render();
    progress_->setValue(100);
    QString text = t(QStringLiteral("Video written: {path}"))
                       .replace(QStringLiteral("{path}"), QDir::toNativeSeparators(output_path()));
    for (const QString& warning : warnings) text += QStringLiteral("\n• ") + warning;
    status_->setText(text);
    emit finished_rendering(true);
}

void RenderDialog::on_failed(const QString& reason, bool cancelled) {
    end_render();
    progress_->setValue(0);
    status_->setText(cancelled ? t(QStringLiteral("The render was cancelled; no file was written."))
                               : t(QStringLiteral("The video could not be rendered: {reason}"))
                                     .replace(QStringLiteral("{reason}"), reason));
    emit finished_rendering(false);
}

void RenderDialog::end_render() {
    if (thread_) thread_->wait();
    thread_.reset();
    for (QWidget* control : choice_controls()) control->setEnabled(true);
    buttons_->button(QDialogButtonBox::Cancel)->setText(t(QStringLiteral("Close")));
}

// Cancel stops a render under way and keeps the dialog open to say so; otherwise it
// closes the dialog.
void RenderDialog::reject() {
    if (thread_) {
        thread_->cancel();
        status_->setText(t(QStringLiteral("Cancelling...")));
        return;
    }
    QDialog::reject();
}

}  // namespace vf
