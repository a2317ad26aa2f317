#include "core/stack_trace.h"

#include <backtrace.h>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <typeinfo>

#include "core/throw_record.h"

namespace vf {

namespace {

constexpr int MAX_FRAMES = 64;

std::string demangle(const char* name) {
    if (!name || !*name) return {};
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> out(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

// libbacktrace reads the DWARF line tables of the executable and every loaded library;
// its state is built once and is safe to share between threads.
backtrace_state* debug_info() {
    static backtrace_state* state = backtrace_create_state(
        nullptr, 1, [](void*, const char*, int) {}, nullptr);
    return state;
}

int take_first_location(void* data, std::uintptr_t, const char* file, int line,
                        const char* function) {
    auto* frame = static_cast<StackFrame*>(data);
    if (frame->file.empty() && file) {
        frame->file = file;
        frame->line = line;
    }
    if (frame->function.empty() && function) frame->function = demangle(function);
    return 1;  // the innermost (inlined) location is the one that raised
}

StackFrame describe(void* address, bool is_return_address) {
    StackFrame frame;
    frame.address = reinterpret_cast<std::uintptr_t>(address);
    // A return address points after the call; the call itself is one byte earlier.
    const std::uintptr_t pc = frame.address - (is_return_address ? 1 : 0);
    if (backtrace_state* state = debug_info())
        backtrace_pcinfo(
            state, pc, take_first_location, [](void*, const char*, int) {}, &frame);
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(pc), &info)) {
        if (info.dli_fname) frame.module = info.dli_fname;
        if (frame.function.empty()) frame.function = demangle(info.dli_sname);
    }
    return frame;
}

}  // namespace

RawTrace capture_stack(int skip) {
    void* frames[MAX_FRAMES];
    const int count = ::backtrace(frames, MAX_FRAMES);
    const int first = std::min(count, skip + 1);
    return RawTrace(frames + first, frames + count);
}

RawTrace current_exception_trace() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    const ThrowRecord& record = last_throw_on_this_thread();
    if (!type || !record.type || *record.type != *type) return {};
    return RawTrace(record.frames, record.frames + record.count);
}

std::vector<StackFrame> symbolize(const RawTrace& trace) {
    std::vector<StackFrame> frames;
    frames.reserve(trace.size());
    for (void* address : trace) frames.push_back(describe(address, true));
    return frames;
}

std::string format_frames(const std::vector<StackFrame>& frames) {
    std::string text;
    for (size_t i = 0; i < frames.size(); ++i) {
        const StackFrame& f = frames[i];
        text += "  #" + std::to_string(i) + " " + (f.function.empty() ? "??" : f.function);
        if (!f.file.empty())
            text += " at " + f.file + ":" + std::to_string(f.line);
        else if (!f.module.empty())
            text += " in " + f.module;
        text += "\n";
    }
    return text;
}

ExceptionText current_exception_text() {
    ExceptionText text;
    const std::type_info* type = abi::__cxa_current_exception_type();
    text.type_name = type ? demangle(type->name()) : "unknown";
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        text.message = e.what();
    } catch (...) {
        text.message = "(no message)";
    }
    return text;
}

}  // namespace vf
