#include "timeline/edit_commands.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <random>

#include "i18n/i18n.h"
#include "support/test_support.h"
#include "timeline_checks.h"

namespace vf {
namespace {

using test::make_clip;
using test::SignalLog;
using test::TimelineFixture;

class EditCommandsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensure_gui_app(); }
};

TEST_F(EditCommandsTest, SetClipTimesRoundTrip) {
    TimelineFixture f({make_clip(0, 2, "a"), make_clip(2, 4, "b"), make_clip(6, 8, "c")});
    const Clip a = f.model.clips()[0];
    // A move into the gap after b reorders the list; undo puts it back in front.
    f.round_trip(new SetClipTimesCommand(f.model, a.id, 0, 2, 4.5, 5.5));
    EXPECT_EQ(f.model.clip_index(a.id), 1);
    EXPECT_EQ(f.stack.text(0), "Move Clip");

    const Clip c = f.model.clips()[2];
    ASSERT_EQ(c.image, "c");
    f.round_trip(new SetClipTimesCommand(f.model, c.id, 6, 8, 6, 11, "Resize Clip"));
    EXPECT_EQ(f.model.duration(), 11.0);
    EXPECT_EQ(f.stack.text(1), "Resize Clip");
    EXPECT_EQ(f.stack.count(), 2);  // commands never merge
}

TEST_F(EditCommandsTest, ReplaceAndDeleteRoundTrip) {
    TimelineFixture f({make_clip(0, 2, "a"), make_clip(2, 4, "b")});
    const Clip b = f.model.clips()[1];
    QSignalSpy spy(&f.model, &TimelineModel::clipsChanged);
    f.round_trip(new ReplaceImageCommand(f.model, b.id, "b", "new.png"));
    EXPECT_EQ(f.model.clip_by_id(b.id)->image, "new.png");
    EXPECT_EQ(spy.count(), 3);  // one per push, undo and redo

    f.round_trip(new DeleteClipCommand(f.model, *f.model.clip_by_id(b.id)));
    EXPECT_EQ(f.model.clip_by_id(b.id), nullptr);
    EXPECT_EQ(f.model.duration(), 4.0);
    f.stack.undo();
    const Clip* restored = f.model.clip_by_id(b.id);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->image, "new.png");  // as it was when the deletion was made
    EXPECT_EQ(restored->start, 2.0);
}

TEST_F(EditCommandsTest, InsertIntoHostAndIntoGap) {
    TimelineFixture f({make_clip(0, 4, "host", 3), make_clip(6, 8, "b")});
    const Clip host = f.model.clips()[0];
    Clip piece = make_clip(1.5, 4, "picked.png", host.scene);
    SignalLog log(f.model);
    f.stack.push(new InsertClipCommand(f.model, piece, host.id, 4.0, 1.5, "Insert Image"));
    EXPECT_EQ(log.count("clips"), 1);  // the host is cut silently, the insert announces both
    f.stack.undo();
    f.stack.redo();
    ASSERT_TRUE(test::model_consistent(f.model, true));
    EXPECT_EQ(f.model.clips()[0].end, 1.5);
    EXPECT_EQ(f.model.clips()[1].id, piece.id);
    f.stack.undo();
    EXPECT_EQ(f.model.clips()[0].end, 4.0);
    f.stack.redo();

    Clip gap_piece = make_clip(4.5, 6, "gap.png", 0);
    f.round_trip(new InsertClipCommand(f.model, gap_piece));
    EXPECT_EQ(f.stack.text(1), "Insert Clip");
    EXPECT_EQ(f.model.clip_at(5.0)->id, gap_piece.id);
}

TEST_F(EditCommandsTest, DuplicateSplitsAtMidpoint) {
    TimelineFixture f({make_clip(2, 5, "img", 4, "words")});
    const Clip original = f.model.clips()[0];
    auto* command = new DuplicateClipCommand(f.model, original);
    const std::string second = command->second_half().id;
    f.round_trip(command);
    ASSERT_EQ(f.model.clips().size(), 2u);
    const Clip& first_half = f.model.clips()[0];
    const Clip& second_half = f.model.clips()[1];
    EXPECT_EQ(first_half.id, original.id);
    EXPECT_EQ(second_half.id, second);
    EXPECT_NE(second, original.id);
    EXPECT_EQ(first_half.end, 3.5);
    EXPECT_EQ(second_half.start, 3.5);
    EXPECT_EQ(second_half.end, 5.0);
    EXPECT_EQ(second_half.image, "img");
    EXPECT_EQ(second_half.subtitle, "words");
    EXPECT_EQ(second_half.scene, 4);
    f.stack.undo();
    ASSERT_EQ(f.model.clips().size(), 1u);
    EXPECT_EQ(f.model.clips()[0], original);
}

TEST_F(EditCommandsTest, HistoryTextsFollowTheInterfaceLanguage) {
    TimelineFixture f({make_clip(0, 4, "a")});
    const Clip a = f.model.clips()[0];
    MatchResult match;
    set_language("tr");
    const ReplaceImageCommand replace(f.model, a.id, "a", "b");
    const DeleteClipCommand remove(f.model, a);
    const DuplicateClipCommand duplicate(f.model, a);
    const OverrideMatchCommand override_match(f.model, match, 1, "x", 0, 1, "s");
    // The defaults are only for callers that give no text; callers translate their own.
    const SetClipTimesCommand move(f.model, a.id, 0, 4, 1, 5);
    const InsertClipCommand insert(f.model, make_clip(5, 6, "n"));
    set_language("en");
    for (const auto& [command, english] :
         {std::pair<const QUndoCommand*, const char*>{&replace, "Replace Image"},
          {&remove, "Delete Clip"},
          {&duplicate, "Duplicate Clip"},
          {&override_match, "Override Match"}}) {
        set_language("tr");
        const QString turkish = QString::fromStdString(t(english));
        set_language("en");
        EXPECT_NE(turkish, english);
        EXPECT_EQ(command->text(), turkish);
    }
    EXPECT_EQ(move.text(), "Move Clip");
    EXPECT_EQ(insert.text(), "Insert Clip");
}

TEST_F(EditCommandsTest, VanishedClipsAreLeftAlone) {
    TimelineFixture f({make_clip(0, 4, "a"), make_clip(4, 8, "b")});
    Clip gone = make_clip(10, 12, "gone");  // never on the timeline
    const auto before = test::state_of(f.project);

    f.stack.push(new DuplicateClipCommand(f.model, gone));
    EXPECT_TRUE(test::state_of(f.project) == before);
    f.stack.undo();
    EXPECT_TRUE(test::state_of(f.project) == before);

    Clip piece = make_clip(8, 9, "new");
    f.stack.push(new InsertClipCommand(f.model, piece, gone.id, 12.0, 10.0));
    EXPECT_EQ(f.model.clips().size(), 3u);
    f.stack.undo();
    EXPECT_EQ(f.project.timeline.clips, before.clips);
}

// Random edits of every kind, each undone and redone in the middle of the history and
// then the whole history walked back and forth: every step must land on exactly the
// state recorded when it was first reached.
TEST_F(EditCommandsTest, RandomHistoryReplaysExactly) {
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto any_of = [&rng](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    std::vector<Clip> clips;
    for (int i = 0; i < 60; ++i)
        clips.push_back(make_clip(i * 2.0, i * 2.0 + 2.0, std::to_string(i) + ".png", i + 1));
    TimelineFixture f(clips);
    for (int i = 0; i < 60; ++i) {
        Subtitle s{i + 1, i * 2.0 + 0.5, i * 2.0 + 1.7, "sub " + std::to_string(i), ""};
        f.project.subtitles.push_back(s);
        MatchResult m;
        m.subtitle_index = i + 1;
        m.scene_number = i + 1;
        m.score = 70.0;
        m.matched = true;
        f.project.matches.push_back(m);
    }
    f.stack.setUndoLimit(0);

    std::vector<test::TimelineState> states{test::state_of(f.project)};
    for (int step = 0; step < 300; ++step) {
        const auto& list = f.model.clips();
        const Clip pick = list[any_of(list.size())];
        const double r = unit(rng);
        QUndoCommand* command = nullptr;
        if (r < 0.25) {
            const double shift = (unit(rng) - 0.5) * 9.0;
            command = new SetClipTimesCommand(f.model, pick.id, pick.start, pick.end,
                                              pick.start + shift, pick.end + shift);
        } else if (r < 0.4) {
            command = new DuplicateClipCommand(f.model, pick);
        } else if (r < 0.5 && list.size() > 20) {
            command = new DeleteClipCommand(f.model, pick);
        } else if (r < 0.6) {
            command =
                new ReplaceImageCommand(f.model, pick.id, pick.image, "r" + std::to_string(step));
        } else if (r < 0.7 && pick.duration() > 0.2) {
            const double cut = pick.start + pick.duration() * 0.5;
            command = new InsertClipCommand(
                f.model, make_clip(cut, pick.end, "ins.png", pick.scene), pick.id, pick.end, cut);
        } else {
            const auto& sub = f.project.subtitles[any_of(60)];
            command =
                new OverrideMatchCommand(f.model, *f.project.match_for_subtitle(sub.index),
                                         step % 60 + 1, "o.png", sub.start, sub.end, sub.text);
        }
        f.round_trip(command, false);
        states.push_back(test::state_of(f.project));
    }
    for (int i = static_cast<int>(states.size()) - 2; i >= 0; --i) {
        f.stack.undo();
        ASSERT_TRUE(test::model_consistent(f.model, false)) << "undo to step " << i;
        ASSERT_EQ(f.project.timeline.clips, states[static_cast<std::size_t>(i)].clips)
            << "undo to step " << i;
        ASSERT_EQ(f.project.matches, states[static_cast<std::size_t>(i)].matches)
            << "undo to step " << i;
    }
    for (std::size_t i = 1; i < states.size(); ++i) {
        f.stack.redo();
        ASSERT_TRUE(test::model_consistent(f.model, false)) << "redo to step " << i;
        ASSERT_EQ(f.project.timeline.clips, states[i].clips) << "redo to step " << i;
        ASSERT_EQ(f.project.matches, states[i].matches) << "redo to step " << i;
    }
}

}  // namespace
}  // namespace vf
