#include "platform/ThreadPriority.h"

#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace jx {
namespace {
id_t currentTid() { return id_t(::syscall(SYS_gettid)); }
} // namespace

bool setCurrentThreadLowestPriority() { return ::setpriority(PRIO_PROCESS, currentTid(), 19) == 0; }

int currentThreadNiceValue() {
    errno = 0;
    return ::getpriority(PRIO_PROCESS, currentTid());
}

void setCurrentThreadName(const char *name) {
    char shortName[16] = {};
    std::strncpy(shortName, name ? name : "", sizeof(shortName) - 1);
    ::pthread_setname_np(::pthread_self(), shortName);
}

} // namespace jx
