#include "updates/update_settings.h"

#include <cstdlib>

namespace vf {

namespace {
constexpr const char* SITE = "https://velnor.works";
// The maker's signing key; only its public half ships with the program.
constexpr const char* BUILT_IN_PUBLIC_KEY =
    "977b599f61204408d2e51063ae85344659711f2ade977ebf9455c11b7d748237";
}  // namespace

UpdateSettings UpdateSettings::defaults() {
    UpdateSettings s;
    s.manifest_url = std::string(SITE) + "/indir/fenzo-surum.json";
    if (const char* env = std::getenv(UPDATE_URL_ENV); env && *env) s.manifest_url = env;
    s.default_pages = {{"mac", std::string(SITE) + "/indir/fenzo-mac.html"},
                       {"windows", std::string(SITE) + "/indir/fenzo-windows.html"}};
    s.messages_url = std::string(SITE) + "/mesaj/?action=mesajlar&product=fenzo";
    s.allowed_hosts = {"velnor.works"};
    s.public_key_hex = BUILT_IN_PUBLIC_KEY;
    s.signed_tag = "Velnor Fenzo signed update statement v1";
    return s;
}

}  // namespace vf
