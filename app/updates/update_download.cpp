#include "updates/update_download.h"

#include <QString>
#include <QUrl>
#include <fstream>
#include <string_view>

#include "updates/ed25519_verify.h"
#include "utils/ascii.h"

namespace vf {

namespace fs = std::filesystem;

namespace {

std::string hash_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    Sha256 hash;
    std::string buffer(UPDATE_CHUNK, '\0');
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        hash.update(std::string_view(buffer.data(), static_cast<size_t>(in.gcount())));
    }
    return hash.hex_digest();
}

// Streams the body into the ".part" file, checking the announced size at every chunk
// so that an oversized body stops at the byte that overshoots.
void stream_body(ByteStream& stream, const UpdatePackage& package, const fs::path& part,
                 const ProgressFn& progress, const CancelFn& cancelled) {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + part.string());
    Sha256 hash;
    std::int64_t count = 0;
    while (true) {
        if (cancelled && cancelled()) throw UpdateCancelled();
        const std::string chunk = stream.read(UPDATE_CHUNK);
        if (chunk.empty()) break;
        count += static_cast<std::int64_t>(chunk.size());
        if (count > package.size) throw UpdateError("download is larger than announced");
        hash.update(chunk);
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        if (!out) throw std::runtime_error("cannot write " + part.string());
        if (progress) progress(count, package.size);
    }
    out.close();
    if (!out) throw std::runtime_error("cannot write " + part.string());
    if (count != package.size || hash.hex_digest() != package.sha256) {
        throw UpdateError("downloaded file does not match the signed checksum");
    }
}

// Device names Windows reserves in every folder, whatever extension follows them.
bool is_reserved_on_windows(std::string stem) {
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    stem = ascii::lower(stem);
    if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul") return true;
    if (stem.size() < 4 || (stem.rfind("com", 0) != 0 && stem.rfind("lpt", 0) != 0)) return false;
    const std::string number = stem.substr(3);
    // Windows also reserves COM and LPT with a superscript one, two or three.
    return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

}  // namespace

std::string portable_file_name(const std::string& name) {
    std::string out;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        const bool forbidden = byte < 0x20 || byte == 0x7f ||
                               std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos;
        out.push_back(forbidden ? '_' : c);
    }
    // Windows drops trailing dots and spaces, so "setup.exe." would become another name.
    while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
    if (out.empty()) return DEFAULT_PACKAGE_NAME;
    if (is_reserved_on_windows(out.substr(0, out.find('.')))) out.insert(0, "_");
    return out;
}

std::string package_file_name(const std::string& url) {
    const QString path = QUrl(QString::fromStdString(url)).path(QUrl::FullyDecoded);
    return portable_file_name(path.section('/', -1).toStdString());
}

fs::path download(const UpdatePackage& package, const fs::path& destination,
                  const ProgressFn& progress, const CancelFn& cancelled, const HttpOpener& opener,
                  double timeout_s) {
    const fs::path final_path = destination / package_file_name(package.url);
    const fs::path part = fs::path(final_path.string() + ".part");
    try {
        fs::create_directories(destination);
        if (fs::is_regular_file(final_path) && hash_file(final_path) == package.sha256) {
            if (progress) progress(package.size, package.size);
            return final_path;
        }
        HttpRequest request;
        request.url = package.url;
        request.headers = {{"User-Agent", "VelnorFenzo-updater"}};
        request.stall_timeout_s = timeout_s;
        std::unique_ptr<ByteStream> stream = opener(request);
        stream_body(*stream, package, part, progress, cancelled);
        fs::rename(part, final_path);
        return final_path;
    } catch (const UpdateError&) {
        std::error_code ec;
        fs::remove(part, ec);
        throw;
    } catch (const std::exception& e) {
        std::error_code ec;
        fs::remove(part, ec);
        throw UpdateError(std::string("download failed: ") + e.what());
    }
}

}  // namespace vf
