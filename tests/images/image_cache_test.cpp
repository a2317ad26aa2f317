// The image cache: byte-bounded eviction, decoding at the shown size off the calling
// thread, broken and hostile files decoded once and never past the memory bound, and
// video frames extracted once per file.
#include "images/image_cache.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <sys/resource.h>
#include <zlib.h>

#include <QColor>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "images/byte_lru.h"
#include "support/test_support.h"
#include "utils/log.h"

namespace vf {
namespace {

namespace fs = std::filesystem;

// --- ByteLRU --------------------------------------------------------------------

ByteLRU<std::string, int> lru(int budget) {
    // The cost function returns the stored int itself, so each value weighs exactly its number and
    // the budget is counted in the same units.
    return ByteLRU<std::string, int>(budget, [](const int& cost) { return cost; });
}

TEST(ByteLru, EvictsLeastRecentlyUsedUntilWithinBudget) {
    // Budget 100: A (60) then B (60) would total 120, so the least recently used entry, A, is
    // dropped and 60 remains.
    auto cache = lru(100);
    cache.put("A", 60);
    cache.put("B", 60);
    EXPECT_FALSE(cache.contains("A"));
    EXPECT_TRUE(cache.contains("B"));
    EXPECT_EQ(cache.total(), 60);

    // Using A makes B the least recently used one.
    auto used = lru(100);
    used.put("A", 30);
    used.put("B", 30);
    ASSERT_EQ(used.get("A"), 30);
    // After the get, the order from oldest is B then A; adding C (50) makes 30 + 30 + 50 = 110 >
    // 100, so B goes and 30 + 50 = 80 stays.
    used.put("C", 50);
    EXPECT_TRUE(used.contains("A"));
    EXPECT_FALSE(used.contains("B"));
    EXPECT_EQ(used.total(), 80);
}

TEST(ByteLru, OversizedValueStaysAloneUntilTheNextInsertion) {
    auto cache = lru(100);
    // A cost of 200 is kept although it alone exceeds the budget of 100; eviction runs only when
    // something is inserted, so it stays until small arrives, when 201 > 100 removes it and leaves
    // 1.
    cache.put("big", 200);
    EXPECT_TRUE(cache.contains("big"));
    EXPECT_EQ(cache.total(), 200);
    cache.put("small", 1);
    EXPECT_FALSE(cache.contains("big"));
    EXPECT_EQ(cache.total(), 1);
}

TEST(ByteLru, ReplacingAKeyCorrectsTheTotalAndNegativeCostsCountAsZero) {
    auto cache = lru(100);
    cache.put("A", 40);
    // Replacing a key subtracts the old cost: the total is 10, not 40 + 10 = 50, and only one
    // entry exists.
    cache.put("A", 10);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.total(), 10);
    EXPECT_EQ(cache.get("A"), 10);
    // Counted as -50 the total would drop to -40; counted as zero it stays at 10.
    cache.put("N", -50);
    EXPECT_EQ(cache.total(), 10);
    cache.clear();
    EXPECT_EQ(cache.total(), 0);
    // After clear, get returns an empty result, so a cleared key reads as absent.
    EXPECT_FALSE(cache.get("A"));
}

// --- sizes ----------------------------------------------------------------------

TEST(FitSize, KeepsAspectNeverEnlargesAndRoundsHalvesToEven) {
    // Each case holds the source size, the bounding box and the expected result; a non-positive
    // max_w or max_h leaves that side unbounded.
    struct Case {
        int w, h, max_w, max_h, want_w, want_h;
    };
    const Case cases[] = {
        {4000, 3000, 1920, 1920, 1920, 1440},  // preview
        {4000, 3000, 432, 54, 72, 54},         // thumbnail of height 54
        {100, 50, 1920, 1920, 100, 50},        // never enlarged
        {3000, 4000, 0, 1000, 750, 1000},      // non-positive bound does not limit
        {5, 10, 0, 5, 2, 5},                   // 2.5 rounds to 2
        {7, 10, 0, 5, 4, 5},                   // 3.5 rounds to 4
        {10000, 1, 100, 100, 100, 1},          // never below one pixel
        {0, 30, 10, 10, 0, 30},                // non-positive size returned unchanged
    };
    for (const Case& c : cases) {
        // Worked example: 4000x3000 in a 432x54 box scales by 54 / 3000 = 0.018, giving 72x54; the
        // width bound 432 is not the limiting one.
        EXPECT_EQ(fit_size(c.w, c.h, c.max_w, c.max_h), QSize(c.want_w, c.want_h))
            << c.w << "x" << c.h << " in " << c.max_w << "x" << c.max_h;
    }
}

// --- the cache ----------------------------------------------------------------

// Collects the "velnor-fenzo.cache" log lines written while it lives.
class LogCapture {
public:
    // The sink keeps a reference to stream_, which is declared before sink_ and therefore
    // constructed before it.
    LogCapture() : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(stream_)) {
        // Attached to the root sink, every line written through it lands in stream_ until the
        // destructor detaches it.
        root_log_sink()->add_sink(sink_);
        get_logger("velnor-fenzo.cache");
    }
    // Detaching in the destructor keeps later log lines from reaching a stream that is about to be
    // destroyed.
    ~LogCapture() { root_log_sink()->remove_sink(sink_); }
    int count(const std::string& needle) const {
        const std::string text = stream_.str();
        int n = 0;
        // The search resumes one character after each hit, so overlapping occurrences are counted
        // as well; an empty stream gives 0.
        for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
            ++n;
        return n;
    }

private:
    std::ostringstream stream_;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};

class ImageCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // QPixmap and queued signal delivery need a Qt application object, so one is ensured
        // before any cache is built.
        test::ensure_gui_app();
        // Every file path below lives in this temporary folder, so a failed creation stops the
        // test at once.
        ASSERT_TRUE(dir_.isValid());
    }

    std::string path(const std::string& name) const {
        return dir_.filePath(QString::fromStdString(name)).toStdString();
    }
    std::string write_image(const std::string& name, int w, int h, const char* format = "JPG",
                            QColor color = Qt::darkCyan) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(color);
        const std::string p = path(name);
        EXPECT_TRUE(image.save(QString::fromStdString(p), format));
        return p;
    }
    std::string write_bytes(const std::string& name, const std::string& bytes) {
        const std::string p = path(name);
        test::write_file(p, bytes);
        return p;
    }

    // Asks until the answer comes or the work for the file is over (decoded or failed).
    static std::optional<QPixmap> settle(const std::function<std::optional<QPixmap>()>& ask,
                                         ImageCache& cache, const std::string& file) {
        // The first ask is what queues the decode when nothing is cached yet; the answer is
        // reassigned on each poll.
        std::optional<QPixmap> answer = ask();
        (void)QTest::qWaitFor(
            [&] {
                answer = ask();
                // Polling ends as soon as an image arrives or the file is no longer pending, so a
                // failed decode ends the wait early instead of after 10 seconds.
                return answer.has_value() || !cache.is_pending(file);
            },
            10000);
        // One more ask reads the final state; on timeout it returns whatever the cache holds and
        // lets the caller's assertion report it.
        return ask();
    }
    static std::optional<QPixmap> preview(ImageCache& cache, const std::string& file) {
        return settle([&] { return cache.pixmap(file); }, cache, file);
    }
    static std::optional<QPixmap> thumb(ImageCache& cache, const std::string& file, int h) {
        return settle([&] { return cache.thumbnail(file, h); }, cache, file);
    }

    QTemporaryDir dir_;
};

TEST_F(ImageCacheTest, DecodesOffTheCallingThreadAtTheShownSize) {
    ImageCache cache;
    const std::string file = write_image("big.jpg", 4000, 3000);
    // The spy records each imageReady emission; its first argument is the file path, compared
    // below.
    QSignalSpy ready(&cache, &ImageCache::imageReady);

    EXPECT_FALSE(cache.pixmap(file)) << "the first request answers before decoding";
    EXPECT_TRUE(cache.is_pending(file));
    ASSERT_TRUE(ready.wait(10000));
    EXPECT_EQ(ready.first().first().toString().toStdString(), file);

    const auto full = cache.pixmap(file);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->size(), QSize(1920, 1440));
    // 1920 x 1440 pixels at 4 bytes each is 11,059,200 bytes, so full_bytes counts the fitted
    // preview, not the 4000x3000 source.
    EXPECT_EQ(cache.full_bytes(), 11059200);

    const auto small = thumb(cache, file, 54);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), QSize(72, 54));
    const auto clamped = thumb(cache, file, 500);
    ASSERT_TRUE(clamped);
    EXPECT_EQ(clamped->height(), MAX_THUMB_HEIGHT);
    // The byte total holds only if the clamped thumbnail is 160x120 and the 72x54 one is still
    // kept: 15,552 + 76,800 bytes.
    EXPECT_EQ(cache.thumb_bytes(), 72 * 54 * 4 + 160 * 120 * 4);
}

TEST_F(ImageCacheTest, ThumbnailsDecodeWithoutThePreviewAndPreviewsStayWithinTheirBudget) {
    // One 400x300 preview at 4 bytes per pixel is 480,000 bytes; the preview budget holds exactly
    // three.
    const std::int64_t one = 400 * 300 * 4;
    // The third argument bounds the shown side at 400, so each 800x600 file decodes to 400x300 and
    // a 30-high thumbnail to 40x30.
    ImageCache cache(3 * one, 64 * 1024 * 1024, 400);
    std::vector<std::string> files;
    for (int i = 0; i < 5; ++i)
        files.push_back(write_image("p" + std::to_string(i) + ".jpg", 800, 600));

    const auto thumbnail = thumb(cache, files[0], 30);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->size(), QSize(40, 30));
    EXPECT_EQ(cache.full_bytes(), 0) << "a thumbnail does not fill the preview cache";

    // Five previews pass through a budget of three; after every step the total must stay within
    // it, so each insertion past the third evicts the oldest.
    for (const std::string& file : files) {
        ASSERT_TRUE(preview(cache, file)) << file;
        EXPECT_LE(cache.full_bytes(), 3 * one);
    }
    EXPECT_EQ(cache.full_bytes(), 3 * one);
    EXPECT_FALSE(cache.pixmap(files[0])) << "the oldest preview was evicted";
    EXPECT_TRUE(cache.pixmap(files[4]));
    EXPECT_TRUE(cache.thumbnail(files[0], 30)) << "previews never evict thumbnails";
}

TEST_F(ImageCacheTest, MissingFileGivesNothingAndIsNeitherFailedNorDecoded) {
    // The capture starts before the cache exists, so any warning from construction onward would be
    // counted.
    LogCapture log;
    ImageCache cache;
    const std::string missing = path("nowhere.png");
    EXPECT_FALSE(cache.pixmap(missing));
    EXPECT_FALSE(cache.thumbnail(missing, 40));
    // An empty path behaves like a missing file.
    EXPECT_FALSE(cache.pixmap(""));
    EXPECT_FALSE(cache.is_failed(missing));
    EXPECT_FALSE(cache.is_pending(missing));
    // No decode is started for a file that does not exist, and nothing is logged as a failure.
    EXPECT_EQ(cache.decodes_started(), 0);
    EXPECT_EQ(log.count("Could not load image"), 0);
}

TEST_F(ImageCacheTest, BrokenFileIsDecodedOnceUntilItChanges) {
    LogCapture log;
    ImageCache cache;
    // The bytes begin with the PNG signature but the rest is not a PNG, so the decode itself has
    // to fail.
    const std::string file = write_bytes("broken.png", "\x89PNG\r\n\x1a\n this is not a png");
    EXPECT_FALSE(preview(cache, file));
    ASSERT_TRUE(cache.is_failed(file));
    const int decodes = cache.decodes_started();
    // Twenty simulated paints ask for the preview and a thumbnail; a failed file must answer from
    // its failure mark without queuing another decode.
    for (int paint = 0; paint < 20; ++paint) {
        EXPECT_FALSE(cache.pixmap(file));
        EXPECT_FALSE(cache.thumbnail(file, 54));
    }
    // Waiting 50 ms gives any wrongly queued decode time to start before the counter is compared.
    QTest::qWait(50);
    EXPECT_EQ(cache.decodes_started(), decodes) << "no further decode attempts";
    EXPECT_EQ(log.count("Could not load image"), 1);

    // Rewritten but still damaged (another size): one new attempt, one new warning.
    test::write_file(file, "still not an image, and longer than before");
    EXPECT_FALSE(preview(cache, file));
    EXPECT_TRUE(cache.is_failed(file));
    // The count reaches exactly 2: one warning for each failing version of the file.
    EXPECT_EQ(log.count("Could not load image"), 2);

    // Repaired: decoded normally.
    write_image("broken.png", 64, 48, "PNG");
    const auto repaired = preview(cache, file);
    ASSERT_TRUE(repaired);
    EXPECT_EQ(repaired->size(), QSize(64, 48));
    // A successful decode clears the earlier failure mark.
    EXPECT_FALSE(cache.is_failed(file));
}

// A real PNG of 30,000 x 30,000 grey pixels (about 1 MB compressed, 3.6 GB decoded as
// 32-bit pixels), written row by row so the test itself never holds it.
void write_huge_png(const std::string& file, int side) {
    std::ofstream out(file, std::ios::binary);
    // Writes the most significant byte first, the byte order PNG uses for its integers.
    auto be32 = [](std::uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    // Each chunk is its length, then type and data, then a CRC-32 taken over type and data
    // together, following the PNG chunk layout.
    auto chunk = [&](const std::string& type, const std::string& data) {
        const std::string body = type + data;
        const uLong crc =
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
        out << be32(static_cast<std::uint32_t>(data.size())) << body
            << be32(static_cast<std::uint32_t>(crc));
    };
    out << "\x89PNG\r\n\x1a\n";
    chunk("IHDR", be32(side) + be32(side) + std::string("\x08\x00\x00\x00\x00", 5));
    z_stream z{};
    // Level 1 is zlib's fastest setting; the rows are all zero bytes, so they still compress to
    // about a megabyte.
    deflateInit(&z, 1);
    // Each scanline is side + 1 bytes: 30,001 for a side of 30,000.
    std::string row(static_cast<size_t>(side) + 1, '\0');  // filter byte, then grey zeros
    std::string compressed;
    std::vector<unsigned char> buffer(1 << 16);
    for (int y = 0; y < side; ++y) {
        z.next_in = reinterpret_cast<Bytef*>(row.data());
        z.avail_in = static_cast<uInt>(row.size());
        // Only the last row is fed with Z_FINISH, which ends the deflate stream; earlier rows use
        // Z_NO_FLUSH so zlib can buffer across rows.
        const int flush = y + 1 == side ? Z_FINISH : Z_NO_FLUSH;
        // Output is drained 64 KiB at a time; a completely filled buffer means deflate may hold
        // more, so the loop repeats until space is left over.
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, flush);
            compressed.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    // The whole compressed stream goes into a single IDAT chunk once every row is deflated.
    chunk("IDAT", compressed);
    chunk("IEND", "");
}

long max_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is the process's peak resident set size, reported in kilobytes on Linux.
    return usage.ru_maxrss;
}

TEST_F(ImageCacheTest, HostileFilesNeitherCrashNorAllocatePastTheBound) {
    // 48 MiB is 50,331,648 bytes, while the 4000x4000 PNG needs 4000 * 4000 * 4 = 64,000,000 bytes
    // decoded.
    const std::int64_t budget = 48LL * 1024 * 1024;
    ImageCache cache(budget, 8 * 1024 * 1024);
    const std::string huge = path("huge.png");
    write_huge_png(huge, 30000);
    const std::string over_budget = write_image("over.png", 4000, 4000, "PNG");  // 64 MB decoded
    struct Case {
        std::string name;
        std::string file;
    };
    const Case cases[] = {
        {"30000 x 30000 PNG", huge},
        {"PNG whose decode exceeds the budget", over_budget},
        {"empty JPEG", write_bytes("empty.jpg", "")},
        {"truncated JPEG", write_bytes("cut.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10))},
        {"random bytes as PNG", write_bytes("noise.png", std::string(4096, '\x5A'))},
        {"text as BMP", write_bytes("text.bmp", "BM but only words")},
    };
    // The peak is read before the hostile files so only the growth they cause is compared.
    const long rss_before = max_rss_kib();
    for (const Case& c : cases) {
        EXPECT_FALSE(preview(cache, c.file)) << c.name;
        EXPECT_FALSE(thumb(cache, c.file, 54)) << c.name;
        // Every hostile file must end failed, with neither a preview nor a thumbnail, and the
        // preview cache stays empty throughout.
        EXPECT_TRUE(cache.is_failed(c.file)) << c.name;
        EXPECT_EQ(cache.full_bytes(), 0) << c.name;
    }
    // Growth in MiB must stay below 48 even though the 30000 x 30000 file alone would need about
    // 3.6 GB decoded.
    const long grown_mib = (max_rss_kib() - rss_before) / 1024;
    EXPECT_LT(grown_mib, budget / (1024 * 1024)) << "peak memory grew by " << grown_mib << " MiB";
}

TEST_F(ImageCacheTest, OnlyTheNewestQueuedRequestsAreKept) {
    ImageCache cache;
    std::vector<std::string> files;
    for (int i = 0; i < MAX_QUEUED_DECODES + 20; ++i)
        files.push_back(write_image("q" + std::to_string(i) + ".png", 32, 24, "PNG"));
    // Each first request returns nothing and queues a decode.
    for (const std::string& file : files) EXPECT_FALSE(cache.thumbnail(file, 24));
    // Two are running; of the rest only the newest MAX_QUEUED_DECODES still wait.
    int pending = 0;
    for (const std::string& file : files) pending += cache.is_pending(file) ? 1 : 0;
    EXPECT_EQ(pending, MAX_QUEUED_DECODES + MAX_DECODE_THREADS);
    EXPECT_TRUE(cache.is_pending(files.back()));
    // With two running, files 0 and 1 are decoding and the newest MAX_QUEUED_DECODES wait, so
    // files 2 through 19 were dropped; file 7 is among them.
    EXPECT_FALSE(cache.is_pending(files[MAX_DECODE_THREADS + 5]));
    // A forgotten request is simply asked again by the next paint.
    EXPECT_TRUE(thumb(cache, files[MAX_DECODE_THREADS + 5], 24));
}

// An extractor the test releases by hand, counting its calls.
struct GatedExtractor {
    // Atomic because the extractor runs on a decode thread while the test thread reads calls and
    // sets open.
    std::atomic<int> calls{0};
    std::atomic<bool> open{false};
    bool succeed = true;

    FrameExtractor function() {
        return [this](const std::string&) {
            ++calls;
            while (!open) QThread::msleep(2);
            // An empty QImage stands for a video without a frame.
            if (!succeed) return QImage();
            // 3840x2160 is larger than the shown size, so the fitting of video frames can be
            // checked.
            QImage frame(3840, 2160, QImage::Format_RGB32);
            frame.fill(Qt::red);
            return frame;
        };
    }
};

TEST_F(ImageCacheTest, VideoFrameIsExtractedOncePerFileInTheBackground) {
    GatedExtractor gate;
    ImageCache cache(DEFAULT_BUDGET_BYTES, DEFAULT_THUMB_BUDGET_BYTES, DEFAULT_MAX_SIDE, nullptr,
                     gate.function());
    const std::string video = write_bytes("clip.mp4", "not really a video container");
    QSignalSpy ready(&cache, &ImageCache::imageReady);

    EXPECT_FALSE(cache.pixmap(video));
    EXPECT_FALSE(cache.pixmap(video));
    EXPECT_FALSE(cache.thumbnail(video, 54));
    // Up to 20 seconds for a decode thread to reach the extractor.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.calls > 0; }, 20000));
    // Two pixmap requests and one thumbnail request produce a single extraction.
    EXPECT_EQ(gate.calls, 1);
    // The file stays pending while the gate holds the extractor.
    EXPECT_TRUE(cache.is_pending(video));

    gate.open = true;
    ASSERT_TRUE(ready.wait(5000));
    const auto frame = cache.pixmap(video);
    ASSERT_TRUE(frame);
    // 3840x2160 fitted by the default bound gives 1920x1080, the same bound that turned 4000x3000
    // into 1920x1440.
    EXPECT_EQ(frame->size(), QSize(1920, 1080)) << "frames are fitted like still images";
    const auto small = thumb(cache, video, 54);
    ASSERT_TRUE(small);
    // 54 high at 16:9 is 96 wide.
    EXPECT_EQ(small->size(), QSize(96, 54));
    // The thumbnail is made from the frame already extracted; the call count is still 1.
    EXPECT_EQ(gate.calls, 1);
}

TEST_F(ImageCacheTest, VideoWithoutAFrameEndsUpFailed) {
    GatedExtractor gate;
    gate.succeed = false;
    // The gate starts open and the extractor returns an empty image, so the request fails without
    // blocking.
    gate.open = true;
    ImageCache cache(DEFAULT_BUDGET_BYTES, DEFAULT_THUMB_BUDGET_BYTES, DEFAULT_MAX_SIDE, nullptr,
                     gate.function());
    const std::string video = write_bytes("bad.mov", "xx");
    EXPECT_FALSE(preview(cache, video));
    EXPECT_TRUE(cache.is_failed(video));
    EXPECT_FALSE(cache.pixmap(video));
    // Only one call although preview polled repeatedly: the failure is remembered.
    EXPECT_EQ(gate.calls, 1);

    // A default-constructed cache has no frame extractor.
    ImageCache without_player;
    EXPECT_FALSE(without_player.pixmap(video));
    // Checked right after the first request, with no waiting: the failure is immediate.
    EXPECT_TRUE(without_player.is_failed(video)) << "no extractor: videos cannot be shown";
}

TEST_F(ImageCacheTest, ClearForgetsImagesAndFailuresButShutdownStopsNewWork) {
    ImageCache cache;
    const std::string good = write_image("good.png", 40, 30, "PNG");
    const std::string bad = write_bytes("bad.png", "nope");
    ASSERT_TRUE(preview(cache, good));
    EXPECT_FALSE(preview(cache, bad));
    ASSERT_TRUE(cache.is_failed(bad));
    // clear empties the previews and forgets the failure marks.
    cache.clear();
    EXPECT_EQ(cache.full_bytes(), 0);
    EXPECT_FALSE(cache.is_failed(bad));

    // After shutdown, requests neither return an image nor queue a decode.
    cache.shutdown(1000);
    EXPECT_FALSE(cache.pixmap(good));
    EXPECT_FALSE(cache.is_pending(good));
}

}  // namespace
}  // namespace vf
