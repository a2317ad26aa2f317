#include "platform/stack_capture.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <execinfo.h>
#ifdef VF_HAVE_LIBBACKTRACE
#include <backtrace.h>
#endif
#endif

namespace vf::platform {

std::string demangle(const char* name) {
    if (!name || !*name) return {};
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> out(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

const std::type_info* current_exception_type() {
    return abi::__cxa_current_exception_type();
}

#ifdef _WIN32

int capture_return_addresses(void** frames, int capacity) {
    // Skip this function's own frame.
    return CaptureStackBackTrace(1, static_cast<DWORD>(capacity), frames, nullptr);
}

AddressInfo describe_address(std::uintptr_t pc) {
    AddressInfo info;
    HMODULE module = nullptr;
    if (GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(pc), &module)) {
        wchar_t path[MAX_PATH];
        const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, path, static_cast<int>(n), nullptr, 0,
                                              nullptr, nullptr);
        info.module.resize(static_cast<size_t>(bytes));
        WideCharToMultiByte(CP_UTF8, 0, path, static_cast<int>(n), info.module.data(), bytes,
                            nullptr, nullptr);
    }
    return info;
}

#else

int capture_return_addresses(void** frames, int capacity) {
    void* all[129];
    const int wanted = capacity + 1 < 129 ? capacity + 1 : 129;
    const int count = ::backtrace(all, wanted);
    // Frame 0 is this function.
    for (int i = 1; i < count; ++i) frames[i - 1] = all[i];
    return count > 0 ? count - 1 : 0;
}

namespace {

#ifdef VF_HAVE_LIBBACKTRACE
// libbacktrace reads the DWARF line tables of the executable and every loaded library;
// its state is built once and is safe to share between threads.
backtrace_state* debug_info() {
    static backtrace_state* state = backtrace_create_state(
        nullptr, 1, [](void*, const char*, int) {}, nullptr);
    return state;
}

int take_first_location(void* data, std::uintptr_t, const char* file, int line,
                        const char* function) {
    auto* info = static_cast<AddressInfo*>(data);
    if (info->file.empty() && file) {
        info->file = file;
        info->line = line;
    }
    if (info->function.empty() && function) info->function = demangle(function);
    return 1;  // the innermost (inlined) location is the one that raised
}
#endif

}  // namespace

AddressInfo describe_address(std::uintptr_t pc) {
    AddressInfo info;
#ifdef VF_HAVE_LIBBACKTRACE
    if (backtrace_state* state = debug_info())
        backtrace_pcinfo(
            state, pc, take_first_location, [](void*, const char*, int) {}, &info);
#endif
    Dl_info dl{};
    if (dladdr(reinterpret_cast<void*>(pc), &dl)) {
        if (dl.dli_fname) info.module = dl.dli_fname;
        if (info.function.empty()) info.function = demangle(dl.dli_sname);
    }
    return info;
}

#endif

}  // namespace vf::platform
