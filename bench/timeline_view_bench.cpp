// Painting the timeline editor on a long project: 20,000 clips, 40,000 subtitles and three
// hours of waveform, into a 1920 x 320 image (so the figure is drawing, not the display),
// at the fitted zoom, at 80 px/s and at the largest zoom; and one drag step of a clip move
// with the repaint it triggers.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QUndoStack>
#include <fstream>
#include <memory>
#include <random>

#include "timeline/timeline_model.h"
#include "ui/widgets/timeline/timeline_canvas.h"
#include "widget_bench_main.h"

namespace vf {
namespace {

constexpr int CLIPS = 20000;
constexpr int SUBTITLES = 40000;
constexpr double HOURS3 = 3 * 3600.0;
constexpr int WIDTH = 1920;
constexpr int HEIGHT = 320;

class SolidThumbnails : public ThumbnailSource {
public:
    QPixmap thumbnail(const QString&, int height) override {
        if (pixmap_.height() != height) {
            pixmap_ = QPixmap(96, height);
            pixmap_.fill(QColor(90, 120, 160));
        }
        return pixmap_;
    }

private:
    QPixmap pixmap_;
};

struct LongProject {
    Project project;
    TimelineModel model;
    QUndoStack stack;
    SolidThumbnails thumbs;
    TimelineCanvas canvas;
    QImage image{WIDTH, HEIGHT, QImage::Format_ARGB32_Premultiplied};
    QTemporaryDir dir;

    LongProject() {
        // Every clip's image resolves to one real file, so close zooms draw thumbnails.
        const std::string file = dir.filePath("scene.png").toStdString();
        std::ofstream(file) << "x";
        const double clip_len = HOURS3 / CLIPS;
        for (int i = 0; i < CLIPS; ++i) {
            Clip c;
            c.scene = i + 1;
            c.image = std::to_string(i + 1) + ".png";
            c.start = i * clip_len;
            c.end = c.start + clip_len;
            c.score = 80;
            project.images[c.image] = file;
            project.timeline.clips.push_back(c);
        }
        project.timeline.duration = HOURS3;
        std::vector<Subtitle> subs;
        const double sub_len = HOURS3 / SUBTITLES;
        for (int i = 0; i < SUBTITLES; ++i)
            subs.push_back({i + 1, i * sub_len, (i + 1) * sub_len,
                            "subtitle number " + std::to_string(i + 1) + " of the narration", ""});
        WaveformResult wave;
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> level(0.0f, 1.0f);
        wave.peaks.resize(static_cast<std::size_t>(HOURS3 * 100));
        for (float& p : wave.peaks) p = level(rng);
        wave.duration = HOURS3;
        model.set_project(&project);
        canvas.resize(WIDTH, HEIGHT);
        canvas.set_context(&model, &stack, &project.images, &thumbs, 30);
        canvas.set_subtitles(std::move(subs));
        canvas.set_duration(HOURS3);
        canvas.set_waveform(std::move(wave), "narration.wav");
    }

    void view(double pps, double offset) {
        if (pps > 0)
            canvas.set_zoom(pps);
        else
            canvas.zoom_fit();
        canvas.set_offset(offset);
        canvas.set_playhead(offset + 3, false);
    }

    void paint() {
        QPainter painter(&image);
        canvas.paint_to(painter);
    }
};

LongProject& project() {
    static auto* p = new LongProject();
    return *p;
}

// range(0): 0 fitted, else pixels per second. range(1): 1 scrolls a little before every
// paint, so the waveform strip and the visible ranges are rebuilt each time; 0 repaints
// an unchanged view (as during playback, where only the playhead moves).
void BM_Repaint(benchmark::State& state) {
    LongProject& p = project();
    const double pps = static_cast<double>(state.range(0));
    const bool scroll = state.range(1) != 0;
    const double base = pps > 0 ? HOURS3 / 2 : 0;
    p.view(pps, base);
    int step = 0;
    for (auto _ : state) {
        if (scroll) p.canvas.set_offset(base + (++step % 2) * 7.0 / p.canvas.pps());
        p.paint();
        benchmark::DoNotOptimize(p.image.constBits());
    }
    state.counters["pps"] = p.canvas.pps();
}
BENCHMARK(BM_Repaint)
    ->ArgsProduct({{0, 80, 3000}, {0, 1}})
    ->ArgNames({"pps", "scroll"})
    ->Unit(benchmark::kMillisecond);

void send_mouse(QWidget& w, QEvent::Type type, QPointF pos) {
    QMouseEvent event(type, pos, w.mapToGlobal(pos), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

// One mouse move of a clip drag in the middle of the project at 80 px/s: the silent model
// change, the caches it drops, the snap, and the repaint.
void BM_DragStep(benchmark::State& state) {
    LongProject& p = project();
    p.view(80, HOURS3 / 2);
    // Room to move: the next clip is taken away, as touching neighbours would hold it.
    const Clip* clip = p.model.clip_at(HOURS3 / 2 + 5);
    if (const Clip* next = p.model.neighbors(clip->id).second) p.model.remove_clip(next->id);
    clip = p.model.clip_at(HOURS3 / 2 + 5);
    const double y = IMAGE_TRACK.top + 30;
    const double x = p.canvas.time_to_x((clip->start + clip->end) / 2);
    send_mouse(p.canvas, QEvent::MouseButtonPress, {x, y});
    int step = 0;
    for (auto _ : state) {
        send_mouse(p.canvas, QEvent::MouseMove, {x + (++step % 2 ? 9 : -9), y});
        p.paint();
        benchmark::DoNotOptimize(p.image.constBits());
    }
    p.canvas.cancel_drag();
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vf

int main(int argc, char** argv) {
    return vf::bench::run_with_application(argc, argv);
}
