#include <gtest/gtest.h>

#include "main/Startup.h"

#include <memory>

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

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

// A component that fails to load says which file, which line and why,
// once, in the log; the engine no longer prints it on its own.
TEST(QmlErrorsToLog, AFailingComponentIsLoggedWithItsFileLineAndMessage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString broken = dir.filePath(QStringLiteral("Broken.qml"));
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("import QtQuick\nItem {\n    notAProperty: 3\n}\n");
    }
    QQmlEngine engine;
    jx::routeQmlErrorsToLog(engine);
    jx::test::LogCapture capture;
    QQmlComponent host(&engine);
    host.setData("import QtQuick\nLoader { source: \"Broken.qml\" }\n",
                 QUrl::fromLocalFile(dir.filePath(QStringLiteral("Host.qml"))));
    ASSERT_TRUE(host.isReady()) << host.errorString().toStdString();
    std::unique_ptr<QObject> loader(host.create());
    ASSERT_NE(loader, nullptr);
    const std::string where = "[QML] " + broken.toStdString() + ":3:";
    EXPECT_EQ(capture.count(where), 1) << "no single log line names the file and line of the failing component";
    EXPECT_TRUE(capture.contains("notAProperty", spdlog::level::warn));
}

TEST(QtMessageToLog, PrefixesQtTag) {
    jx::test::LogCapture capture;
    jx::qtMessageToLog(QtWarningMsg, QMessageLogContext(), QStringLiteral("something odd"));
    EXPECT_TRUE(capture.contains("[Qt] something odd", spdlog::level::warn));
}

} // namespace

namespace {

TEST(StartupArguments, RelaunchParentPid) {
    struct Case {
        std::vector<std::string> args;
        long pid;
    };
    const Case cases[] = {
        {{"app"}, 0},
        {{"app", "--relaunch-wait-pid=1234"}, 1234},
        {{"app", "--RELAUNCH-WAIT-PID=77"}, 77},                              // prefix in any case
        {{"app", "--relaunch-wait-pid=abc", "--relaunch-wait-pid=55"}, 55},   // no digits: passed over
        {{"app", "--relaunch-wait-pid=12x"}, 12},                             // leading digits count
        {{"app", "--relaunch-wait-pid=0", "x", "--relaunch-wait-pid=9"}, 9},
        {{"--relaunch-wait-pid=5"}, 0},                                       // the program itself is skipped
    };
    for (const auto &c : cases) EXPECT_EQ(jx::relaunchParentPid(c.args), c.pid) << c.args.back();
}

TEST(StartupArguments, PackageArgumentUrl) {
    struct Case {
        QStringList args;
        QString url;
    };
    const Case cases[] = {
        {{"app"}, ""},
        {{"app", "/home/u/My Trip.JXS"}, "file:///home/u/My Trip.JXS"},
        {{"app", "/a/one.jx", "/a/two.jx"}, "file:///a/one.jx"},
        {{"app", "-x.jx"}, ""},                        // an option is never a package
        {{"app", "/a/movie.mp4", "/a/p.jx"}, "file:///a/p.jx"},
        {{"app", "/a/#1 100%.jx"}, "file:///a/%231 100%25.jx"},
    };
    for (const auto &c : cases) EXPECT_EQ(jx::packageArgumentUrl(c.args), c.url) << c.args.join(' ').toStdString();
}

TEST(StartupArguments, LaunchFileExtension) {
    struct Case {
        const char *element;
        const char *ext;
    };
    const Case cases[] = {
        {"", ""}, {"/a/Movie.MP4", "mp4"}, {"/a/folder", ""}, {"/a/archive.tar.gz", "gz"},
        {"/a/name.", ""}, {".", ""}, {"..", ""}, {"/a/p.JXS", "jxs"},
    };
    for (const auto &c : cases) EXPECT_EQ(jx::launchFileExtension(c.element), c.ext) << c.element;
}

} // namespace

#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A process whose event loop never returns (or, with cancel, returned in time).
int childExitCode(bool cancel) {
    const pid_t pid = fork();
    if (pid == 0) {
        jx::startShutdownWatchdog("[shutdown-watchdog] test");
        if (cancel) jx::cancelShutdownWatchdogs();
        // Wait for the watchdog's decision: it ends this process, or it stands
        // down; only a watchdog that does neither lets the deadline pass.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (jx::shutdownWatchdogsStoodDown() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        _exit(jx::shutdownWatchdogsStoodDown() == 1 ? 0 : 5);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ShutdownWatchdog, EndsAStuckProcessWithNonZeroCode) { EXPECT_EQ(childExitCode(false), jx::kWatchdogExitCode); }

TEST(ShutdownWatchdog, DoesNotCutTeardownAfterEventLoopReturned) { EXPECT_EQ(childExitCode(true), 0); }

} // namespace
