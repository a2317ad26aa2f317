/*
 * Holds the timeline editor's view state and connects it to an external model, undo stack, image
 * map and thumbnail source. The view state is the scale, playhead, selection, subtitles and
 * waveform. set_context swaps all of these at once, drops a drag or selection that no longer
 * applies, and resubscribes to the model and the thumbnail source. Scale changes emit
 * offsetChanged or zoomChanged only when something actually moved. Painting builds a
 * TimelineSnapshot that holds only the clips and subtitles in view, plus the cached waveform strip
 * and a thumbnail callback, and hands it to paint_timeline.
 */
#include "ui/widgets/timeline/timeline_canvas.h"

#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace vf {

TimelineCanvas::TimelineCanvas(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(TIMELINE_MIN_HEIGHT);
    // Qt skips erasing the background before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The default runner blocks in the menu's own event loop until an entry is chosen or the menu
    // is dismissed.
    menu_runner_ = [](QMenu& menu, const QPoint& global_pos) { menu.exec(global_pos); };
}

TimelineCanvas::~TimelineCanvas() = default;

void TimelineCanvas::set_context(TimelineModel* model, QUndoStack* undo_stack,
                                 const ImageMap* images, ThumbnailSource* thumbnails, int fps) {
    // The drag belongs to the previous project's clips.
    if (drag_ == DragKind::Clip) drag_tool_.forget();
    drag_ = DragKind::None;
    // The old model's and thumbnail source's signals must not reach this canvas once it shows
    // another project.
    disconnect(model_connection_);
    disconnect(thumbnail_connection_);
    model_ = model;
    undo_stack_ = undo_stack;
    images_ = images;
    // The index was built for the previous map, so it is reset here and rebuilt lazily in
    // thumbnail_for.
    image_index_.reset();
    thumbnails_ = thumbnails;
    fps_ = fps;
    if (model_)
        model_connection_ = connect(model_.data(), &TimelineModel::clipsChanged, this,
                                    &TimelineCanvas::on_clips_changed);
    if (thumbnails_)
        thumbnail_connection_ = connect(thumbnails_.data(), &ThumbnailSource::imageReady, this,
                                        qOverload<>(&QWidget::update));
    // Drops the clip caches, clears a selection that is missing from the new model, and repaints.
    on_clips_changed();
}

void TimelineCanvas::set_images(const ImageMap* images) {
    images_ = images;
    image_index_.reset();
    update();
}

void TimelineCanvas::set_subtitles(std::vector<Subtitle> subtitles) {
    subtitles_ = std::move(subtitles);
    // The start and end arrays stay the same size and order as subtitles_; subtitle_range searches
    // the starts.
    subtitle_starts_.resize(subtitles_.size());
    subtitle_ends_.resize(subtitles_.size());
    for (std::size_t i = 0; i < subtitles_.size(); ++i) {
        subtitle_starts_[i] = subtitles_[i].start;
        subtitle_ends_[i] = subtitles_[i].end;
    }
    update();
}

void TimelineCanvas::set_waveform(std::optional<WaveformResult> waveform,
                                  const QString& audio_name) {
    waveform_ = std::move(waveform);
    audio_name_ = audio_name;
    // The cached strip was rendered from the previous waveform.
    waveform_strip_.drop();
    update();
}

void TimelineCanvas::set_duration(double seconds) {
    // Changing the duration can pull the offset back into range, so listeners hear about it.
    if (scale().set_duration(seconds)) emit offsetChanged(scale().offset());
    update();
}

void TimelineCanvas::set_playhead(double seconds, bool follow) {
    playhead_ = std::max(0.0, seconds);
    // With follow set, the scale may scroll to keep the playhead in view.
    if (follow && scale().follow(playhead_)) emit offsetChanged(scale().offset());
    update();
}

double TimelineCanvas::visible_seconds() const {
    return scale().visible_seconds();
}
double TimelineCanvas::time_to_x(double seconds) const {
    return scale().time_to_x(seconds);
}
double TimelineCanvas::x_to_time(double x) const {
    return scale().x_to_time(x);
}
double TimelineCanvas::max_offset() const {
    return scale().max_offset();
}
double TimelineCanvas::fit_pps() const {
    return scale().fit_pps();
}

void TimelineCanvas::set_offset(double seconds, bool emit_change) {
    if (!scale().set_offset(seconds)) return;
    // Callers that already track the offset can pass false to avoid being notified of their own
    // change.
    if (emit_change) emit offsetChanged(scale().offset());
    update();
}

void TimelineCanvas::set_zoom(double pps) {
    // Anchors the zoom at the middle of the track area to the right of the labels.
    set_zoom(pps, LABEL_W + (width() - LABEL_W) / 2.0);
}

void TimelineCanvas::set_zoom(double pps, double anchor_x) {
    const double old_offset = scale().offset();
    if (!scale().set_zoom(pps, anchor_x)) return;
    // Anchoring can shift the offset; the 1e-9 tolerance ignores floating-point noise.
    if (std::abs(scale().offset() - old_offset) > 1e-9) emit offsetChanged(scale().offset());
    emit zoomChanged(scale().pps());
    update();
}

void TimelineCanvas::zoom_fit() {
    if (scale().duration() <= 0) return;
    set_zoom(fit_pps());
    // The offset is set after the zoom because zooming around its anchor moves the offset.
    set_offset(0);
}

void TimelineCanvas::resizeEvent(QResizeEvent* event) {
    scale().set_width(event->size().width());
    QWidget::resizeEvent(event);
}

const std::vector<Clip>& TimelineCanvas::clips() const {
    // A static empty vector lets callers hold a reference while there is no model.
    static const std::vector<Clip> none;
    return model_ ? model_->clips() : none;
}

void TimelineCanvas::drop_clip_caches() {
    clip_cache_.drop();
}

IndexRange TimelineCanvas::clip_range() {
    return clip_cache_.range(clips(), scale().offset(), scale().pps(), scale().width(),
                             scale().visible_seconds());
}

IndexRange TimelineCanvas::subtitle_range() const {
    return visible_range(subtitle_starts_, scale().offset(), scale().visible_seconds());
}

void TimelineCanvas::on_clips_changed() {
    drop_clip_caches();
    // A drag whose clip has left the model is abandoned.
    if (drag_ == DragKind::Clip && (!model_ || !model_->clip_by_id(drag_tool_.clip_id()))) {
        drag_tool_.forget();
        drag_ = DragKind::None;
    }
    // A vanished selection is cleared and announced with an empty id.
    if (!selected_id_.empty() && (!model_ || !model_->clip_by_id(selected_id_))) {
        selected_id_.clear();
        emit selectionChanged(QString());
    }
    update();
}

QPixmap TimelineCanvas::thumbnail_for(const Clip& clip, int height) {
    // Without a source or a map the painters get a null pixmap and draw no thumbnail.
    if (!thumbnails_ || !images_) return {};
    // One index per image map: resolving through it is constant time and memoized, where
    // a lookup by map would confirm the whole map on every call.
    // Picking an image for a clip only ever adds entries, so a grown map needs a new index.
    if (!image_index_ || image_index_->entry_count() != images_->size())
        image_index_ = image_index(*images_);
    const std::optional<std::string> path = image_index_->resolve(clip.image);
    // A clip whose image name does not resolve gets no thumbnail.
    if (!path) return {};
    return thumbnails_->thumbnail(QString::fromStdString(*path), height);
}

void TimelineCanvas::paint_to(QPainter& painter) {
    const std::vector<Clip>& all_clips = clips();
    const IndexRange range = clip_range();
    const IndexRange subs = subtitle_range();
    TimelineSnapshot s;
    s.scale = scale();
    s.height = height();
    // Only the visible index ranges are handed to the painters, so the cost follows what is on
    // screen.
    s.clips = std::span<const Clip>(all_clips).subspan(range.first, range.size());
    s.subtitles = std::span<const Subtitle>(subtitles_).subspan(subs.first, subs.size());
    s.selected_id = selected_id_;
    s.playhead = playhead_;
    // The strip is reused from cache and re-rendered by the cache when the waveform, zoom, offset
    // or track size it was built for change.
    s.waveform_strip =
        waveform_strip_.get(waveform_ ? &*waveform_ : nullptr, scale().pps(), scale().offset(),
                            scale().width() - LABEL_W, AUDIO_TRACK_H);
    s.audio_name = audio_name_;
    if (drag_ == DragKind::Clip) s.snap_guide = drag_tool_.guide();
    if (thumbnails_)
        s.thumbnail = [this](const Clip& clip, int height) { return thumbnail_for(clip, height); };
    // The widget's font is applied first so the painters' text metrics match it.
    painter.setFont(font());
    paint_timeline(painter, s);
}

void TimelineCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint_to(painter);
}

}  // namespace vf
