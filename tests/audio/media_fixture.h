#pragma once
// Generates the media files the audio tests decode: tones with sox, encodings with
// ffmpeg, speech with espeak-ng. Nothing is committed; everything goes to a temporary
// folder.
#include <QStringList>
#include <QTemporaryDir>
#include <string>
#include <vector>

namespace vf::test {

// Runs a tool without a shell; throws std::runtime_error with its output on failure.
void run_tool(const QString& program, const QStringList& args);

class MediaDir {
public:
    MediaDir();
    std::string path(const std::string& name) const;

    // A sine tone at 440 Hz and half amplitude with silence before and after, as a
    // 16-bit WAV at the given rate and channel count. Returns the file's path.
    std::string tone_wav(const std::string& name, double lead, double tone, double tail,
                         int rate = 44100, int channels = 1);
    // Re-encodes a file with ffmpeg; extra are ffmpeg output options (codec, rate).
    std::string encode(const std::string& source, const std::string& name,
                       const QStringList& extra = {});
    std::string write(const std::string& name, const std::string& bytes);

private:
    QTemporaryDir dir_;
};

// The position (seconds) of the first sample of a channel whose magnitude reaches
// the threshold; -1 when none does.
double onset_seconds(const std::vector<float>& samples, int rate, int channels, float threshold,
                     int channel = 0);

// Root mean square of a channel over [from, to) seconds.
double rms(const std::vector<float>& samples, int rate, int channels, double from, double to,
           int channel = 0);

}  // namespace vf::test
