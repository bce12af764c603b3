// The shared undo-entry scope and the sheet entries of the effects
// controller that hold one across events.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "editor/CommandStack.h"
#include "editor/LambdaCommand.h"
#include "session/EffectsController.h"
#include "session/MacroScope.h"
#include "session/SessionqFixture.h"

namespace jx::test {
namespace {

class MacroScopeTest : public ::testing::Test, public OpenSessionFixture {
protected:
    // One recorded edit that bumps `applied` and takes it back on undo.
    void edit() {
        session.commandStack().push(std::make_unique<LambdaCommand>(
            "edit",
            [this] {
                ++applied;
                return true;
            },
            [this] { --applied; }));
    }
    int applied = 0;
};

TEST_F(MacroScopeTest, GroupsJoinsAndAborts) {
    struct Case {
        const char *name;
        bool outerOpen;  // a session macro already groups the edits
        bool abort;      // the edit did not complete
        int entries;     // undo entries after the scope (and the outer macro)
        int applied;     // edits still in effect
    };
    const Case cases[] = {
        {"own entry", false, false, 1, 2},
        {"aborted own entry undoes its edits", false, true, 0, 0},
        {"joins an open macro and leaves it open", true, false, 1, 2},
        {"abort inside someone else's macro leaves it alone", true, true, 1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        session.commandStack().clear();
        applied = 0;
        if (c.outerOpen)
            session.beginMacro("outer");
        {
            MacroScope scope(session, "group");
            EXPECT_EQ(scope.owns(), !c.outerOpen);
            edit();
            edit();
            if (c.abort)
                scope.abort();
        }
        EXPECT_EQ(session.isMacroOpen(), c.outerOpen);
        if (c.outerOpen)
            session.endMacro();
        EXPECT_EQ(static_cast<int>(session.commandStack().undoCount()), c.entries);
        EXPECT_EQ(applied, c.applied);
    }
}

// Mosaic and magnifier slices cannot be built yet: the add says so, answers
// no uuid and leaves neither an entry nor an open macro behind.
TEST_F(MacroScopeTest, EffectSliceAddsSayTheyAreNotAvailable) {
    EffectsController &fx = *session.effects();
    QSignalSpy notAvailable(&fx, &EffectsController::operationNotAvailable);
    EXPECT_TRUE(fx.addMosaicAtPlayhead().isEmpty());
    EXPECT_TRUE(fx.addMagnifierAtPlayhead().isEmpty());
    ASSERT_EQ(notAvailable.count(), 2);
    EXPECT_EQ(notAvailable.at(0).at(0).toString(), QStringLiteral("addMosaicAtPlayhead"));
    EXPECT_FALSE(session.isMacroOpen());
    EXPECT_FALSE(session.canUndo());
    // Nothing pending: keeping or discarding touches nothing.
    fx.keepCreatedSlice();
    fx.discardCreatedSlice();
    EXPECT_FALSE(session.isMacroOpen());
}

} // namespace
} // namespace jx::test
