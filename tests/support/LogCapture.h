#pragma once
// Captures what the default logger writes while it is alive, for tests where
// the log line is the behaviour. The logger's level is lowered to trace for
// the capture's lifetime and restored afterwards.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/common.h>

namespace jx::test {

struct CapturedLine {
    spdlog::level::level_enum level;
    std::string text;
    std::string source;  // the file (or component) the line names as its source; empty when none
};

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    std::vector<CapturedLine> lines() const;
    // True when some captured line contains the text (at the level, when given).
    bool contains(std::string_view text) const;
    bool contains(std::string_view text, spdlog::level::level_enum level) const;
    int count(std::string_view text) const;
    void clear();

private:
    struct Sink;
    std::shared_ptr<Sink> sink_;
    spdlog::level::level_enum previousLevel_;
};

} // namespace jx::test
