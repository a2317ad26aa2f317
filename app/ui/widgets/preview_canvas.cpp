#include "ui/widgets/preview_canvas.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "i18n/i18n.h"
#include "images/image_cache.h"
#include "images/image_reading.h"
#include "preview/scrub_frame_store.h"
#include "preview/video_frame_feed.h"
#include "timeline/timeline_model.h"
#include "ui/widgets/preview_text.h"

namespace vf {
namespace {

const QColor BACKGROUND(0x00, 0x00, 0x00);
const QColor MISSING_TEXT(0x66, 0x6a, 0x76);
const QColor EMPTY_TEXT(0x3c, 0x3f, 0x49);
const QColor INFO_TEXT(0xd8, 0xda, 0xe2);
constexpr int SUBTITLE_BOTTOM_GAP = 16;
constexpr int OUTLINE_WIDTH = 4;

// The video plays from its first frame at the clip's start, as the render does; past its
// end the decoder answers with the last frame, which holds.
double offset_into(const Clip& clip, double time) {
    return std::max(0.0, time - clip.start);
}

}  // namespace

PreviewCanvas::PreviewCanvas(QWidget* parent) : QWidget(parent) {
    setMinimumSize(320, 180);
    setAttribute(Qt::WA_OpaquePaintEvent);
    video_frames_ = new VideoFrameFeed(this);
    scrub_frames_ = std::make_unique<ScrubFrameStore>();
    connect(video_frames_, &VideoFrameFeed::frameReady, this, &PreviewCanvas::on_video_frame);
}

PreviewCanvas::~PreviewCanvas() = default;

void PreviewCanvas::set_sources(const TimelineModel* model, const std::vector<Subtitle>* subtitles,
                                const ImageMap* images, ImageCache* cache) {
    if (cache_ != cache) {
        if (cache_) disconnect(cache_, nullptr, this, nullptr);
        if (cache) connect(cache, &ImageCache::imageReady, this, &PreviewCanvas::on_image_ready);
    }
    model_ = model;
    subtitles_ = subtitles;
    images_ = images;
    image_index_.reset();
    video_frames_->forget_all();
    scrub_frames_->clear();
    shown_video_.reset();
    cache_ = cache;
    starts_.clear();
    if (subtitles_) {
        starts_.reserve(subtitles_->size());
        for (const Subtitle& subtitle : *subtitles_) starts_.push_back(subtitle.start);
    }
    clip_id_.reset();
    subtitle_ = nullptr;
    scaled_ = QPixmap();
    scaled_source_key_ = 0;
    update();
}

const Clip* PreviewCanvas::current_clip() const {
    if (!model_ || !clip_id_) return nullptr;
    return model_->clip_by_id(*clip_id_);
}

std::string PreviewCanvas::path_of(const Clip& clip) const {
    if (!images_ || clip.image.empty()) return {};
    // Kept per image map (picking an image for a clip only ever adds entries), so a
    // frame's lookup does not confirm the whole map.
    if (!image_index_ || image_index_->entry_count() != images_->size())
        image_index_ = image_index(*images_);
    return image_index_->resolve(clip.image).value_or(std::string());
}

std::string PreviewCanvas::current_image_path() const {
    const Clip* clip = current_clip();
    return clip ? path_of(*clip) : std::string();
}

void PreviewCanvas::set_time(double seconds) {
    time_ = seconds;
    const std::optional<std::string> old_clip = clip_id_;
    const Subtitle* old_subtitle = subtitle_;
    look_up();
    if (clip_id_ != old_clip || subtitle_ != old_subtitle || video_picture_changed())
        update();
    else
        update(info_box_.adjusted(0, 0, INFO_GROWTH_PX, 0));  // only the clock moved
}

void PreviewCanvas::refresh() {
    forget_missing_video_clips();
    look_up();
    update();
}

// Scrubbing frames are kept only for clips that still show the file they were built from.
void PreviewCanvas::forget_missing_video_clips() {
    scrub_frames_->keep_only([this](const std::string& clip_id, const std::string& path) {
        const Clip* clip = model_ ? model_->clip_by_id(clip_id) : nullptr;
        return clip && path_of(*clip) == path;
    });
}

void PreviewCanvas::look_up() {
    const Clip* clip = model_ ? model_->clip_at(time_) : nullptr;
    const bool clip_changed = (clip ? std::optional(clip->id) : std::nullopt) != clip_id_;
    clip_id_ = clip ? std::optional(clip->id) : std::nullopt;
    subtitle_ = subtitles_ ? subtitle_at(*subtitles_, starts_, time_) : nullptr;
    if (clip && clip_changed) prefetch_next(*clip);
    if (clip) request_video_frame(*clip);
}

void PreviewCanvas::request_video_frame(const Clip& clip) {
    const std::string path = path_of(clip);
    if (path.empty() || !is_video(path) || size().isEmpty()) return;
    video_frames_->request({clip.id, path, offset_into(clip, time_), size()});
    scrub_frames_->prepare(clip.id, path);
}

// A new playhead time over a video clip repaints only when another picture answers it.
bool PreviewCanvas::video_picture_changed() const {
    const Clip* clip = current_clip();
    const std::string path = clip ? path_of(*clip) : std::string();
    if (path.empty() || !is_video(path)) return false;
    const std::optional<QImage> image = video_picture(*clip, path, nullptr);
    return image && image->cacheKey() != video_image_key_;
}

void PreviewCanvas::on_video_frame(const QString& clip) {
    if (clip_id_ && *clip_id_ == clip.toStdString()) update();
}

void PreviewCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (const Clip* clip = current_clip()) request_video_frame(*clip);
}

// Asking for the next scene's image now means it is decoded before playback reaches
// the cut.
void PreviewCanvas::prefetch_next(const Clip& clip) {
    if (!cache_ || !model_) return;
    const Clip* next = model_->neighbors(clip.id).second;
    if (!next) return;
    const std::string path = path_of(*next);
    if (!path.empty()) cache_->pixmap(path);
}

void PreviewCanvas::on_image_ready(const QString& path) {
    if (path.toStdString() == current_image_path()) update();
}

void PreviewCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), BACKGROUND);
    paint_picture(painter);
    if (subtitle_ && !subtitle_->text.empty()) paint_subtitle(painter);
    paint_info(painter);
}

void PreviewCanvas::paint_picture(QPainter& painter) {
    shown_video_.reset();
    const Clip* clip = current_clip();
    if (!clip || !cache_) {
        painter.setPen(EMPTY_TEXT);
        painter.drawText(rect(), Qt::AlignCenter, t(QStringLiteral("No image at playhead")));
        return;
    }
    const std::string path = path_of(*clip);
    const std::optional<QPixmap> source = path.empty() ? std::nullopt : picture_of(*clip, path);
    if (source && !source->isNull()) {
        const QPixmap& picture = scaled_to_canvas(*source);
        painter.drawPixmap((width() - picture.width()) / 2, (height() - picture.height()) / 2,
                           picture);
        return;
    }
    // An image still being decoded leaves the frame black for the moment it takes;
    // "not found" is kept for files that really cannot be shown.
    if (!path.empty() && cache_->is_pending(path)) return;
    painter.setPen(MISSING_TEXT);
    painter.drawText(rect(), Qt::AlignCenter,
                     t(QStringLiteral("Image not found:")) + QLatin1Char('\n') +
                         QString::fromStdString(clip->image));
}

// The exact frame is sharper and stays while it lies within a scrubbing step of the
// playhead, as in playback, where it follows a frame or two behind. Further away, the
// scrubbing frame of that moment answers at once until the exact one arrives. With
// neither, the newest frame of the clip holds, even one for another time, so scrubbing
// never flashes the placeholder.
std::optional<QImage> PreviewCanvas::video_picture(const Clip& clip, const std::string& path,
                                                   ShownVideoFrame* shown) const {
    const double offset = offset_into(clip, time_);
    std::optional<VideoFrame> exact = video_frames_->latest_for(clip.id);
    if (exact && (exact->image.isNull() || exact->request.path != path)) exact.reset();
    const std::optional<ScrubFrame> scrub = scrub_frames_->frame_near(clip.id, path, offset);
    if (exact && (!scrub || std::abs(exact->request.seconds - offset) < scrub->step)) {
        if (shown) *shown = {exact->request.seconds, true};
        return exact->image;
    }
    if (!scrub) return std::nullopt;
    if (shown) *shown = {scrub->seconds, false};
    return scrub->image;
}

// A video clip's first frame (the image cache's thumbnail) stands in until a frame of it
// is decoded.
std::optional<QPixmap> PreviewCanvas::picture_of(const Clip& clip, const std::string& path) {
    if (is_video(path)) {
        ShownVideoFrame shown;
        if (const std::optional<QImage> image = video_picture(clip, path, &shown)) {
            if (image->cacheKey() != video_image_key_) {
                video_pixmap_ = QPixmap::fromImage(*image);
                video_image_key_ = image->cacheKey();
            }
            shown_video_ = shown;
            return video_pixmap_;
        }
    }
    return cache_->pixmap(path);
}

const QPixmap& PreviewCanvas::scaled_to_canvas(const QPixmap& source) {
    if (scaled_source_key_ != source.cacheKey() || scaled_size_ != size() || scaled_.isNull()) {
        scaled_ = source.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        scaled_source_key_ = source.cacheKey();
        scaled_size_ = size();
    }
    return scaled_;
}

// The outline is the text drawn in black around its own position, composited at
// alpha 220 as one layer, then the white text on top: it looks like a stroked text path
// but costs a fraction (stroking the glyph outlines took about 18 ms per frame).
void PreviewCanvas::paint_subtitle(QPainter& painter) {
    QFont font = this->font();
    font.setBold(true);
    font.setPointSize(subtitle_point_size(height()));
    const QFontMetrics metrics(font);
    const QStringList lines = wrap_subtitle(QString::fromStdString(subtitle_->text), metrics,
                                            static_cast<int>(width() * 0.9));
    if (lines.isEmpty()) return;
    const int line_height = metrics.height();
    const int first_baseline =
        height() - SUBTITLE_BOTTOM_GAP - line_height * (static_cast<int>(lines.size()) - 1);
    std::vector<QPoint> origins;
    for (int i = 0; i < lines.size(); ++i)
        origins.emplace_back((width() - metrics.horizontalAdvance(lines[i])) / 2,
                             first_baseline + i * line_height);

    const int pad = OUTLINE_WIDTH;
    const QRect block(0, first_baseline - metrics.ascent() - pad, width(),
                      line_height * static_cast<int>(lines.size()) + 2 * pad);
    QImage outline(block.size(), QImage::Format_ARGB32_Premultiplied);
    outline.fill(Qt::transparent);
    {
        QPainter layer(&outline);
        layer.setRenderHint(QPainter::TextAntialiasing);
        layer.setFont(font);
        layer.setPen(Qt::black);
        const double radius = OUTLINE_WIDTH / 2.0;
        for (int step = 0; step < 12; ++step) {
            const double angle = step * M_PI / 6.0;
            const QPointF shift(radius * std::cos(angle), radius * std::sin(angle));
            for (int i = 0; i < lines.size(); ++i)
                layer.drawText(QPointF(origins[i] - block.topLeft()) + shift, lines[i]);
        }
    }
    painter.save();
    painter.setOpacity(220.0 / 255.0);
    painter.drawImage(block.topLeft(), outline);
    painter.setOpacity(1.0);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(QColor(0xff, 0xff, 0xff));
    for (int i = 0; i < lines.size(); ++i) painter.drawText(origins[i], lines[i]);
    painter.restore();
}

void PreviewCanvas::paint_info(QPainter& painter) {
    QFont font = this->font();
    font.setPointSize(10);
    painter.setFont(font);
    const QString text = preview_info_text(time_, current_clip());
    QRect box = QFontMetrics(font).boundingRect(text).adjusted(-6, -3, 6, 3);
    box.moveTopLeft(QPoint(8, 8));
    info_box_ = box;
    painter.fillRect(box, QColor(0, 0, 0, 150));
    painter.setPen(INFO_TEXT);
    painter.drawText(box, Qt::AlignCenter, text);
}

}  // namespace vf
