#pragma once
// The frames of video clips at the playhead, decoded on one worker thread so the GUI
// never waits for a decoder. Only the newest request counts: one asked while a frame is
// being decoded replaces any request still waiting, so scrubbing never builds a queue
// and the frame that lands last is the one for where the playhead stopped. A reader stays
// open for each of the last few clips, so playback (later and later times in one clip)
// decodes on from the previous frame instead of seeking.
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace vf {

// Open readers kept, the least recently used closed first.
inline constexpr int MAX_OPEN_VIDEO_READERS = 4;
// A frame that takes longer than this is given up (a damaged file never hangs a job).
inline constexpr int VIDEO_FRAME_LIMIT_MS = 5000;

struct VideoFrameRequest {
    std::string clip;  // the clip's id; each clip keeps its own reader
    std::string path;
    double seconds = 0.0;  // from the file's start
    QSize box;             // the frame is scaled to fit, its shape kept
    bool operator==(const VideoFrameRequest&) const = default;
};

struct VideoFrame {
    VideoFrameRequest request;
    QImage image;  // null when the file could not be decoded
};

class VideoFrameFeed : public QObject {
    Q_OBJECT

public:
    explicit VideoFrameFeed(QObject* parent = nullptr);
    // Waits for the frame being decoded.
    ~VideoFrameFeed() override;

    // Asking again for what is being decoded or was delivered last does nothing; a file
    // that failed is not tried again until forget_all().
    void request(const VideoFrameRequest& request);
    // The last frame delivered, when it belongs to that clip, however old.
    std::optional<VideoFrame> latest_for(const std::string& clip) const;
    bool has_failed(const std::string& path) const { return failed_.count(path) > 0; }
    // How many frames have been decoded or asked of a decoder (stale requests are not).
    int decodes_started() const { return decodes_started_; }
    // Drops the waiting request, the frames and the failures, and closes every reader
    // (a new project). A frame being decoded is discarded when it arrives.
    void forget_all();

signals:
    void frameReady(const QString& clip);

private:
    struct Readers;

    void start(const VideoFrameRequest& request);
    void on_decoded(VideoFrame frame, int generation);

    std::shared_ptr<Readers> readers_;  // used only by the one running job
    QThreadPool pool_;
    std::optional<VideoFrameRequest> running_;
    std::optional<VideoFrameRequest> waiting_;
    std::optional<VideoFrame> latest_;
    std::set<std::string> failed_;
    int generation_ = 0;
    int decodes_started_ = 0;
};

}  // namespace vf
