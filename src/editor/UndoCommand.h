#pragma once
// Base of every undoable edit. A command carries what it needs to apply its
// edit and to reverse it; the command stack executes, records, merges and
// reverses it. Commands never touch the project directly: their builders hand
// them function objects that do.

#include <string>
#include <typeinfo>
#include <utility>

namespace jx {

class UndoCommand {
public:
    explicit UndoCommand(std::string text) : text_(std::move(text)) {}
    virtual ~UndoCommand() = default;

    UndoCommand(const UndoCommand &) = delete;
    UndoCommand &operator=(const UndoCommand &) = delete;

    // Applies the edit; false when nothing was applied (the stack then drops it).
    virtual bool execute() = 0;
    // Reverses an edit whose execute (or redo) succeeded.
    virtual void undo() = 0;
    // Re-applies the edit after an undo.
    virtual bool redo() { return execute(); }
    // Asks this recorded command to absorb a newer one of the same class.
    virtual bool mergeWith(const UndoCommand &newer) { return false; }
    // True when the last undo reported that it could not reverse the edit;
    // the stack then drops the entry instead of offering it for redo.
    virtual bool lastUndoFailed() const { return false; }
    // Coalescing group; negative means the command never merges.
    virtual int typeId() const { return -1; }

    // What the UI shows for the undo and redo entries.
    const std::string &text() const { return text_; }

private:
    const std::string text_;
};

// The one merge rule of the stack and of macros: the earlier command must have
// a non-negative typeId, the newer one must report the same, both must be of
// the same concrete class, and the earlier one's mergeWith must accept. Classes
// that share a typeId value therefore never merge with each other.
inline bool tryMergeInto(UndoCommand &earlier, const UndoCommand &newer) {
    const int type = earlier.typeId();
    if (type < 0 || newer.typeId() != type) return false;
    if (typeid(earlier) != typeid(newer)) return false;
    return earlier.mergeWith(newer);
}

} // namespace jx
