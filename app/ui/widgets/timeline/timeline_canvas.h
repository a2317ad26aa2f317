#pragma once
// The painted surface of the timeline editor: a ruler, the IMAGE, SUBTITLE and AUDIO
// tracks and the playhead. It keeps the view state, gathers a snapshot of what is
// visible for the painters, and turns input into requests (timeline_canvas_input.cpp).
// Clips are read only through the TimelineModel; the canvas changes them only by a live
// drag and the command pushed when the drag ends.
#include <QPointer>
#include <QUndoStack>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/waveform_loader.h"
#include "images/image_discovery.h"
#include "models/project.h"
#include "timeline/clip_drag.h"
#include "timeline/timeline_hit_test.h"
#include "timeline/timeline_model.h"
#include "timeline/timeline_scale.h"
#include "timeline/visible_range.h"
#include "ui/widgets/timeline/thumbnail_source.h"
#include "ui/widgets/timeline/timeline_painters.h"

class QMenu;

namespace vf {

class TimelineCanvas : public QWidget {
    Q_OBJECT

public:
    // Opens a context menu at a global position; replaceable so tests can pick an entry
    // without a blocking menu.
    using MenuRunner = std::function<void(QMenu& menu, const QPoint& global_pos)>;

    explicit TimelineCanvas(QWidget* parent = nullptr);
    ~TimelineCanvas() override;

    // None of these is owned; each must outlive its use here or be replaced first.
    void set_context(TimelineModel* model, QUndoStack* undo_stack, const ImageMap* images,
                     ThumbnailSource* thumbnails, int fps);
    void set_images(const ImageMap* images);
    void set_subtitles(std::vector<Subtitle> subtitles);
    void set_waveform(std::optional<WaveformResult> waveform, const QString& audio_name = {});
    bool has_waveform() const { return waveform_.has_value(); }
    // What the audio track says while it has no waveform.
    const QString& audio_name() const { return audio_name_; }
    void set_duration(double seconds);
    void set_playhead(double seconds, bool follow = true);

    double pps() const { return scale_.pps(); }
    double offset() const { return scale_.offset(); }
    double playhead() const { return playhead_; }
    double duration() const { return scale_.duration(); }
    int fps() const { return fps_; }
    bool snap_enabled() const { return snap_enabled_; }
    void set_snap_enabled(bool on) { snap_enabled_ = on; }
    const std::string& selected_id() const { return selected_id_; }
    const std::vector<Subtitle>& subtitles() const { return subtitles_; }
    const std::vector<double>& subtitle_starts() const { return subtitle_starts_; }
    TimelineModel* model() const { return model_; }
    // The edge a running drag is held at by a magnet.
    std::optional<double> snap_guide() const { return drag_tool_.guide(); }

    double visible_seconds() const;
    double time_to_x(double seconds) const;
    double x_to_time(double x) const;
    double max_offset() const;
    void set_offset(double seconds, bool emit_change = true);
    void set_zoom(double pps);
    void set_zoom(double pps, double anchor_x);
    double fit_pps() const;
    void zoom_fit();

    // Selects a clip by id (empty: none) and announces it; the caller repaints.
    void select(const std::string& id);
    // Aborts a running drag, putting a moved clip back. Answers whether there was one.
    bool cancel_drag();

    void set_menu_runner(MenuRunner runner) { menu_runner_ = std::move(runner); }
    // Paints the whole canvas; paintEvent and the paint benchmark use it.
    void paint_to(QPainter& painter);

signals:
    void seekRequested(double seconds);
    void selectionChanged(const QString& clip_id);
    void offsetChanged(double seconds);
    void zoomChanged(double pps);
    void clipEdited();
    void replaceImageRequested(const QString& clip_id);
    void deleteRequested(const QString& clip_id);
    void duplicateRequested(const QString& clip_id);
    void insertRequested(double seconds);
    // Transport requests for the playback controller: J (-1), K (0) and L (+1), and
    // playing from `from` to `to` then putting the playhead back at `return_to`.
    void shuttleRequested(int direction);
    void playAroundRequested(double from, double to, double return_to);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum class DragKind { None, Pan, Seek, Clip };

    void on_clips_changed();
    void drop_clip_caches();
    const std::vector<Clip>& clips() const;
    IndexRange clip_range();
    IndexRange subtitle_range() const;
    ClipHit clip_at_pos(double x, double y);
    SnapResult snap(double seconds, const std::vector<std::string>& excluded_ids);
    QPixmap thumbnail_for(const Clip& clip, int height);
    void scroll_by_pixels(double pixels);
    void update_cursor(double x, double y);
    void request_play_around();
    void run_context_menu(const QPoint& pos, const QPoint& global_pos);

    // The view mapping, its width kept in step with the widget's (a hidden widget gets its
    // resize event only when shown).
    TimelineScale& scale() const {
        scale_.set_width(width());
        return scale_;
    }
    mutable TimelineScale scale_;
    double playhead_ = 0.0;
    bool snap_enabled_ = true;
    int fps_ = 30;
    std::string selected_id_;

    QPointer<TimelineModel> model_;
    QPointer<QUndoStack> undo_stack_;
    const ImageMap* images_ = nullptr;
    QPointer<ThumbnailSource> thumbnails_;
    QMetaObject::Connection model_connection_;
    QMetaObject::Connection thumbnail_connection_;
    std::shared_ptr<ImageIndex> image_index_;

    std::vector<Subtitle> subtitles_;
    std::vector<double> subtitle_starts_;
    std::vector<double> subtitle_ends_;
    std::optional<WaveformResult> waveform_;
    QString audio_name_;

    DragKind drag_ = DragKind::None;
    double pan_x_ = 0.0;
    double pan_offset_ = 0.0;
    ClipDragTool drag_tool_;
    double context_time_ = 0.0;
    MenuRunner menu_runner_;

    ClipRangeCache clip_cache_;
    WaveformStrip waveform_strip_;
};

}  // namespace vf
