// A whole CapCut export of a 2,000-clip project (500 distinct images, one narration file)
// into the largest real draft: once with the media linked instead of copied, so the JSON
// work, placement, validation and the move are measured alone, and once with the copy.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "capcut/draft_analyzer.h"
#include "capcut/draft_layout.h"
#include "capcut/draft_validator.h"
#include "capcut/exporter.h"
#include "capcut/json_values.h"

namespace fs = std::filesystem;
using namespace vf;

namespace {

// Clip i shows image i / 4 + 1, so each of the 500 images covers four consecutive clips. 2,000
// clips of 1.5 s make 3,000 s, which is the narration's length.
constexpr int CLIPS = 2000;
constexpr int IMAGES = 500;
constexpr double CLIP_SECONDS = 1.5;
constexpr const char* FIXTURE = "win380-subtitles";  // the largest timeline document

fs::path fixtures_dir() {
    // A non-empty VF_CAPCUT_FIXTURES overrides the folder next to the source tree.
    if (const char* env = std::getenv("VF_CAPCUT_FIXTURES"); env && *env) return env;
    return fs::path(VF_SOURCE_DIR) / ".." / "shared" / "fixtures" / "capcut";
}

void write_bytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // Creates the parent folders first; the stream truncates any existing file.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A writable copy of the draft whose media exist: files kept inside the draft are created
// in place, paths into its author's disk point at stand-ins.
fs::path prepare_template(const fs::path& root) {
    const fs::path dir = root / "template";
    fs::copy(fixtures_dir() / FIXTURE, dir, fs::copy_options::recursive);
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
    DraftAnalyzer analyzer(dir);
    bool changed = false;
    int n = 0;
    for (const IndexedMaterial& entry : analyzer.material_index()) {
        // Only media materials with a non-empty string path whose resolved file is missing are
        // touched.
        if (!is_media_category(entry.category)) continue;
        Json* path = json_member(*entry.material, "path");
        if (!path || !path->is_string() || path->get<std::string>().empty()) continue;
        const std::string stored = path->get<std::string>();
        if (fs::exists(resolve_media_path(stored, dir))) continue;
        // Paths containing "##" keep their text, and a file is created where resolve_media_path
        // puts them. Any other path is pointed at a numbered file under standins, which changes
        // the JSON.
        if (stored.find("##") == std::string::npos) {
            const fs::path standin = root / "standins" / std::to_string(++n);
            write_bytes(standin, "stand-in");
            *path = standin.string();
            changed = true;
        } else {
            write_bytes(resolve_media_path(stored, dir), "stand-in");
        }
    }
    if (changed) analyzer.save();
    return dir;
}

struct Setup {
    QTemporaryDir temp;
    fs::path template_dir;
    Project project;
    std::int64_t image_bytes = 0;
    bool ok = false;
};

Setup& setup() {
    // Built once, on first use, by an immediately called lambda. On a missing fixture or a failed
    // sox run it returns early with ok false, which run_export turns into a skip.
    static Setup* made = [] {
        auto* s = new Setup;
        const fs::path root = s->temp.path().toStdString();
        if (!fs::is_directory(fixtures_dir() / FIXTURE)) return s;
        s->template_dir = prepare_template(root);
        // One camera-sized JPEG, written as 500 distinct files.
        QImage image(1920, 1080, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb((x * 7 + y) % 256, (y * 3 + x / 5) % 256, (x ^ y) % 256));
        const fs::path first = root / "images" / "001.jpg";
        fs::create_directories(first.parent_path());
        image.save(QString::fromStdString(first.string()), "JPEG", 90);
        // Only the first image is encoded; the other 499 are byte copies. They are distinct files
        // of equal size, so image_bytes ends at 500 times the first file's size.
        for (int i = 1; i <= IMAGES; ++i) {
            const std::string name = fmt::format("{:03}.jpg", i);
            if (i > 1) fs::copy_file(first, root / "images" / name);
            s->project.images[name] = (root / "images" / name).string();
            s->image_bytes += static_cast<std::int64_t>(fs::file_size(root / "images" / name));
        }
        for (int i = 0; i < CLIPS; ++i) {
            Clip clip;
            clip.scene = i / 4 + 1;
            clip.image = fmt::format("{:03}.jpg", i / 4 + 1);
            clip.start = i * CLIP_SECONDS;
            clip.end = (i + 1) * CLIP_SECONDS;
            s->project.timeline.clips.push_back(clip);
        }
        const fs::path narration = root / "narration.wav";
        // Generates a 440 Hz tone lasting 3,000 s at 8,000 eight-bit mono samples per second,
        // about 24,000,000 samples. Any non-zero exit, including sox not being installed, leaves
        // ok false.
        const std::string sox =
            fmt::format("sox -n -r 8000 -c 1 -b 8 '{}' synth {} sine 440 >/dev/null 2>&1",
                        narration.string(), CLIPS * CLIP_SECONDS);
        if (std::system(sox.c_str()) != 0) return s;
        s->project.paths.audio = narration.string();
        s->project.audio_duration = CLIPS * CLIP_SECONDS;
        s->ok = true;
        return s;
    }();
    return *made;
}

void run_export(benchmark::State& state, bool copy_media) {
    Setup& s = setup();
    if (!s.ok) {
        state.SkipWithError("fixture draft or sox not available");
        return;
    }
    ReplacerTools tools = ReplacerTools::system();
    // Without media copy, copies become hard links, which needs source and output on one file
    // system; both live in the same temporary folder.
    if (!copy_media)
        tools.copy = [](const fs::path& from, const fs::path& to) {
            fs::create_hard_link(from, to);
        };
    const Exporter exporter({}, tools);
    const fs::path out = fs::path(s.temp.path().toStdString()) / "out";
    fs::create_directories(out);
    ExportOptions options;
    options.template_dir = s.template_dir.string();
    options.output_parent = out.string();
    options.export_name = "export";
    // Only the export is timed. Checking its result and deleting the output happen with timing
    // paused, so the next iteration starts without the previous output.
    for (auto _ : state) {
        const ExportResult result = exporter.export_project(s.project, options);
        state.PauseTiming();
        if (!result.success) {
            for (const auto& issue : result.report.issues) std::cerr << issue.text() << "\n";
            state.SkipWithError("export failed");
            // The report's issues go to stderr before the benchmark is marked skipped and the loop
            // ends.
            break;
        }
        fs::remove_all(result.output_dir);
        state.ResumeTiming();
    }
    state.counters["clips"] = CLIPS;
    // Counts the image megabytes copied; with hard links nothing is copied, so the count is 0.
    state.counters["media_MB"] = copy_media ? static_cast<double>(s.image_bytes) / 1e6 : 0.0;
}

void BM_ExportWithoutMediaCopy(benchmark::State& state) {
    run_export(state, false);
}
void BM_ExportWithMediaCopy(benchmark::State& state) {
    run_export(state, true);
}

}  // namespace

// The iteration count is fixed here rather than left to the library's own estimate.
BENCHMARK(BM_ExportWithoutMediaCopy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportWithMediaCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    // Set before the QGuiApplication exists, so the application starts without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
