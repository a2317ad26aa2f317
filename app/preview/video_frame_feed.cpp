/*
 * Runs at most one decode at a time on a one-thread pool and keeps at most one request waiting
 * behind it. request ignores a repeat, replaces the waiting request or starts a job. The job
 * decodes through the shared Readers and posts its frame back to this object's thread, where
 * on_decoded stores it, records a failed path, signals and then starts the waiting request. A
 * generation counter, raised by forget_all, marks frames from earlier jobs as stale.
 */
#include "preview/video_frame_feed.h"

#include <QMetaObject>
#include <chrono>
#include <list>
#include <utility>

#include "audio/video_reader.h"
#include "utils/log.h"

namespace vf {

struct VideoFrameFeed::Readers {
    struct Open {
        std::string clip;
        std::string path;
        std::unique_ptr<av::VideoReader> reader;
    };
    std::list<Open> open;  // most recently used first

    av::VideoReader& reader_for(const VideoFrameRequest& request) {
        for (auto it = open.begin(); it != open.end(); ++it) {
            // A reader matches only the same clip and the same file, so a clip given a new file
            // gets a new reader.
            if (it->clip != request.clip || it->path != request.path) continue;
            // Moving the used reader to the front keeps the list in least-recently-used order, so
            // pop_back below closes the one unused longest.
            open.splice(open.begin(), open, it);
            return *open.front().reader;
        }
        auto reader = std::make_unique<av::VideoReader>(
            request.path, std::chrono::milliseconds(VIDEO_FRAME_LIMIT_MS));
        open.push_front({request.clip, request.path, std::move(reader)});
        // The new reader sits at the front, so the one dropped from the back is never the one
        // returned.
        if (static_cast<int>(open.size()) > MAX_OPEN_VIDEO_READERS) open.pop_back();
        return *open.front().reader;
    }

    QImage decode(const VideoFrameRequest& request) {
        try {
            return reader_for(request).frame_at(request.seconds, request.box);
        } catch (const av::MediaError& error) {
            // A reader that failed once is not trusted with the next frame.
            open.remove_if([&](const Open& o) { return o.clip == request.clip; });
            get_logger("velnor-fenzo.preview")
                ->warn("Video frame at {:.3f}s failed for {}: {}", request.seconds, request.path,
                       error.what());
        }
        // An empty image is how on_decoded learns that the file failed.
        return {};
    }
};

VideoFrameFeed::VideoFrameFeed(QObject* parent)
    : QObject(parent), readers_(std::make_shared<Readers>()) {
    pool_.setMaxThreadCount(1);
}

VideoFrameFeed::~VideoFrameFeed() {
    // The job posts its frame to this object; it must not outlive it.
    pool_.waitForDone(-1);
}

void VideoFrameFeed::request(const VideoFrameRequest& request) {
    // A failed file is refused until forget_all clears failed_.
    if (failed_.count(request.path)) return;
    // Asking for the frame being decoded, or for the one already delivered while nothing runs,
    // only drops the waiting request, so an older request cannot land after it.
    if (running_ == request || (latest_ && latest_->request == request && !running_)) {
        waiting_.reset();
        return;
    }
    // While a job runs, the newest request replaces any waiting one instead of queueing behind it.
    if (running_) {
        waiting_ = request;
        return;
    }
    start(request);
}

std::optional<VideoFrame> VideoFrameFeed::latest_for(const std::string& clip) const {
    if (latest_ && latest_->request.clip == clip) return latest_;
    return std::nullopt;
}

void VideoFrameFeed::forget_all() {
    // Jobs already started carry the old generation, so their frames are ignored when they arrive.
    ++generation_;
    waiting_.reset();
    latest_.reset();
    failed_.clear();
    // The running job keeps the readers it uses; they close when it ends.
    readers_ = std::make_shared<Readers>();
}

void VideoFrameFeed::start(const VideoFrameRequest& request) {
    running_ = request;
    ++decodes_started_;
    // The job holds its own copies of the Readers pointer and the generation, so forget_all
    // replacing readers_ does not take the readers from under it.
    pool_.start([this, request, readers = readers_, generation = generation_] {
        VideoFrame frame{request, readers->decode(request)};
        // As a queued call, on_decoded runs on this object's thread and never on the worker.
        QMetaObject::invokeMethod(
            this,
            [this, frame = std::move(frame), generation]() mutable {
                on_decoded(std::move(frame), generation);
            },
            Qt::QueuedConnection);
    });
}

void VideoFrameFeed::on_decoded(VideoFrame frame, int generation) {
    // Cleared even for a stale frame, so the waiting request can start.
    running_.reset();
    if (generation == generation_) {
        // A null image means the decode failed, and request skips that path from now on.
        if (frame.image.isNull()) failed_.insert(frame.request.path);
        latest_ = std::move(frame);
        emit frameReady(QString::fromStdString(latest_->request.clip));
    }
    // The waiting request goes back through request, so it is dropped if it now matches latest_ or
    // its path has just failed.
    if (waiting_) {
        const VideoFrameRequest next = *waiting_;
        waiting_.reset();
        request(next);
    }
}

}  // namespace vf
