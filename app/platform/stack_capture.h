#pragma once
// The raw material of stack traces: return addresses of the calling thread and what is
// known about an address (function, source file and line, module).
#include <cstdint>
#include <string>
#include <typeinfo>

namespace vf::platform {

// Fills `frames` with up to `capacity` return addresses, innermost first, starting with
// the caller of this function. Returns how many were written.
int capture_return_addresses(void** frames, int capacity);

struct AddressInfo {
    std::string function;  // demangled; empty when unknown
    std::string file;      // source file, when debug information is present
    int line = 0;
    std::string module;  // the executable or shared library holding the address
};

// What is known about a code address (already moved back into the calling instruction).
AddressInfo describe_address(std::uintptr_t pc);

// A mangled C++ name in readable form; the name itself when it cannot be demangled.
std::string demangle(const char* name);

// The type of the exception being handled on this thread, or nullptr.
const std::type_info* current_exception_type();

}  // namespace vf::platform
