#include "platform/system_encoding.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <langinfo.h>
#endif

namespace vf::platform {

std::string system_encoding() {
#ifdef _WIN32
    const UINT page = GetACP();
    if (page == CP_UTF8) return "UTF-8";
    if (page >= 874 && page <= 1258) return "windows-" + std::to_string(page);
    return page == 0 ? std::string() : "cp" + std::to_string(page);
#else
    const char* codeset = nl_langinfo(CODESET);
    return codeset ? std::string(codeset) : std::string();
#endif
}

}  // namespace vf::platform
