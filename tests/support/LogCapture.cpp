#include "support/LogCapture.h"

#include <algorithm>
#include <mutex>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/spdlog.h>

namespace jx::test {

struct LogCapture::Sink : spdlog::sinks::base_sink<std::mutex> {
    std::vector<CapturedLine> captured;
    std::vector<CapturedLine> snapshot() {
        std::lock_guard<std::mutex> lock(mutex_);
        return captured;
    }
    void reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        captured.clear();
    }

protected:
    void sink_it_(const spdlog::details::log_msg &msg) override {
        captured.push_back({msg.level, std::string(msg.payload.begin(), msg.payload.end()),
                            msg.source.empty() || !msg.source.filename ? std::string() : msg.source.filename});
    }
    void flush_() override {}
};

namespace {

// The default logger's sink list is not safe to change while other threads
// log through it (workers of a session outlive a test body), so captures come
// and go inside one distributing sink, whose own lock covers both the
// delivery and the change. It joins the default logger once per logger.
std::shared_ptr<spdlog::sinks::dist_sink_mt> captureHub() {
    static std::mutex mutex;
    static auto hub = std::make_shared<spdlog::sinks::dist_sink_mt>();
    std::lock_guard lock(mutex);
    auto &sinks = spdlog::default_logger()->sinks();
    if (std::find(sinks.begin(), sinks.end(), hub) == sinks.end())
        sinks.push_back(hub);
    return hub;
}

} // namespace

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) {
    auto logger = spdlog::default_logger();
    previousLevel_ = logger->level();
    logger->set_level(spdlog::level::trace);
    captureHub()->add_sink(sink_);
}

LogCapture::~LogCapture() {
    captureHub()->remove_sink(sink_);
    spdlog::default_logger()->set_level(previousLevel_);
}

std::vector<CapturedLine> LogCapture::lines() const { return sink_->snapshot(); }

bool LogCapture::contains(std::string_view text) const { return count(text) > 0; }

bool LogCapture::contains(std::string_view text, spdlog::level::level_enum level) const {
    for (const auto &line : sink_->snapshot())
        if (line.level == level && line.text.find(text) != std::string::npos) return true;
    return false;
}

int LogCapture::count(std::string_view text) const {
    int n = 0;
    for (const auto &line : sink_->snapshot())
        if (line.text.find(text) != std::string::npos) ++n;
    return n;
}

void LogCapture::clear() { sink_->reset(); }

} // namespace jx::test
