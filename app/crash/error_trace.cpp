#include "crash/error_trace.h"

#include <algorithm>
#include <exception>

#include "platform/stack_capture.h"
#include "platform/throw_record.h"

namespace vf {

namespace {

constexpr int MAX_FRAMES = 64;

StackFrame describe(void* address, bool is_return_address) {
    StackFrame frame;
    frame.address = reinterpret_cast<std::uintptr_t>(address);
    // A return address points after the call; the call itself is one byte earlier.
    const std::uintptr_t pc = frame.address - (is_return_address ? 1 : 0);
    platform::AddressInfo info = platform::describe_address(pc);
    frame.function = std::move(info.function);
    frame.file = std::move(info.file);
    frame.line = info.line;
    frame.module = std::move(info.module);
    return frame;
}

}  // namespace

RawTrace capture_stack(int skip) {
    void* frames[MAX_FRAMES];
    const int count = platform::capture_return_addresses(frames, MAX_FRAMES);
    const int first = std::min(count, skip + 1);
    return RawTrace(frames + first, frames + count);
}

RawTrace current_exception_trace() {
    const std::type_info* type = platform::current_exception_type();
    const platform::ThrowRecord& record = platform::last_throw_on_this_thread();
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
    const std::type_info* type = platform::current_exception_type();
    text.type_name = type ? platform::demangle(type->name()) : "unknown";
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
