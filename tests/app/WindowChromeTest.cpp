#include <gtest/gtest.h>

#include <QQuickWindow>

#include "app/WindowChrome.h"

namespace {

TEST(WindowChrome, NullOrUncreatedWindowsAreIgnored) {
    jx::WindowChrome chrome;
    chrome.minimize(nullptr);
    chrome.toggleMaximize(nullptr);
    QQuickWindow window; // never shown: no native window yet
    chrome.toggleMaximize(&window);
    EXPECT_FALSE(window.windowStates().testFlag(Qt::WindowMaximized));
    EXPECT_EQ(window.handle(), nullptr);
}

TEST(WindowChrome, ToggleMaximizeRestoresOrMaximizes) {
    jx::WindowChrome chrome;
    QQuickWindow window;
    window.resize(320, 240);
    window.show();

    chrome.toggleMaximize(&window);
    EXPECT_TRUE(window.windowStates().testFlag(Qt::WindowMaximized));
    chrome.toggleMaximize(&window);
    EXPECT_FALSE(window.windowStates().testFlag(Qt::WindowMaximized));

    chrome.minimize(&window);
    EXPECT_TRUE(window.windowStates().testFlag(Qt::WindowMinimized));
    // A minimised window that was not maximised gets maximised.
    chrome.toggleMaximize(&window);
    EXPECT_TRUE(window.windowStates().testFlag(Qt::WindowMaximized));
}

} // namespace
