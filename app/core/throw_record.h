#pragma once
// What the throw hook remembers about the last exception thrown on each thread.
#include <typeinfo>

namespace vf {

struct ThrowRecord {
    static constexpr int CAPACITY = 64;
    const std::type_info* type = nullptr;
    void* frames[CAPACITY];
    int count = 0;
};

const ThrowRecord& last_throw_on_this_thread();

}  // namespace vf
