#pragma once
// The timeline editor as the main window places it: a zoom toolbar with the snapping
// switch and the status line, the canvas, and a horizontal scroll bar kept in step with
// the canvas's offset and zoom.
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include "ui/widgets/timeline/timeline_canvas.h"

class QCheckBox;
class QLabel;
class QScrollBar;
class QToolButton;

namespace vf {

class TimelinePanel : public QWidget {
    Q_OBJECT

public:
    explicit TimelinePanel(QWidget* parent = nullptr);

    TimelineCanvas* canvas() const { return canvas_; }
    QScrollBar* scrollbar() const { return scrollbar_; }
    QLabel* status_label() const { return status_; }
    QCheckBox* snap_box() const { return snap_box_; }
    QToolButton* zoom_out_button() const { return zoom_out_; }
    QToolButton* zoom_in_button() const { return zoom_in_; }
    QToolButton* fit_button() const { return fit_; }

    void set_context(TimelineModel* model, QUndoStack* undo_stack, const ImageMap* images,
                     ThumbnailSource* thumbnails, int fps);
    void set_images(const ImageMap* images);
    void set_subtitles(std::vector<Subtitle> subtitles);
    void set_waveform(std::optional<WaveformResult> waveform, const QString& audio_name = {});
    void set_duration(double seconds);
    void set_playhead(double seconds, bool follow = true);

signals:
    void seekRequested(double seconds);
    void selectionChanged(const QString& clip_id);
    void replaceImageRequested(const QString& clip_id);
    void deleteRequested(const QString& clip_id);
    void duplicateRequested(const QString& clip_id);
    void insertRequested(double seconds);
    void clipEdited();
    void shuttleRequested(int direction);
    void playAroundRequested(double from, double to, double return_to);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* make_toolbar();
    void forward_canvas_signals();
    void update_scroll_range();
    void on_canvas_offset(double seconds);
    void on_scroll_value(int value);
    void update_status();

    TimelineCanvas* canvas_ = nullptr;
    QScrollBar* scrollbar_ = nullptr;
    QLabel* status_ = nullptr;
    QCheckBox* snap_box_ = nullptr;
    QToolButton* zoom_out_ = nullptr;
    QToolButton* zoom_in_ = nullptr;
    QToolButton* fit_ = nullptr;
    QPointer<TimelineModel> model_;
    // Set while the panel moves the scroll bar, so its change does not come back as an
    // offset for the canvas.
    bool guard_ = false;
};

}  // namespace vf
