#include "updates/mac_install_script.h"

#include <sstream>

#include "utils/write_file.h"

namespace vf {

namespace fs = std::filesystem;

namespace {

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

fs::path write_mac_install_script(const fs::path& dmg, const fs::path& bundle, std::int64_t pid,
                                  const fs::path& log_path) {
    const fs::path script = dmg.parent_path() / "install-update.sh";
    platform::ReplaceOptions options;
    options.mode = 0700;
    write_file_atomically(script, mac_install_script(dmg, bundle, pid, log_path), options);
    return script;
}

}  // namespace vf
