#include "av/FfmpegLogBridge.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

#include <spdlog/spdlog.h>

extern "C" {
#include <libavutil/log.h>
}

namespace jx {
namespace {

// Room for a component name as the log source; longer names are cut.
constexpr size_t kSourceChars = 64;

// The component of an FFmpeg context, copied into out (cut to fit); false
// and "ffmpeg" when the context names none. A path separator would make the
// log's short-file-name field show only the part after it, so it becomes '_'.
bool componentName(void *context, char (&out)[kSourceChars]) {
    const char *name = nullptr;
    if (context) {
        const AVClass *cls = *static_cast<const AVClass *const *>(context);
        if (cls) name = cls->item_name ? cls->item_name(context) : cls->class_name;
    }
    const bool named = name && *name;
    if (!named) name = "ffmpeg";
    size_t n = 0;
    for (; name[n] && n + 1 < kSourceChars; ++n) out[n] = (name[n] == '/' || name[n] == '\\') ? '_' : name[n];
    out[n] = '\0';
    return named;
}

} // namespace

spdlog::level::level_enum ffmpegLogLevel(int avLevel) {
    if (avLevel <= AV_LOG_ERROR) return spdlog::level::err;
    if (avLevel <= AV_LOG_WARNING) return spdlog::level::warn;
    if (avLevel <= AV_LOG_VERBOSE) return spdlog::level::debug;
    return spdlog::level::trace;
}

void ffmpegLogBridge(void *context, int level, const char *format, va_list args) {
    // The high byte of a level can carry a colour hint for FFmpeg's console.
    level &= 0xff;
    if (level > std::max(av_log_get_level(), AV_LOG_VERBOSE) || !format) return;
    const spdlog::level::level_enum lvl = ffmpegLogLevel(level);
    spdlog::logger *logger = spdlog::default_logger_raw();
    if (!logger || !logger->should_log(lvl)) return;

    char buf[1024];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(buf, sizeof(buf), format, copy);
    va_end(copy);
    if (n <= 0) return;
    size_t len = std::strlen(buf); // at most 1023: vsnprintf cuts longer messages
    while (len > 0 && (buf[len - 1] == '\n' || buf[len - 1] == '\r')) --len;
    if (len == 0) return;
    const std::string_view text(buf, len);

    char source[kSourceChars];
    const bool named = componentName(context, source);
    // The logger leaves out a source whose line is 0; the line carries no
    // meaning here.
    const spdlog::source_loc where{source, 1, "av_log"};
    if (named) logger->log(where, lvl, "[ffmpeg:{}] {}", std::string_view(source), text);
    else logger->log(where, lvl, "[ffmpeg] {}", text);
}

void installFfmpegLogBridge() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(&ffmpegLogBridge); });
}

} // namespace jx
