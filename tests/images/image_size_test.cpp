// Image sizes from header bytes: each format's rule on crafted headers, and the
// answers for files a real encoder wrote.
#include "images/image_size.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <string>

#include "support/test_support.h"

namespace vf {
namespace {

std::string le16(unsigned v) {
    // Little-endian: low byte first.
    return {char(v & 0xFF), char((v >> 8) & 0xFF)};
}
std::string le24(unsigned v) {
    return le16(v) + char((v >> 16) & 0xFF);
}
std::string le32(unsigned v) {
    return le16(v & 0xFFFF) + le16(v >> 16);
}
std::string be16(unsigned v) {
    // Big-endian: high byte first; be32 below puts the high half first.
    return {char((v >> 8) & 0xFF), char(v & 0xFF)};
}
std::string be32(unsigned v) {
    return be16(v >> 16) + be16(v & 0xFFFF);
}
std::string zeros(size_t n) {
    return std::string(n, '\0');
}

std::string png(unsigned w, unsigned h) {
    // 8 signature bytes, the IHDR length 13, its type, then width and height big-endian: 33 bytes
    // in all.
    return "\x89PNG\r\n\x1a\n" + be32(13) + "IHDR" + be32(w) + be32(h) + "\x08\x02" + zeros(7);
}
std::string bmp(int w, int h) {
    // "BM" and 16 zeros put width at byte 18 and height at byte 22, both little-endian 32-bit; the
    // header is 54 bytes.
    return "BM" + zeros(16) + le32(static_cast<unsigned>(w)) + le32(static_cast<unsigned>(h)) +
           zeros(28);
}
std::string riff(const std::string& chunk) {
    // The RIFF size counts the 4-byte "WEBP" tag plus the chunk.
    return "RIFF" + le32(static_cast<unsigned>(chunk.size() + 4)) + "WEBP" + chunk;
}
// JPEG segment: marker, length counting itself, payload.
std::string segment(unsigned char marker, const std::string& payload) {
    // The length is payload size + 2 because it counts its own two bytes.
    return std::string("\xFF") + char(marker) + be16(static_cast<unsigned>(payload.size() + 2)) +
           payload;
}
std::string frame(unsigned char marker, unsigned w, unsigned h) {
    // Height comes before width, each big-endian 16-bit, so frame(0xC0, 1024, 768) stores 768
    // first.
    return segment(marker, "\x08" + be16(h) + be16(w) + "\x03" + zeros(9));
}
const std::string SOI = "\xFF\xD8";

TEST(ReadImageSize, ReadsEachFormatsHeader) {
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<ImageSize> size;
    };
    const std::string app1_exif = segment(0xE1, "Exif" + zeros(4994));  // 5000 bytes in all
    // The 20-byte PNG stops after the width (bytes 16 to 19), so its height is missing; 0xFFFFFFFF
    // returns whole as 4294967295; a negative BMP height is reported positive; a BMP cut to 25
    // bytes lacks the last byte of the height at 22 to 25.
    const Case cases[] = {
        {"png", png(1920, 1080), ImageSize{1920, 1080}},
        {"png of 20 bytes", png(1920, 1080).substr(0, 20), std::nullopt},
        {"png beyond 31 bits", png(0xFFFFFFFFu, 1), ImageSize{4294967295LL, 1}},
        {"gif87a", "GIF87a" + le16(640) + le16(480) + zeros(6), ImageSize{640, 480}},
        {"gif89a", "GIF89a" + le16(1) + le16(65535) + zeros(6), ImageSize{1, 65535}},
        {"bmp bottom-up", bmp(800, 600), ImageSize{800, 600}},
        {"bmp top-down", bmp(800, -600), ImageSize{800, 600}},
        {"bmp cut short", bmp(800, 600).substr(0, 25), std::nullopt},
        {"webp lossless", riff("VP8L" + le32(10) + "\x2f" + le32(799 | (599u << 14)) + zeros(5)),
         ImageSize{800, 600}},
        {"webp extended", riff("VP8X" + le32(10) + zeros(4) + le24(1919) + le24(1079) + zeros(2)),
         ImageSize{1920, 1080}},
        {"webp extended cut short", riff("VP8X" + le32(10) + zeros(4) + le24(1919) + le16(1079)),
         std::nullopt},
        {"webp lossy (scale bits masked)",
         riff("VP8 " + le32(10) + std::string("\x30\x01\x00\x9d\x01\x2a", 6) + le16(0xC000 | 640) +
              le16(480) + zeros(2)),
         ImageSize{640, 480}},
        {"webp unknown chunk", riff("VP8Z" + zeros(20)), std::nullopt},
        {"jpeg baseline", SOI + frame(0xC0, 1024, 768), ImageSize{1024, 768}},
        {"jpeg progressive after exif", SOI + app1_exif + frame(0xC2, 3000, 2000),
         ImageSize{3000, 2000}},
        {"jpeg tables and standalone markers first",
         SOI + "\xFF\xD0\xFF\x01" + segment(0xDB, zeros(65)) + segment(0xC4, zeros(30)) +
             segment(0xCC, zeros(2)) + frame(0xCF, 7, 9),
         ImageSize{7, 9}},
        {"jpeg frame header cut short", SOI + "\xFF\xC0" + be16(17) + "\x08" + be16(5),
         std::nullopt},
        {"jpeg entropy data before any frame",
         SOI + segment(0xDA, zeros(10)) + "\x12\x34" + zeros(20), std::nullopt},
        {"jpeg length 0 walks back onto itself", SOI + "\xFF\xE0" + be16(0) + zeros(30),
         std::nullopt},
        {"jpeg length 1", SOI + "\xFF\xE0" + be16(1) + zeros(30), std::nullopt},
        {"jpeg ends after a marker", SOI + segment(0xE0, zeros(14)) + "\xFF", std::nullopt},
        {"11 bytes", "GIF89a" + zeros(5), std::nullopt},
        {"tiff", "II*" + zeros(61), std::nullopt},
        {"text", "Just a text file, not a picture.\n", std::nullopt},
    };
    // WebP lossless packs width - 1 in the low 14 bits and height - 1 in the next 14 (799 and 599
    // give 800x600); extended stores both minus one as 24-bit values; lossy masks the top two bits
    // of each 16-bit field, so 0xC000 | 640 still reads 640.
    QTemporaryDir dir;
    for (const auto& c : cases) {
        // For JPEG, segments ahead of the frame header are skipped by their length; a length of 0
        // or 1, smaller than its own two bytes, gives nothing, as does scan data before any frame.
        const auto path = std::filesystem::path(dir.path().toStdString()) / "image";
        test::write_file(path, c.bytes);
        // Each case overwrites the same file named "image", so the name gives no hint of the
        // format.
        EXPECT_EQ(read_image_size(path), c.size) << c.what;
    }
    EXPECT_EQ(read_image_size(std::filesystem::path(dir.path().toStdString()) / "missing.png"),
              std::nullopt);
    // A missing file and a directory both give nullopt.
    EXPECT_EQ(read_image_size(std::filesystem::path(dir.path().toStdString())), std::nullopt);
}

TEST(ImageSizeProblem, NamesSizesNoEditorCanPlace) {
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<std::string> problem;
    };
    // The 2000-byte body keeps ordinary sizes from looking too large for the file's length.
    const std::string body(2000, 'x');
    // 16384 a side is the largest allowed; zero pixels gets its own message; a 16000x16000 header
    // alone in 33 bytes is reported as cut short; a file whose size cannot be read reports no
    // problem.
    const Case cases[] = {
        {"ordinary", png(1920, 1080) + body, std::nullopt},
        {"largest side allowed", png(16384, 16) + body, std::nullopt},
        {"60000 a side", png(60000, 60000) + body,
         "claims 60000x60000 pixels, more than 16384 a side; video editors cannot place it"},
        {"tall gif", "GIF89a" + le16(1) + le16(65535) + zeros(6),
         "claims 1x65535 pixels, more than 16384 a side; video editors cannot place it"},
        {"no pixels", bmp(0, 600) + body, "claims 0x600 pixels, a picture with no pixels"},
        {"cut to its header", png(16000, 16000),
         "claims 16000x16000 pixels, more than its 33 bytes can hold; the file is cut short or "
         "damaged"},
        {"unreadable", "Just a text file, not a picture.\n", std::nullopt},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const auto path = std::filesystem::path(dir.path().toStdString()) / "image";
        test::write_file(path, c.bytes);
        EXPECT_EQ(image_size_problem(path), c.problem) << c.what;
    }
}

// An APP1 block whose TIFF header carries one orientation entry.
std::string exif(unsigned orientation, bool little) {
    // Values are written in the byte order the TIFF header names: II little-endian, MM big-endian.
    auto u16 = [&](unsigned v) { return little ? le16(v) : be16(v); };
    auto u32 = [&](unsigned v) { return little ? le32(v) : be32(v); };
    // Byte order, 42, offset 8 to the first directory, two 12-byte entries, then a zero
    // next-directory offset; the orientation entry is tag 0x0112, type 3, count 1, with its value
    // in the first two of four bytes.
    const std::string tiff = std::string(little ? "II" : "MM") + u16(42) + u32(8) + u16(2) +
                             u16(0x010F) + u16(2) + u32(4) + u32(0) +  // maker: ignored
                             u16(0x0112) + u16(3) + u32(1) + u16(orientation) + u16(0) + u32(0);
    return segment(0xE1, std::string("Exif\0\0", 6) + tiff);
}

TEST(ReadImageSize, DisplaySizeFollowsExifOrientation) {
    struct Case {
        const char* what;
        std::string bytes;
        ImageSize stored;
        ImageSize shown;
    };
    // Orientations 5, 6 and 8 swap width and height for display, 1 and 3 do not, 9 leaves the size
    // as stored and a truncated Exif block is ignored; the stored size stays 40x30 throughout.
    const Case cases[] = {
        {"no exif", SOI + frame(0xC0, 40, 30), {40, 30}, {40, 30}},
        {"upright, little-endian", SOI + exif(1, true) + frame(0xC0, 40, 30), {40, 30}, {40, 30}},
        {"upside down (3)", SOI + exif(3, false) + frame(0xC0, 40, 30), {40, 30}, {40, 30}},
        {"turned right (6), big-endian",
         SOI + exif(6, false) + frame(0xC0, 40, 30),
         {40, 30},
         {30, 40}},
        {"turned left (8), little-endian",
         SOI + exif(8, true) + frame(0xC2, 40, 30),
         {40, 30},
         {30, 40}},
        {"mirrored and turned (5)", SOI + exif(5, true) + frame(0xC0, 40, 30), {40, 30}, {30, 40}},
        {"orientation out of range", SOI + exif(9, true) + frame(0xC0, 40, 30), {40, 30}, {40, 30}},
        {"exif cut short",
         SOI + segment(0xE1, "Exif\0\0II") + frame(0xC0, 40, 30),
         {40, 30},
         {40, 30}},
    };
    QTemporaryDir dir;
    const auto path = std::filesystem::path(dir.path().toStdString()) / "image.jpg";
    for (const auto& c : cases) {
        test::write_file(path, c.bytes);
        EXPECT_EQ(read_image_size(path), c.stored) << c.what;
        EXPECT_EQ(read_display_size(path), c.shown) << c.what;
    }
    test::write_file(path, png(40, 30));
    // A PNG carries no Exif, so the display size equals the stored one.
    EXPECT_EQ(read_display_size(path), (ImageSize{40, 30}));
}

TEST(ReadImageSize, AStreamOfMarkersIsGivenUpAfterTheLimit) {
    QTemporaryDir dir;
    const auto path = std::filesystem::path(dir.path().toStdString()) / "markers.jpg";
    std::string many;
    // 3,145,728 SOI pairs with no frame header anywhere.
    for (int i = 0; i < 3 * 1024 * 1024; ++i) many += SOI;  // 6 MB of FF D8
    test::write_file(path, many);
    EXPECT_EQ(read_image_size(path), std::nullopt);
    // A header just inside the limit is still found, also across buffer windows.
    std::string allowed = SOI;
    // With the leading SOI and MAX_JPEG_MARKERS - 2 alternating APP0 segments and bare SOI
    // markers, the frame header is exactly the MAX_JPEG_MARKERS-th marker.
    for (int i = 0; i < MAX_JPEG_MARKERS - 2; ++i)
        allowed += i % 2 ? SOI : segment(0xE0, zeros(30));
    test::write_file(path, allowed + frame(0xC0, 12, 34));
    EXPECT_EQ(read_image_size(path), (ImageSize{12, 34}));
    // Two more SOIs push the frame header to marker MAX_JPEG_MARKERS + 2, past the limit.
    test::write_file(path, allowed + SOI + SOI + frame(0xC0, 12, 34));
    EXPECT_EQ(read_image_size(path), std::nullopt);
}

TEST(ReadImageSize, AgreesWithARealEncoder) {
    const QString convert = QStandardPaths::findExecutable("convert");
    if (convert.isEmpty()) GTEST_SKIP() << "ImageMagick 'convert' is not installed";
    struct Case {
        const char* file;
        QStringList options;
    };
    const Case cases[] = {
        {"a.png", {}},
        {"a.gif", {}},
        {"a.bmp", {}},
        {"a.jpg", {}},
        {"p.jpg", {"-interlace", "Plane"}},
        {"lossy.webp", {"-quality", "70"}},
        {"lossless.webp", {"-define", "webp:lossless=true"}},
        {"alpha.webp", {"-alpha", "set", "-channel", "A", "-evaluate", "set", "50%"}},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const QString out = dir.filePath(c.file);
        // 37x23 makes width and height differ, so a swapped pair or a minus-one field read wrongly
        // shows up.
        QStringList args{"-size", "37x23", "gradient:red-blue"};
        args << c.options << out;
        // QProcess::execute returns the exit code; anything but 0 means no file was written to
        // check.
        ASSERT_EQ(QProcess::execute(convert, args), 0) << c.file;
        EXPECT_EQ(read_image_size(out.toStdString()), (ImageSize{37, 23})) << c.file;
    }
}

}  // namespace
}  // namespace vf
