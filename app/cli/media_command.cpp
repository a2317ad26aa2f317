// velnor-fenzo-cli media: what a media file holds, and its sound as a plain WAV file, for
// users chasing a narration or video file the build refuses.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>

#include "audio/media_decoder.h"
#include "audio/media_probe.h"
#include "audio/wav_file.h"
#include "cli/cli_support.h"
#include "cli/commands.h"

namespace vf::cli {
namespace {

// This text is printed for --help and after every usage error.
const char* MEDIA_HELP =
    "Usage: velnor-fenzo-cli media probe FILE [--json]\n"
    "       velnor-fenzo-cli media decode FILE --out OUT.wav [--rate HZ] [--mono]\n"
    "       velnor-fenzo-cli media decode FILE --raw --rate HZ [--mono]\n\n"
    "Reads a sound or video file the way a build does.\n\n"
    "  probe FILE     show the length (to the microsecond; decoded exactly for sound\n"
    "                 files), the container, the sound's codec, sample rate and channels,\n"
    "                 and the video's codec, size and frame rate when there is one\n"
    "  --json         print the result as a JSON object instead\n"
    "  decode FILE    decode the sound into a 16-bit PCM WAV file\n"
    "  --out OUT.wav  the WAV file to write (replaced only once decoding succeeded)\n"
    "  --rate HZ      sample rate of the WAV file, 1000-384000 (default: the file's own)\n"
    "  --mono         mix all channels into one\n"
    "  --raw          write the samples to standard output instead, as 32-bit floats in\n"
    "                 this machine's byte order, channels interleaved (for programs that\n"
    "                 read the sound; needs --rate)\n"
    "  --help         show this help\n";

std::string describe_channels(int channels) {
    // Gives "1 channel" but "2 channels".
    return channels == 1 ? "1 channel" : fmt::format("{} channels", channels);
}

nlohmann::json probe_json(const std::string& path, const MediaInfo& info) {
    nlohmann::json out{{"file", path},
                       {"container", info.container},
                       {"duration_seconds", std::round(info.seconds * 1e6) / 1e6},
                       {"audio", nullptr},
                       {"video", nullptr}};
    if (info.audio)
        out["audio"] = {{"codec", info.audio->codec},
                        {"sample_rate", info.audio->sample_rate},
                        {"channels", info.audio->channels}};
    if (info.video)
        out["video"] = {{"codec", info.video->codec},
                        {"width", info.video->width},
                        {"height", info.video->height},
                        {"frames_per_second", info.video->frames_per_second}};
    return out;
}

void print_probe(const std::string& path, const MediaInfo& info) {
    std::cout << "file:      " << path << "\n"
              << "container: " << info.container << "\n"
              << fmt::format("duration:  {:.6f} s\n", info.seconds);
    if (info.audio)
        std::cout << fmt::format("audio:     {}, {} Hz, {}\n", info.audio->codec,
                                 info.audio->sample_rate, describe_channels(info.audio->channels));
    if (info.video)
        std::cout << fmt::format("video:     {}, {}x{}, {:.3f} frames/s\n", info.video->codec,
                                 info.video->width, info.video->height,
                                 info.video->frames_per_second);
}

int run_probe(const std::string& path, bool json) {
    // Errors from probe_media propagate to run_media, which prints them and returns 1.
    const MediaInfo info = probe_media(path);
    if (json)
        std::cout << probe_json(path, info).dump(2) << "\n";
    else
        print_probe(path, info);
    return 0;
}

std::optional<int> parse_rate(const std::string& text) {
    size_t used = 0;
    try {
        // stoi may parse only the start of the text, so used must cover all of it: for "44100Hz",
        // used is 5, not 7, and the value is rejected. Text that is out of range or not a number
        // throws, and the exception is swallowed here.
        const int rate = std::stoi(text, &used);
        if (used == text.size() && rate >= MIN_OUTPUT_RATE && rate <= MAX_OUTPUT_RATE) return rate;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

int run_decode(const std::string& path, const std::string& out, std::optional<int> rate,
               bool mono) {
    const MediaInfo info = probe_media(path);
    // A file without sound fails before any WAV writer is created.
    if (!info.audio) throw DecodeError(fmt::format("Cannot decode {}: no audio stream", path));
    // With no --rate, the file's own rate is kept. --mono forces one channel; otherwise the
    // source's channel count is used.
    const int out_rate = rate.value_or(info.audio->sample_rate);
    const int channels = mono ? 1 : info.audio->channels;
    WavWriter writer(out, out_rate, channels);
    decode_pcm(path, out_rate, channels,
               [&writer](const SampleBuffer& chunk) { writer.append(chunk); });
    // finish runs only after decode_pcm returns, so a decoding exception skips it.
    writer.finish();
    // The length comes from the frames written: 441000 frames at 44100 Hz print as 10.000000 s.
    std::cout << fmt::format("Written {}: {:.6f} s, {} Hz, {}\n", out,
                             static_cast<double>(writer.frames_written()) / out_rate, out_rate,
                             describe_channels(channels));
    return 0;
}

// Sends each chunk on as soon as it is decoded, so a reader sees progress and a stalled
// decoder shows as silence on the pipe.
int run_raw_decode(const std::string& path, const std::string& rate_text, bool mono) {
    // run_media has already checked this text with parse_rate before this function is reached.
    const int rate = std::stoi(rate_text);
    // A probe that finds no audio gives a default AudioStreamInfo, and std::max below keeps at
    // least one channel.
    const int channels = mono ? 1 : probe_media(path).audio.value_or(AudioStreamInfo{}).channels;
    // Unsyncing lets std::cout buffer on its own instead of going through C stdio on each write.
    std::ios::sync_with_stdio(false);
    decode_pcm(path, rate, std::max(channels, 1), [](const SampleBuffer& chunk) {
        // Writes the floats' raw bytes, in this machine's order, as the help describes.
        std::cout.write(reinterpret_cast<const char*>(chunk.data()),
                        static_cast<std::streamsize>(chunk.size() * sizeof(float)));
        std::cout.flush();
        // A failed write throws, which stops decoding; run_media reports it with exit code 1.
        if (!std::cout) throw std::runtime_error("cannot write to standard output");
    });
    return 0;
}

int run_media(const Args& args) {
    OptionReader reader;
    // The action word and the file name both arrive as positionals.
    reader.allow_positionals();
    for (const char* name : {"out", "rate"}) reader.add_value(name);
    for (const char* name : {"json", "mono", "raw"}) reader.add_flag(name);
    std::string error = reader.parse(args);
    const std::vector<std::string> words = reader.positionals();
    // These checks run only when parsing succeeded and no help was asked for, and the first
    // failing check sets the error. For example, "decode a.mp3 --raw" without --rate gives "--raw
    // needs --rate and no --out".
    if (error.empty() && !reader.help_asked()) {
        if (words.empty() || (words[0] != "probe" && words[0] != "decode"))
            error = words.empty() ? "say probe or decode"
                                  : "unknown action '" + words[0] + "' (probe or decode)";
        else if (words.size() != 2)
            error = words.size() < 2 ? words[0] + " needs one FILE" : "give one FILE only";
        else if (words[0] == "decode" && !reader.value("out") && !reader.flag("raw"))
            error = "decode needs --out OUT.wav or --raw";
        else if (reader.flag("raw") && (reader.value("out") || !reader.value("rate")))
            error = "--raw needs --rate and no --out";
        else if (reader.value("rate") && !parse_rate(*reader.value("rate")))
            error = fmt::format("--rate takes a whole number from {} to {}", MIN_OUTPUT_RATE,
                                MAX_OUTPUT_RATE);
    }
    // Past this point, words holds exactly an action and one file, and the options the action
    // needs are present.
    if (auto code = finish_usage("media", error, reader.help_asked(), MEDIA_HELP)) return *code;
    try {
        if (words[0] == "probe") return run_probe(words[1], reader.flag("json"));
        if (reader.flag("raw"))
            return run_raw_decode(words[1], *reader.value("rate"), reader.flag("mono"));
        // Parsed again here; the check above has already proved the text is valid.
        const auto rate = reader.value("rate") ? parse_rate(*reader.value("rate")) : std::nullopt;
        return run_decode(words[1], *reader.value("out"), rate, reader.flag("mono"));
    } catch (const std::exception& e) {
        std::cerr << "velnor-fenzo-cli media: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace

Command media_command() {
    return {"media", "show what a sound or video file holds, or decode its sound to WAV",
            run_media};
}

}  // namespace vf::cli
