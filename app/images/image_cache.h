#pragma once
// The decoded scene images the preview and the timeline draw, within fixed memory
// budgets. Nothing is decoded on the calling (GUI) thread: a request answers at once
// with what is cached, queues the decode on a small pool, and imageReady tells views to
// repaint when the image has arrived. Files that fail are remembered until they change.
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QThreadPool>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "images/byte_lru.h"
#include "images/image_reading.h"

namespace vf {

inline constexpr std::int64_t DEFAULT_BUDGET_BYTES = 536870912;       // 512 MiB
inline constexpr std::int64_t DEFAULT_THUMB_BUDGET_BYTES = 67108864;  // 64 MiB
inline constexpr int DEFAULT_MAX_SIDE = 1920;
inline constexpr int MAX_THUMB_HEIGHT = 120;
inline constexpr int VIDEO_FRAME_TIMEOUT_S = 8;
// Decoding threads for still images and for video frames (each pool).
inline constexpr int MAX_DECODE_THREADS = 2;
// Requests waiting for a decoding thread. The newest are served first (they are what
// the user looks at now); beyond this many the oldest are forgotten and asked again by
// the next paint that still wants them.
inline constexpr int MAX_QUEUED_DECODES = 64;

// The first frame of a video file; a null image on failure.
using FrameExtractor = std::function<QImage(const std::string& path)>;

class ImageCache : public QObject {
    Q_OBJECT

public:
    // Without a frame extractor every video file counts as failed (the library that
    // plays media sits above this one; the window passes extract_video_frame).
    explicit ImageCache(std::int64_t budget_bytes = DEFAULT_BUDGET_BYTES,
                        std::int64_t thumb_budget_bytes = DEFAULT_THUMB_BUDGET_BYTES,
                        int max_side = DEFAULT_MAX_SIDE, QObject* parent = nullptr,
                        FrameExtractor extractor = {});
    ~ImageCache() override;

    // The preview image (longest side at most max_side), or none while it is being
    // decoded, for a missing file and for a file that failed.
    std::optional<QPixmap> pixmap(const std::string& path);
    // A thumbnail of that height (clamped to 1 ... MAX_THUMB_HEIGHT), or none likewise.
    std::optional<QPixmap> thumbnail(const std::string& path, int height);

    bool is_failed(const std::string& path) const;
    // A decode or frame extraction for the file (as it is now) is queued or running.
    bool is_pending(const std::string& path) const;

    std::int64_t full_bytes() const { return full_.total(); }
    std::int64_t thumb_bytes() const { return thumbs_.total(); }
    std::int64_t budget_bytes() const { return full_.budget(); }
    std::int64_t thumb_budget_bytes() const { return thumbs_.budget(); }
    int max_side() const { return max_side_; }
    // How many decodes and extractions have been started (a broken file must not be
    // decoded on every paint).
    int decodes_started() const { return decodes_started_; }

    // Empties both caches, the failed set and the queued (not yet running) decodes;
    // images already being decoded still arrive and are stored.
    void clear();
    // Drops queued work and waits at most that long for running jobs; later requests
    // start no work.
    void shutdown(int timeout_ms = 3000);

signals:
    void imageReady(const QString& path);

private:
    // What a pool job produces: the preview image (height 0) or a thumbnail.
    struct Request {
        FileKey key;
        int height = 0;
        QImage source;  // a cached preview to scale, instead of reading the file
        bool operator<(const Request& other) const {
            return std::tie(key, height) < std::tie(other.key, other.height);
        }
    };
    using ThumbKey = std::pair<FileKey, int>;

    std::optional<QPixmap> request_video_frame(const FileKey& key);
    void queue_decode(Request request);
    void start_decodes();
    void run_decode(const Request& request);
    void on_decoded(const Request& request, QImage image);
    void on_frame_loaded(const FileKey& key, QImage image);
    bool is_pending_key(const FileKey& key) const;
    void mark_failed(const FileKey& key);
    QImage decode(const Request& request) const;

    ByteLRU<FileKey, QPixmap> full_;
    ByteLRU<ThumbKey, QPixmap> thumbs_;
    std::set<FileKey> failed_;
    std::set<FileKey> pending_frames_;
    std::set<ThumbKey> pending_decodes_;  // queued or running; height 0 = preview
    std::deque<Request> queue_;           // oldest first
    int running_decodes_ = 0;
    int decodes_started_ = 0;
    bool shut_down_ = false;
    int max_side_;
    std::int64_t decode_limit_;
    FrameExtractor extractor_;
    QThreadPool decode_pool_;
    QThreadPool video_pool_;
};

}  // namespace vf
