// Only media reach a draft: every file the export would copy is judged by its content
// before anything is written, and files kept outside the project's folders are listed.
#include <gtest/gtest.h>

#include "capcut/exporter.h"
#include "capcut/media_kind.h"
#include "export_test_support.h"

namespace vf::test {
namespace {

// Each case pairs a short head of bytes with the kind media_kind_of_bytes must return. Some heads
// share their first letters with a media header but go on differently, such as the RIFF head
// followed by JUNK or the text beginning with BM. Those must come out Other, so the judgement
// cannot rest on the first few bytes alone. An empty head is Unreadable, not Other.
TEST(MediaKind, JudgedByTheFirstBytes) {
    using namespace std::string_literals;
    struct Case {
        std::string head;
        MediaKind kind;
    };
    const Case cases[] = {
        {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s, MediaKind::Image},
        {"\xFF\xD8\xFF\xE0\0\x10JFIF"s, MediaKind::Image},
        {"GIF89a\x01\0"s, MediaKind::Image},
        {"RIFF\x10\0\0\0WEBPVP8 "s, MediaKind::Image},
        {"\0\0\0\x18"
         "ftypheic\0\0\0\0"s,
         MediaKind::Image},
        {"BM\x36\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0"s, MediaKind::Image},
        {"\0\0\0\x18"
         "ftypisom\0\0\x02\0"s,
         MediaKind::Video},
        {"\x1A\x45\xDF\xA3\x93\x42\x82\x88matroska"s, MediaKind::Video},
        {"\0\0\0\x08wide\0\0\0\0mdat"s, MediaKind::Video},
        {"\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9"s, MediaKind::Video},
        {"\xFF\xF1\x50\x80"s, MediaKind::Audio},
        {"Feelfree to read this text"s, MediaKind::Other},
        {"RIFF\x24\0\0\0WAVEfmt "s, MediaKind::Audio},
        {"ID3\x03\0\0\0\0\0\0"s, MediaKind::Audio},
        {"\xFF\xFB\x90\x64"s, MediaKind::Audio},
        {"OggS\0\x02"s, MediaKind::Audio},
        {"fLaC\0\0\0\x22"s, MediaKind::Audio},
        {"\0\0\0\x1C"
         "ftypM4A \0\0\0\0"s,
         MediaKind::Audio},
        {"root:x:0:0:root:/root:/bin/bash\n"s, MediaKind::Other},
        {"BMW owners club\n"s, MediaKind::Other},
        {"RIFF\x10\0\0\0JUNK"s, MediaKind::Other},
        {"{\"images\": {}}"s, MediaKind::Other},
        {""s, MediaKind::Unreadable},
    };
    // PrintToString shows the failing head with its bytes escaped, since many heads hold NULs and
    // unprintable bytes.
    for (const Case& c : cases)
        EXPECT_EQ(media_kind_of_bytes(c.head), c.kind) << ::testing::PrintToString(c.head);
}

// Each test starts from a small template draft, a narration file of wav bytes lasting 2 s, and one
// 8x8 still as clip 1 under the project's img folder. Tests then add clips or overwrite files and
// call run().
class ExportMediaTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_gui_app();
        template_ = write_small_draft(temp_ / "template");
        project_.paths.images_dir = (temp_ / "project" / "img").string();
        project_.paths.audio = (temp_ / "project" / "narr.wav").string();
        write_file(*project_.paths.audio, wav_stub());
        project_.audio_duration = 2.0;
        add_clip("01.png", temp_ / "project" / "img" / "01.png");
        make_still(temp_ / "project" / "img" / "01.png", 8, 8);
        fs::create_directories(out_);
        options_.template_dir = template_.string();
        options_.output_parent = out_.string();
        options_.export_name = "story";
    }
    // Registers the file under name in project_.images and appends a one-second clip after the
    // last one. With one clip already present, the new one gets scene 2 and spans 1 s to 2 s.
    void add_clip(const std::string& name, const fs::path& file) {
        project_.images[name] = file.string();
        Clip clip;
        clip.scene = static_cast<int>(project_.timeline.clips.size()) + 1;
        clip.image = name;
        clip.start = static_cast<double>(project_.timeline.clips.size());
        clip.end = clip.start + 1;
        project_.timeline.clips.push_back(clip);
    }
    // A fresh Exporter is built on every call, so runs in a loop share no exporter state. The fake
    // tools report narr.wav as 2 s, matching project_.audio_duration.
    ExportResult run() {
        return Exporter("", fake_tools({{"clip.mp4", 1.0}}, {{"narr.wav", 2.0}}))
            .export_project(project_, options_);
    }
    TempFolder temp_;
    fs::path template_;
    // Built from temp_, which works only because temp_ is declared above and so is constructed
    // first.
    fs::path out_ = temp_ / "out";
    Project project_;
    ExportOptions options_;
};

// Each pass points the same name 02.png at a file outside the project holding plain text, no
// bytes, or audio bytes. Each must be refused through its images entry with EX_MEDIA before
// anything reaches out_. The .png name shows that the extension is not what gets judged.
TEST_F(ExportMediaTest, NonMediaIsRefusedByItsProjectEntryAndNothingIsWritten) {
    struct Case {
        std::string bytes;
        std::string kind;
    };
    const Case cases[] = {
        {"root:x:0:0:root:/root:/bin/bash\n", "not a media file"},
        {"", "unreadable"},
        {wav_stub(), "audio"},
    };
    for (const Case& c : cases) {
        const fs::path secret = temp_ / "elsewhere" / "passwd.png";
        write_file(secret, c.bytes);
        project_.images["02.png"] = secret.string();
        // The file is rewritten each pass, but the clip is added only once, so the timeline keeps
        // exactly two clips.
        if (project_.timeline.clips.size() < 2) add_clip("02.png", secret);
        const ExportResult result = run();
        EXPECT_FALSE(result.success);
        const ValidationIssue* issue = find_code(result.report, "EX_MEDIA");
        ASSERT_TRUE(issue) << result.report.summary();
        EXPECT_EQ(issue->message,
                  "Project entry images[\"02.png\"] is not an image or video file (" + c.kind +
                      "): " + secret.string());
        // The output folder stays empty after every refused run, including runs that follow
        // earlier failures, so checking happens before writing.
        EXPECT_TRUE(fs::is_empty(out_));
    }
    // Pointing 02.png back at the good still leaves the narration as the only bad file. Its bytes
    // open with RIFF yet are not audio, and the issue must name paths.audio.
    project_.images["02.png"] = (temp_ / "project" / "img" / "01.png").string();
    write_file(*project_.paths.audio, "RIFF but not really");
    const ExportResult result = run();
    EXPECT_FALSE(result.success);
    ASSERT_TRUE(find_code(result.report, "EX_MEDIA")) << result.report.summary();
    EXPECT_NE(find_code(result.report, "EX_MEDIA")->message.find("paths.audio"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(out_));
}

TEST_F(ExportMediaTest, AnImageNoEditorCanPlaceIsRefusedByName) {
    using namespace std::string_literals;
    const fs::path huge = temp_ / "project" / "img" / "huge.png";
    // A real header with its sides rewritten to 60000 (0x0000EA60).
    make_still(huge, 8, 8);
    // Only the header's claimed size grows past 16384 a side; the small pixel data stays as made.
    std::string bytes = read_file(huge);
    bytes.replace(16, 8, "\0\0\xEA\x60\0\0\xEA\x60"s);
    write_file(huge, bytes);
    add_clip("huge.png", huge);
    const ExportResult result = run();
    EXPECT_FALSE(result.success);
    const ValidationIssue* issue = find_code(result.report, "EX_IMAGE_SIZE");
    ASSERT_TRUE(issue) << result.report.summary();
    EXPECT_EQ(issue->message,
              "Project entry images[\"huge.png\"] claims 60000x60000 pixels, more than 16384 a "
              "side; video editors cannot place it: " +
                  huge.string());
    EXPECT_TRUE(fs::is_empty(out_));
}

// A still and a video kept outside the project's folders are both copied and the export succeeds.
// Each gets one EX_OUTSIDE message naming its images entry, in clip order. The 01.png still inside
// img is not listed, so the list holds exactly two messages.
TEST_F(ExportMediaTest, MediaOutsideTheProjectFoldersIsCopiedAndListed) {
    const fs::path picture = temp_ / "pictures" / "holiday.png";
    make_still(picture, 8, 8, 3);
    add_clip("holiday.png", picture);
    const fs::path video = temp_ / "videos" / "clip.mp4";
    write_file(video, mp4_stub());
    add_clip("clip.mp4", video);
    const ExportResult result = run();
    ASSERT_TRUE(result.success) << result.report.summary();
    std::vector<std::string> listed;
    for (const ValidationIssue& issue : result.report.issues)
        if (issue.code == "EX_OUTSIDE") listed.push_back(issue.message);
    EXPECT_EQ(listed, (std::vector<std::string>{
                          "Project entry images[\"holiday.png\"] lies outside the project's "
                          "folders and is copied into the draft: " +
                              picture.string(),
                          "Project entry images[\"clip.mp4\"] lies outside the project's "
                          "folders and is copied into the draft: " +
                              video.string()}));
}

}  // namespace
}  // namespace vf::test
