// An entry whose undo reports failure leaves the history: redoing an edit
// that was never reversed would apply it twice.

#include <gtest/gtest.h>

#include "editor/CommandStack.h"
#include "editor/MacroCommand.h"
#include "editor/StructuralCommands.h"

using namespace jx;

namespace {

TEST(UndoFailure, FailedUndoDropsTheEntryAndKeepsTheOnesBelow) {
    struct Case {
        const char *name;
        bool inMacro;
    };
    for (const Case c : {Case{"plain entry", false}, Case{"entry inside a macro", true}}) {
        SCOPED_TRACE(c.name);
        CommandStack stack(10);
        int applied = 0;
        stack.push(std::make_unique<DeleteClipCommand>(
            "kept", [&] { return ++applied > 0; }, [&] { --applied; return true; }));
        if (c.inMacro)
            stack.beginMacro("Group");
        stack.push(std::make_unique<DeleteClipCommand>(
            "stuck", [&] { return ++applied > 0; }, [] { return false; }));
        if (c.inMacro)
            stack.endMacro();
        ASSERT_EQ(stack.undoCount(), 2u);

        stack.undo();
        EXPECT_EQ(stack.undoCount(), 1u);
        EXPECT_FALSE(stack.canRedo());
        EXPECT_EQ(applied, 2);
        stack.undo();
        EXPECT_EQ(applied, 1) << "the entry below still undoes";
        EXPECT_TRUE(stack.canRedo());
    }
}

TEST(UndoFailure, TrimCommandWhoseApplierFailsOnUndoIsDropped) {
    CommandStack stack(10);
    bool forwardOk = true;
    stack.push(std::make_unique<TrimSliceCommand>("t", 0, 0, 0, 1, 1, 1,
                                                  [&](int64_t, int64_t, int64_t, bool forward) {
                                                      return forward ? forwardOk : false;
                                                  }));
    stack.undo();
    EXPECT_FALSE(stack.canUndo());
    EXPECT_FALSE(stack.canRedo());
}

} // namespace
