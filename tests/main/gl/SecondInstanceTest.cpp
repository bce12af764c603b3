// The real program under a virtual X server: a second launch hands over to the
// running instance and exits 0, and closing the window ends the process cleanly.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <QProcess>
#include <QStandardPaths>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "support/TestEnvironment.h"

namespace {

using namespace std::chrono_literals;

const QString kProgram = QStringLiteral(JX_BUILD_BIN_DIR "/dezoruza");

std::string runtimeFile(const char *name) {
    return std::string(std::getenv("XDG_RUNTIME_DIR")) + "/JX/" + name;
}

uint64_t waitForPublishedWindow() {
    for (int i = 0; i < 200; ++i) {
        std::ifstream in(runtimeFile("DeZoruza_MainHwnd"));
        long pid = 0;
        uint64_t window = 0;
        if (in >> pid >> window && window) return window;
        std::this_thread::sleep_for(50ms);
    }
    return 0;
}

void sendDeleteWindow(Display *dpy, Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, w, False, NoEventMask, &ev);
    XFlush(dpy);
}

TEST(SecondInstance, HandsOverToRunningInstanceAndExitsZero) {
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.setStandardOutputFile(QProcess::nullDevice());
    first.start(kProgram, {});
    ASSERT_TRUE(first.waitForStarted(5000));
    const uint64_t window = waitForPublishedWindow();
    ASSERT_NE(window, 0u) << "the first instance never published its window";

    Display *dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    XSetInputFocus(dpy, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(dpy, False);

    QProcess second;
    second.setStandardOutputFile(QProcess::nullDevice());
    second.start(kProgram, {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    EXPECT_EQ(static_cast<uint64_t>(focus), window) << "the running instance was not brought forward";

    // Closing the last window ends the process normally, well inside the watchdog's limit.
    sendDeleteWindow(dpy, static_cast<Window>(window));
    EXPECT_TRUE(first.waitForFinished(5000));
    EXPECT_EQ(first.exitCode(), 0);
    XCloseDisplay(dpy);

    const std::string log = jx::test::readFile(
        std::filesystem::path(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString()) /
        "JX/JX/Logs/jx.log");
    EXPECT_NE(log.find("---------- Starting DE Zoruza ----------"), std::string::npos);
    EXPECT_NE(log.find("[main] lastWindowClosed"), std::string::npos);
    EXPECT_NE(log.find("---------- DE Zoruza exited ----------"), std::string::npos);
    EXPECT_EQ(log.find("[shutdown-watchdog]"), std::string::npos);
}

} // namespace
