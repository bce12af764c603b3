#include "analytics/Analytics.h"

#include "utils/Log.h"

namespace jx::analytics {

namespace {
EventSink &sink() {
    static EventSink s;
    return s;
}
} // namespace

void logEvent(const std::string &name, const EventParams &params) {
    SPDLOG_DEBUG("analytics: event '{}' ({} params)", name, params.size());
    if (sink())
        sink()(name, params);
}

void setEventSink(EventSink sink_) { sink() = std::move(sink_); }

} // namespace jx::analytics
