#include "platform/audio_messages.h"

#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace vf::platform {

#if defined(__linux__)

namespace {

// The library's handler type is variadic; a handler that ignores its arguments needs none.
void drop_sound_message(const char*, int, const char*, int, const char*, ...) {}

using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetErrorHandler = int (*)(ErrorHandler);

}  // namespace

bool silence_sound_library_messages() {
    // Loaded once and kept: the handler lives in the library's own state, which the media
    // back end shares when it loads the same library later.
    void* library = dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL);
    if (!library) return false;
    auto set_handler =
        reinterpret_cast<SetErrorHandler>(dlsym(library, "snd_lib_error_set_handler"));
    return set_handler && set_handler(&drop_sound_message) == 0;
}

#else

bool silence_sound_library_messages() {
    return false;
}

#endif

}  // namespace vf::platform
