#pragma once
// Stack traces of thrown errors for crash reports, built on the raw addresses that
// platform/stack_capture gives: the return addresses are taken when an exception is
// thrown (so the trace shows the throwing point, not the frame that caught it) and
// turned into functions, files and lines only when a report is written.
#include <cstdint>
#include <string>
#include <vector>

namespace vf {

struct StackFrame {
    std::uintptr_t address = 0;
    std::string function;  // demangled; empty when unknown
    std::string file;      // source file, when debug information is present
    int line = 0;
    std::string module;  // the executable or shared library holding the address
};

using RawTrace = std::vector<void*>;

// The calling thread's stack, skipping this function and `skip` more frames.
RawTrace capture_stack(int skip = 0);

// The stack at the moment the exception now being handled on this thread was thrown;
// empty when it was not recorded (thrown by code that bypasses the throw hook). Call
// inside a catch block.
RawTrace current_exception_trace();

std::vector<StackFrame> symbolize(const RawTrace& trace);

// One line per frame, innermost first: "  #3 function at file:line" (or the module).
std::string format_frames(const std::vector<StackFrame>& frames);

// The demangled type name and message of the exception now being handled.
struct ExceptionText {
    std::string type_name;
    std::string message;
};
ExceptionText current_exception_text();

}  // namespace vf
