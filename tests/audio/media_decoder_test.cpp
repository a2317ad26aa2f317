#include "audio/media_decoder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>

#include "audio/audio_probe.h"
#include "media_fixture.h"
#include "support/test_support.h"

namespace {

using vf::test::MediaDir;

class MediaDecoder : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        vf::test::ensure_gui_app();
        media_ = new MediaDir;
        // 0.3 s of silence, 1.0 s of tone, 0.2 s of silence: 1.5 s.
        ref_ = media_->tone_wav("ref.wav", 0.3, 1.0, 0.2, 44100, 1);
        ref_stereo_ = media_->tone_wav("ref2.wav", 0.3, 1.0, 0.2, 44100, 2);
    }
    static void TearDownTestSuite() {
        delete media_;
        media_ = nullptr;
    }
    static inline MediaDir* media_ = nullptr;
    static inline std::string ref_;
    static inline std::string ref_stereo_;
};

struct Encoding {
    const char* name;
    QStringList options;
    bool stereo_source;
    double length_tolerance = 0.003;
};

TEST_F(MediaDecoder, EveryFormatStartsAndEndsOnTime) {
    // MP3 encoders prime the stream with about 25 ms of extra samples and pad its end;
    // the decoder must remove both so that an MP3 lines up with the other formats.
    const Encoding encodings[] = {
        {"tone.wav", {}, false},
        {"tone.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, false},
        {"tone22k.mp3", {"-c:a", "libmp3lame", "-ar", "22050"}, true},
        {"tone.m4a", {"-c:a", "aac"}, true},
        {"tone.ogg", {"-c:a", "libvorbis"}, false},
        {"tone.opus", {"-c:a", "libopus"}, true},
        {"tone.flac", {"-c:a", "flac"}, true},
    };
    for (const auto& e : encodings) {
        const std::string source = e.stereo_source ? ref_stereo_ : ref_;
        const std::string file = media_->encode(source, e.name, e.options);
        for (const auto& [rate, channels] : {std::pair{16000, 1}, {48000, 2}}) {
            SCOPED_TRACE(std::string(e.name) + " at " + std::to_string(rate) + " Hz, " +
                         std::to_string(channels) + " ch");
            const auto pcm = vf::decode_pcm(file, rate, channels);
            ASSERT_EQ(pcm.size() % static_cast<size_t>(channels), 0u);
            const double seconds = static_cast<double>(pcm.size() / channels) / rate;
            EXPECT_NEAR(seconds, 1.5, e.length_tolerance);
            for (int c = 0; c < channels; ++c) {
                EXPECT_NEAR(vf::test::onset_seconds(pcm, rate, channels, 0.25f, c), 0.3, 0.004);
                EXPECT_NEAR(vf::test::rms(pcm, rate, channels, 0.4, 1.2, c), 0.5 / std::sqrt(2.0),
                            0.03);
                EXPECT_LT(vf::test::rms(pcm, rate, channels, 0.0, 0.25, c), 0.01);
            }
        }
    }
}

TEST_F(MediaDecoder, StreamingGivesTheSameSamples) {
    const std::string mp3 = media_->encode(ref_, "stream.mp3", {"-c:a", "libmp3lame"});
    for (const int rate : {48000, 16000, 8000, 4000}) {
        const auto whole = vf::decode_pcm(mp3, rate, 1);
        vf::SampleBuffer streamed;
        size_t chunks = 0;
        const auto rest = vf::decode_pcm(mp3, rate, 1, [&](const vf::SampleBuffer& chunk) {
            ++chunks;
            streamed.insert(streamed.end(), chunk.begin(), chunk.end());
        });
        EXPECT_TRUE(rest.empty());
        EXPECT_GT(chunks, 10u);
        EXPECT_EQ(streamed, whole) << rate;
        EXPECT_EQ(whole.size(), static_cast<size_t>(1.5 * rate)) << rate;
    }
}

TEST_F(MediaDecoder, RejectsOutputFormatsOutOfRange) {
    const struct {
        int rate;
        int channels;
        std::string message;
    } cases[] = {
        {999, 1, "sample_rate must be 1000-384000 Hz, got 999"},
        {384001, 1, "sample_rate must be 1000-384000 Hz, got 384001"},
        {-16000, 1, "sample_rate must be 1000-384000 Hz, got -16000"},
        {16000, 0, "channels must be 1-8, got 0"},
        {16000, 9, "channels must be 1-8, got 9"},
    };
    for (const auto& c : cases) {
        try {
            vf::decode_pcm(ref_, c.rate, c.channels);
            ADD_FAILURE() << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST_F(MediaDecoder, RatesThatDoNotDivideTheSourceKeepTheLength) {
    for (const int rate : {44100, 22050, 11025, 96000}) {
        const auto pcm = vf::decode_pcm(ref_, rate, 1);
        // 1.5 s at 11025 Hz is half a sample short of a whole one.
        EXPECT_NEAR(static_cast<double>(pcm.size()), 1.5 * rate, 0.5) << rate;
        EXPECT_NEAR(vf::test::onset_seconds(pcm, rate, 1, 0.25f), 0.3, 0.004) << rate;
    }
}

TEST_F(MediaDecoder, BadFilesFailWithAReason) {
    const std::string m4a = media_->encode(ref_, "whole.m4a", {"-c:a", "aac"});
    const std::string m4a_bytes = vf::test::read_file(m4a);
    ASSERT_EQ(::mkfifo(media_->path("pipe.mp3").c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string reason;  // empty: any reason Qt gives
        bool probe_duration = true;
    } cases[] = {
        {media_->write("notes.mp3", "This is a text file, not audio.\n"), ""},
        {media_->write("noise.mp3", std::string(40000, '\x5a')), ""},
        {media_->path("absent.wav"), ""},
        // Qt would block in open() until a writer appears.
        {media_->path("pipe.mp3"), "not a regular file"},
        {media_->path(""), "not a regular file"},
        // Cut before the index that ffmpeg writes at the end; depending on timing Qt
        // reports an error or never delivers a buffer.
        {media_->write("cut.m4a", m4a_bytes.substr(0, m4a_bytes.size() / 2)), "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            vf::decode_pcm(c.path, 16000, 1);
            ADD_FAILURE() << "decoded";
        } catch (const vf::DecodeError& e) {
            const std::string prefix = "Cannot decode " + c.path + ": ";
            const std::string message = e.what();
            ASSERT_EQ(message.rfind(prefix, 0), 0u) << message;
            EXPECT_GT(message.size(), prefix.size());
            if (!c.reason.empty()) {
                EXPECT_EQ(message.substr(prefix.size()), c.reason);
            }
        }
        if (c.probe_duration) {
            EXPECT_FALSE(vf::get_audio_duration(c.path));
        }
    }
}

TEST_F(MediaDecoder, CancelReturnsWhatWasDecoded) {
    // Long enough that three batches of buffers never hold all of it, however busy the
    // machine is.
    const std::string mp3 = media_->encode(media_->tone_wav("long.wav", 0.0, 30.0, 0.0),
                                           "cancel.mp3", {"-c:a", "libmp3lame"});
    int polls = 0;
    const auto part = vf::decode_pcm(mp3, 16000, 1, {}, [&] { return ++polls >= 3; });
    EXPECT_EQ(polls, 3);
    EXPECT_GT(part.size(), 0u);
    EXPECT_LT(part.size(), 15u * 16000u);

    size_t streamed = 0;
    const auto none = vf::decode_pcm(
        mp3, 16000, 1, [&](const vf::SampleBuffer& c) { streamed += c.size(); },
        [] { return true; });
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(streamed, 0u);
}

TEST_F(MediaDecoder, DurationOfEveryKind) {
    // A PCM WAV file is measured from its header, exactly; a float WAV file and an MP3
    // are decoded.
    const std::string odd = media_->path("odd.wav");
    vf::test::run_tool("sox", {"-r", "44100", "-n", "-b", "16", QString::fromStdString(odd),
                               "synth", "44101s", "sine", "300"});
    EXPECT_DOUBLE_EQ(*vf::audio_duration(odd), 44101.0 / 44100.0);
    const std::string flt = media_->path("float.WAV");
    vf::test::run_tool("sox", {QString::fromStdString(ref_), "-e", "floating-point", "-b", "32",
                               QString::fromStdString(flt)});
    EXPECT_NEAR(*vf::get_audio_duration(flt), 1.5, 0.001);
    EXPECT_NEAR(*vf::get_audio_duration(media_->encode(ref_, "d.mp3", {"-c:a", "libmp3lame"})), 1.5,
                0.002);
}

}  // namespace
