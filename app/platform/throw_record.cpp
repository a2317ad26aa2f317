// Records the stack of every C++ throw in the process. The C++ runtime calls __cxa_throw
// for each `throw`; defining it here puts this one in front of the runtime's (the
// executable's definition wins symbol lookup), and it forwards to the runtime's own after
// noting the stack, which is still intact at this point. The cost is one unwind of the
// stack per throw, small against the throw itself. Windows links the runtime statically
// or by import library, where a second definition would clash: no hook there.
#include "platform/throw_record.h"

#ifndef _WIN32
#include <dlfcn.h>
#include <execinfo.h>
#endif

namespace vf::platform {

namespace {
thread_local ThrowRecord last_throw;
}

const ThrowRecord& last_throw_on_this_thread() {
    return last_throw;
}

}  // namespace vf::platform

#ifndef _WIN32

namespace {
using ThrowFunction = void (*)(void*, std::type_info*, void (*)(void*));

ThrowFunction runtime_throw() {
    static const auto real = reinterpret_cast<ThrowFunction>(dlsym(RTLD_NEXT, "__cxa_throw"));
    return real;
}
}  // namespace

extern "C" [[noreturn]] void __cxa_throw(void* object, std::type_info* type,
                                         void (*destructor)(void*)) {
    vf::platform::ThrowRecord& record = vf::platform::last_throw;
    void* frames[vf::platform::ThrowRecord::CAPACITY + 1];
    const int count = ::backtrace(frames, vf::platform::ThrowRecord::CAPACITY + 1);
    // Frame 0 is this function; the trace starts at the code that threw.
    record.count = count > 0 ? count - 1 : 0;
    for (int i = 0; i < record.count; ++i) record.frames[i] = frames[i + 1];
    record.type = type;
    runtime_throw()(object, type, destructor);
    __builtin_unreachable();
}

#endif
