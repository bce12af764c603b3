#include <gtest/gtest.h>

#include "main/Startup.h"
#include "support/LogCapture.h"

namespace {

TEST(QtMessageToLog, LevelsFollowMessageType) {
    struct Case {
        QtMsgType type;
        const char *text;
        int level;
    };
    const Case cases[] = {
        {QtDebugMsg, "x", SPDLOG_LEVEL_DEBUG},
        {QtInfoMsg, "x", SPDLOG_LEVEL_DEBUG},
        {QtWarningMsg, "binding loop detected", SPDLOG_LEVEL_WARN},
        {QtWarningMsg, "QML QQuickImage: Cannot open: qrc:/x.png", SPDLOG_LEVEL_DEBUG},
        {QtWarningMsg, "failed to load QRC:/icons/a.svg", SPDLOG_LEVEL_DEBUG}, // any letter case
        {QtWarningMsg, "error decoding image", SPDLOG_LEVEL_DEBUG},
        {QtWarningMsg, "Unsupported image format", SPDLOG_LEVEL_DEBUG},
        {QtCriticalMsg, "x", SPDLOG_LEVEL_ERROR},
        {QtFatalMsg, "x", SPDLOG_LEVEL_CRITICAL},
    };
    for (const auto &c : cases)
        EXPECT_EQ(jx::qtMessageLogLevel(c.type, QString::fromLatin1(c.text)), c.level) << c.text;
}

TEST(QtMessageToLog, PrefixesQtTag) {
    jx::test::LogCapture capture;
    jx::qtMessageToLog(QtWarningMsg, QMessageLogContext(), QStringLiteral("something odd"));
    EXPECT_TRUE(capture.contains("[Qt] something odd", spdlog::level::warn));
}

} // namespace
