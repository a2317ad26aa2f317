// Export orchestration: steps and findings, the hidden work folder, never overwriting,
// and nothing delivered (nor left behind) when anything fails.
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <QSignalSpy>

#include "capcut/export_worker.h"
#include "capcut/exporter.h"
#include "export_test_support.h"
#include "utils/log.h"

namespace vf::test {
namespace {

// Collects the warnings every "velnor-fenzo" logger writes while it lives.
class WarningLog {
public:
    // Only warnings and above reach the ring buffer, which keeps the last 64 formatted lines; it
    // hears loggers that write through the root sink only from here until the destructor detaches
    // it.
    WarningLog() {
        sink_->set_level(spdlog::level::warn);
        root_log_sink()->add_sink(sink_);
    }
    // Detaching on destruction keeps this sink from collecting warnings logged by later tests.
    ~WarningLog() { root_log_sink()->remove_sink(sink_); }
    // Lines come back oldest first; an empty vector means no warning was written while this object
    // lived.
    std::vector<std::string> lines() const { return sink_->last_formatted(); }

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_ =
        std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
};

// Each test gets a fresh temporary folder with a small template draft, four still clips, an empty
// output folder and the export name "story", plus a snapshot of the template taken before any
// export so tests can prove the template is never changed.
class ExporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_gui_app();
        template_ = write_small_draft(temp_ / "template");
        add_still_clips(project_, temp_.path(), 4);
        fs::create_directories(out_);
        options_.template_dir = template_.string();
        options_.output_parent = out_.string();
        options_.export_name = "story";
        template_files_ = snapshot(template_);
    }
    // Maps each relative path to its bytes, so comparing two snapshots catches an added, removed
    // or altered file alike.
    static std::map<std::string, std::string> snapshot(const fs::path& dir) {
        std::map<std::string, std::string> files;
        for (const std::string& rel : files_below(dir)) files[rel] = read_file(dir / rel);
        return files;
    }
    // The fake tools report "narr.wav" as 4.0 seconds, and backups go to temp_/backups; the
    // progress callback lets a test act at a chosen step by its percentage.
    ExportResult run(const ExportProgress& progress = {},
                     ReplacerTools tools = fake_tools({}, {{"narr.wav", 4.0}})) {
        return Exporter((temp_ / "backups").string(), std::move(tools))
            .export_project(project_, options_, progress);
    }
    // The shared check for a failed or cancelled export: no output folder reported, no hidden work
    // entry left in the output parent, a finish time still stamped, and the template byte for byte
    // as before.
    void expect_nothing_left(const ExportResult& result) {
        EXPECT_FALSE(result.success);
        EXPECT_TRUE(result.output_dir.empty());
        EXPECT_TRUE(hidden_entries(out_).empty());
        EXPECT_GT(result.finished, 0.0);
        EXPECT_EQ(snapshot(template_), template_files_);
    }
    TempFolder temp_;
    fs::path template_;
    // Initialised from temp_, so it must stay declared after temp_; members are built in
    // declaration order.
    fs::path out_ = temp_ / "out";
    Project project_;
    ExportOptions options_;
    std::map<std::string, std::string> template_files_;
};

// With a backups folder given, all seven steps report, and the percentages must rise in exactly
// this order.
TEST_F(ExporterTest, DeliversAValidatedDraftThroughEveryStep) {
    std::vector<std::pair<std::string, int>> steps;
    const WarningLog warnings;
    // The callback records every message with its percentage, in the order the exporter reports
    // them.
    const ExportResult result = run([&](const std::string& m, int p) { steps.emplace_back(m, p); });
    ASSERT_TRUE(result.success) << result.report.summary();
    // The work folder was renamed into place: its clean-up has nothing to complain about.
    EXPECT_EQ(warnings.lines(), std::vector<std::string>{});
    // The backup step appears here because a backups folder was passed; the worker test without
    // one expects six steps.
    const std::vector<std::pair<std::string, int>> expected = {
        {"Validating timeline...", 5},
        {"Validating template...", 12},
        {"Backing up template...", 18},
        {"Cloning template project...", 30},
        {"Replacing assets and timeline...", 55},
        {"Validating exported project...", 82},
        {"Export complete", 100}};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(result.output_dir, (out_ / "story").string());
    EXPECT_TRUE(DraftValidator().validate(result.output_dir).ok());
    EXPECT_TRUE(fs::is_regular_file(result.backup_path));
    EXPECT_EQ(fs::path(result.backup_path).parent_path(), temp_ / "backups");
    EXPECT_EQ(result.report.subject, "CapCut export");
    EXPECT_EQ(result.report.issues.back().message,
              "Exported 4 clips to " + (out_ / "story").string());
    EXPECT_FALSE(result.debug_report);
    EXPECT_LE(result.started, result.finished);
    EXPECT_TRUE(hidden_entries(out_).empty());
    EXPECT_EQ(snapshot(template_), template_files_);
    // The image must arrive under Resources/local as an exact copy of its source.
    EXPECT_EQ(read_file(out_ / "story/Resources/local/03.png"), read_file(temp_ / "img/03.png"));
}

// Both "story" and "story_2" are taken, so the first free suffix is 3; the existing folders must
// keep only their own files.
TEST_F(ExporterTest, ATakenNameGetsTheNextFreeSuffix) {
    write_file(out_ / "story" / "keep.txt", "mine");
    write_file(out_ / "story_2" / "keep.txt", "mine too");
    const ExportResult result = run();
    ASSERT_TRUE(result.success) << result.report.summary();
    EXPECT_EQ(result.output_dir, (out_ / "story_3").string());
    EXPECT_EQ(find_code(result.report, "EX_RENAME")->message,
              "'story' already exists; exporting as 'story_3'");
    EXPECT_EQ(files_below(out_ / "story"), std::set<std::string>{"keep.txt"});
    EXPECT_EQ(read_file(out_ / "story_2" / "keep.txt"), "mine too");
}

// First a timeline error, found before the template is opened, so no backup folder is even
// created; then a template whose first track is made text, leaving no image prototype.
TEST_F(ExporterTest, TimelineOrTemplateErrorsWriteNothing) {
    project_.timeline.clips[2].image = "vanished.png";
    ExportResult result = run();
    expect_nothing_left(result);
    EXPECT_TRUE(has_code(result.report, "TL_IMAGE"));
    EXPECT_FALSE(has_code(result.report, "TPL_PROTO_AUDIO"));  // the template is not examined
    EXPECT_FALSE(fs::exists(temp_ / "backups"));
    EXPECT_TRUE(fs::is_empty(out_));

    // The image name is restored so that only the template can be at fault in the second run.
    project_.timeline.clips[2].image = "03.png";
    const fs::path broken = write_small_draft(
        temp_ / "textonly", [](Json& d, Json&) { d["tracks"][0]["type"] = "text"; });
    options_.template_dir = broken.string();
    result = run();
    expect_nothing_left(result);
    EXPECT_TRUE(has_code(result.report, "TPL_PROTO_IMAGE"));
    EXPECT_TRUE(fs::is_empty(out_));
}

// The callback fires at 55, the replace step, after the timeline check passed, so the copy of
// 04.png fails partway through.
TEST_F(ExporterTest, ACopyFailingHalfwayLeavesNoFolderBehind) {
    // The last image vanishes after the timeline was checked: the first ones are copied
    // already when its copy fails.
    const ExportResult result = run([&](const std::string&, int percent) {
        if (percent == 55) fs::remove(temp_ / "img" / "04.png");
    });
    expect_nothing_left(result);
    EXPECT_TRUE(fs::is_empty(out_));
    const ValidationIssue* failure = find_code(result.report, "EX_REPLACE");
    ASSERT_NE(failure, nullptr);
    EXPECT_NE(failure->message.find("04.png"), std::string::npos) << failure->message;
    // Comparing addresses proves the failure is the report's last issue, not merely present.
    EXPECT_EQ(&result.report.issues.back(), failure);
}

// At 82 the replacement is done but the work folder is not yet moved, so a folder appearing now
// under the target name must win.
TEST_F(ExporterTest, AFolderAppearingBeforeTheMoveIsNeverOverwritten) {
    const ExportResult result = run([&](const std::string&, int percent) {
        if (percent == 82) write_file(out_ / "story" / "theirs.txt", "theirs");
    });
    expect_nothing_left(result);
    EXPECT_EQ(find_code(result.report, "EX_MOVE")->message,
              "Target already exists (never overwritten): " + (out_ / "story").string());
    EXPECT_EQ(files_below(out_ / "story"), std::set<std::string>{"theirs.txt"});
}

// A reference to an id no material defines is added to the first segment of the second track.
TEST_F(ExporterTest, ABrokenReferenceInTheTemplateIsRefusedBeforeAnythingIsWritten) {
    const fs::path ghost = write_small_draft(temp_ / "ghost", [](Json& d, Json&) {
        d["tracks"][1]["segments"][0]["extra_material_refs"].push_back("GHOST-ID");
    });
    options_.template_dir = ghost.string();
    options_.debug_mode = true;
    std::vector<int> steps;
    const ExportResult result =
        run([&](const std::string&, int percent) { steps.push_back(percent); });
    expect_nothing_left(result);
    EXPECT_TRUE(fs::is_empty(out_));
    EXPECT_EQ(find_code(result.report, "PV_REF")->message,
              "Broken reference: GHOST-ID is referenced but not defined");
    // Only 5 and 12 report: the template check refuses it, so backup (18) and every later step
    // never run.
    EXPECT_EQ(steps, (std::vector<int>{5, 12}));  // the template check refused it
}

// First run: a link named like the temporary document inside the template points outside; the
// export must succeed without writing through it.
TEST_F(ExporterTest, LinksInTheTemplateNeverLeadWritesOutOfTheExport) {
    // A link planted where the documents are written first, and a mirror folder that is a
    // link to somewhere else.
    write_file(temp_ / "elsewhere" / "victim.txt", "untouched");
    fs::create_symlink(temp_ / "elsewhere" / "victim.txt", template_ / "draft_info.json.tmp");
    ExportResult result = run();
    ASSERT_TRUE(result.success) << result.report.summary();
    EXPECT_EQ(read_file(temp_ / "elsewhere" / "victim.txt"), "untouched");

    // Second run: the template's Timelines folder becomes a link to an outside folder holding a
    // copy of the timeline document, and the export must refuse it.
    const fs::path timeline = temp_ / "elsewhere" / "timelines" / "3C32D986";
    fs::create_directories(timeline);
    fs::copy_file(template_ / "draft_info.json", timeline / "draft_info.json");
    fs::create_directory_symlink(temp_ / "elsewhere" / "timelines", template_ / "Timelines");
    const std::string before = read_file(timeline / "draft_info.json");
    options_.export_name = "second";
    // The template now holds the links, so the snapshot is retaken before comparing.
    template_files_ = snapshot(template_);
    result = run();
    expect_nothing_left(result);
    EXPECT_FALSE(fs::exists(out_ / "second"));
    const std::string message = find_code(result.report, "EX_REPLACE")->message;
    // rfind with position 0 returning 0 is a starts-with test on the message.
    EXPECT_EQ(message.rfind(
                  "A copy of the timeline document lies outside the draft: " + out_.string(), 0),
              0u);
    EXPECT_NE(message.find("Timelines/3C32D986/draft_info.json"), std::string::npos) << message;
    EXPECT_EQ(read_file(timeline / "draft_info.json"), before);
}

// Four scene files of 0.5 s each play end to end: the fourth starts at 3 × 0.5 = 1.5 s, while the
// fourth image starts at 3 s and lasts 1 s, so audio and images are placed independently.
TEST_F(ExporterTest, NarrationSources) {
    // A folder of per-scene files becomes split narration; a vanished file only warns.
    for (int i = 1; i <= 4; ++i)
        write_file(temp_ / "scenes" / fmt::format("{}.wav", i), wav_stub());
    project_.paths.audio = (temp_ / "scenes").string();
    ExportResult result =
        run({}, fake_tools({}, {{"1.wav", 0.5}, {"2.wav", 0.5}, {"3.wav", 0.5}, {"4.wav", 0.5}}));
    ASSERT_TRUE(result.success) << result.report.summary();
    EXPECT_FALSE(has_code(result.report, "EX_AUDIO"));
    EXPECT_EQ(find_code(result.report, "AR_AUDIO_SPLIT_OK")->message,
              "Exported 4 split audio clips to CapCut, end to end (2.00s)");
    const Json tracks = load_doc(fs::path(result.output_dir) / "draft_info.json")["tracks"];
    EXPECT_EQ(tracks[0]["segments"][3]["target_timerange"],
              (Json{{"duration", 1000000}, {"start", 3000000}}));
    EXPECT_EQ(tracks.back()["segments"][3]["target_timerange"],
              (Json{{"duration", 500000}, {"start", 1500000}}));

    // A missing single narration file only warns with EX_AUDIO; debug mode then also returns a
    // debug report for the delivered folder.
    project_.paths.audio = (temp_ / "gone.wav").string();
    options_.debug_mode = true;
    result = run();
    ASSERT_TRUE(result.success) << result.report.summary();
    EXPECT_EQ(find_code(result.report, "EX_AUDIO")->message,
              "Audio file not found: " + (temp_ / "gone.wav").string());
    EXPECT_FALSE(has_code(result.report, "AR_AUDIO_OK"));
    ASSERT_TRUE(result.debug_report);
    EXPECT_EQ(result.debug_report->export_dir, result.output_dir);
    EXPECT_EQ(result.debug_report->validation.issues.back().code, "EX_DONE");
    EXPECT_FALSE(result.debug_report->json_differences.empty());
}

// The worker runs the export on its own thread; an empty backups folder drops the backup step, so
// six progress signals arrive and the last carries 100.
TEST_F(ExporterTest, WorkerReportsEveryStepAndTurnsCrashesIntoAFinding) {
    qRegisterMetaType<vf::ExportResult>();
    ExportWorker worker(Exporter("", fake_tools({}, {{"narr.wav", 4.0}})), project_, options_);
    QSignalSpy steps(&worker, &ExportWorker::progressed);
    QSignalSpy done(&worker, &ExportWorker::finished_ok);
    worker.start();
    ASSERT_TRUE(worker.wait(60000));
    ASSERT_EQ(done.count(), 1);
    EXPECT_TRUE(done.at(0).at(0).value<ExportResult>().success);
    EXPECT_EQ(steps.count(), 6);  // no backup folder given
    EXPECT_EQ(steps.at(5).at(1).toInt(), 100);

    // A failure nobody foresaw, in the middle of the replacement.
    project_.images["05.mp4"] = (temp_ / "img" / "05.mp4").string();
    // The clip now uses a video, so the replacement asks the video_duration tool, which throws.
    write_file(temp_ / "img" / "05.mp4", mp4_stub());
    project_.timeline.clips[1].image = "05.mp4";
    // No durations are given to the fake tools here; the thrown exception must become the single
    // EX_CRASH finding.
    ReplacerTools tools = fake_tools({});
    tools.video_duration = [](const std::string&) -> std::optional<double> {
        throw std::runtime_error("probe exploded");
    };
    ExportWorker crashing(Exporter("", tools), project_, options_);
    QSignalSpy crashed(&crashing, &ExportWorker::finished_ok);
    crashing.start();
    ASSERT_TRUE(crashing.wait(60000));
    ASSERT_EQ(crashed.count(), 1);
    const auto result = crashed.at(0).at(0).value<ExportResult>();
    EXPECT_FALSE(result.success);
    ASSERT_EQ(result.report.issues.size(), 1u);
    EXPECT_EQ(result.report.issues[0].text(), "[ERROR] EX_CRASH: probe exploded");
    EXPECT_GT(result.finished, 0.0);
    EXPECT_TRUE(hidden_entries(out_).empty());
    // Every file below the output parent belongs to the first export's "story" folder, so the
    // crashed run left nothing.
    EXPECT_EQ(files_below(out_).size(),
              files_below(out_ / "story").size());  // only the first export
}

// Each cancellation point in turn answers "stop": every one before the move leaves the
// output folder empty, the template as it was, and says "cancelled" (neither success nor
// an error); past the last one the export simply completes.
TEST_F(ExporterTest, CancellingAtAnyPointLeavesNothingBehind) {
    // The cancel callback answers "stop" on its stop_at-th call; the first round that completes
    // shows how many points were asked, and stop_at - 1 is their count. 500 only bounds the loop.
    int points = 0;
    for (int stop_at = 1; stop_at < 500; ++stop_at) {
        // The output folder is recreated each round so the emptiness checks concern this round
        // alone.
        fs::remove_all(out_);
        fs::create_directories(out_);
        int asked = 0;
        const ExportResult result =
            Exporter((temp_ / "backups").string(), fake_tools({}, {{"narr.wav", 4.0}}))
                .export_project(project_, options_, {}, [&] { return ++asked >= stop_at; });
        // A round that was not cancelled must be a full success, which ends the search.
        if (!result.cancelled) {
            EXPECT_TRUE(result.success) << stop_at;
            EXPECT_TRUE(fs::is_regular_file(out_ / "story" / "draft_meta_info.json"));
            points = stop_at - 1;
            break;
        }
        SCOPED_TRACE(stop_at);
        expect_nothing_left(result);
        EXPECT_TRUE(fs::is_empty(out_));
        EXPECT_TRUE(result.report.ok());
        EXPECT_TRUE(has_code(result.report, "EX_CANCELLED"));
    }
    // The steps, every entry of the template and every copied image are points.
    EXPECT_GT(points, 6 + static_cast<int>(template_files_.size()) + 4);
}

// Cancelling before start means the very first cancellation point already answers "stop".
TEST_F(ExporterTest, ACancelledWorkerReportsCancelled) {
    qRegisterMetaType<vf::ExportResult>();
    ExportWorker worker(Exporter("", fake_tools({}, {{"narr.wav", 4.0}})), project_, options_);
    QSignalSpy done(&worker, &ExportWorker::finished_ok);
    worker.cancel();
    worker.start();
    ASSERT_TRUE(worker.wait(60000));
    ASSERT_EQ(done.count(), 1);
    const auto result = done.at(0).at(0).value<ExportResult>();
    EXPECT_TRUE(result.cancelled);
    expect_nothing_left(result);
    EXPECT_TRUE(fs::is_empty(out_));
}

}  // namespace
}  // namespace vf::test
