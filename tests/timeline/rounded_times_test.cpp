// Clip times are kept to 4 decimals in the project file while subtitle times keep full
// precision, so after a save and a load a cut and the subtitle starting there differ by
// up to half a rounding step. Editing must treat them as the same time.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "storage/project_repository.h"
#include "support/test_support.h"
#include "timeline/edit_commands.h"
#include "timeline_checks.h"

namespace vf {
namespace {

// A split-narration project: one clip per narration file, each as long as the file
// (lengths with full precision), subtitles on the same times.
Project split_narration_project(const std::vector<double>& lengths) {
    Project p;
    double at = 0.0;
    for (size_t k = 0; k < lengths.size(); ++k) {
        const int scene = static_cast<int>(k + 1);
        const std::string text = "part " + std::to_string(scene);
        const std::string image = std::to_string(scene) + ".png";
        p.scenes.push_back({scene, text, image, text});
        p.subtitles.push_back({static_cast<int>(k), at, at + lengths[k], text, text});
        MatchResult m;
        m.subtitle_index = static_cast<int>(k);
        m.scene_number = scene;
        m.image = image;
        m.score = 100.0;
        m.matched = true;
        p.matches.push_back(m);
        p.timeline.clips.push_back(
            Clip{scene, image, at, at + lengths[k], text, 100.0, new_clip_id()});
        at += lengths[k];
    }
    p.timeline.duration = at;
    return p;
}

TEST(RoundedTimes, OverrideAfterSaveAndLoadCutsNoSliver) {
    test::ensure_gui_app();
    // Cuts at 1.23456789 (kept as 1.2346), 3.14151 (3.1415) and 5.85979 (5.8598).
    const std::vector<double> lengths = {1.23456789, 1.90694211, 2.71828, 1.5};
    QTemporaryDir dir;
    const std::string path = dir.filePath("split.json").toStdString();
    ProjectRepository repo;
    Project saved = split_narration_project(lengths);
    repo.save(saved, path);

    for (int overridden = 1; overridden < static_cast<int>(lengths.size()); ++overridden) {
        SCOPED_TRACE("subtitle " + std::to_string(overridden));
        Project loaded = repo.load(path);
        TimelineModel model;
        model.set_project(&loaded);
        QUndoStack stack;
        const Subtitle& s = loaded.subtitles[static_cast<size_t>(overridden)];
        const Clip target = loaded.timeline.clips[static_cast<size_t>(overridden)];
        stack.push(new OverrideMatchCommand(model, *loaded.match_for_subtitle(s.index), 1, "1.png",
                                            s.start, s.end, s.text));
        const std::vector<Clip>& clips = model.clips();
        ASSERT_EQ(clips.size(), lengths.size()) << "the override replaces one clip's content";
        for (const Clip& c : clips) EXPECT_GE(c.end - c.start, 0.001) << c.start;
        const Clip& replaced = clips[static_cast<size_t>(overridden)];
        EXPECT_EQ(replaced.image, "1.png");
        EXPECT_EQ(replaced.start, target.start);
        EXPECT_EQ(replaced.end, target.end);
        EXPECT_EQ(clips[static_cast<size_t>(overridden) - 1].end, target.start);
    }
}

}  // namespace
}  // namespace vf
