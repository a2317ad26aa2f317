#pragma once
// The scrubbing frames (av::ScrubFrames) of the video clips shown lately: small frames
// at even steps, built in the background from a clip's first showing, so that a preview
// dragged across the clip answers at once while the exact frame is still being decoded.
// A few clips are kept, the least recently shown dropped first; together they stay
// within one memory budget.
#include <QImage>
#include <QSize>
#include <QThreadPool>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>

namespace vf {

namespace av {
class ScrubFrames;
}

inline constexpr std::size_t SCRUB_FRAMES_BUDGET_BYTES = std::size_t{96} << 20;
inline constexpr int MAX_SCRUB_FRAME_CLIPS = 3;
// The stored frames fit this box: sharp enough to follow a drag, small enough that a
// clip of a few minutes keeps a frame every few seconds.
inline const QSize SCRUB_FRAME_BOX(480, 270);

struct ScrubFrame {
    QImage image;
    double seconds = 0.0;  // the frame's time in its file
    double step = 0.0;     // between stored frames
};

class ScrubFrameStore {
public:
    explicit ScrubFrameStore(std::size_t byte_budget = SCRUB_FRAMES_BUDGET_BYTES,
                             int max_clips = MAX_SCRUB_FRAME_CLIPS, QSize box = SCRUB_FRAME_BOX);
    // Waits for the sets being dropped to stop (each within one frame's decode).
    ~ScrubFrameStore();
    ScrubFrameStore(const ScrubFrameStore&) = delete;
    ScrubFrameStore& operator=(const ScrubFrameStore&) = delete;

    // Starts building the clip's frames unless they exist for that file, and marks the
    // clip as the most recently shown.
    void prepare(const std::string& clip, const std::string& path);
    // The stored frame at the last step at or before `seconds` into the file; absent
    // while that part is not built or the clip has none.
    std::optional<ScrubFrame> frame_near(const std::string& clip, const std::string& path,
                                         double seconds) const;
    bool has(const std::string& clip) const;
    bool finished(const std::string& clip) const;
    // Drops the sets whose clip no longer shows that file (deleted, given a new picture).
    void keep_only(
        const std::function<bool(const std::string& clip, const std::string& path)>& still_shown);
    void clear();

private:
    struct Entry {
        std::string clip;
        std::string path;
        std::shared_ptr<av::ScrubFrames> frames;
    };
    const Entry* find(const std::string& clip) const;
    void drop(std::list<Entry>::iterator entry);

    const std::size_t clip_budget_;
    const int max_clips_;
    const QSize box_;
    std::list<Entry> entries_;  // most recently shown first
    // A set stops within one frame's decode; that wait happens here, not on the GUI thread.
    QThreadPool disposal_;
};

}  // namespace vf
