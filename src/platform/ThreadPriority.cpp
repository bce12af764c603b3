#include "platform/ThreadPriority.h"

#include <cerrno>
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

} // namespace jx
