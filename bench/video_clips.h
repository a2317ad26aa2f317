#pragma once
// The 1080p H.264 clips the media and preview benchmarks decode: a minute of x264 with its
// default settings except the key frame interval, generated with ffmpeg on first use under
// the system's temporary folder and reused afterwards.
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <string>

#include "run_tool.h"

namespace vf::bench {

struct VideoClip {
    int fps;
    int key_frame_interval;  // in frames
};

inline QString media_bench_file(const char* name) {
    const QString folder = QDir::temp().filePath("vf-ffmpeg-compare");
    QDir().mkpath(folder);
    return QDir(folder).filePath(name);
}

inline std::string clip_1080p(const VideoClip& clip) {
    const QString name =
        QString("clip1080_%1fps_g%2_60s.mp4").arg(clip.fps).arg(clip.key_frame_interval);
    const QString out = media_bench_file(qPrintable(name));
    if (!QFileInfo::exists(out))
        run_tool("ffmpeg",
                 {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                  QString("testsrc2=s=1920x1080:d=60:r=%1").arg(clip.fps), "-c:v", "libx264",
                  "-pix_fmt", "yuv420p", "-g", QString::number(clip.key_frame_interval), out});
    return out.toStdString();
}

}  // namespace vf::bench
