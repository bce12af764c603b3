// Page changes of the shell view model: repeated pages are ignored, the
// overlays remember the page beneath, re-entry signals only in the editor.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "ui/shell/viewmodel/ShellViewModel.h"

namespace jx::test {
namespace {

TEST(ShellViewModel, NavigationTable) {
    struct Step {
        const char *to;
        const char *current;
        const char *returnPage;
        int pageSignals;
    };
    // Each step's expectations are cumulative from the start ("home").
    const std::vector<Step> steps = {
        {"home", "home", "home", 0},          // the current page: nothing
        {"editor", "editor", "home", 1},
        {"account", "account", "editor", 2},  // the overlay remembers the editor
        {"signup", "signup", "editor", 3},    // switching overlays keeps it
        {"editor", "editor", "editor", 4},
        {"settings", "settings", "editor", 5},
        {"whatever", "whatever", "editor", 6}, // any string is a page id
    };
    ShellViewModel vm;
    QSignalSpy pages(&vm, &ShellViewModel::currentPageChanged);
    for (const Step &s : steps) {
        vm.navigateTo(QString::fromLatin1(s.to));
        EXPECT_EQ(vm.currentPage(), QString::fromLatin1(s.current)) << s.to;
        EXPECT_EQ(vm.returnPage(), QString::fromLatin1(s.returnPage)) << s.to;
        EXPECT_EQ(pages.count(), s.pageSignals) << s.to;
    }
}

TEST(ShellViewModel, ReenterSignalsOnlyWhileTheEditorIsCurrent) {
    ShellViewModel vm;
    QSignalSpy reentered(&vm, &ShellViewModel::editorReentered);
    vm.reenterEditor();
    EXPECT_EQ(vm.currentPage(), QStringLiteral("editor"));
    EXPECT_EQ(reentered.count(), 0);
    vm.reenterEditor();
    EXPECT_EQ(reentered.count(), 1);
    EXPECT_EQ(vm.currentPage(), QStringLiteral("editor"));
}

} // namespace
} // namespace jx::test
