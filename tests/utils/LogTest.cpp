#include <gtest/gtest.h>

#include <cstdlib>

#include "utils/Log.h"

namespace {

struct LevelCase {
    const char *text;
    int expected;
};

TEST(LogLevelFromName, MatchesExactNamesAndShortForms) {
    const LevelCase cases[] = {
        {"trace", 0}, {"debug", 1}, {"info", 2},     {"warning", 3}, {"warn", 3}, {"error", 4},
        {"err", 4},   {"critical", 5}, {"off", 6},   {"WARN", 2},    {"Debug", 2}, {"", 2}, {"verbose", 2},
    };
    for (const auto &c : cases) EXPECT_EQ(jx::logLevelFromName(c.text, 2), c.expected) << c.text;
}

TEST(LogLevelFromEnvironment, UnsetMeansInfo) {
    unsetenv("JX_SPDLOG_LEVEL");
    EXPECT_EQ(jx::logLevelFromEnvironment(), 2);
    setenv("JX_SPDLOG_LEVEL", "warn", 1);
    EXPECT_EQ(jx::logLevelFromEnvironment(), 3);
    unsetenv("JX_SPDLOG_LEVEL");
}

TEST(OperationLogger, FallsBackToDefaultLoggerBeforeSetUp) {
    spdlog::drop("operation");
    EXPECT_EQ(jx::operationLogger(), spdlog::default_logger());
}

} // namespace
