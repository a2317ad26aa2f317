// Media decoding, waveform extraction and narration transcription speed.
//
// The narration is generated on first use with espeak-ng, sox and ffmpeg into a folder
// under the system's temporary folder and reused afterwards: a story of about ten
// minutes read scene by scene with pauses between the scenes, as WAV and as MP3, and a
// three-hour tone for the waveform's memory use.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

#include "audio/audio_probe.h"
#include "audio/media_backend.h"
#include "audio/media_decoder.h"
#include "audio/wav_file.h"
#include "audio/waveform_loader.h"
#include "run_tool.h"
#include "speech/transcriber.h"

namespace {

using vf::bench::run_tool;

// Sentences from a small grammar, so that the story reads naturally enough for the
// recognizer while never repeating itself exactly.
std::string make_story(int scenes, int sentences_per_scene) {
    const char* subjects[] = {"the old fisherman", "a young girl",       "the tired soldier",
                              "her brother",       "the village doctor", "a quiet stranger",
                              "the captain",       "my grandmother"};
    const char* verbs[] = {"walked slowly towards",
                           "looked for a long time at",
                           "remembered",
                           "painted",
                           "carried a lantern to",
                           "wrote a letter about",
                           "sang quietly near",
                           "waited patiently beside"};
    const char* objects[] = {"the broken lighthouse",   "the frozen river", "a small wooden boat",
                             "the empty market square", "the green hills",  "an abandoned house",
                             "the harbour wall",        "the dark forest"};
    const char* endings[] = {"before the sun went down",   "while the rain was falling",
                             "on a cold winter morning",   "without saying a single word",
                             "as the bells began to ring", "when nobody was watching"};
    std::mt19937 rng(2024);
    auto pick = [&rng](const auto& list) {
        return std::string(
            list[std::uniform_int_distribution<size_t>(0, std::size(list) - 1)(rng)]);
    };
    std::string story;
    for (int s = 0; s < scenes; ++s) {
        std::string scene;
        for (int k = 0; k < sentences_per_scene; ++k) {
            std::string sentence = pick(subjects) + " " + pick(verbs) + " " + pick(objects) + " " +
                                   pick(endings) + ".";
            sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
            scene += (k ? " " : "") + sentence;
        }
        story += scene + "\n";
    }
    return story;
}

struct BenchMedia {
    QString folder;
    std::string story;
    std::string wav;
    std::string mp3;
    std::string long_tone;
    double seconds = 0.0;
};

const BenchMedia& media() {
    static const BenchMedia m = [] {
        BenchMedia b;
        b.folder = QDir::temp().filePath("vf-media-bench");
        QDir().mkpath(b.folder);
        b.story = make_story(22, 6);  // about ten minutes
        b.wav = QDir(b.folder).filePath("narration.wav").toStdString();
        b.mp3 = QDir(b.folder).filePath("narration.mp3").toStdString();
        b.long_tone = QDir(b.folder).filePath("three_hours.wav").toStdString();
        // The cached narration must be a reading of this very story.
        const std::string story_path = QDir(b.folder).filePath("story.txt").toStdString();
        std::ostringstream cached;
        cached << std::ifstream(story_path).rdbuf();
        if (cached.str() != b.story || !QFileInfo::exists(QString::fromStdString(b.mp3))) {
            QStringList parts;
            std::istringstream scenes(b.story);
            int i = 0;
            for (std::string scene; std::getline(scenes, scene); ++i) {
                const QString part = QDir(b.folder).filePath(QString("scene%1.wav").arg(i));
                run_tool("espeak-ng", {"-v", "en-us", "-w", part, QString::fromStdString(scene)});
                parts << part << QDir(b.folder).filePath("gap.wav");
            }
            run_tool("sox", {"-n", "-r", "22050", "-c", "1", "-b", "16",
                             QDir(b.folder).filePath("gap.wav"), "trim", "0", "1.0"});
            run_tool("sox", parts << QString::fromStdString(b.wav));
            run_tool("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-i",
                                QString::fromStdString(b.wav), "-ar", "44100", "-c:a", "libmp3lame",
                                "-b:a", "128k", QString::fromStdString(b.mp3)});
            std::ofstream(story_path) << b.story;
        }
        if (!QFileInfo::exists(QString::fromStdString(b.long_tone)))
            run_tool("sox", {"-n", "-r", "8000", "-c", "1", "-b", "16",
                             QString::fromStdString(b.long_tone), "synth", "3:00:00", "sine", "220",
                             "vol", "0.5"});
        b.seconds = vf::get_audio_duration(b.wav).value_or(0.0);
        return b;
    }();
    return m;
}

long status_kb(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    return 0;
}

void BM_DecodeMp3To16kMono(benchmark::State& state) {
    const auto& m = media();
    size_t samples = 0;
    for (auto _ : state) samples = vf::decode_pcm(m.mp3, 16000, 1).size();
    state.counters["audio_s"] = static_cast<double>(samples) / 16000.0;
    // Seconds of audio decoded per second of wall time.
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(samples) / 16000.0 * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeMp3To16kMono)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

vf::WaveformResult load_waveform(const std::string& path) {
    vf::WaveformLoader loader(QString::fromStdString(path));
    vf::WaveformResult result;
    QObject::connect(&loader, &vf::WaveformLoader::loaded,
                     [&result](const vf::WaveformResult& r) { result = r; });
    loader.start();
    loader.wait();
    QCoreApplication::processEvents();
    return result;
}

void BM_WaveformOfMp3(benchmark::State& state) {
    const auto& m = media();
    vf::WaveformResult result;
    for (auto _ : state) result = load_waveform(m.mp3);
    state.counters["peaks"] = static_cast<double>(result.peaks.size());
    state.counters["x_realtime"] = benchmark::Counter(
        result.duration * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WaveformOfMp3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_WaveformOfThreeHours(benchmark::State& state) {
    const auto& m = media();
    load_waveform(m.mp3);                           // libraries and plugins loaded before counting
    std::ofstream("/proc/self/clear_refs") << "5";  // restart the peak resident size count
    const long before = status_kb("VmRSS:");
    vf::WaveformResult result;
    for (auto _ : state) result = load_waveform(m.long_tone);
    state.counters["peaks_MB"] = static_cast<double>(result.peaks.size() * sizeof(float)) / 1e6;
    // Peak memory above the start, with the finished peaks still held.
    state.counters["peak_rss_growth_MB"] =
        static_cast<double>(status_kb("VmHWM:") - before) / 1000.0;
    state.counters["x_realtime"] = benchmark::Counter(
        result.duration * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WaveformOfThreeHours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_TranscribeWithStory(benchmark::State& state) {
    const auto& m = media();
    size_t blocks = 0;
    for (auto _ : state) {
        vf::AudioTranscriber transcriber;
        transcriber.set_script(m.story);
        const std::string srt =
            transcriber.transcribe(vf::decode_pcm(m.mp3, vf::WHISPER_SAMPLE_RATE, 1), m.mp3);
        blocks = static_cast<size_t>(std::count(srt.begin(), srt.end(), '>'));
    }
    state.counters["audio_s"] = m.seconds;
    state.counters["subtitles"] = static_cast<double>(blocks);
    // Real-time factor: seconds of work per second of audio.
    state.counters["rtf"] =
        benchmark::Counter(m.seconds * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TranscribeWithStory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The same narration over a quiet chord with a slow swell, 20 dB below the voice: the
// pauses that place the cuts are then never silent.
const std::string& narration_under_music() {
    static const std::string path = [] {
        const auto& m = media();
        const std::string out = QDir(m.folder).filePath("narration_music.wav").toStdString();
        if (QFileInfo::exists(QString::fromStdString(out))) return out;
        const QString bed = QDir(m.folder).filePath("music.wav");
        run_tool("sox", {"-n",   "-r",      "16000", "-c",    "3",
                         "-b",   "16",      bed,     "synth", QString::number(m.seconds + 1.0),
                         "sine", "196",     "sine",  "247",   "sine",
                         "294",  "tremolo", "0.4",   "35",    "remix",
                         "-"});
        const auto voice = vf::decode_pcm(m.wav, vf::WHISPER_SAMPLE_RATE, 1);
        const auto music = vf::decode_pcm(bed.toStdString(), vf::WHISPER_SAMPLE_RATE, 1);
        const auto rms = [](const std::vector<float>& pcm) {
            double sum = 0.0;
            size_t n = 0;
            for (size_t f = 0; f + 320 <= pcm.size(); f += 320) {
                double e = 0.0;
                for (size_t i = f; i < f + 320; ++i) e += double(pcm[i]) * pcm[i];
                if (e / 320.0 < 1e-5) continue;  // silence does not count
                sum += e;
                n += 320;
            }
            return n ? std::sqrt(sum / static_cast<double>(n)) : 1.0;
        };
        const double gain = rms(voice) / rms(music) * 0.1;  // 20 dB below
        std::vector<float> mix(voice.size());
        for (size_t i = 0; i < mix.size(); ++i)
            mix[i] = voice[i] + static_cast<float>(gain) * (i < music.size() ? music[i] : 0.0f);
        vf::write_wav(out, mix, vf::WHISPER_SAMPLE_RATE, 1);
        return out;
    }();
    return path;
}

void BM_TranscribeUnderMusic(benchmark::State& state) {
    const auto& m = media();
    const std::string& audio = narration_under_music();
    size_t blocks = 0;
    for (auto _ : state) {
        vf::AudioTranscriber transcriber;
        transcriber.set_script(m.story);
        const std::string srt =
            transcriber.transcribe(vf::decode_pcm(audio, vf::WHISPER_SAMPLE_RATE, 1), audio);
        blocks = static_cast<size_t>(std::count(srt.begin(), srt.end(), '>'));
    }
    state.counters["audio_s"] = m.seconds;
    state.counters["subtitles"] = static_cast<double>(blocks);
    state.counters["rtf"] =
        benchmark::Counter(m.seconds * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TranscribeUnderMusic)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    vf::prefer_gstreamer_backend();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
