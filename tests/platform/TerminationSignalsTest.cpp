// Termination requests from outside reach the event loop as a Qt signal.

#include <gtest/gtest.h>

#include <csignal>

#include <QSignalSpy>

#include "platform/TerminationSignals.h"

namespace {

using jx::platform::TerminationSignalWatcher;

TEST(TerminationSignalWatcher, SignalsArriveInOrderAndIgnoredOnesStayIgnored) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction hupBefore {};
    sigaction(SIGHUP, &ignore, &hupBefore);
    {
        TerminationSignalWatcher watcher;
        ASSERT_TRUE(watcher.isActive());
        QSignalSpy spy(&watcher, &TerminationSignalWatcher::terminationRequested);
        raise(SIGHUP);  // ignored by whoever started the process: stays ignored
        raise(SIGINT);
        raise(SIGTERM); // the last one: once it is here, everything before it is too
        ASSERT_TRUE(spy.wait(5000) || !spy.isEmpty());
        while (spy.size() < 2 && spy.wait(5000)) {
        }
        ASSERT_EQ(spy.size(), 2);
        EXPECT_EQ(spy[0][0].toInt(), SIGINT);
        EXPECT_EQ(spy[1][0].toInt(), SIGTERM);

        // Only one watcher per process.
        TerminationSignalWatcher second;
        EXPECT_FALSE(second.isActive());
    }
    // The previous dispositions are back.
    struct sigaction now {};
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    sigaction(SIGHUP, &hupBefore, nullptr);
}

} // namespace
