#pragma once
// Shared set-up of the timeline editor's widget tests: a widget application, a small
// project on a model and an undo stack, and events the QTest helpers do not send.
#include <QApplication>
#include <QContextMenuEvent>
#include <QUndoStack>
#include <QWheelEvent>
#include <string>
#include <vector>

#include "models/project.h"
#include "timeline/timeline_model.h"
#include "ui/widget_app.h"
#include "ui/widgets/timeline/thumbnail_source.h"

namespace vf::test {

inline Clip clip_of(double start, double end, int scene, const std::string& image) {
    Clip c;
    c.start = start;
    c.end = end;
    c.scene = scene;
    c.image = image;
    c.score = 87.4;
    return c;
}

struct EditorProject {
    Project project;
    TimelineModel model;
    QUndoStack stack;

    explicit EditorProject(std::vector<Clip> clips, double duration = 20.0) {
        project.timeline.clips = std::move(clips);
        project.timeline.duration = duration;
        model.set_project(&project);
    }
    const Clip& clip(int i) const { return model.clips()[static_cast<std::size_t>(i)]; }
};

inline void send_wheel(QWidget* widget, QPointF pos, QPoint angle, Qt::KeyboardModifiers mods) {
    QWheelEvent event(pos, widget->mapToGlobal(pos), QPoint(), angle, Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

inline void send_context_menu(QWidget* widget, QPoint pos) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &event);
}

// Thumbnails of one solid colour, counted, for tests that look at where they land.
class SolidThumbnails : public ThumbnailSource {
public:
    explicit SolidThumbnails(QColor color, int width = 40) : color_(color), width_(width) {}
    QPixmap thumbnail(const QString& path, int height) override {
        paths.push_back(path);
        QPixmap pixmap(width_, height);
        pixmap.fill(color_);
        return pixmap;
    }
    std::vector<QString> paths;

private:
    QColor color_;
    int width_;
};

}  // namespace vf::test
