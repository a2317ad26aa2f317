#include "platform/thread_name.h"

#ifndef _WIN32
#include <pthread.h>
#endif

namespace vf::platform {

std::string system_thread_name() {
#ifdef _WIN32
    return {};  // names set through Qt are found by the caller; the system's are rarely set
#else
    char name[32] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof(name)) == 0) return name;
    return {};
#endif
}

}  // namespace vf::platform
