#pragma once
// Shared fixture and consistency checks for the timeline tests: every edit step is
// followed by a check of what the model promises (order, unique ids, a lookup index
// that agrees with the list, a duration covering every clip).
#include <gtest/gtest.h>

#include <QUndoStack>
#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "models/project.h"
#include "timeline/timeline_model.h"

namespace vf {

inline void PrintTo(const Clip& c, std::ostream* os) {
    *os << "{" << c.start << "-" << c.end << " scene " << c.scene << " '" << c.image << "' '"
        << c.subtitle << "' score " << c.score << " id " << c.id.substr(0, 6) << "}";
}

}  // namespace vf

namespace vf::test {

inline Clip make_clip(double start, double end, const std::string& image, int scene = 1,
                      const std::string& subtitle = "") {
    Clip c;
    c.start = start;
    c.end = end;
    c.image = image;
    c.scene = scene;
    c.subtitle = subtitle;
    c.score = 80.0;
    return c;
}

// What an edit may change: the clips (in order), the duration and the matches.
struct TimelineState {
    std::vector<Clip> clips;
    double duration = 0.0;
    std::vector<MatchResult> matches;
    bool operator==(const TimelineState&) const = default;
};

inline TimelineState state_of(const Project& p) {
    return {p.timeline.clips, p.timeline.duration, p.matches};
}

inline ::testing::AssertionResult model_consistent(const TimelineModel& model,
                                                   bool forbid_overlaps) {
    const std::vector<Clip>& clips = model.clips();
    std::set<std::string> ids;
    double max_end = 0.0;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const Clip& c = clips[i];
        if (i > 0 && clips[i - 1].start > c.start)
            return ::testing::AssertionFailure()
                   << "clip " << i << " starts before its predecessor";
        if (forbid_overlaps && i > 0 && clips[i - 1].end > c.start + 1e-9)
            return ::testing::AssertionFailure() << "clip " << i << " overlaps its predecessor";
        if (!ids.insert(c.id).second)
            return ::testing::AssertionFailure() << "duplicate id " << c.id;
        if (model.clip_index(c.id) != static_cast<int>(i))
            return ::testing::AssertionFailure()
                   << "index gives " << model.clip_index(c.id) << " for clip " << i;
        if (model.clip_by_id(c.id) != &c)
            return ::testing::AssertionFailure() << "clip_by_id misses clip " << i;
        if (forbid_overlaps && c.end > c.start && model.clip_at((c.start + c.end) / 2) != &c)
            return ::testing::AssertionFailure() << "clip_at misses the middle of clip " << i;
        max_end = std::max(max_end, c.end);
    }
    if (model.duration() < max_end)
        return ::testing::AssertionFailure()
               << "duration " << model.duration() << " below the last end " << max_end;
    return ::testing::AssertionSuccess();
}

// A project with its model and undo stack, wired as the owner of the project wires them.
struct TimelineFixture {
    Project project;
    TimelineModel model;
    QUndoStack stack;

    explicit TimelineFixture(std::vector<Clip> clips = {}) {
        for (const Clip& c : clips)
            project.timeline.duration = std::max(project.timeline.duration, c.end);
        project.timeline.clips = std::move(clips);
        model.set_project(&project);
    }

    // Pushes the command, then undoes and redoes it, checking the model after every
    // step: undo must give back the exact starting clips and matches, redo the exact
    // edited state. Returns the edited state.
    TimelineState round_trip(QUndoCommand* command, bool forbid_overlaps = true) {
        const TimelineState before = state_of(project);
        stack.push(command);
        EXPECT_TRUE(model_consistent(model, forbid_overlaps)) << "after push";
        const TimelineState edited = state_of(project);
        stack.undo();
        EXPECT_TRUE(model_consistent(model, forbid_overlaps)) << "after undo";
        EXPECT_EQ(project.timeline.clips, before.clips);
        EXPECT_EQ(project.matches, before.matches);
        EXPECT_EQ(project.timeline.duration, edited.duration) << "undo never lowers the duration";
        stack.redo();
        EXPECT_TRUE(model_consistent(model, forbid_overlaps)) << "after redo";
        EXPECT_TRUE(state_of(project) == edited) << "redo differs from the first push";
        return edited;
    }
};

// Records the model's signals in the order they arrive.
struct SignalLog {
    QObject receiver;  // ends the connections with the log
    std::vector<std::string> events;
    explicit SignalLog(TimelineModel& model) {
        QObject::connect(&model, &TimelineModel::clipsChanged, &receiver,
                         [this] { events.push_back("clips"); });
        QObject::connect(&model, &TimelineModel::matchesChanged, &receiver,
                         [this] { events.push_back("matches"); });
    }
    long count(const std::string& name) const {
        return std::count(events.begin(), events.end(), name);
    }
};

}  // namespace vf::test
