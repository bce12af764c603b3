#include "editor/MacroCommand.h"

#include <exception>

#include "utils/Log.h"

namespace jx {

MacroCommand::MacroCommand(std::string description) : UndoCommand(std::move(description)) {}

void MacroCommand::appendChild(std::unique_ptr<UndoCommand> command) {
    if (!command) return;
    if (!children_.empty() && tryMergeInto(*children_.back(), *command)) return;
    children_.push_back(std::move(command));
}

bool MacroCommand::execute() { return applyChildren(Walk::Execute); }

bool MacroCommand::redo() { return applyChildren(Walk::Redo); }

bool MacroCommand::applyChildren(Walk walk) {
    const bool isRedo = walk == Walk::Redo;
    for (std::size_t i = 0; i < children_.size(); ++i) {
        bool ok = false;
        try {
            ok = isRedo ? children_[i]->redo() : children_[i]->execute();
        } catch (const std::exception &e) {
            if (isRedo) {
                SPDLOG_ERROR("MacroCommand::redo: child[{}] threw: {} -- rolling back {} previously-redone child(ren)",
                             i, e.what(), i);
            } else {
                SPDLOG_ERROR("MacroCommand::execute: child[{}] threw: {} -- rolling back {} previously-applied child(ren)",
                             i, e.what(), i);
            }
            rollbackAppliedPrefix(i);
            throw;
        } catch (...) {
            // Not a std::exception: still leave the project as it was before rethrowing.
            SPDLOG_ERROR("MacroCommand::{}: child[{}] threw a non-standard exception -- rolling back {} child(ren)",
                         isRedo ? "redo" : "execute", i, i);
            rollbackAppliedPrefix(i);
            throw;
        }
        if (!ok) {
            if (isRedo) {
                SPDLOG_ERROR("MacroCommand::redo: child[{}] returned false -- rolling back {} previously-applied child(ren)",
                             i, i);
            } else {
                SPDLOG_ERROR("MacroCommand::execute: child[{}] returned false -- rolling back {} previously-applied child(ren)",
                             i, i);
            }
            rollbackAppliedPrefix(i);
            return false;
        }
    }
    return true;
}

void MacroCommand::rollbackAppliedPrefix(std::size_t count) {
    for (std::size_t i = count; i-- > 0;) {
        try {
            children_[i]->undo();
        } catch (const std::exception &e) {
            SPDLOG_ERROR("MacroCommand: rollbackAppliedPrefix undo[{}] threw: {}", i, e.what());
        }
    }
}

bool MacroCommand::lastUndoFailed() const {
    for (const auto &child : children_)
        if (child->lastUndoFailed()) return true;
    return false;
}

void MacroCommand::undo() {
    for (std::size_t i = children_.size(); i-- > 0;) children_[i]->undo();
}

} // namespace jx
