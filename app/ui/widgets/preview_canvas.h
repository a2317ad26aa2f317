#pragma once
// The frame as the final video shows it at the playhead: the clip's scene image (or, for
// a video clip, its frame at the playhead's offset into the clip) scaled to fit, the
// subtitle of that moment burnt in, a small information box. Everything comes from the
// timeline, the subtitles, the image cache, the video frame feed and, while the exact
// video frame is being decoded, the clip's scrubbing frames.
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "images/image_discovery.h"
#include "models/project.h"

namespace vf {

class ImageCache;
class ScrubFrameStore;
class TimelineModel;
class VideoFrameFeed;

// What the canvas last painted for a video clip: the exact frame from the frame feed or a
// scrubbing frame standing in for it, and the time in the file it shows.
struct ShownVideoFrame {
    double seconds = 0.0;
    bool exact = false;
};

class PreviewCanvas : public QWidget {
    Q_OBJECT

public:
    explicit PreviewCanvas(QWidget* parent = nullptr);
    ~PreviewCanvas() override;

    // None of these is owned; each must outlive its use here (until the next call).
    void set_sources(const TimelineModel* model, const std::vector<Subtitle>* subtitles,
                     const ImageMap* images, ImageCache* cache);
    // Repaints the whole frame only when the clip, the subtitle or a video clip's picture
    // under the playhead changes, so playing at 30 updates a second costs little between
    // cuts; the information box, whose clock moves every time, is repainted alone.
    void set_time(double seconds);
    // Looks both up again (after an edit) and repaints.
    void refresh();

    double time() const { return time_; }
    const Clip* current_clip() const;
    const Subtitle* current_subtitle() const { return subtitle_; }
    // The image path of the current clip, empty when none resolves.
    std::string current_image_path() const;
    const VideoFrameFeed& video_frames() const { return *video_frames_; }
    const ScrubFrameStore& scrub_frames() const { return *scrub_frames_; }
    std::optional<ShownVideoFrame> shown_video_frame() const { return shown_video_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void look_up();
    void prefetch_next(const Clip& clip);
    void on_image_ready(const QString& path);
    void request_video_frame(const Clip& clip);
    void on_video_frame(const QString& clip);
    void forget_missing_video_clips();
    bool video_picture_changed() const;
    std::optional<QImage> video_picture(const Clip& clip, const std::string& path,
                                        ShownVideoFrame* shown) const;
    std::optional<QPixmap> picture_of(const Clip& clip, const std::string& path);
    void paint_picture(QPainter& painter);
    void paint_subtitle(QPainter& painter);
    void paint_info(QPainter& painter);
    const QPixmap& scaled_to_canvas(const QPixmap& source);
    std::string path_of(const Clip& clip) const;

    const TimelineModel* model_ = nullptr;
    const std::vector<Subtitle>* subtitles_ = nullptr;
    std::vector<double> starts_;
    const ImageMap* images_ = nullptr;
    mutable std::shared_ptr<ImageIndex> image_index_;
    ImageCache* cache_ = nullptr;
    VideoFrameFeed* video_frames_ = nullptr;
    std::unique_ptr<ScrubFrameStore> scrub_frames_;
    std::optional<ShownVideoFrame> shown_video_;
    double time_ = 0.0;
    std::optional<std::string> clip_id_;
    const Subtitle* subtitle_ = nullptr;
    // The last scaled picture and what it was made from.
    QPixmap scaled_;
    qint64 scaled_source_key_ = 0;
    QSize scaled_size_;
    // The newest video frame as a pixmap, and the image it was made from.
    QPixmap video_pixmap_;
    qint64 video_image_key_ = 0;
    // Where the information box was last drawn; a longer text may need a little more.
    QRect info_box_;
    static constexpr int INFO_GROWTH_PX = 40;
};

}  // namespace vf
