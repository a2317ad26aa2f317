#include "media_fixture.h"

#include <QProcess>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace vf::test {

void run_tool(const QString& program, const QStringList& args) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        throw std::runtime_error((program + " " + args.join(' ') + " failed: ").toStdString() +
                                 process.readAll().toStdString());
}

MediaDir::MediaDir() {
    if (!dir_.isValid()) throw std::runtime_error("cannot create a temporary folder");
}

std::string MediaDir::path(const std::string& name) const {
    return dir_.filePath(QString::fromStdString(name)).toStdString();
}

std::string MediaDir::tone_wav(const std::string& name, double lead, double tone, double tail,
                               int rate, int channels) {
    const std::string out = path(name);
    run_tool("sox", {"-r", QString::number(rate), "-c", QString::number(channels), "-n", "-b", "16",
                     QString::fromStdString(out), "synth", QString::number(tone), "sine", "440",
                     "vol", "0.5", "pad", QString::number(lead), QString::number(tail)});
    return out;
}

std::string MediaDir::encode(const std::string& source, const std::string& name,
                             const QStringList& extra) {
    const std::string out = path(name);
    run_tool("ffmpeg", QStringList{"-nostdin", "-loglevel", "error", "-y", "-i",
                                   QString::fromStdString(source)} +
                           extra + QStringList{QString::fromStdString(out)});
    return out;
}

std::string MediaDir::write(const std::string& name, const std::string& bytes) {
    const std::string out = path(name);
    std::ofstream file(out, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + out);
    return out;
}

double onset_seconds(const std::vector<float>& samples, int rate, int channels, float threshold,
                     int channel) {
    for (size_t i = static_cast<size_t>(channel); i < samples.size();
         i += static_cast<size_t>(channels))
        if (std::fabs(samples[i]) >= threshold)
            return static_cast<double>(i / static_cast<size_t>(channels)) / rate;
    return -1.0;
}

double rms(const std::vector<float>& samples, int rate, int channels, double from, double to,
           int channel) {
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    const size_t a = std::min(frames, static_cast<size_t>(from * rate));
    const size_t b = std::min(frames, static_cast<size_t>(to * rate));
    if (b <= a) return 0.0;
    double sum = 0.0;
    for (size_t f = a; f < b; ++f) {
        const double s = samples[f * static_cast<size_t>(channels) + static_cast<size_t>(channel)];
        sum += s * s;
    }
    return std::sqrt(sum / static_cast<double>(b - a));
}

}  // namespace vf::test
