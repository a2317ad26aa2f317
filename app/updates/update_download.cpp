#include "updates/update_download.h"

#include <QString>
#include <QUrl>
#include <fstream>

#include "updates/ed25519_verify.h"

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

}  // namespace

std::string package_file_name(const std::string& url) {
    const QString path = QUrl(QString::fromStdString(url)).path(QUrl::FullyDecoded);
    const std::string name = path.section('/', -1).toStdString();
    const bool unsafe = name.empty() || name == "." || name == ".." ||
                        name.find_first_of(std::string("\\:\0", 3)) != std::string::npos;
    return unsafe ? "update.bin" : name;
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
