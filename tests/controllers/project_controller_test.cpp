#include "controllers/project_controller.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "images/image_discovery.h"
#include "shell/app_context.h"
#include "support/test_support.h"

namespace vf {
namespace {
namespace fs = std::filesystem;
using test::write_file;

fs::path samples() {
    return test::source_dir() / "samples";
}

struct Fixture {
    QTemporaryDir dir;
    fs::path base = dir.path().toStdString();
    std::unique_ptr<AppContext> context;
    std::unique_ptr<ProjectController> controller;

    Fixture() {
        test::ensure_gui_app();
        context = AppContext::create_in(base / "config");
        controller = std::make_unique<ProjectController>(*context);
    }
    void set_sample_inputs() {
        ASSERT_TRUE(controller->set_input(KIND_STORY, (samples() / "story.txt").string()));
        ASSERT_TRUE(controller->set_input(KIND_SUBTITLE, (samples() / "narration.srt").string()));
        ASSERT_TRUE(controller->set_input(KIND_IMAGES, (samples() / "images").string()));
    }
    bool wait_for(QSignalSpy& spy, int ms = 60000) { return spy.count() > 0 || spy.wait(ms); }
};

TEST(ProjectController, StartsCleanAndInputsMarkDirty) {
    Fixture f;
    EXPECT_FALSE(f.controller->dirty());
    QSignalSpy files(f.controller.get(), &ProjectController::filesChanged);
    QSignalSpy dirty(f.controller.get(), &ProjectController::dirtyChanged);
    EXPECT_FALSE(f.controller->set_input(KIND_STORY, (f.base / "nope.txt").string()));
    EXPECT_FALSE(f.controller->set_input(KIND_IMAGES, (f.base / "missing").string()));
    EXPECT_EQ(files.count(), 0);
    // A file picked for the images input means its folder.
    ASSERT_TRUE(f.controller->set_input(KIND_IMAGES, (samples() / "images" / "1.png").string()));
    EXPECT_EQ(*f.controller->project().paths.images_dir, (samples() / "images").string());
    EXPECT_EQ(f.controller->project().images.size(), 8u);
    EXPECT_EQ(files.count(), 1);
    EXPECT_EQ(dirty.count(), 1);
    EXPECT_TRUE(f.controller->dirty());
}

TEST(ProjectController, MissingInputs) {
    Fixture f;
    QSignalSpy failed(f.controller.get(), &ProjectController::buildFailed);
    ASSERT_TRUE(f.controller->set_input(KIND_IMAGES, (samples() / "images").string()));
    f.controller->build();
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), "Missing inputs: story.txt, subtitle.srt");
    ASSERT_TRUE(f.controller->set_input(KIND_STORY, (samples() / "story.txt").string()));
    ASSERT_TRUE(f.controller->set_input(KIND_AUDIO, (samples() / "narration.wav").string()));
    EXPECT_TRUE(f.controller->missing_inputs().empty());  // the narration can be transcribed
}

TEST(ProjectController, BuildAppliesResultAndClearsUndo) {
    Fixture f;
    f.set_sample_inputs();
    QSignalSpy finished(f.controller.get(), &ProjectController::buildFinished);
    QSignalSpy stats(f.controller.get(), &ProjectController::statsChanged);
    f.controller->build();
    EXPECT_TRUE(f.controller->is_building());
    ASSERT_TRUE(f.wait_for(finished));
    EXPECT_EQ(f.controller->project().timeline.clips.size(), 8u);
    EXPECT_EQ(f.controller->model().clips().size(), 8u);
    EXPECT_TRUE(f.controller->dirty());
    EXPECT_GE(stats.count(), 1);
    EXPECT_EQ(f.controller->compute_stats().matched_scenes, 8);

    ASSERT_TRUE(f.controller->override_match(3, 1));
    EXPECT_EQ(f.controller->undo_stack().count(), 1);
    EXPECT_EQ(f.controller->project().match_for_subtitle(3)->status(), "MANUAL");
    EXPECT_FALSE(f.controller->override_match(3, 999));
    EXPECT_FALSE(f.controller->override_match(999, 1));
    EXPECT_EQ(f.controller->undo_stack().count(), 1);

    f.controller->build();
    QSignalSpy second(f.controller.get(), &ProjectController::buildFinished);
    ASSERT_TRUE(f.wait_for(second));
    EXPECT_EQ(f.controller->undo_stack().count(), 0);
}

// Build pressed in the very turn the result arrives, while the worker's thread may still be
// winding down, starts a new build instead of "Build already in progress".
TEST(ProjectController, BuildPressedAsTheResultArrivesStartsANewBuild) {
    Fixture f;
    f.set_sample_inputs();
    QSignalSpy finished(f.controller.get(), &ProjectController::buildFinished);
    bool rebuilt = false;
    QObject::connect(f.controller.get(), &ProjectController::buildFinished, f.controller.get(),
                     [&] {
                         if (rebuilt) return;
                         rebuilt = true;
                         f.controller->build();
                         EXPECT_TRUE(f.controller->is_building());
                     });
    f.controller->build();
    ASSERT_TRUE(f.wait_for(finished));
    while (finished.count() < 2) ASSERT_TRUE(finished.wait(60000));
}

// The first build is held after matching until it has been abandoned and a second build
// with other subtitles was started: its late result must be ignored.
TEST(ProjectController, AbandonedBuildResultIgnored) {
    Fixture f;
    f.set_sample_inputs();
    QSemaphore reached, proceed;
    bool hooked = false;
    QObject::connect(f.controller.get(), &ProjectController::buildStarted, f.controller.get(), [&] {
        if (hooked) return;
        hooked = true;
        auto* worker = f.controller->findChild<BuildWorker*>();
        QObject::connect(
            worker, &BuildWorker::progressed, worker,
            [&](const QString&, int percent) {
                if (percent == 96) {
                    reached.release();
                    proceed.acquire();
                }
            },
            Qt::DirectConnection);
    });
    QSignalSpy finished(f.controller.get(), &ProjectController::buildFinished);
    QSignalSpy cancelled(f.controller.get(), &ProjectController::buildCancelled);
    f.controller->build();
    ASSERT_TRUE(reached.tryAcquire(1, 60000));
    EXPECT_TRUE(f.controller->cancel_build());
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_FALSE(f.controller->cancel_build());

    // Second build: only the first four blocks of the subtitles.
    const fs::path short_srt = f.base / "short.srt";
    write_file(short_srt,
               "1\n00:00:00,000 --> 00:00:03,278\nThe old lighthouse stood alone on the northern "
               "cliff.\n\n"
               "2\n00:00:03,578 --> 00:00:07,629\nFor forty years its keeper climbed the stairs "
               "every evening.\n");
    ASSERT_TRUE(f.controller->set_input(KIND_SUBTITLE, short_srt.string()));
    f.controller->build();
    proceed.release();
    ASSERT_TRUE(f.wait_for(finished));
    QTest::qWait(200);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(f.controller->project().subtitles.size(), 2u);
    EXPECT_TRUE(f.controller->shutdown(10000));
}

// A folder of per-scene narration files stays the project's input: the merged narration
// and the generated subtitles are derived data, so a second build works like the first.
TEST(ProjectController, SplitNarrationProjectBuildsAgain) {
    Fixture f;
    const fs::path audio = f.base / "narration";
    ASSERT_TRUE(test::make_tone_wav(audio / "01.wav", 1.0));
    ASSERT_TRUE(test::make_tone_wav(audio / "02.wav", 1.5));
    ASSERT_TRUE(f.controller->set_input(KIND_AUDIO, audio.string()));
    ASSERT_TRUE(f.controller->set_input(KIND_IMAGES, (samples() / "images").string()));
    QSignalSpy finished(f.controller.get(), &ProjectController::buildFinished);
    QSignalSpy failed(f.controller.get(), &ProjectController::buildFailed);
    for (int build = 1; build <= 2; ++build) {
        SCOPED_TRACE("build " + std::to_string(build));
        f.controller->build();
        QDeadlineTimer deadline(60000);
        while (finished.count() < build && failed.isEmpty() && !deadline.hasExpired())
            QTest::qWait(20);
        ASSERT_EQ(finished.count() + failed.count(), build);
        ASSERT_TRUE(failed.isEmpty()) << failed.at(0).at(0).toString().toStdString();
        const Project& p = f.controller->project();
        EXPECT_EQ(p.paths.audio, audio.string());
        EXPECT_FALSE(p.paths.subtitle);
        ASSERT_EQ(p.timeline.clips.size(), 2u);
        EXPECT_NEAR(p.timeline.clips[1].end, 2.5, 0.01);
    }
    EXPECT_TRUE(fs::exists(audio / "narration_combined.wav"));
}

TEST(ProjectController, SaveLoadAndStaleAutosaves) {
    Fixture f;
    f.set_sample_inputs();
    const fs::path recovery = f.controller->recovery_file_path();
    write_file(recovery, "{}");
    EXPECT_THROW(f.controller->save(), std::runtime_error);  // no path yet

    const fs::path a = f.base / "a.json";
    f.controller->save(a.string());
    EXPECT_FALSE(fs::exists(recovery));
    EXPECT_FALSE(f.controller->dirty());
    EXPECT_EQ(f.context->config().recent_projects.front(), a.string());

    write_file(a.string() + ".autosave", "{}");
    const fs::path b = f.base / "b.json";
    f.controller->save(b.string());  // save as: the old path's autosave is stale
    EXPECT_FALSE(fs::exists(a.string() + ".autosave"));
    EXPECT_EQ(*f.controller->project_path(), b.string());

    // An autosave opens as its project, dirty.
    f.controller->autosave().save_now();
    ASSERT_TRUE(fs::exists(b.string() + ".autosave"));
    f.controller->load(b.string() + ".autosave");
    EXPECT_EQ(*f.controller->project_path(), b.string());
    EXPECT_TRUE(f.controller->dirty());
    f.controller->load(b.string());
    EXPECT_FALSE(f.controller->dirty());

    // A recovery file opens untitled.
    EXPECT_FALSE(f.controller->original_path_for(recovery.string()));
    EXPECT_EQ(*f.controller->original_path_for("/x/y.json"), "/x/y.json");
    EXPECT_EQ(*f.controller->original_path_for("/x/y.json.autosave"), "/x/y.json");

    // A failed load changes nothing.
    write_file(f.base / "bad.json", "[]");
    const size_t images = f.controller->project().images.size();
    EXPECT_THROW(f.controller->load((f.base / "bad.json").string()), std::exception);
    EXPECT_EQ(*f.controller->project_path(), b.string());
    EXPECT_EQ(f.controller->project().images.size(), images);
}

TEST(ProjectController, LoadRescansImagesAndKeepsPickedOnes) {
    Fixture f;
    const fs::path images = f.base / "images";
    write_file(images / "1.png", "x");
    write_file(f.base / "elsewhere" / "picked.png", "x");
    ASSERT_TRUE(f.controller->set_input(KIND_IMAGES, images.string()));
    f.controller->project().images["picked.png"] = (f.base / "elsewhere" / "picked.png").string();
    f.controller->project().images["gone.png"] = (f.base / "elsewhere" / "gone.png").string();
    const fs::path path = f.base / "p.json";
    f.controller->save(path.string());
    write_file(images / "2.png", "x");
    f.controller->new_project();
    EXPECT_TRUE(f.controller->project().images.empty());
    EXPECT_FALSE(f.controller->project_path());
    f.controller->load(path.string());
    const auto& loaded = f.controller->project().images;
    EXPECT_TRUE(loaded.count("2.png"));
    EXPECT_TRUE(loaded.count("picked.png"));
    EXPECT_FALSE(loaded.count("gone.png"));
}

// An edit raises several model signals; the statistics are recomputed once per event-loop
// turn, not once per signal.
TEST(ProjectController, StatisticsRefreshCoalescedPerTurn) {
    Fixture f;
    QSignalSpy stats(f.controller.get(), &ProjectController::statsChanged);
    emit f.controller->model().clipsChanged();
    emit f.controller->model().matchesChanged();
    emit f.controller->model().clipsChanged();
    EXPECT_EQ(stats.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(stats.count(), 1);
    EXPECT_TRUE(f.controller->dirty());
    emit f.controller->model().clipsChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(stats.count(), 2);
}

}  // namespace
}  // namespace vf
