/*
 * Keeps a short list of frame sets, most recently shown first, one per clip, each tied to the file
 * path it was built from. prepare either moves a matching entry to the front or replaces it, then
 * trims the tail to the clip limit; frame_near and the other queries only read the list. Every
 * removal goes through drop, which hands the set's reference to a one-thread pool so it is
 * released off the calling thread, and the destructor waits for those releases.
 */
#include "preview/scrub_frame_store.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "audio/scrub_frames.h"

namespace vf {

// Each clip gets an equal share of the budget: 96 MiB over 3 clips builds each set with 32 MiB. A
// max_clips of zero or less counts as 1, so the division never divides by zero.
ScrubFrameStore::ScrubFrameStore(std::size_t byte_budget, int max_clips, QSize box)
    : clip_budget_(byte_budget / static_cast<std::size_t>(std::max(1, max_clips))),
      max_clips_(std::max(1, max_clips)),
      box_(box) {
    disposal_.setMaxThreadCount(1);
}

ScrubFrameStore::~ScrubFrameStore() {
    // Clearing queues every set for release first; the wait then keeps the pool's jobs from
    // outliving the store.
    clear();
    disposal_.waitForDone(-1);
}

void ScrubFrameStore::prepare(const std::string& clip, const std::string& path) {
    const auto same_clip = [&](const Entry& e) { return e.clip == clip; };
    const auto it = std::find_if(entries_.begin(), entries_.end(), same_clip);
    // Same clip and same file: the set is kept and only moved to the front, so it is not built
    // again.
    if (it != entries_.end() && it->path == path) {
        entries_.splice(entries_.begin(), entries_, it);
        return;
    }
    // The clip now shows another file, so its old set is released before the new one is made.
    if (it != entries_.end()) drop(it);
    // The new set goes to the front, and the loop after it drops from the back, the least recently
    // shown, until at most max_clips_ remain.
    entries_.push_front({clip, path, std::make_shared<av::ScrubFrames>(path, box_, clip_budget_)});
    while (static_cast<int>(entries_.size()) > max_clips_) drop(std::prev(entries_.end()));
}

const ScrubFrameStore::Entry* ScrubFrameStore::find(const std::string& clip) const {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const Entry& e) { return e.clip == clip; });
    return it == entries_.end() ? nullptr : &*it;
}

std::optional<ScrubFrame> ScrubFrameStore::frame_near(const std::string& clip,
                                                      const std::string& path,
                                                      double seconds) const {
    const Entry* entry = find(clip);
    // A set built for another file of the same clip never answers.
    if (!entry || entry->path != path) return std::nullopt;
    const double step = entry->frames->step();
    QImage image = entry->frames->frame_near(seconds);
    if (image.isNull() || step <= 0.0) return std::nullopt;
    // The clip's last stored frame answers for any later time.
    const double last = static_cast<double>(entry->frames->stored_frames() - 1) * step;
    // Snaps the time down to its step: with a step of 2.0, 7.3 s is reported as 6.0; a negative
    // time gives 0, and with 10 stored frames nothing later than 18.0 is reported.
    return ScrubFrame{std::move(image),
                      std::min(std::floor(std::max(0.0, seconds) / step) * step, last), step};
}

bool ScrubFrameStore::has(const std::string& clip) const {
    return find(clip) != nullptr;
}

bool ScrubFrameStore::finished(const std::string& clip) const {
    const Entry* entry = find(clip);
    return entry && entry->frames->finished();
}

void ScrubFrameStore::keep_only(
    const std::function<bool(const std::string& clip, const std::string& path)>& still_shown) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // The next iterator is taken before drop erases the current entry, which would invalidate
        // it.
        const auto next = std::next(it);
        if (!still_shown(it->clip, it->path)) drop(it);
        it = next;
    }
}

void ScrubFrameStore::clear() {
    while (!entries_.empty()) drop(entries_.begin());
}

void ScrubFrameStore::drop(std::list<Entry>::iterator entry) {
    // The shared pointer is moved into the job, so the entry erased next no longer holds it and
    // this reference is dropped on the pool's thread.
    disposal_.start([frames = std::move(entry->frames)]() mutable { frames.reset(); });
    entries_.erase(entry);
}

}  // namespace vf
