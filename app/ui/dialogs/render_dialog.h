#pragma once
// File > Render Video...: the video's file, size, frame rate, quality, fitting, motion
// and burnt-in subtitles (remembered in the settings), then the render on a worker thread with its
// progress, the time left and a cancel button.
#include <QDialog>
#include <QElapsedTimer>
#include <QStringList>
#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "models/project.h"
#include "render/renderer.h"
#include "utils/uncaught.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace vf {

struct AppConfig;
class UserPrompts;

class RenderThread : public GuardedThread {
    Q_OBJECT
public:
    RenderThread(Project project, std::string output, render::RenderOptions options,
                 QObject* parent = nullptr);
    void cancel() { cancelled_ = true; }

signals:
    void progressed(qint64 done, qint64 total);
    void rendered(const QStringList& warnings);
    void failed(const QString& reason, bool cancelled);

protected:
    void guarded_run() override;

private:
    const Project project_;
    const std::string output_;
    const render::RenderOptions options_;
    std::atomic<bool> cancelled_{false};
};

class RenderDialog : public QDialog {
    Q_OBJECT
public:
    RenderDialog(const Project& project, const QString& proposed_name, AppConfig& config,
                 UserPrompts& prompts, QWidget* parent = nullptr);
    ~RenderDialog() override;

    // The options as the controls show them.
    render::RenderOptions chosen_options() const;
    QString output_path() const;
    // Starts the render as the Render button does; false (with a message) when the
    // choices cannot be rendered.
    bool start_render();
    bool rendering() const { return thread_ != nullptr; }

signals:
    void finished_rendering(bool ok);

public slots:
    void reject() override;

private:
    void build_controls(const QString& proposed_name);
    void on_browse();
    void on_progress(qint64 done, qint64 total);
    void on_rendered(const QStringList& warnings);
    void on_failed(const QString& reason, bool cancelled);
    void end_render();
    void remember_choices();
    std::array<QWidget*, 8> choice_controls() const;

    const Project& project_;
    AppConfig& config_;
    UserPrompts& prompts_;
    QLineEdit* output_ = nullptr;
    QComboBox* size_ = nullptr;
    QComboBox* fps_ = nullptr;
    QSpinBox* crf_ = nullptr;
    QComboBox* fit_ = nullptr;
    QComboBox* motion_ = nullptr;
    QCheckBox* burn_subtitles_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* render_button_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    std::unique_ptr<RenderThread> thread_;
    QElapsedTimer clock_;
};

}  // namespace vf
