// Damaged and impostor media files: each gives a clear reason or the sound it really
// holds, quickly, through every reader (decoding, length, probing, video frames).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <optional>

#include "audio/audio_probe.h"
#include "audio/media_decoder.h"
#include "audio/media_probe.h"
#include "audio/video_frames.h"
#include "audio/video_reader.h"
#include "media_fixture.h"
#include "support/test_support.h"
#include "support/wav_bytes.h"

namespace {

using vf::test::MediaDir;

// No reader may take longer than this on a file of a few seconds, however damaged.
constexpr qint64 TIME_LIMIT_MS = 5000;

class BadMedia : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        media_ = new MediaDir;
        const std::string tone = media_->tone_wav("tone.wav", 0.3, 1.0, 0.2, 44100, 2);
        mp3_ = vf::test::read_file(media_->encode(tone, "tone.mp3", {"-c:a", "libmp3lame"}));
        m4a_ = vf::test::read_file(media_->encode(tone, "tone.m4a", {"-c:a", "aac"}));
    }
    static void TearDownTestSuite() {
        delete media_;
        media_ = nullptr;
    }
    static inline MediaDir* media_ = nullptr;
    static inline std::string mp3_;
    static inline std::string m4a_;
};

// An ID3v2 tag of `size` bytes of padding (a big embedded cover does the same).
std::string id3_tag(std::uint32_t size) {
    std::string tag = std::string("ID3\x04\x00\x00", 6);
    for (int shift : {21, 14, 7, 0}) tag += static_cast<char>((size >> shift) & 0x7F);
    return tag + std::string(size, '\0');
}

TEST_F(BadMedia, EachSoundFileGivesItsSoundOrAReason) {
    const struct {
        std::string name;
        std::string bytes;
        std::optional<double> seconds;  // the sound it holds, or absent for a refusal
        std::string reason;             // the refusal's reason; empty: any
    } cases[] = {
        {"empty.mp3", "", std::nullopt, "the file is empty or too short"},
        {"notes.wav", "These are my notes, not a recording.\n", std::nullopt,
         "not a sound file this program reads (unrecognised header)"},
        {"notes.mp3", std::string(20000, 'x'), std::nullopt,
         "not a sound file this program reads (unrecognised header)"},
        {"cut.mp3", mp3_.substr(0, mp3_.size() / 3), 0.5, ""},
        // The index an MP4 keeps at its end is gone with the second half.
        {"cut.m4a", m4a_.substr(0, m4a_.size() / 2), std::nullopt, ""},
        {"big_id3.mp3", id3_tag(20u << 20) + mp3_, 1.5, ""},
        {"lying_length.wav", vf::test::pack_wav({.data_size = 0x7FFFFFF0, .seconds = 1.0}), 1.0,
         ""},
        {"huge_rate.wav", vf::test::huge_rate_wav(), std::nullopt,
         "sample rate 2147483647 Hz is outside 8000-384000 Hz"},
        {"flipped_tag.wav", vf::test::flipped_tag_wav(), std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = media_->write(c.name, c.bytes);
        QElapsedTimer clock;
        clock.start();
        if (c.seconds) {
            const auto pcm = vf::decode_pcm(path, 16000, 1);
            EXPECT_NEAR(static_cast<double>(pcm.size()) / 16000, *c.seconds, 0.06);
            EXPECT_NEAR(vf::get_audio_duration(path).value_or(-1.0), *c.seconds, 0.06);
            EXPECT_NEAR(vf::probe_media(path).seconds, *c.seconds, 0.06);
        } else {
            try {
                vf::decode_pcm(path, 16000, 1);
                ADD_FAILURE() << "decoded";
            } catch (const vf::DecodeError& e) {
                const std::string prefix = "Cannot decode " + path + ": ";
                const std::string message = e.what();
                ASSERT_EQ(message.rfind(prefix, 0), 0u) << message;
                if (!c.reason.empty()) {
                    EXPECT_EQ(message.substr(prefix.size()), c.reason);
                }
            }
            EXPECT_FALSE(vf::get_audio_duration(path));
            EXPECT_THROW(vf::probe_media(path), vf::DecodeError);
        }
        EXPECT_LT(clock.elapsed(), TIME_LIMIT_MS);
    }
}

TEST_F(BadMedia, VideosWithoutPicturesAreRefusedWithTheReason) {
    const std::string sound_only =
        media_->encode(media_->path("tone.wav"), "sound.mp4", {"-c:a", "aac"});
    // The index first, then a cut right after it: frames are announced, none is there.
    const std::string indexed = media_->path("indexed.mp4");
    vf::test::run_tool("ffmpeg", {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                  "color=c=red:s=160x120:d=2:r=25", "-c:v", "libx264", "-movflags",
                                  "+faststart", QString::fromStdString(indexed)});
    const std::string whole = vf::test::read_file(indexed);
    const std::string no_frames =
        media_->write("no_frames.mp4", whole.substr(0, whole.find("mdat")));
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {sound_only, "no video stream"},
        {no_frames, "no video frames"},
        {media_->write("text.mp4", "not a video at all, only words"),
         "not a media file this program reads"},
        {media_->write("zero.mp4", ""), "the file is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        QElapsedTimer clock;
        clock.start();
        try {
            vf::av::VideoReader reader(c.path);
            reader.frame_at(1.0);
            ADD_FAILURE() << "a frame came out";
        } catch (const vf::av::MediaError& e) {
            EXPECT_EQ(std::string(e.what()), c.reason);
        }
        EXPECT_TRUE(vf::video_frame_at(c.path, 1.0).isNull());
        EXPECT_TRUE(vf::grab_last_video_frame(c.path).isNull());
        EXPECT_LT(clock.elapsed(), TIME_LIMIT_MS);
    }
}

}  // namespace
