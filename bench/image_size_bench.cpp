// The image size reader on the files an export meets: a real-sized JPEG header behind a
// large EXIF block, and a hostile 6 MB stream of JPEG start markers, which must be given
// up quickly (the export waits for it and cannot be cancelled meanwhile).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "images/image_size.h"

namespace {

namespace fs = std::filesystem;

fs::path write_once(const std::string& name, const std::string& bytes) {
    const fs::path path =
        fs::temp_directory_path() / ("vf-bench-" + std::to_string(getpid()) + "-" + name);
    if (!fs::exists(path)) std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string segment(unsigned char marker, const std::string& payload) {
    const size_t length = payload.size() + 2;
    return std::string("\xFF") + static_cast<char>(marker) + static_cast<char>(length >> 8) +
           static_cast<char>(length & 0xFF) + payload;
}

void BM_JpegBehindExif(benchmark::State& state) {
    const std::string frame =
        segment(0xC0, std::string("\x08\x0F\xA0\x17\x70\x03", 6) + std::string(9, '\0'));
    const fs::path path = write_once(
        "exif.jpg", "\xFF\xD8" + segment(0xE1, "Exif" + std::string(60000, '\0')) + frame);
    for (auto _ : state) benchmark::DoNotOptimize(vf::read_display_size(path));
}

void BM_JpegMarkerStream(benchmark::State& state) {
    std::string markers;
    markers.reserve(6 * 1024 * 1024);
    while (markers.size() < 6 * 1024 * 1024) markers += "\xFF\xD8";
    const fs::path path = write_once("markers.jpg", markers);
    for (auto _ : state) benchmark::DoNotOptimize(vf::read_image_size(path));
}

}  // namespace

BENCHMARK(BM_JpegBehindExif)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JpegMarkerStream)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
