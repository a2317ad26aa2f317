#include "platform/media_framework.h"

#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace vf::platform {

void start_media_framework() {
#if defined(__linux__)
    // Looked up at run time: the program does not link the framework itself, Qt's
    // multimedia plug-in does, and the same library is then shared.
    void* library = ::dlopen("libgstreamer-1.0.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr) return;
    using InitCheck = int (*)(int*, char***, void**);
    if (auto init = reinterpret_cast<InitCheck>(::dlsym(library, "gst_init_check")))
        init(nullptr, nullptr, nullptr);
        // The library stays loaded: Qt's plug-in uses it for the rest of the process.
#endif
}

}  // namespace vf::platform
