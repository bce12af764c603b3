#pragma once
// Several commands recorded as one undo entry. Children are executed when they
// are pushed, so appending does not execute; a macro executed again (redo)
// applies its children in order and reverses the applied prefix when one
// fails, so a failed macro leaves the project as it found it.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "editor/UndoCommand.h"

namespace jx {

class MacroCommand final : public UndoCommand {
public:
    explicit MacroCommand(std::string description);

    // Takes the command as the last child, or merges it into the last child.
    void appendChild(std::unique_ptr<UndoCommand> command);
    bool isEmpty() const { return children_.empty(); }
    std::size_t childCount() const { return children_.size(); }

    bool execute() override;
    void undo() override;
    bool redo() override;
    // True when a child's last undo failed.
    bool lastUndoFailed() const override;

private:
    enum class Walk { Execute, Redo };
    bool applyChildren(Walk walk);
    // Undoes children count-1 down to 0, going on past a child that throws.
    void rollbackAppliedPrefix(std::size_t count);

    std::vector<std::unique_ptr<UndoCommand>> children_;
};

} // namespace jx
