#include "core/updater.h"

#include <QCoreApplication>
#include <QProcess>
#include <QUrl>
#include <fstream>
#include <sstream>

#include "core/ed25519_verify.h"
#include "core/version_check.h"
#include "platform/file_access.h"
#include "utils/write_file.h"

namespace vf {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::optional<std::int64_t> whole_number(const WebJson& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (d == static_cast<double>(static_cast<std::int64_t>(d))) {
            return static_cast<std::int64_t>(d);
        }
        return std::nullopt;
    }
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        if (text.empty() || text.size() > 18) return std::nullopt;
        for (char c : text) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        }
        return std::stoll(text);
    }
    return std::nullopt;
}

bool host_allowed(const std::string& url, const std::vector<std::string>& allowed_hosts) {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid()) return false;
    const std::string host = lower(parsed.host().toStdString());
    for (const std::string& allowed : allowed_hosts) {
        if (host == lower(allowed)) return true;
    }
    return false;
}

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

bool writable(const fs::path& path) {
    return platform::is_writable(path);
}

std::string shell_quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

}  // namespace

std::optional<UpdatePackage> parse_package(const WebJson& entry,
                                           const std::vector<std::string>& allowed_hosts) {
    if (!entry.is_object()) return std::nullopt;
    for (const char* key : {"url", "sha256", "size", "signature"}) {
        if (!entry.contains(key)) return std::nullopt;
    }
    if (!entry["url"].is_string() || !entry["sha256"].is_string() ||
        !entry["signature"].is_string()) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> size = whole_number(entry["size"]);
    if (!size) return std::nullopt;
    UpdatePackage package;
    package.url = entry["url"].get<std::string>();
    package.sha256 = lower(entry["sha256"].get<std::string>());
    package.size = *size;
    package.signature = lower(entry["signature"].get<std::string>());
    if (package.url.rfind("https://", 0) != 0) return std::nullopt;
    if (!host_allowed(package.url, allowed_hosts)) return std::nullopt;
    if (package.sha256.size() != 64 || package.size <= 0) return std::nullopt;
    return package;
}

std::string signed_message(const std::string& version, const std::string& key,
                           const UpdatePackage& package, const std::string& tag) {
    std::ostringstream out;
    out << tag << '\n'
        << version << '\n'
        << key << '\n'
        << lower(package.sha256) << '\n'
        << package.size << '\n'
        << package.url;
    return out.str();
}

bool is_signed(const std::string& version, const std::string& key, const UpdatePackage& package,
               const UpdateSettings& settings) {
    const std::optional<std::string> signature = decode_hex(package.signature);
    const std::optional<std::string> public_key = decode_hex(settings.public_key_hex);
    if (!signature || !public_key) return false;
    return verify_ed25519(*public_key, signed_message(version, key, package, settings.signed_tag),
                          *signature);
}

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

fs::path current_executable() {
    return fs::path(QCoreApplication::applicationFilePath().toStdString());
}

bool is_packaged_build(const fs::path& executable) {
    const fs::path dir = executable.parent_path();
    std::error_code ec;
    return !fs::exists(dir / "CMakeCache.txt", ec) &&
           !fs::exists(dir.parent_path() / "CMakeCache.txt", ec);
}

bool self_update_supported(const std::string& platform, bool packaged, const fs::path& executable) {
    if (!packaged) return false;
    if (platform == "windows") return true;
    if (platform != "mac") return false;
    const std::optional<fs::path> bundle = mac_app_bundle(executable);
    return bundle && writable(*bundle) && writable(bundle->parent_path());
}

std::optional<fs::path> mac_app_bundle(const fs::path& executable) {
    const std::string sep(1, fs::path::preferred_separator);
    const std::string needle = ".app" + sep + "Contents" + sep + "MacOS" + sep;
    std::error_code ec;
    fs::path absolute = fs::absolute(executable, ec);
    const std::string text = (ec ? executable : absolute).string();
    const size_t at = text.find(needle);
    if (at == std::string::npos) return std::nullopt;
    return fs::path(text.substr(0, at + 4));
}

std::string mac_install_script(const fs::path& dmg, const fs::path& bundle, std::int64_t pid,
                               const fs::path& log_path) {
    const fs::path folder = bundle.parent_path();
    std::ostringstream s;
    s << "#!/bin/bash\n"
      << "# Velnor Fenzo updater: waits for Velnor Fenzo to quit, swaps the application\n"
      << "# bundle for the new one and reopens it.\n"
      << "exec >>" << shell_quote(log_path.string()) << " 2>&1\n"
      << "echo \"== update $(date)\"\n"
      << "APP=" << shell_quote(bundle.string()) << "\n"
      << "DMG=" << shell_quote(dmg.string()) << "\n"
      << "STAGE=" << shell_quote((folder / ".Velnor Fenzo.update.app").string()) << "\n"
      << "OLD=" << shell_quote((folder / ".Velnor Fenzo.old.app").string()) << "\n"
      << "for _ in {1..120}; do\n"
      << "  kill -0 " << pid << " 2>/dev/null || break\n"
      << "  sleep 0.5\n"
      << "done\n"
      << "MNT=\"$(mktemp -d /tmp/velnor-fenzo-update.XXXXXX)\"\n"
      << "fail() {\n"
      << "  echo \"FAILED: $1\"\n"
      << "  hdiutil detach \"$MNT\" -quiet >/dev/null 2>&1\n"
      << "  if [ ! -e \"$APP\" ]; then mv \"$OLD\" \"$APP\"; fi\n"
      << "  open \"$APP\"\n"
      << "  exit 1\n"
      << "}\n"
      << "[ -n \"$MNT\" ] || fail \"mount folder\"\n"
      << "hdiutil attach -nobrowse -readonly -noautoopen -mountpoint \"$MNT\" \"$DMG\" || fail "
         "\"attach\"\n"
      << "NEW=\"$(find \"$MNT\" -maxdepth 1 -name '*.app' -type d | head -n 1)\"\n"
      << "[ -n \"$NEW\" ] || fail \"no app in dmg\"\n"
      << "rm -rf \"$STAGE\" \"$OLD\"\n"
      << "ditto \"$NEW\" \"$STAGE\" || fail \"copy\"\n"
      << "hdiutil detach \"$MNT\" -quiet\n"
      << "mv \"$APP\" \"$OLD\" || fail \"move old\"\n"
      << "mv \"$STAGE\" \"$APP\" || fail \"move new\"\n"
      << "rm -rf \"$OLD\"\n"
      << "xattr -dr com.apple.quarantine \"$APP\" 2>/dev/null\n"
      << "rm -f \"$DMG\"\n"
      << "echo \"OK\"\n"
      << "open \"$APP\"\n";
    return s.str();
}

void launch_detached(const LaunchRequest& request) {
    QProcess process;
    process.setProgram(QString::fromStdString(request.program));
    QStringList arguments;
    for (const std::string& a : request.arguments) arguments << QString::fromStdString(a);
    process.setArguments(arguments);
#ifdef Q_OS_WIN
    const unsigned flags = request.creation_flags;
    process.setCreateProcessArgumentsModifier([flags](QProcess::CreateProcessArguments* args) {
        args->flags |= flags;
        args->inheritHandles = false;
    });
#endif
    if (!process.startDetached()) throw std::runtime_error(process.errorString().toStdString());
}

InstallTarget InstallTarget::current(const fs::path& log_dir) {
    return InstallTarget{current_platform(), current_executable(),
                         static_cast<std::int64_t>(QCoreApplication::applicationPid()), log_dir};
}

void install(const fs::path& installer, const InstallTarget& target,
             const ProcessLauncher& launcher) {
    if (target.platform == "windows") {
        try {
            launcher({installer.string(), WINDOWS_ARGS, WINDOWS_CREATION_FLAGS});
        } catch (const std::exception& e) {
            throw UpdateError(std::string("could not start the installer: ") + e.what());
        }
        return;
    }
    if (target.platform != "mac") throw UpdateError("unsupported platform: " + target.platform);
    const std::optional<fs::path> bundle = mac_app_bundle(target.executable);
    if (!bundle) throw UpdateError("not running from an app bundle");
    const fs::path folder = installer.parent_path();
    const fs::path log_path = (target.log_dir.empty() ? folder : target.log_dir) / "update.log";
    const fs::path script = folder / "install-update.sh";
    try {
        platform::ReplaceOptions options;
        options.mode = 0700;
        write_file_atomically(script, mac_install_script(installer, *bundle, target.pid, log_path),
                              options);
        launcher({"/bin/bash", {script.string()}, 0});
    } catch (const std::exception& e) {
        throw UpdateError(std::string("could not start the installer: ") + e.what());
    }
}

}  // namespace vf
