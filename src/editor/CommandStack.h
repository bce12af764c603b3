#pragma once
// The editing session's one undo history: executes commands, records them as
// undo entries (merging a newer command into the entry on top when the merge
// rule allows, or appending it to the macro being built), keeps a redo stack
// and bounds the number of undo entries. It emits nothing and knows nothing of
// the session or the project. GUI thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/MacroCommand.h"
#include "editor/UndoCommand.h"

namespace jx {

class CommandStack {
public:
    // A limit of 0 is taken as 1.
    explicit CommandStack(std::uint64_t undoLimit);
    ~CommandStack();

    CommandStack(const CommandStack &) = delete;
    CommandStack &operator=(const CommandStack &) = delete;

    // Executes the command and records it: into the open macro, merged into the
    // top entry, or as a new entry. True when its edit is now in the history;
    // false for a missing command or one whose execute failed (it is destroyed
    // and the stacks are unchanged). An execute that throws counts as failed:
    // the exception is caught here and logged once.
    bool push(std::unique_ptr<UndoCommand> command);

    // Executes the command and records it as its own entry, never merged. While
    // a macro is open the entry is held back and recorded right after the macro
    // when it closes or is aborted, so the history keeps the order of the edits.
    bool pushNoMerge(std::unique_ptr<UndoCommand> command);

    // Opens a macro and clears the redo stack; false when a macro is open.
    bool beginMacro(const std::string &description);
    // Opens a macro that keeps the redo stack unless something is recorded in it.
    bool beginMacroSilent(const std::string &description);
    // Closes the open macro into one undo entry (none when it stayed empty).
    void endMacro();
    // Reverses the open macro's children, last first, and drops the macro.
    void abortMacro();

    // Folds the command into the top undo entry so one undo reverses both. A
    // declined command (macro open, or nothing to fold into) comes back
    // unexecuted. None comes back otherwise; *recorded (when given) tells
    // whether the command executed and was folded in.
    std::unique_ptr<UndoCommand> absorbIntoTop(std::unique_ptr<UndoCommand> command, bool *recorded = nullptr);

    void undo();
    void redo();

    bool canUndo() const { return !undoStack_.empty(); }
    bool canRedo() const { return !redoStack_.empty(); }
    std::string undoText() const;
    std::string redoText() const;
    std::size_t undoCount() const { return undoStack_.size(); }
    std::size_t redoCount() const { return redoStack_.size(); }
    bool isMacroOpen() const { return openMacro_ != nullptr; }
    std::uint64_t undoLimit() const { return undoLimit_; }

    // Destroys every undo and redo entry; an open macro stays open.
    void clear();

    // Grows with every change of the history (push, macro close or abort,
    // absorb, undo, redo, clear), so a caller can tell whether anything
    // happened to it since it last looked.
    std::uint64_t revision() const { return revision_; }

private:
    bool openMacro(const std::string &description, bool preserveRedo);
    void closeMacroState();
    void appendEntry(std::unique_ptr<UndoCommand> entry);
    void trimToLimit();
    void dropHistoryAfterFailure(const char *operation, const std::string &entryText, const std::string &what);
    // execute() with its exception caught and logged; false on either failure.
    bool executeCaught(const char *operation, UndoCommand &command);

    std::uint64_t undoLimit_;
    std::uint64_t revision_ = 0;
    std::vector<std::unique_ptr<UndoCommand>> undoStack_;
    std::vector<std::unique_ptr<UndoCommand>> redoStack_;
    std::unique_ptr<MacroCommand> openMacro_;
    bool preserveRedo_ = false;
    // Entries recorded without merging while the macro was open, in order;
    // they join the undo stack right after the macro.
    std::vector<std::unique_ptr<UndoCommand>> heldBehindMacro_;
};

} // namespace jx
