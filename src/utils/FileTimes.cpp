#include "utils/FileTimes.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include "utils/Log.h"

namespace jx {

std::int64_t fileModifiedTimeMs(const std::filesystem::path &path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int err = errno;
        SPDLOG_WARN("cannot read modified time of '{}': errno {} ({})", path.string(), err, std::strerror(err));
        return 0;
    }
    const std::int64_t ms = std::int64_t(st.st_mtim.tv_sec) * 1000 + std::int64_t(st.st_mtim.tv_nsec) / 1000000;
    if (st.st_mtim.tv_sec >= 0 && ms > 0) return ms;
    SPDLOG_WARN("modified time of '{}' is at or before the Unix epoch", path.string());
    return 0;
}

} // namespace jx
