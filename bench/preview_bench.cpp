// Preview and image cache: the redraw for a new playhead time with the image cached,
// the longest GUI-thread stall while a timeline scrolls through thumbnails of a
// 500-image project with an empty cache, and the cache's peak memory while going
// through 2,000 distinct 4K images.
//
// Images are generated on first use into a folder under the system's temporary folder
// and reused afterwards. Distinct files share a few generated pictures through hard
// links: the cache keys files by path, so each is decoded on its own, as in a project.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "images/image_cache.h"
#include "timeline/timeline_model.h"
#include "ui/widgets/preview_canvas.h"
#include "widget_bench_main.h"

namespace {

QString bench_dir(const QString& name) {
    const QString path = QDir::temp().filePath(QStringLiteral("vf-preview-bench/") + name);
    QDir().mkpath(path);
    return path;
}

// A picture with some detail, so the encoder and decoder have real work.
QImage picture(int w, int h, int seed) {
    QImage image(w, h, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, w, h);
    gradient.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 200, 230));
    gradient.setColorAt(1, QColor::fromHsv((seed * 91 + 120) % 360, 180, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(Qt::white, 6));
    for (int i = 0; i < 60; ++i)
        painter.drawEllipse(QPoint((i * 131 * (seed + 3)) % w, (i * 71 * (seed + 5)) % h), w / 20,
                            h / 14);
    return image;
}

// count files named prefix_NNNN.jpg, made from `distinct` generated pictures.
std::vector<std::string> image_set(const QString& name, int count, int distinct, int w, int h) {
    const QString folder = bench_dir(name);
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
        const QString file =
            QStringLiteral("%1/%2.jpg").arg(folder).arg(i, 4, 10, QLatin1Char('0'));
        if (!QFile::exists(file)) {
            const QString master = QStringLiteral("%1/master_%2.jpg").arg(folder).arg(i % distinct);
            if (!QFile::exists(master)) picture(w, h, i % distinct).save(master, "JPG", 85);
            if (::link(QFile::encodeName(master).constData(), QFile::encodeName(file).constData()))
                QFile::copy(master, file);
        }
        files.push_back(file.toStdString());
    }
    return files;
}

void wait_until_idle(vf::ImageCache& cache, const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        while (cache.is_pending(file))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

vf::Clip clip(int scene, const std::string& image, double start, double end) {
    vf::Clip c;
    c.scene = scene;
    c.image = image;
    c.start = start;
    c.end = end;
    return c;
}

// The canvas at 1280 x 720, a new clip under the playhead on every step (so the
// scaled picture is made afresh each time), images already in the cache.
void BM_PreviewRedrawNewClip(benchmark::State& state) {
    const std::vector<std::string> files = image_set("redraw", 8, 8, 1920, 1080);
    vf::Project project;
    vf::ImageMap images;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string name = std::to_string(i) + ".jpg";
        images[name] = files[i];
        project.timeline.clips.push_back(clip(int(i) + 1, name, i * 2.0, i * 2.0 + 2.0));
        vf::Subtitle sub;
        sub.index = int(i) + 1;
        sub.start = i * 2.0 + 0.1;
        sub.end = i * 2.0 + 1.9;
        sub.text = "The lighthouse keeper counted the ships that never came back to the harbour";
        project.subtitles.push_back(sub);
    }
    vf::TimelineModel model;
    model.set_project(&project);
    vf::ImageCache cache;
    for (const std::string& file : files) cache.pixmap(file);
    wait_until_idle(cache, files);

    const std::vector<vf::Subtitle> no_subtitles;
    const bool with_subtitles = state.range(0) != 2;
    vf::PreviewCanvas canvas;
    canvas.resize(1280, 720);
    canvas.set_sources(&model, with_subtitles ? &project.subtitles : &no_subtitles, &images,
                       &cache);
    QImage target(1280, 720, QImage::Format_ARGB32_Premultiplied);
    const bool same_clip = state.range(0) == 1;
    int step = 0;
    for (auto _ : state) {
        const double time = same_clip ? 0.5 + (step % 2) * 1.0 : (step % 8) * 2.0 + 0.5;
        canvas.set_time(time);
        canvas.render(&target);
        ++step;
    }
    state.SetLabel(same_clip        ? "same clip, subtitle changes"
                   : with_subtitles ? "new clip each time"
                                    : "new clip each time, no subtitles");
}
BENCHMARK(BM_PreviewRedrawNewClip)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Time the GUI thread itself spent working: on a shared machine the wall clock of a
// frame also counts the time the thread waited for a processor.
double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// A timeline 1920 pixels wide showing thumbnails 54 pixels high scrolls through 500
// images, one image further per 16 ms frame, with an empty cache. Each frame asks for
// the visible thumbnails and then lets the event loop deliver finished decodes; the
// longest such frame on the GUI thread is the stall.
void BM_ThumbnailScrollStall(benchmark::State& state) {
    const std::vector<std::string> files = image_set("scroll", 500, 12, 1920, 1080);
    double worst_ms = 0.0;
    double worst_cpu_ms = 0.0;
    double total_frames = 0;
    double shown = 0;
    for (auto _ : state) {
        vf::ImageCache cache;
        const int visible = 20;
        for (int first = 0; first + visible <= int(files.size()); ++first) {
            QElapsedTimer frame;
            frame.start();
            const double cpu_start = thread_cpu_ms();
            for (int i = first; i < first + visible; ++i)
                shown += cache.thumbnail(files[i], 54).has_value() ? 1 : 0;
            QCoreApplication::processEvents();
            worst_ms = std::max(worst_ms, frame.nsecsElapsed() / 1e6);
            worst_cpu_ms = std::max(worst_cpu_ms, thread_cpu_ms() - cpu_start);
            ++total_frames;
            const qint64 rest = 16 - frame.elapsed();
            if (rest > 0) QThread::msleep(static_cast<unsigned long>(rest));
        }
        cache.shutdown(-1);
    }
    state.counters["worst_frame_ms"] = worst_ms;
    state.counters["worst_frame_cpu_ms"] = worst_cpu_ms;
    state.counters["thumbs_shown_pct"] = 100.0 * shown / (total_frames * 20);
}
BENCHMARK(BM_ThumbnailScrollStall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

long max_rss_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Preview images and thumbnails of 2,000 distinct 3840 x 2160 JPEG files, as when
// stepping through a long project. Reports the cache's peak accounted
// bytes against its bounds and the process's peak resident memory.
void BM_CacheThrough2000FourKImages(benchmark::State& state) {
    const std::vector<std::string> files = image_set("4k", 2000, 16, 3840, 2160);
    std::int64_t peak_full = 0;
    std::int64_t peak_thumbs = 0;
    const long rss_before = max_rss_mib();
    for (auto _ : state) {
        vf::ImageCache cache;
        QObject::connect(&cache, &vf::ImageCache::imageReady, [&] {
            peak_full = std::max(peak_full, cache.full_bytes());
            peak_thumbs = std::max(peak_thumbs, cache.thumb_bytes());
        });
        // Eight at a time, like a screenful of the timeline stepping forward.
        for (size_t first = 0; first < files.size(); first += 8) {
            const size_t end = std::min(files.size(), first + 8);
            const std::vector<std::string> window(files.begin() + first, files.begin() + end);
            for (const std::string& file : window) cache.pixmap(file);
            wait_until_idle(cache, window);
            for (const std::string& file : window) cache.thumbnail(file, 54);
            wait_until_idle(cache, window);
        }
        state.counters["budget_MiB"] = cache.budget_bytes() / 1048576.0;
        state.counters["thumb_budget_MiB"] = cache.thumb_budget_bytes() / 1048576.0;
        cache.shutdown(-1);
    }
    state.counters["peak_previews_MiB"] = peak_full / 1048576.0;
    state.counters["peak_thumbs_MiB"] = peak_thumbs / 1048576.0;
    state.counters["peak_rss_MiB"] = static_cast<double>(max_rss_mib());
    state.counters["rss_growth_MiB"] = static_cast<double>(max_rss_mib() - rss_before);
}
BENCHMARK(BM_CacheThrough2000FourKImages)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return vf::bench::run_with_application(argc, argv);
}
