#pragma once
// Where the timeline editor gets its clip thumbnails: a cache that answers at once, with
// the picture or without one, and tells when a picture that was missing has arrived. The
// editor depends only on this, so any image cache can serve it through a small adapter.
#include <QObject>
#include <QPixmap>
#include <QString>
#include <functional>
#include <utility>

namespace vf {

class ThumbnailSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // The thumbnail of an image file at that height, or a null pixmap when it is not
    // available yet (or never will be). Must not block on decoding a video.
    virtual QPixmap thumbnail(const QString& path, int height) = 0;

signals:
    // A thumbnail that was asked for and missing can now be had.
    void imageReady(const QString& path);
};

// A thumbnail source that asks a function: the adapter for a cache of another type.
// Connect the cache's own ready signal to notify_ready.
class CallbackThumbnailSource : public ThumbnailSource {
    Q_OBJECT

public:
    using Lookup = std::function<QPixmap(const QString& path, int height)>;
    explicit CallbackThumbnailSource(Lookup lookup, QObject* parent = nullptr)
        : ThumbnailSource(parent), lookup_(std::move(lookup)) {}
    QPixmap thumbnail(const QString& path, int height) override {
        return lookup_ ? lookup_(path, height) : QPixmap();
    }

public slots:
    void notify_ready(const QString& path) { emit imageReady(path); }

private:
    Lookup lookup_;
};

}  // namespace vf
