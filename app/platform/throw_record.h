#pragma once
// What the throw hook remembers about the last exception thrown on each thread. The hook
// exists where the C++ runtime's __cxa_throw can be wrapped (Linux, macOS); elsewhere the
// record stays empty and crash reports show the stack where the error was caught.
#include <typeinfo>

namespace vf::platform {

struct ThrowRecord {
    static constexpr int CAPACITY = 64;
    const std::type_info* type = nullptr;
    void* frames[CAPACITY];
    int count = 0;
};

const ThrowRecord& last_throw_on_this_thread();

}  // namespace vf::platform
