// The command stack, macros and lambda commands: recording, merging, the limit,
// macros with rollback, absorbing into the top entry and failure handling.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/CommandStack.h"
#include "editor/LambdaCommand.h"
#include "editor/MacroCommand.h"
#include "editor/PropertyCommands.h"
#include "support/LogCapture.h"

namespace jx {
namespace {

using Journal = std::vector<std::string>;

struct ProbeBehaviour {
    bool executeOk = true;
    bool redoOk = true;
    bool throwOnExecute = false;
    bool throwOnUndo = false;
    bool throwOnRedo = false;
};

// Writes every call into a journal; its behaviour can be changed after it is pushed.
class Probe final : public UndoCommand {
public:
    Probe(std::string name, Journal &journal, std::shared_ptr<ProbeBehaviour> behaviour = {})
        : UndoCommand(name), name_(std::move(name)), journal_(journal),
          behaviour_(behaviour ? std::move(behaviour) : std::make_shared<ProbeBehaviour>()) {}

    bool execute() override {
        journal_.push_back("do:" + name_);
        if (behaviour_->throwOnExecute) throw std::runtime_error("execute failed " + name_);
        return behaviour_->executeOk;
    }
    bool redo() override {
        journal_.push_back("redo:" + name_);
        if (behaviour_->throwOnRedo) throw std::runtime_error("redo failed " + name_);
        return behaviour_->redoOk;
    }
    void undo() override {
        journal_.push_back("undo:" + name_);
        if (behaviour_->throwOnUndo) throw std::runtime_error("undo failed " + name_);
    }

private:
    std::string name_;
    Journal &journal_;
    std::shared_ptr<ProbeBehaviour> behaviour_;
};

// A tiny stand-in for the project: item id -> opacity.
struct OpacityModel {
    std::map<std::string, double> opacity;
    int writes = 0;
    SetSliceOpacityCommand::Applier applier() {
        return [this](const std::string &id, const double &value) {
            ++writes;
            opacity[id] = value;
            return true;
        };
    }
    std::unique_ptr<SetSliceOpacityCommand> set(const std::string &id, double value) {
        return std::make_unique<SetSliceOpacityCommand>(id, opacity[id], value, applier());
    }
};

class CommandStackTest : public ::testing::Test {
protected:
    std::unique_ptr<Probe> probe(const std::string &name, std::shared_ptr<ProbeBehaviour> b = {}) {
        return std::make_unique<Probe>(name, journal, std::move(b));
    }
    static std::shared_ptr<ProbeBehaviour> behaviour() { return std::make_shared<ProbeBehaviour>(); }

    Journal journal;
    CommandStack stack{100};
};

// --- Limit ---------------------------------------------------------------------

TEST(CommandStackLimit, KeepsOnlyTheNewestEntriesUpToTheLimit) {
    struct Case {
        std::uint64_t limit;
        int pushes;
        std::size_t expectedEntries;
        std::string expectedOldest; // text of the oldest kept entry
    };
    const std::vector<Case> cases = {
        {0, 3, 1, "c2"},     // a limit of 0 acts as 1
        {1, 3, 1, "c2"},
        {100, 100, 100, "c0"},
        {100, 101, 100, "c1"}, // the 101st push drops the first one
        {5, 12, 5, "c7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit) + " pushes " + std::to_string(c.pushes));
        Journal journal;
        CommandStack stack(c.limit);
        EXPECT_EQ(stack.undoLimit(), c.limit == 0 ? 1u : c.limit);
        for (int i = 0; i < c.pushes; ++i) ASSERT_TRUE(stack.push(std::make_unique<Probe>("c" + std::to_string(i), journal)));
        EXPECT_EQ(stack.undoCount(), c.expectedEntries);
        EXPECT_EQ(stack.undoText(), "c" + std::to_string(c.pushes - 1));
        for (std::size_t i = 1; i < c.expectedEntries; ++i) stack.undo();
        EXPECT_EQ(stack.undoText(), c.expectedOldest);
    }
}

TEST_F(CommandStackTest, EndMacroAppliesTheLimitToo) {
    CommandStack small(2);
    small.push(probe("a"));
    small.push(probe("b"));
    small.beginMacro("m");
    small.push(probe("c"));
    small.endMacro();
    EXPECT_EQ(small.undoCount(), 2u);
    EXPECT_EQ(small.undoText(), "m");
    small.undo();
    EXPECT_EQ(small.undoText(), "b");
}

// --- Recording, redo clearing, failures ---------------------------------------------

TEST_F(CommandStackTest, PushExecutesOnceAndUndoRedoWalkTheHistory) {
    EXPECT_TRUE(stack.push(probe("a")));
    EXPECT_TRUE(stack.push(probe("b")));
    EXPECT_EQ(journal, (Journal{"do:a", "do:b"}));
    stack.undo();
    stack.undo();
    EXPECT_FALSE(stack.canUndo());
    EXPECT_EQ(stack.redoText(), "a");
    stack.redo();
    EXPECT_EQ(journal, (Journal{"do:a", "do:b", "undo:b", "undo:a", "redo:a"}));
    EXPECT_EQ(stack.undoText(), "a");
    EXPECT_EQ(stack.redoText(), "b");
}

TEST_F(CommandStackTest, NewPushClearsTheRedoStack) {
    struct Case {
        const char *name;
        bool noMerge;
    };
    for (const Case c : {Case{"push", false}, Case{"pushNoMerge", true}}) {
        SCOPED_TRACE(c.name);
        CommandStack s(10);
        s.push(probe("a"));
        s.push(probe("b"));
        s.undo();
        ASSERT_TRUE(s.canRedo());
        EXPECT_TRUE(c.noMerge ? s.pushNoMerge(probe("c")) : s.push(probe("c")));
        EXPECT_FALSE(s.canRedo());
        EXPECT_EQ(s.redoText(), "");
        EXPECT_EQ(s.undoCount(), 2u);
    }
}

TEST_F(CommandStackTest, CommandWhoseExecuteFailsIsNotRecordedAndRedoSurvives) {
    stack.push(probe("a"));
    stack.push(probe("b"));
    stack.undo();
    auto failing = behaviour();
    failing->executeOk = false;
    EXPECT_FALSE(stack.push(probe("bad", failing)));
    EXPECT_FALSE(stack.pushNoMerge(probe("bad2", failing)));
    EXPECT_FALSE(stack.push(nullptr));
    EXPECT_EQ(stack.undoCount(), 1u);
    EXPECT_TRUE(stack.canRedo());
    EXPECT_EQ(stack.redoText(), "b");
    // The next undo reverses the entry below, not the refused command.
    stack.undo();
    EXPECT_EQ(journal.back(), "undo:a");
}

TEST_F(CommandStackTest, FailingPropertyWriteIsNotRecorded) {
    int writes = 0;
    auto refusing = [&](const std::string &, const double &) {
        ++writes;
        return false;
    };
    EXPECT_FALSE(stack.push(std::make_unique<SetSliceOpacityCommand>("clip", 1.0, 0.5, refusing)));
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(stack.canUndo());
}

TEST_F(CommandStackTest, ExceptionFromExecuteIsCaughtAndLeavesTheStacksAsTheyWere) {
    using Push = std::function<bool(CommandStack &, std::unique_ptr<UndoCommand>)>;
    const std::pair<const char *, Push> entries[] = {
        {"push", [](CommandStack &s, std::unique_ptr<UndoCommand> c) { return s.push(std::move(c)); }},
        {"pushNoMerge", [](CommandStack &s, std::unique_ptr<UndoCommand> c) { return s.pushNoMerge(std::move(c)); }},
        {"absorbIntoTop",
         [](CommandStack &s, std::unique_ptr<UndoCommand> c) {
             bool recorded = true;
             EXPECT_EQ(s.absorbIntoTop(std::move(c), &recorded), nullptr);
             return recorded;
         }},
    };
    for (const auto &[name, pushIt] : entries) {
        SCOPED_TRACE(name);
        test::LogCapture log;
        CommandStack s(10);
        s.push(probe("a"));
        s.push(probe("b"));
        s.undo();
        auto throwing = behaviour();
        throwing->throwOnExecute = true;
        bool ok = true;
        EXPECT_NO_THROW(ok = pushIt(s, probe("x", throwing)));
        EXPECT_FALSE(ok);
        EXPECT_EQ(s.undoCount(), 1u);
        EXPECT_EQ(s.undoText(), "a");
        EXPECT_EQ(s.redoText(), "b");
        EXPECT_EQ(log.count(fmt::format("CommandStack::{}: 'x' threw while executing: execute failed x", name)), 1);
    }
}

TEST_F(CommandStackTest, FailedRedoKeepsTheEntryOnTheRedoStack) {
    auto b = behaviour();
    b->redoOk = false;
    stack.push(probe("a", b));
    stack.undo();
    stack.redo();
    EXPECT_TRUE(stack.canRedo());
    EXPECT_EQ(stack.redoText(), "a");
    EXPECT_FALSE(stack.canUndo());
    b->redoOk = true;
    stack.redo();
    EXPECT_FALSE(stack.canRedo());
    EXPECT_EQ(stack.undoText(), "a");
}

TEST_F(CommandStackTest, ThrowingUndoOrRedoIsCaughtAndClearsTheHistory) {
    struct Case {
        const char *name;
        bool throwOnUndo;
    };
    for (const Case c : {Case{"undo", true}, Case{"redo", false}}) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        CommandStack s(10);
        auto b = behaviour();
        s.push(probe("a"));
        s.push(probe("b", b));
        s.push(probe("c"));
        s.undo(); // c on the redo stack
        if (c.throwOnUndo) {
            b->throwOnUndo = true;
            EXPECT_NO_THROW(s.undo());
        } else {
            s.undo(); // b on the redo stack too
            b->throwOnRedo = true;
            EXPECT_NO_THROW(s.redo());
        }
        // Neither stack may still hold entries that assume the half-reversed state.
        EXPECT_FALSE(s.canUndo());
        EXPECT_FALSE(s.canRedo());
        EXPECT_TRUE(log.contains("threw", spdlog::level::err));
        EXPECT_TRUE(log.contains("clearing undo and redo history"));
        // The stack keeps working afterwards.
        EXPECT_TRUE(s.push(probe("d")));
        EXPECT_EQ(s.undoText(), "d");
    }
}

// --- Merging -----------------------------------------------------------------------

TEST_F(CommandStackTest, TenOpacityStepsOfOneItemBecomeOneEntry) {
    OpacityModel model;
    model.opacity["clip"] = 1.0;
    for (int i = 1; i <= 10; ++i) EXPECT_TRUE(stack.push(model.set("clip", 1.0 - i * 0.05)));
    EXPECT_EQ(stack.undoCount(), 1u);
    EXPECT_DOUBLE_EQ(model.opacity["clip"], 0.5);
    stack.undo();
    EXPECT_DOUBLE_EQ(model.opacity["clip"], 1.0);
    stack.redo();
    EXPECT_DOUBLE_EQ(model.opacity["clip"], 0.5);
}

TEST_F(CommandStackTest, MergeNeedsSameClassTypeIdAndTarget) {
    OpacityModel model;
    stack.push(model.set("a", 0.5));
    stack.push(model.set("b", 0.5)); // other target
    EXPECT_EQ(stack.undoCount(), 2u);
    // Same typeId, other class: a fade command on the same item stays separate.
    stack.push(std::make_unique<SetSliceFadeCommand>("b", 0, 0, 1000, 0, nullptr));
    EXPECT_EQ(stack.undoCount(), 3u);
    stack.push(model.set("b", 0.25));
    EXPECT_EQ(stack.undoCount(), 4u);
}

TEST_F(CommandStackTest, PushNoMergeNeverMergesIntoTheTop) {
    OpacityModel model;
    stack.push(model.set("a", 0.5));
    EXPECT_TRUE(stack.pushNoMerge(model.set("a", 0.4)));
    EXPECT_EQ(stack.undoCount(), 2u);
}

// --- Macros ------------------------------------------------------------------------

TEST_F(CommandStackTest, MacroExecutesChildrenAtOnceAndClosesIntoOneEntry) {
    stack.push(probe("before"));
    ASSERT_TRUE(stack.beginMacro("Group"));
    EXPECT_FALSE(stack.beginMacro("Second"));
    EXPECT_FALSE(stack.beginMacroSilent("Second"));
    stack.push(probe("a"));
    stack.push(probe("b"));
    EXPECT_EQ(journal, (Journal{"do:before", "do:a", "do:b"}));
    stack.undo(); // ignored while the macro is open
    stack.redo();
    EXPECT_EQ(journal.size(), 3u);
    EXPECT_EQ(stack.undoCount(), 1u);
    stack.endMacro();
    EXPECT_FALSE(stack.isMacroOpen());
    EXPECT_EQ(stack.undoCount(), 2u);
    EXPECT_EQ(stack.undoText(), "Group");
    EXPECT_EQ(journal.size(), 3u); // closing does not execute again
    stack.undo();
    EXPECT_EQ(journal, (Journal{"do:before", "do:a", "do:b", "undo:b", "undo:a"}));
    stack.redo();
    EXPECT_EQ(journal.back(), "redo:b");
}

TEST_F(CommandStackTest, MacroChildrenMergeWithTheLastChild) {
    OpacityModel model;
    stack.beginMacro("Drag");
    stack.push(model.set("a", 0.9));
    stack.push(model.set("a", 0.8));
    stack.push(model.set("a", 0.7));
    stack.endMacro();
    EXPECT_EQ(stack.undoCount(), 1u);
    stack.undo();
    EXPECT_DOUBLE_EQ(model.opacity["a"], 0.0);
    EXPECT_EQ(model.writes, 4); // three executes, one undo write
}

TEST_F(CommandStackTest, MacroOpeningAndClosingTreatsTheRedoStackByKind) {
    struct Case {
        const char *name;
        bool silent;
        bool pushInside;
        bool redoAfterOpen;
        bool redoAfterPush;
        bool redoAfterClose;
        std::size_t undoEntries;
    };
    const std::vector<Case> cases = {
        {"beginMacro, empty", false, false, false, false, false, 1},
        {"beginMacro, with child", false, true, false, false, false, 2},
        {"silent, empty", true, false, true, true, true, 1},
        {"silent, with child", true, true, true, true, false, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CommandStack s(10);
        s.push(probe("a"));
        s.push(probe("b"));
        s.undo();
        ASSERT_TRUE(c.silent ? s.beginMacroSilent("m") : s.beginMacro("m"));
        EXPECT_EQ(s.canRedo(), c.redoAfterOpen);
        if (c.pushInside) s.push(probe("c"));
        EXPECT_EQ(s.canRedo(), c.redoAfterPush);
        s.endMacro();
        EXPECT_EQ(s.canRedo(), c.redoAfterClose);
        EXPECT_EQ(s.undoCount(), c.undoEntries);
    }
}

TEST_F(CommandStackTest, EndMacroWithoutMacroIsHarmless) {
    test::LogCapture log;
    stack.push(probe("a"));
    stack.endMacro();
    stack.abortMacro();
    EXPECT_EQ(stack.undoCount(), 1u);
    EXPECT_TRUE(log.contains("[endMacro] bail: no active macro"));
}

TEST_F(CommandStackTest, AbortMacroReversesChildrenLastFirstAndRecordsNothing) {
    stack.push(probe("before"));
    stack.beginMacro("m");
    stack.push(probe("a"));
    stack.push(probe("b"));
    stack.abortMacro();
    EXPECT_FALSE(stack.isMacroOpen());
    EXPECT_EQ(journal, (Journal{"do:before", "do:a", "do:b", "undo:b", "undo:a"}));
    EXPECT_EQ(stack.undoCount(), 1u);
    EXPECT_EQ(stack.undoText(), "before");
}

TEST_F(CommandStackTest, AbortMacroWhoseChildUndoThrowsClosesTheMacroAndClearsTheHistory) {
    test::LogCapture log;
    auto b = behaviour();
    b->throwOnUndo = true;
    stack.push(probe("before"));
    stack.beginMacro("m");
    stack.push(probe("a", b));
    EXPECT_NO_THROW(stack.abortMacro());
    EXPECT_FALSE(stack.isMacroOpen());
    EXPECT_FALSE(stack.canUndo());
    EXPECT_TRUE(log.contains("CommandStack::abortMacro: 'm' threw: undo failed a", spdlog::level::err));
}

TEST_F(CommandStackTest, ClearDuringMacroKeepsTheMacroOpen) {
    stack.push(probe("a"));
    stack.push(probe("b"));
    stack.undo();
    stack.beginMacroSilent("m");
    stack.push(probe("c"));
    stack.clear();
    EXPECT_FALSE(stack.canUndo());
    EXPECT_FALSE(stack.canRedo());
    EXPECT_TRUE(stack.isMacroOpen());
    stack.endMacro();
    EXPECT_EQ(stack.undoCount(), 1u);
    EXPECT_EQ(stack.undoText(), "m");
}

// An entry recorded without merging while a macro is open must not end up
// below the macro: undo has to reverse edits in the opposite order they were made.
TEST_F(CommandStackTest, PushNoMergeDuringMacroLandsAfterTheMacro) {
    stack.push(probe("before"));
    stack.beginMacro("m");
    stack.push(probe("a"));
    EXPECT_TRUE(stack.pushNoMerge(probe("import")));
    stack.push(probe("b"));
    EXPECT_EQ(stack.undoCount(), 1u); // nothing lands below the open macro
    stack.endMacro();
    EXPECT_EQ(stack.undoCount(), 3u);
    EXPECT_EQ(stack.undoText(), "import");
    journal.clear();
    stack.undo();
    stack.undo();
    stack.undo();
    EXPECT_EQ(journal, (Journal{"undo:import", "undo:b", "undo:a", "undo:before"}));
}

TEST_F(CommandStackTest, PushNoMergeDuringAbortedMacroSurvivesAsItsOwnEntry) {
    stack.beginMacro("m");
    stack.push(probe("a"));
    stack.pushNoMerge(probe("import"));
    stack.abortMacro();
    EXPECT_EQ(journal, (Journal{"do:a", "do:import", "undo:a"}));
    EXPECT_EQ(stack.undoCount(), 1u);
    EXPECT_EQ(stack.undoText(), "import");
}

TEST_F(CommandStackTest, PushNoMergeDuringEmptyMacroStillGetsRecorded) {
    stack.beginMacroSilent("m");
    stack.pushNoMerge(probe("import"));
    stack.endMacro();
    EXPECT_EQ(stack.undoCount(), 1u);
    EXPECT_EQ(stack.undoText(), "import");
}

// --- Macro rollback ----------------------------------------------------------------

TEST(MacroCommandRollback, FailingOrThrowingChildReversesTheAppliedPrefix) {
    struct Case {
        const char *name;
        bool throws;
        bool viaRedo;
        const char *logText;
    };
    const std::vector<Case> cases = {
        {"execute false", false, false, "MacroCommand::execute: child[2] returned false -- rolling back 2"},
        {"execute throws", true, false, "MacroCommand::execute: child[2] threw: execute failed c -- rolling back 2"},
        {"redo false", false, true, "MacroCommand::redo: child[2] returned false -- rolling back 2"},
        {"redo throws", true, true, "MacroCommand::redo: child[2] threw: redo failed c -- rolling back 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        Journal journal;
        auto failing = std::make_shared<ProbeBehaviour>();
        MacroCommand macro("m");
        macro.appendChild(std::make_unique<Probe>("a", journal));
        macro.appendChild(std::make_unique<Probe>("b", journal));
        macro.appendChild(std::make_unique<Probe>("c", journal, failing));
        macro.appendChild(std::make_unique<Probe>("d", journal));
        if (c.viaRedo) {
            failing->redoOk = !c.throws ? false : true;
            failing->throwOnRedo = c.throws;
        } else {
            failing->executeOk = !c.throws ? false : true;
            failing->throwOnExecute = c.throws;
        }
        const std::string verb = c.viaRedo ? "redo:" : "do:";
        if (c.throws) {
            EXPECT_THROW(c.viaRedo ? macro.redo() : macro.execute(), std::runtime_error);
        } else {
            EXPECT_FALSE(c.viaRedo ? macro.redo() : macro.execute());
        }
        EXPECT_EQ(journal, (Journal{verb + "a", verb + "b", verb + "c", "undo:b", "undo:a"}));
        EXPECT_TRUE(log.contains(c.logText, spdlog::level::err));
    }
}

TEST(MacroCommandRollback, RollbackGoesOnPastAChildWhoseUndoThrows) {
    test::LogCapture log;
    Journal journal;
    auto bad = std::make_shared<ProbeBehaviour>();
    bad->throwOnUndo = true;
    auto failing = std::make_shared<ProbeBehaviour>();
    failing->executeOk = false;
    MacroCommand macro("m");
    macro.appendChild(std::make_unique<Probe>("a", journal));
    macro.appendChild(std::make_unique<Probe>("b", journal, bad));
    macro.appendChild(std::make_unique<Probe>("c", journal, failing));
    EXPECT_FALSE(macro.execute());
    EXPECT_EQ(journal, (Journal{"do:a", "do:b", "do:c", "undo:b", "undo:a"}));
    EXPECT_TRUE(log.contains("MacroCommand: rollbackAppliedPrefix undo[1] threw: undo failed b"));
}

TEST_F(CommandStackTest, PushedMacroWithFailingChildRecordsNothing) {
    stack.push(probe("before"));
    auto failing = behaviour();
    failing->executeOk = false;
    auto macro = std::make_unique<MacroCommand>("Compound");
    macro->appendChild(probe("a"));
    macro->appendChild(probe("b", failing));
    EXPECT_FALSE(stack.push(std::move(macro)));
    EXPECT_EQ(journal, (Journal{"do:before", "do:a", "do:b", "undo:a"}));
    EXPECT_EQ(stack.undoCount(), 1u);
    EXPECT_EQ(stack.undoText(), "before");
}

TEST_F(CommandStackTest, EmptyMacroExecutesAsSuccess) {
    EXPECT_TRUE(stack.push(std::make_unique<MacroCommand>("nothing")));
    EXPECT_EQ(stack.undoText(), "nothing");
}

// --- Absorb into top -----------------------------------------------------------------

TEST_F(CommandStackTest, AbsorbIntoTopDeclinesWithoutExecuting) {
    struct Case {
        const char *name;
        bool withEntry;
        bool macroOpen;
    };
    for (const Case c : {Case{"empty stack", false, false}, Case{"macro open", true, true}}) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        Journal j;
        CommandStack s(10);
        if (c.withEntry) s.push(std::make_unique<Probe>("a", j));
        if (c.macroOpen) s.beginMacro("m");
        bool recorded = true;
        auto back = s.absorbIntoTop(std::make_unique<Probe>("x", j), &recorded);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->text(), "x");
        EXPECT_FALSE(recorded);
        EXPECT_EQ(std::count(j.begin(), j.end(), "do:x"), 0);
        EXPECT_TRUE(log.contains("[absorbIntoTop] declined"));
    }
}

TEST_F(CommandStackTest, AbsorbIntoPlainTopWrapsBothInOneEntry) {
    stack.push(probe("below"));
    stack.push(probe("top"));
    stack.push(probe("gone"));
    stack.undo(); // one redo entry
    bool recorded = false;
    EXPECT_EQ(stack.absorbIntoTop(probe("follow"), &recorded), nullptr);
    EXPECT_TRUE(recorded);
    EXPECT_EQ(stack.undoCount(), 2u);
    EXPECT_EQ(stack.undoText(), "top");
    EXPECT_EQ(stack.redoText(), "gone"); // the redo stack is left alone
    journal.clear();
    stack.undo();
    EXPECT_EQ(journal, (Journal{"undo:follow", "undo:top"}));
    EXPECT_EQ(stack.undoText(), "below");
}

TEST_F(CommandStackTest, AbsorbIntoTopMacroAppendsAndMerges) {
    OpacityModel model;
    stack.beginMacro("Move");
    stack.push(probe("a"));
    stack.push(model.set("clip", 0.5));
    stack.endMacro();
    EXPECT_EQ(stack.absorbIntoTop(model.set("clip", 0.3)), nullptr); // merges into the last child
    EXPECT_EQ(stack.absorbIntoTop(probe("b")), nullptr);
    EXPECT_EQ(stack.undoCount(), 1u);
    EXPECT_EQ(stack.undoText(), "Move");
    journal.clear();
    stack.undo();
    EXPECT_EQ(journal, (Journal{"undo:b", "undo:a"}));
    EXPECT_DOUBLE_EQ(model.opacity["clip"], 0.0);
}

TEST_F(CommandStackTest, AbsorbMergesIntoAFormerPlainTop) {
    OpacityModel model;
    model.opacity["clip"] = 1.0;
    stack.push(model.set("clip", 0.5));
    stack.absorbIntoTop(model.set("clip", 0.2));
    EXPECT_EQ(stack.undoCount(), 1u);
    stack.undo();
    EXPECT_DOUBLE_EQ(model.opacity["clip"], 1.0);
    stack.redo();
    EXPECT_DOUBLE_EQ(model.opacity["clip"], 0.2);
}

TEST_F(CommandStackTest, AbsorbOfFailingCommandChangesNothing) {
    stack.push(probe("top"));
    auto failing = behaviour();
    failing->executeOk = false;
    bool recorded = true;
    EXPECT_EQ(stack.absorbIntoTop(probe("x", failing), &recorded), nullptr);
    EXPECT_FALSE(recorded);
    journal.clear();
    stack.undo();
    EXPECT_EQ(journal, (Journal{"undo:top"}));
}

// --- Lambda command ------------------------------------------------------------------

TEST(LambdaCommandTest, RunsItsFunctionsAndRefusesWithoutExec) {
    int value = 0;
    CommandStack stack(10);
    EXPECT_TRUE(stack.push(std::make_unique<LambdaCommand>(
        "Bump", [&] { return ++value > 0; }, [&] { --value; })));
    EXPECT_EQ(value, 1);
    stack.undo();
    EXPECT_EQ(value, 0);
    stack.redo();
    EXPECT_EQ(value, 1);

    test::LogCapture log;
    EXPECT_FALSE(stack.push(std::make_unique<LambdaCommand>("Nothing", nullptr, nullptr)));
    EXPECT_TRUE(log.contains("LambdaCommand::execute: null exec lambda for 'Nothing'", spdlog::level::err));
    // Two lambdas never merge although they report a typeId.
    stack.push(std::make_unique<LambdaCommand>("Again", [] { return true; }, nullptr));
    EXPECT_EQ(stack.undoCount(), 2u);
}

} // namespace
} // namespace jx
