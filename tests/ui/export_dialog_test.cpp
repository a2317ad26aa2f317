// The export dialog driven through its buttons: a real export of the sample project into
// our own small template, refused templates, unusable output folders, closing mid-export.
#include "ui/dialogs/export_dialog.h"

#include <fmt/format.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTextEdit>
#include <atomic>
#include <map>
#include <memory>

#include "capcut/capcut_test_support.h"
#include "capcut/draft_json.h"
#include "capcut/export_worker.h"
#include "capcut/media_placer.h"
#include "capcut/template_validator.h"
#include "controllers/build_worker.h"
#include "dialog_screenshot.h"
#include "dialog_test_support.h"
#include "shell/config.h"
#include "ui/dialogs/export_texts.h"

namespace vf::test {
namespace {

// Every file below a folder with its bytes: the template must come out of every export,
// failed or not, exactly as it went in.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    // Keys are paths relative to the root, so two snapshots are equal only when the same files
    // exist with the same bytes; empty folders are not compared.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).string()] = read_file(entry.path());
    return files;
}

std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted because directory iteration order is unspecified; only then can the list be compared
    // with an expected vector.
    std::sort(names.begin(), names.end());
    return names;
}

class ExportDialogTest : public DialogTest {
protected:
    // The English sample project (samples/), built once by the same pipeline the
    // command-line program and the window run.
    static void SetUpTestSuite() {
        ensure_widget_app();
        const fs::path samples = source_dir() / "samples";
        Project project;
        project.paths.story = (samples / "story.txt").string();
        project.paths.subtitle = (samples / "narration.srt").string();
        project.paths.images_dir = (samples / "images").string();
        project.paths.audio = (samples / "narration.wav").string();
        // A build failure is recorded, not thrown, so sample_ stays null and every test then stops
        // at the ASSERT_NE in SetUp instead of the whole suite crashing.
        try {
            BuildWorker worker(BuildInputs{*project.paths.story, *project.paths.subtitle,
                                           *project.paths.images_dir, project.paths.audio},
                               BuildServices{});
            const BuildResult result = worker.execute();
            project.scenes = result.scenes;
            project.subtitles = result.subtitles;
            project.matches = result.matches;
            project.timeline = result.timeline;
            project.images = result.images;
            project.audio_duration = result.audio_duration;
            sample_ = std::make_unique<Project>(std::move(project));
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the sample project did not build: " << e.what();
        }
    }
    static void TearDownTestSuite() { sample_.reset(); }

    void SetUp() override {
        DialogTest::SetUp();
        ASSERT_NE(sample_, nullptr);
        // Each test works on its own copy of the built sample, so tests that shorten clips cannot
        // change what later tests see.
        project_ = *sample_;
        ASSERT_FALSE(project_.timeline.clips.empty());
        // The configuration lives in this test's temp folder, so choices remembered by one test
        // never reach another.
        config_ = std::make_unique<ConfigManager>(temp_ / "config");
        fs::create_directories(out_);
    }

    std::unique_ptr<CapCutExportDialog> open(const fs::path& template_dir) {
        // The template is validated anew for each dialog, and the dialog receives that report
        // rather than the folder alone.
        auto dialog = std::make_unique<CapCutExportDialog>(
            project_, "Deniz Feneri", TemplateValidator().validate(template_dir), *config_,
            (temp_ / "backups").string(), prompts_);
        child<QLineEdit>(*dialog, "outputFolderEdit")->setText(QString::fromStdString(out_));
        // "{name}" expands to the project name given above, which is why the exported folder is
        // later expected as "Deniz Feneri_test".
        child<QLineEdit>(*dialog, "namePatternEdit")->setText("{name}_test");
        return dialog;
    }

    // Starts the export with the button and waits for its outcome.
    bool run_export(CapCutExportDialog& dialog) {
        // The spy is created before the click so that an export finishing at once is not missed;
        // wait gives up after 120 s and then the function returns false, as it does when the first
        // argument of the first emission is false.
        QSignalSpy finished(&dialog, &CapCutExportDialog::exportFinished);
        click(dialog, "buildButton");
        EXPECT_TRUE(finished.wait(120000)) << "the export never finished";
        return !finished.isEmpty() && finished.front().front().toBool();
    }

    static QString log_text(CapCutExportDialog& dialog) {
        return child<QTextEdit>(dialog, "exportLog")->toPlainText();
    }

    // Shared by every test in the suite and released once in TearDownTestSuite.
    static inline std::unique_ptr<Project> sample_;
    TempFolder temp_;
    // Declared after temp_ so that temp_ is already constructed when this path is built from it.
    fs::path out_ = temp_ / "out";
    Project project_;
    std::unique_ptr<ConfigManager> config_;
    PromptLog log_;
    FakePrompts prompts_{log_};
};

TEST_F(ExportDialogTest, ExportsTheSampleProjectAndOpensAndReportsIt) {
    const fs::path draft = copy_own_draft(temp_);
    const auto before = snapshot(draft);
    auto dialog = open(draft);
    // With debug mode on, the debug report button can be used below and the mode is saved to the
    // configuration.
    child<QCheckBox>(*dialog, "debugBox")->setChecked(true);

    ASSERT_TRUE(run_export(*dialog)) << log_text(*dialog).toStdString();

    const fs::path exported = out_ / "Deniz Feneri_test";
    // Exactly one entry: the finished draft, with no work folder left next to it.
    EXPECT_EQ(entries(out_), std::vector<std::string>{"Deniz Feneri_test"});
    EXPECT_TRUE(fs::is_regular_file(exported / "draft_info.json") ||
                fs::is_regular_file(exported / "draft_content.json"));
    EXPECT_TRUE(log_text(*dialog).contains(QString("Export to CapCut completed successfully!")));
    EXPECT_TRUE(log_text(*dialog).contains(QString::fromStdString(exported.string())));
    EXPECT_TRUE(child<QProgressBar>(*dialog, "exportProgress")->isVisibleTo(dialog.get()));
    EXPECT_EQ(snapshot(draft), before);

    // The fake prompts record the folder the dialog asks to open instead of opening it.
    click(*dialog, "openFolderButton");
    EXPECT_EQ(log_.opened, std::vector<QString>{QString::fromStdString(exported.string())});

    const QString report = QString::fromStdString((temp_ / "report.html").string());
    // The queued answer plays the user's choice in the save box; last_proposed is the path the
    // dialog suggested in it.
    log_.file_answers = {report};
    click(*dialog, "debugReportButton");
    EXPECT_EQ(log_.last_proposed,
              QString::fromStdString((out_ / "capcut_debug_report.html").string()));
    EXPECT_NE(read_file(temp_ / "report.html").find("<html"), std::string::npos);
    EXPECT_TRUE(log_text(*dialog).contains("Debug report saved: " + report));

    // The choices of this export are what the next dialog opens with.
    ConfigManager reread(temp_ / "config");
    // A fresh ConfigManager over the same folder reads from disk, proving the choices were
    // written, not just held in memory.
    EXPECT_EQ(reread.config().capcut_recent_export_folder, out_.string());
    EXPECT_EQ(reread.config().capcut_export_name_pattern, "{name}_test");
    EXPECT_TRUE(reread.config().capcut_debug_mode);
}

// name becomes the test-name suffix, make builds the refused template inside the test's temp
// folder, and expected_code is matched as a prefix after "[ERROR] ".
struct RefusedTemplate {
    const char* name;
    std::function<fs::path(TempFolder&)> make;
    const char* expected_code;
};

class RefusedTemplateTest : public ExportDialogTest,
                            public ::testing::WithParamInterface<RefusedTemplate> {};

TEST_P(RefusedTemplateTest, ShowsTheFindingsWritesNothingAndLeavesTheTemplate) {
    const fs::path draft = GetParam().make(temp_);
    const auto before = snapshot(draft);
    auto dialog = open(draft);

    // The button still runs the export; it must end false because the validation report passed in
    // by open() holds an error.
    EXPECT_FALSE(run_export(*dialog));

    const QString log = log_text(*dialog);
    EXPECT_TRUE(log.contains(QString::fromUtf8("EXPORT FAILED"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QString("[ERROR] ") + GetParam().expected_code)) << log.toStdString();
    // Not even a work folder may be left in the output folder.
    EXPECT_TRUE(entries(out_).empty());
    EXPECT_EQ(snapshot(draft), before);
    // After a failure nothing can be opened or reported, but a new export can be started.
    EXPECT_FALSE(child<QWidget>(*dialog, "openFolderButton")->isEnabled());
    EXPECT_FALSE(child<QWidget>(*dialog, "debugReportButton")->isEnabled());
    EXPECT_TRUE(child<QWidget>(*dialog, "buildButton")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Templates, RefusedTemplateTest,
                         ::testing::Values(RefusedTemplate{"NotADraft",
                                                           [](TempFolder& temp) {
                                                               // A folder with only a text file in it, so it is not
                                                               // recognised as a draft.
                                                               write_file(
                                                                   temp / "holiday" / "notes.txt",
                                                                   "just a folder");
                                                               return temp / "holiday";
                                                           },
                                                           "TPL_"},
                                           RefusedTemplate{"BrokenTimelineDocument",
                                                           [](TempFolder& temp) {
                                                               const fs::path draft =
                                                                   copy_own_draft(temp);
                                                               // A real draft copy whose timeline document is cut
                                                               // off mid-object, so it no longer parses as JSON.
                                                               write_file(
                                                                   draft / "draft_info.json",
                                                                   "{\"tracks\": [ {\"id\": ");
                                                               return draft;
                                                           },
                                                           "TPL_"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExportDialogTest, AnOutputFolderThatCannotBeWrittenFailsClearly) {
    const fs::path draft = copy_own_draft(temp_);
    const auto before = snapshot(draft);
    // Root may write anywhere a permission bit forbids; /proc refuses even root.
    const bool root = geteuid() == 0;
    // Without owner write permission nothing can be created inside the output folder.
    if (!root) fs::permissions(out_, fs::perms::owner_write, fs::perm_options::remove);
    auto dialog = open(draft);
    if (root) child<QLineEdit>(*dialog, "outputFolderEdit")->setText("/proc");

    EXPECT_FALSE(run_export(*dialog));

    EXPECT_TRUE(log_text(*dialog).contains("[ERROR] EX_")) << log_text(*dialog).toStdString();
    EXPECT_EQ(snapshot(draft), before);
    // Write permission is restored first so the folder's contents can be removed later; the
    // emptiness check needs only reading.
    fs::permissions(out_, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_TRUE(entries(out_).empty());
}

TEST_F(ExportDialogTest, AMissingOutputFolderOnlyLogsTheError) {
    auto dialog = open(copy_own_draft(temp_));
    // Empty, blank and nonexistent folders are each refused before any export starts, so no worker
    // runs, no result is stored, and the log ends with the same error.
    for (const char* folder : {"", "   ", "/no/such/folder/anywhere"}) {
        child<QLineEdit>(*dialog, "outputFolderEdit")->setText(folder);
        click(*dialog, "buildButton");
        EXPECT_FALSE(dialog->is_exporting()) << folder;
        EXPECT_FALSE(dialog->result().has_value()) << folder;
        EXPECT_TRUE(log_text(*dialog).endsWith("ERROR: choose a valid output folder first."));
    }
    // Nothing was stored either: the configuration only records exports that start.
    EXPECT_EQ(ConfigManager(temp_ / "config").config().capcut_recent_export_folder, "");
}

// Holds the export's Nth media copy until the export is asked to stop, so that a click
// lands halfway through the copies whatever the machine's speed.
struct CopyGate {
    explicit CopyGate(int hold_at) : hold_at(hold_at) {}
    const int hold_at;
    std::atomic<int> copies = 0;
    // Atomic because the test stores the worker while the copy function, blocked inside the
    // export, keeps loading it.
    std::atomic<ExportWorker*> worker = nullptr;
    QSemaphore reached;

    // The callback captures a shared_ptr to the gate, so the gate lives as long as the tools do,
    // even after the test drops gate_.
    ReplacerTools tools(const std::shared_ptr<CopyGate>& self) {
        ReplacerTools tools = ReplacerTools::system();
        tools.copy = [self](const fs::path& from, const fs::path& to) {
            // Every copy increments the count; only the hold_at-th releases the semaphore and then
            // polls every 5 ms until a worker is known and reports a cancel request, keeping
            // polling while the worker is still null.
            if (++self->copies == self->hold_at) {
                self->reached.release();
                for (;;) {
                    ExportWorker* worker = self->worker.load();
                    if (worker && worker->cancel_requested()) break;
                    QThread::msleep(5);
                }
            }
            // After the hold the copy still happens; stopping the export is left to the worker's
            // own cancel check.
            copy_media_file(from, to);
        };
        return tools;
    }
};

class CancelTest : public ExportDialogTest {
protected:
    // Starts the export and returns once it holds halfway through its media copies.
    void start_and_hold(CapCutExportDialog& dialog) {
        // The gated tools must be set before the click, since the click starts the export.
        dialog.set_tools(gate_->tools(gate_));
        dialog.show();
        click(dialog, "buildButton");
        // The worker is found by object name right after the click, and the gate needs it to see
        // the cancel request.
        gate_->worker = dialog.findChild<ExportWorker*>("exportWorker");
        ASSERT_NE(gate_->worker.load(), nullptr);
        ASSERT_TRUE(gate_->reached.tryAcquire(1, 120000)) << "the export never copied media";
        // While held, the output holds only one entry, and its name begins with '.', so the draft
        // itself has not been put in place yet.
        EXPECT_EQ(entries(out_).size(), 1u);  // the hidden work folder
        EXPECT_EQ(entries(out_).front().front(), '.');
    }
    // The sample has eight images and a narration to copy.
    std::shared_ptr<CopyGate> gate_ = std::make_shared<CopyGate>(4);
};

TEST_F(CancelTest, CancellingHalfwayLeavesNoDraftNoWorkFolderAndTheTemplateUntouched) {
    const fs::path draft = copy_own_draft(temp_);
    const auto before = snapshot(draft);
    auto dialog = open(draft);
    // The spy is attached before starting so the finishing signal cannot be missed.
    QSignalSpy finished(dialog.get(), &CapCutExportDialog::exportFinished);
    start_and_hold(*dialog);

    click(*dialog, "cancelExportButton");
    ASSERT_TRUE(finished.wait(120000));

    // A cancel is told apart from a failure: the signal carries false, yet the result exists with
    // cancelled set and the log says "Export cancelled" without "EXPORT FAILED".
    EXPECT_FALSE(finished.front().front().toBool());
    ASSERT_TRUE(dialog->result().has_value());
    EXPECT_TRUE(dialog->result()->cancelled);
    EXPECT_TRUE(entries(out_).empty());
    EXPECT_EQ(snapshot(draft), before);
    const QString log = log_text(*dialog);
    EXPECT_TRUE(log.contains("Export cancelled")) << log.toStdString();
    EXPECT_FALSE(log.contains(QString::fromUtf8("EXPORT FAILED"))) << log.toStdString();
    EXPECT_FALSE(child<QWidget>(*dialog, "cancelExportButton")->isEnabled());
    EXPECT_FALSE(child<QWidget>(*dialog, "openFolderButton")->isEnabled());
    EXPECT_TRUE(child<QWidget>(*dialog, "buildButton")->isEnabled());
}

TEST_F(CancelTest, ClosingDuringTheExportStopsItAndWaits) {
    const fs::path draft = copy_own_draft(temp_);
    const auto before = snapshot(draft);
    auto dialog = open(draft);
    start_and_hold(*dialog);

    // The click returns only after the held export has been stopped and cleaned up, so the checks
    // below run on the final state.
    click(*dialog, "closeButton");

    // Closing returned only once the export had stopped and cleaned up.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->is_exporting());
    EXPECT_TRUE(entries(out_).empty());
    EXPECT_EQ(snapshot(draft), before);
}

TEST_F(ExportDialogTest, DroppingTheDialogMidExportLeavesAWholeDraftOrNothing) {
    const fs::path draft = copy_own_draft(temp_);
    const auto before = snapshot(draft);
    auto dialog = open(draft);
    click(*dialog, "buildButton");
    // Still exporting right after the click, so the reset below happens mid-export.
    EXPECT_TRUE(dialog->is_exporting());
    dialog.reset();  // stops the export and waits for it

    // Depending on timing the export either completed before the stop or was undone: the output
    // holds nothing or the whole named draft, never a work folder or partial draft.
    const auto left = entries(out_);
    EXPECT_LE(left.size(), 1u);
    if (!left.empty()) {
        EXPECT_EQ(left.front(), "Deniz Feneri_test");
        EXPECT_TRUE(fs::is_regular_file(out_ / "Deniz Feneri_test" / "draft_meta_info.json"));
    }
    EXPECT_EQ(snapshot(draft), before);
}

TEST_F(ExportDialogTest, TheAudioAndCaptionChoicesReachTheWorkerAndAreRemembered) {
    auto dialog = open(copy_own_draft(temp_));
    auto* audio = child<QComboBox>(*dialog, "templateAudioCombo");
    auto* captions = child<QCheckBox>(*dialog, "captionsBox");
    // Defaults for a fresh configuration: template audio is "music", captions are off, and both
    // controls carry tooltips.
    EXPECT_EQ(audio->currentData().toString(), "music");
    EXPECT_FALSE(captions->isChecked());
    EXPECT_FALSE(audio->toolTip().isEmpty());
    EXPECT_FALSE(captions->toolTip().isEmpty());

    audio->setCurrentIndex(audio->findData("none"));
    captions->setChecked(true);
    QSignalSpy finished(dialog.get(), &CapCutExportDialog::exportFinished);
    click(*dialog, "buildButton");
    // The worker exists as soon as the click returns, so its options are checked before the export
    // finishes.
    const auto* worker = dialog->findChild<ExportWorker*>("exportWorker");
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->options().template_audio, TemplateAudio::None);
    EXPECT_TRUE(worker->options().captions);
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_TRUE(finished.front().front().toBool()) << log_text(*dialog).toStdString();

    ConfigManager reread(temp_ / "config");
    EXPECT_EQ(reread.config().capcut_template_audio, "none");
    EXPECT_TRUE(reread.config().capcut_captions);
    // The next dialog reads from the same ConfigManager object, so these in-memory values set its
    // controls without being saved.
    config_->config().capcut_template_audio = "all";
    config_->config().capcut_captions = false;
    auto next = open(copy_own_draft(temp_, "second"));
    EXPECT_EQ(child<QComboBox>(*next, "templateAudioCombo")->currentData().toString(), "all");
    EXPECT_FALSE(child<QCheckBox>(*next, "captionsBox")->isChecked());
    // A value this version does not know opens as the music.
    config_->config().capcut_template_audio = "everything";
    auto third = open(copy_own_draft(temp_, "third"));
    EXPECT_EQ(child<QComboBox>(*third, "templateAudioCombo")->currentData().toString(), "music");
}

TEST_F(ExportDialogTest, ScreenshotsAfterAnExportInBothLanguages) {
    for (const char* language : {"en", "tr"}) {
        set_language(language);
        // The output folder is emptied each round so the second export does not meet the first
        // one's folder of the same name.
        fs::remove_all(out_);
        fs::create_directories(out_);
        auto dialog = open(copy_own_draft(temp_, std::string("draft_") + language));
        // The title equals the English one only in the English round, which shows the Turkish
        // dialog is really translated.
        EXPECT_EQ(dialog->windowTitle() == "Export To CapCut", std::string(language) == "en");
        ASSERT_TRUE(run_export(*dialog));
        save_screenshot(*dialog, std::string("export_") + language);
    }
}

TEST(ExportDialogText, ExpandsNamePatterns) {
    char today[16];
    const std::time_t now = std::time(nullptr);
    // "{date}" is expected as the local date in YYYYMMDD form, computed here as the test's own
    // reference.
    std::strftime(today, sizeof today, "%Y%m%d", std::localtime(&now));
    struct Case {
        const char* pattern;
        std::string expected;
    };
    const Case cases[] = {
        {"{name}_capcut_{date}", std::string("Güneş Sistemi_capcut_") + today},
        {"a/b:c*d?e\"f<g>h|i\\j", "abcdefghij"},
        {" /:: ", "export"},
        {"", "export"},
        {"  {name}  ", "Güneş Sistemi"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expand_pattern(c.pattern, "Güneş Sistemi"), c.expected) << c.pattern;
    const std::string stamped = expand_pattern("{time}-{timestamp}", "x");
    // Only the length is checked because the values change: six characters for {time}, one dash,
    // and the digits of the current seconds count, e.g. ten digits give 17.
    EXPECT_EQ(stamped.size(), 6u + 1u + std::to_string(now).size()) << stamped;
}

TEST(ExportDialogText, WritesHumanSizes) {
    // Below 1024 bytes the size is shown whole, from 1024 on with one decimal; GB is the largest
    // unit, so 3 << 40 bytes, 3 × 1024⁴, shows as 3072.0 GB.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {5 * 1024 * 1024, "5.0 MB"},
        {3LL << 40, "3072.0 GB"},
    };
    for (const auto& [size, text] : cases) EXPECT_EQ(human_size(size), text) << size;
}

// CapCut's magnetic main track (the default) would pull the clips together, so the export
// lengthens the image before each gap; a main track that is not magnetic keeps the gaps.
// Either way the dialog says beforehand what the draft then holds.
TEST_F(ExportDialogTest, SaysWhatTheExportDoesWithGapsAndTheDraftAgrees) {
    // A reference to the member vector, so it stays valid when project_ is copy-assigned afresh
    // each round.
    std::vector<Clip>& clips = project_.timeline.clips;
    ASSERT_GE(clips.size(), 4u);
    struct Case {
        bool magnetic;
        std::string one_gap, two_gaps, report;
    };
    // The expected texts name clips[1] and clips[3], the images before each gap, and 0.750s is the
    // two cuts made below, 0.5 + 0.25.
    const Case cases[] = {
        {true, "1 gap on the image track will be closed by lengthening " + clips[1].image,
         "2 gaps on the image track will be closed by lengthening " + clips[1].image + ", " +
             clips[3].image,
         "Closed 2 gaps on the main track (0.750s in all) by lengthening"},
        {false,
         "1 gap on the image track will stay in the draft: the template's main track is not "
         "magnetic",
         "2 gaps on the image track will stay in the draft: the template's main track is not "
         "magnetic",
         "Kept 2 gaps on the main track (0.750s in all)"},
    };
    for (const Case& c : cases) {
        project_ = *sample_;
        const fs::path draft = copy_own_draft(temp_, c.magnetic ? "magnetic" : "free");
        // Every draft_info.json anywhere in the draft gets the main track's magnetic setting for
        // this case.
        for (const auto& entry : fs::recursive_directory_iterator(draft)) {
            if (entry.path().filename() != "draft_info.json") continue;
            Json doc = load_draft_json(entry.path());
            doc["config"]["maintrack_adsorb"] = c.magnetic;
            save_draft_json(entry.path(), doc);
        }
        // Each call opens a new dialog, so the summary reflects the clip edits made so far; the
        // dialog is destroyed once its text is copied.
        const auto summary = [&] {
            return child<QLabel>(*open(draft), "exportSummary")->text().toStdString();
        };
        EXPECT_EQ(summary().find("gap"), std::string::npos);  // the built sample has none
        // Shortening clip 1 opens a 0.5 s gap before clip 2, since the built sample has no gaps.
        clips[1].end -= 0.5;
        EXPECT_NE(summary().find(c.one_gap), std::string::npos) << summary();
        clips[3].end -= 0.25;
        auto dialog = open(draft);
        EXPECT_NE(child<QLabel>(*dialog, "exportSummary")->text().toStdString().find(c.two_gaps),
                  std::string::npos)
            << c.magnetic;

        const fs::path out = out_ / (c.magnetic ? "magnetic" : "free");
        fs::create_directories(out);
        child<QLineEdit>(*dialog, "outputFolderEdit")->setText(QString::fromStdString(out));
        ASSERT_TRUE(run_export(*dialog)) << log_text(*dialog).toStdString();
        EXPECT_TRUE(log_text(*dialog).contains(QString::fromStdString(c.report)))
            << log_text(*dialog).toStdString();
        const Json segments =
            load_draft_json(out / "Deniz Feneri_test" / "draft_info.json")["tracks"][0]["segments"];
        ASSERT_EQ(segments.size(), clips.size());
        for (std::size_t i = 0; i < clips.size(); ++i) {
            const Json& range = segments[i]["target_timerange"];
            // Starts never move; on a magnetic track clips 1 and 3 end at the next clip's start,
            // e.g. a clip cut to end at 9.5 before a clip starting at 10.0 still ends at
            // 10,000,000 µs, while every other clip keeps its own end.
            const bool grows = c.magnetic && (i == 1 || i == 3);
            const double end = grows ? clips[i + 1].start : clips[i].end;
            EXPECT_EQ(range["start"].get<std::int64_t>(), seconds_to_us(clips[i].start)) << i;
            EXPECT_EQ(range["start"].get<std::int64_t>() + range["duration"].get<std::int64_t>(),
                      seconds_to_us(end))
                << c.magnetic << " " << i;
        }
    }
}

// A narration split into one file per scene keeps the images at their cuts too: a gap is
// closed by the image before it, as with one narration file.
TEST_F(ExportDialogTest, WithANarrationFilePerSceneAGapIsClosedByTheImageBeforeIt) {
    const fs::path scenes = temp_ / "scenes";
    // Two per-scene files, 1.wav and 2.wav, with the audio path set to their folder instead of one
    // file.
    for (int i = 1; i <= 2; ++i) write_file(scenes / fmt::format("{}.wav", i), "stand-in");
    project_.paths.audio = scenes.string();
    project_.timeline.clips[1].end -= 0.5;
    const std::string summary =
        child<QLabel>(*open(copy_own_draft(temp_)), "exportSummary")->text().toStdString();
    // The same gap is reported as closed by the image before it, as with a single narration file.
    EXPECT_NE(summary.find("1 gap on the image track will be closed by lengthening " +
                           project_.timeline.clips[1].image),
              std::string::npos)
        << summary;
}

TEST(ExportDialogText, GroupsRepeatedCacheFindings) {
    std::vector<ValidationIssue> issues;
    // Five warnings sharing one code and message start are expected to collapse into one line.
    for (int i = 0; i < 5; ++i)
        issues.push_back({IssueLevel::Warning, "PV_ASSET_CACHE",
                          fmt::format("Cached asset missing: /cache/{}.png", i)});
    issues.push_back({IssueLevel::Error, "TL_EMPTY", "No clips"});
    issues.push_back({IssueLevel::Warning, "AR_SIZE", "Image too large: a.png"});
    issues.push_back({IssueLevel::Info, "PV_ASSET_CACHE", "no colon here"});
    issues.push_back({IssueLevel::Info, "PV_ASSET_CACHE", "second"});

    // Errors come first though added later; the five warnings become one line with the text before
    // the colon plus "...", the lone AR_SIZE warning stays whole, and the two infos group
    // separately from the warnings under their first message.
    EXPECT_EQ(format_issues_for_log(issues),
              (std::vector<std::string>{
                  "[ERROR] TL_EMPTY: No clips",
                  "[WARNING] PV_ASSET_CACHE: 5 instances (Cached asset missing...)",
                  "[WARNING] AR_SIZE: Image too large: a.png",
                  "[INFO] PV_ASSET_CACHE: 2 instances (no colon here...)",
              }));
}

}  // namespace
}  // namespace vf::test
