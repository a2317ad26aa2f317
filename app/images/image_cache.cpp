#include "images/image_cache.h"

#include <QImageReader>
#include <QMetaObject>
#include <algorithm>
#include <exception>

#include "utils/log.h"

namespace vf {
namespace {

Logger cache_log() {
    return get_logger("velnor-fenzo.cache");
}

std::int64_t cost_of(const QPixmap& pixmap) {
    return pixmap_bytes(pixmap);
}

// A video container that Qt's image reader does not recognise by content (a GIF
// renamed .mp4 still decodes as an image).
bool needs_frame_extraction(const std::string& path) {
    if (!is_video(path)) return false;
    QImageReader reader(QString::fromStdString(path));
    return !reader.canRead();
}

}  // namespace

ImageCache::ImageCache(std::int64_t budget_bytes, std::int64_t thumb_budget_bytes, int max_side,
                       QObject* parent, FrameExtractor extractor)
    : QObject(parent),
      full_(budget_bytes, cost_of),
      thumbs_(thumb_budget_bytes, cost_of),
      max_side_(std::max(16, max_side)),
      decode_limit_(std::min(full_.budget(), DEFAULT_DECODE_LIMIT_BYTES)),
      extractor_(std::move(extractor)) {
    decode_pool_.setMaxThreadCount(MAX_DECODE_THREADS);
    video_pool_.setMaxThreadCount(MAX_DECODE_THREADS);
}

ImageCache::~ImageCache() {
    // Jobs post their results to this object; none may still run once it is gone.
    shutdown(-1);
}

std::optional<QPixmap> ImageCache::pixmap(const std::string& path) {
    const auto key = file_key(path);
    if (!key || failed_.count(*key)) return std::nullopt;
    if (auto hit = full_.get(*key)) return hit;
    if (needs_frame_extraction(path)) return request_video_frame(*key);
    queue_decode(Request{*key, 0, {}});
    return std::nullopt;
}

std::optional<QPixmap> ImageCache::thumbnail(const std::string& path, int height) {
    if (path.empty()) return std::nullopt;
    height = std::clamp(height, 1, MAX_THUMB_HEIGHT);
    const auto key = file_key(path);
    if (!key || failed_.count(*key)) return std::nullopt;
    if (auto hit = thumbs_.get({*key, height})) return hit;
    if (full_.contains(*key)) {
        queue_decode(Request{*key, height, full_.get(*key)->toImage()});
        return std::nullopt;
    }
    if (needs_frame_extraction(path)) return request_video_frame(*key);
    queue_decode(Request{*key, height, {}});
    return std::nullopt;
}

bool ImageCache::is_failed(const std::string& path) const {
    const auto key = file_key(path);
    return key && failed_.count(*key);
}

bool ImageCache::is_pending(const std::string& path) const {
    const auto key = file_key(path);
    return key && is_pending_key(*key);
}

bool ImageCache::is_pending_key(const FileKey& key) const {
    if (pending_frames_.count(key)) return true;
    auto it = pending_decodes_.lower_bound({key, 0});
    return it != pending_decodes_.end() && it->first == key;
}

void ImageCache::clear() {
    full_.clear();
    thumbs_.clear();
    failed_.clear();
    for (const Request& request : queue_) pending_decodes_.erase({request.key, request.height});
    queue_.clear();
}

void ImageCache::shutdown(int timeout_ms) {
    shut_down_ = true;
    for (const Request& request : queue_) pending_decodes_.erase({request.key, request.height});
    queue_.clear();
    video_pool_.clear();
    decode_pool_.waitForDone(timeout_ms);
    video_pool_.waitForDone(timeout_ms);
}

void ImageCache::mark_failed(const FileKey& key) {
    if (failed_.insert(key).second) cache_log()->warn("Could not load image: {}", key.path);
}

std::optional<QPixmap> ImageCache::request_video_frame(const FileKey& key) {
    if (shut_down_ || pending_frames_.count(key)) return std::nullopt;
    if (!extractor_) {
        mark_failed(key);
        return std::nullopt;
    }
    pending_frames_.insert(key);
    ++decodes_started_;
    video_pool_.start([this, key, extract = extractor_] {
        QImage image;
        try {
            image = extract(key.path);
        } catch (const std::exception& error) {
            cache_log()->warn("Video frame extraction failed for {}: {}", key.path, error.what());
        }
        QMetaObject::invokeMethod(
            this, [this, key, image]() mutable { on_frame_loaded(key, std::move(image)); },
            Qt::QueuedConnection);
    });
    return std::nullopt;
}

void ImageCache::on_frame_loaded(const FileKey& key, QImage image) {
    pending_frames_.erase(key);
    if (image.isNull()) {
        mark_failed(key);
        return;
    }
    image = fit_image(image, max_side_, max_side_);
    full_.put(key, QPixmap::fromImage(std::move(image)));
    emit imageReady(QString::fromStdString(key.path));
}

void ImageCache::queue_decode(Request request) {
    if (shut_down_ || !pending_decodes_.insert({request.key, request.height}).second) return;
    queue_.push_back(std::move(request));
    if (static_cast<int>(queue_.size()) > MAX_QUEUED_DECODES) {
        pending_decodes_.erase({queue_.front().key, queue_.front().height});
        queue_.pop_front();
    }
    start_decodes();
}

// At most MAX_DECODE_THREADS decodes run, and the next starts only after a result has
// been stored: so no more than that many decoded images ever exist outside the budgets,
// however long the GUI thread is busy.
void ImageCache::start_decodes() {
    while (!shut_down_ && running_decodes_ < MAX_DECODE_THREADS && !queue_.empty()) {
        Request request = std::move(queue_.back());
        queue_.pop_back();
        ++running_decodes_;
        ++decodes_started_;
        decode_pool_.start([this, request = std::move(request)] { run_decode(request); });
    }
}

QImage ImageCache::decode(const Request& request) const {
    if (request.height == 0)
        return read_image(request.key.path, max_side_, max_side_, decode_limit_);
    const int width_bound = 8 * request.height;
    if (!request.source.isNull()) {
        const QImage scaled =
            request.source.scaledToHeight(request.height, Qt::SmoothTransformation);
        return fit_image(scaled, width_bound, request.height);
    }
    return read_image(request.key.path, width_bound, request.height, decode_limit_);
}

void ImageCache::run_decode(const Request& request) {
    QImage image;
    try {
        image = decode(request);
    } catch (const std::exception& error) {
        cache_log()->warn("Decoding failed for {}: {}", request.key.path, error.what());
    }
    QMetaObject::invokeMethod(
        this, [this, request, image]() mutable { on_decoded(request, std::move(image)); },
        Qt::QueuedConnection);
}

void ImageCache::on_decoded(const Request& request, QImage image) {
    --running_decodes_;
    pending_decodes_.erase({request.key, request.height});
    if (image.isNull()) {
        mark_failed(request.key);
    } else {
        QPixmap pixmap = QPixmap::fromImage(std::move(image));
        if (request.height == 0)
            full_.put(request.key, std::move(pixmap));
        else
            thumbs_.put({request.key, request.height}, std::move(pixmap));
        emit imageReady(QString::fromStdString(request.key.path));
    }
    start_decodes();
}

}  // namespace vf
