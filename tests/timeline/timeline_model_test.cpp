/*
 * Exercises TimelineModel on projects built by the shared fixture: lookup by time, the order of
 * clips with equal starts, re-sorting and duration growth after time edits, removal and unknown
 * ids, partial content edits, switching projects, and lookups after the clip list was changed
 * without the model. Results are read back through the model's queries, and wherever order or the
 * id index matters, through model_consistent. Signal counts come from QSignalSpy or SignalLog.
 */
#include "timeline/timeline_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "support/test_support.h"
#include "timeline_checks.h"

namespace vf {
namespace {

using test::make_clip;
using test::SignalLog;
using test::TimelineFixture;

class TimelineModelTest : public ::testing::Test {
protected:
    // The model is a QObject that emits signals, so the GUI application object is ensured once
    // before any test of the suite builds one.
    static void SetUpTestSuite() { test::ensure_gui_app(); }
};

TEST_F(TimelineModelTest, ClipAtCoversHalfOpenIntervals) {
    // 0-2 and 2-5 meet at a cut; 5-7 is a gap; 7-9 is the last clip.
    TimelineFixture f({make_clip(0, 2, "a"), make_clip(2, 5, "b"), make_clip(7, 9, "c")});
    struct Case {
        double time;
        const char* image;  // nullptr: no clip
    };
    // Each clip covers start up to but not including end: 2.0 falls to b, not a, and 5.0 and 9.0,
    // being ends with nothing starting there, hit nothing.
    const Case cases[] = {{-0.5, nullptr}, {0.0, "a"},     {1.999, "a"},   {2.0, "b"},
                          {4.9, "b"},      {5.0, nullptr}, {6.0, nullptr}, {7.0, "c"},
                          {8.99, "c"},     {9.0, nullptr}, {50.0, nullptr}};
    for (const Case& c : cases) {
        const Clip* hit = f.model.clip_at(c.time);
        if (c.image) {
            ASSERT_NE(hit, nullptr) << "at " << c.time;
            EXPECT_EQ(hit->image, c.image) << "at " << c.time;
        } else {
            EXPECT_EQ(hit, nullptr) << "at " << c.time;
        }
    }
    // A model with no project answers every query as empty.
    TimelineModel empty;
    EXPECT_EQ(empty.clip_at(1.0), nullptr);
    EXPECT_TRUE(empty.clips().empty());
    EXPECT_EQ(empty.duration(), 0.0);
}

TEST_F(TimelineModelTest, EqualStartsKeepListOrder) {
    TimelineFixture f({make_clip(3, 6, "x"), make_clip(3, 4, "y"), make_clip(0, 3, "first")});
    // set_project sorted by start without disturbing the tie.
    ASSERT_EQ(f.model.clips()[1].image, "x");
    ASSERT_EQ(f.model.clips()[2].image, "y");
    EXPECT_EQ(f.model.clip_at(3.5)->image, "y");  // the later of the two starting at 3
    EXPECT_EQ(f.model.clip_at(5.0), nullptr);     // only the later one is considered

    // z starts at 3 like x and y; being inserted after them, it lands at index 3, behind both.
    f.model.insert_clip(make_clip(3, 5, "z"));
    ASSERT_EQ(f.model.clips().size(), 4u);
    EXPECT_EQ(f.model.clips()[3].image, "z");
    // A clip moved onto an existing start goes where a stable sort puts it: after the
    // clips that were before it, before those that were after it.
    const std::string first = f.model.clips()[0].id;
    // first moves from 0 to start 3; it was ahead of x and y, so it stays at index 0.
    f.model.set_clip_times(first, 3, 3.2);
    EXPECT_EQ(f.model.clips()[0].image, "first");
    f.model.set_clip_times(f.model.clips()[3].id, 3, 3.1);  // z stays last among the 3s
    EXPECT_EQ(f.model.clips()[3].image, "z");
    // x overlaps y and z here, so overlaps are allowed and only order, ids and the index are
    // checked.
    EXPECT_TRUE(test::model_consistent(f.model, false));
}

TEST_F(TimelineModelTest, MovingPastNeighboursReorders) {
    TimelineFixture f(
        {make_clip(0, 1, "a"), make_clip(1, 2, "b"), make_clip(2, 3, "c"), make_clip(3, 4, "d")});
    const std::string a = f.model.clips()[0].id;
    QSignalSpy spy(&f.model, &TimelineModel::clipsChanged);

    // a passes b and c: from 0-1 to 2.5-2.9 it lands at index 2, between c (start 2) and d (start
    // 3), with exactly one clipsChanged.
    f.model.set_clip_times(a, 2.5, 2.9);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(f.model.clip_index(a), 2);
    auto [prev, next] = f.model.neighbors(a);
    ASSERT_TRUE(prev && next);
    EXPECT_EQ(prev->image, "c");
    EXPECT_EQ(next->image, "d");
    EXPECT_TRUE(test::model_consistent(f.model, false));

    f.model.set_clip_times(a, 10, 12, true);  // silent, still re-sorted and extended
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(f.model.clip_index(a), 3);
    EXPECT_EQ(f.model.neighbors(a).second, nullptr);
    // The duration grows to the new end, 12.
    EXPECT_EQ(f.model.duration(), 12.0);

    f.model.set_clip_times(a, -1, 0);  // back to the front; the duration never shrinks
    EXPECT_EQ(f.model.clip_index(a), 0);
    EXPECT_EQ(f.model.neighbors(a).first, nullptr);
    EXPECT_EQ(f.model.duration(), 12.0);
    EXPECT_TRUE(test::model_consistent(f.model, false));

    // An unknown id gives a pair of null pointers.
    const auto unknown = f.model.neighbors("nope");
    EXPECT_TRUE(unknown.first == nullptr && unknown.second == nullptr);
}

TEST_F(TimelineModelTest, RemoveAndUnknownIds) {
    TimelineFixture f({make_clip(0, 2, "a"), make_clip(2, 5, "b")});
    QSignalSpy spy(&f.model, &TimelineModel::clipsChanged);

    // Edits and removals naming an unknown id are ignored and emit nothing.
    f.model.set_clip_times("missing", 1, 2);
    f.model.set_clip_content("missing", std::string("x"));
    EXPECT_FALSE(f.model.remove_clip("missing").has_value());
    EXPECT_EQ(spy.count(), 0);

    const Clip last = f.model.clips()[1];
    std::optional<Clip> removed = f.model.remove_clip(last.id);
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(*removed, last);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(f.model.duration(), 5.0);  // removing the last clip keeps the duration
    EXPECT_EQ(f.model.clip_by_id(last.id), nullptr);
    EXPECT_EQ(f.model.clip_at(3.0), nullptr);
    EXPECT_TRUE(test::model_consistent(f.model, true));

    // A model without a project ignores inserts and removals and stays silent.
    TimelineModel no_project;
    QSignalSpy quiet(&no_project, &TimelineModel::clipsChanged);
    no_project.insert_clip(make_clip(0, 1, "a"));
    EXPECT_FALSE(no_project.remove_clip("x").has_value());
    EXPECT_EQ(quiet.count(), 0);
}

TEST_F(TimelineModelTest, SetClipContentGivenFieldsOnly) {
    Clip c = make_clip(0, 2, "a.png", 4, "hello");
    c.score = 55.0;
    TimelineFixture f({c});
    QSignalSpy spy(&f.model, &TimelineModel::clipsChanged);

    f.model.set_clip_content(c.id);  // nothing given still announces
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(f.model.clips()[0], c);

    // Only the scene and the subtitle are given: the scene becomes 7 and the empty subtitle string
    // is applied, while the absent image and score stay as they were.
    f.model.set_clip_content(c.id, std::nullopt, 7, std::nullopt, std::string());
    const Clip& now = f.model.clips()[0];
    EXPECT_EQ(now.image, "a.png");  // absent: unchanged
    EXPECT_EQ(now.scene, 7);
    EXPECT_EQ(now.score, 55.0);
    EXPECT_EQ(now.subtitle, "");  // empty text: cleared
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(TimelineModelTest, SetProjectSortsResetsAndSignalsInOrder) {
    TimelineFixture f({make_clip(0, 2, "a")});
    const std::string old_id = f.model.clips()[0].id;
    ASSERT_NE(f.model.clip_by_id(old_id), nullptr);  // index built for the first project

    Project other;
    other.timeline.clips = {make_clip(5, 6, "late"), make_clip(1, 2, "early")};
    SignalLog log(f.model);
    // Switching sorts the new project's list in place, drops the old index so the first project's
    // id is no longer found, and emits clipsChanged before matchesChanged.
    f.model.set_project(&other);
    EXPECT_EQ(log.events, (std::vector<std::string>{"clips", "matches"}));
    EXPECT_EQ(f.model.project(), &other);
    EXPECT_EQ(other.timeline.clips[0].image, "early");
    EXPECT_EQ(f.model.clip_by_id(old_id), nullptr);
    EXPECT_EQ(f.model.clip_index(other.timeline.clips[1].id), 1);
    EXPECT_EQ(f.model.clip_at(1.5)->image, "early");

    // A null project empties the model and forgets the second project's ids.
    f.model.set_project(nullptr);
    EXPECT_TRUE(f.model.clips().empty());
    EXPECT_EQ(f.model.clip_by_id(other.timeline.clips[0].id), nullptr);
}

TEST_F(TimelineModelTest, ListChangedBehindTheModelNeverGivesAWrongClip) {
    TimelineFixture f({make_clip(0, 1, "a"), make_clip(1, 2, "b"), make_clip(2, 3, "c")});
    const std::string b = f.model.clips()[1].id;
    ASSERT_EQ(f.model.clip_index(b), 1);

    // Same length, same storage, different clips: the stored positions are stale.
    std::vector<Clip>& list = f.project.timeline.clips;
    // After the swap b sits at position 0 while the index built at set_project recorded 1;
    // clip_index must still answer 0.
    std::swap(list[0], list[1]);
    list[0].start = 0;
    list[0].end = 1;
    list[1].start = 1;
    list[1].end = 2;
    EXPECT_EQ(f.model.clip_index(b), 0);
    // A new clip with a new id at an old position is still found by id.
    list[2] = make_clip(2, 3, "replacement");
    EXPECT_EQ(f.model.clip_by_id(list[2].id)->image, "replacement");

    // A list of another length replaces the old one: b's id is gone and the new clip is found.
    f.project.timeline.clips = {make_clip(0, 4, "only")};
    EXPECT_EQ(f.model.clip_by_id(b), nullptr);
    EXPECT_EQ(f.model.clip_index(f.project.timeline.clips[0].id), 0);

    // An unsorted list put in place behind the model is sorted by its next change.
    f.project.timeline.clips = {make_clip(5, 6, "c"), make_clip(0, 1, "a"), make_clip(1, 2, "b")};
    f.project.timeline.duration = 6;
    // Editing b's times triggers a sort of the whole list, so c, put first behind the model, ends
    // up last.
    f.model.set_clip_times(f.project.timeline.clips[2].id, 1, 2.5);
    std::vector<std::string> order;
    for (const Clip& c : f.model.clips()) order.push_back(c.image);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(test::model_consistent(f.model, true));

    // Each notify call emits its one signal, in call order.
    SignalLog log(f.model);
    f.model.notify_clips_changed();
    f.model.notify_matches_changed();
    EXPECT_EQ(log.events, (std::vector<std::string>{"clips", "matches"}));
}

}  // namespace
}  // namespace vf
