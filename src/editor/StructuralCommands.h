#pragma once
// Commands for edits that change the shape of the timeline or the project:
// adding, deleting, duplicating, replacing, splitting, reordering and trimming
// clips, music and subtitle items, subtitle tracks, clip locks and the canvas
// size. They know nothing of the project: each stores the ids and values of
// its edit and calls the functions its builder supplied. None of them merges.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "editor/UndoCommand.h"

namespace jx {

// Shared body of the do/undo commands: execute runs the do function and
// remembers whether it applied, so undo never reverses an edit that did not
// happen; redo runs the do function again.
class DoUndoCommand : public UndoCommand {
public:
    using DoFn = std::function<bool()>;
    using UndoFn = std::function<bool()>;

    bool execute() override;
    void undo() override;
    int typeId() const override { return typeId_; }

    const std::string &targetId() const { return targetId_; }
    bool applied() const { return applied_; }
    bool lastUndoFailed() const override { return undoFailed_; }

protected:
    DoUndoCommand(std::string text, int typeId, std::string targetId, DoFn doFn, UndoFn undoFn);

private:
    const int typeId_;
    std::string targetId_;
    DoFn do_;
    UndoFn undo_;
    bool applied_ = false;
    bool undoFailed_ = false;
};

class AddSubtitleCommand final : public DoUndoCommand {
public:
    static constexpr int kTypeId = 1030;
    AddSubtitleCommand(std::string targetId, DoFn doFn, UndoFn undoFn);
};

class CreateSubtitleTrackCommand final : public DoUndoCommand {
public:
    static constexpr int kTypeId = 1031;
    CreateSubtitleTrackCommand(std::string targetId, DoFn doFn, UndoFn undoFn);
};

class DeleteClipCommand final : public DoUndoCommand {
public:
    static constexpr int kTypeId = 1002;
    DeleteClipCommand(std::string targetId, DoFn doFn, UndoFn undoFn);
};

class AddMusicItemCommand final : public DoUndoCommand {
public:
    static constexpr int kTypeId = 1010;
    AddMusicItemCommand(std::string targetId, DoFn doFn, UndoFn undoFn);
};

class DuplicateClipCommand final : public DoUndoCommand {
public:
    static constexpr int kTypeId = 1006;
    DuplicateClipCommand(std::string targetId, DoFn doFn, UndoFn undoFn);
};

class ReplaceSliceCommand final : public DoUndoCommand {
public:
    static constexpr int kTypeId = 1033;
    ReplaceSliceCommand(std::string targetId, DoFn doFn, UndoFn undoFn);
};

// Moves a slice inside its track; the target id is the slice.
class MoveSliceCommand final : public DoUndoCommand {
public:
    static constexpr int kTypeId = 1004;
    MoveSliceCommand(std::string trackId, std::string sliceId, std::int32_t sourceIndex, std::int32_t targetIndex,
                     DoFn doFn, UndoFn undoFn);

    const std::string &trackId() const { return trackId_; }
    std::int32_t sourceIndex() const { return sourceIndex_; }
    std::int32_t targetIndex() const { return targetIndex_; }

private:
    std::string trackId_;
    std::int32_t sourceIndex_;
    std::int32_t targetIndex_;
};

// Splits one item into a left and a right part; the target id is the source item.
class SplitClipCommand final : public DoUndoCommand {
public:
    static constexpr int kTypeId = 1001;
    SplitClipCommand(std::string sourceId, std::string leftId, std::string rightId, DoFn doFn, UndoFn undoFn);

    const std::string &leftId() const { return leftId_; }
    const std::string &rightId() const { return rightId_; }

private:
    std::string leftId_;
    std::string rightId_;
};

// Records a clip that is already in the project (an import placed it, or a
// split inserted a tail part): the first execute changes nothing; undo removes
// the clip and redo adds it back.
class AddClipCommand final : public UndoCommand {
public:
    using Fn = std::function<bool()>;
    AddClipCommand(std::string targetId, Fn reAdd, Fn remove);

    bool execute() override { return true; }
    void undo() override;
    bool redo() override;
    const std::string &targetId() const { return targetId_; }

private:
    std::string targetId_;
    Fn reAdd_;
    Fn remove_;
};

// A trim of one item described by three values; the applier captures the item
// and receives true when moving to the new values, false when going back.
class TrimSliceCommand final : public UndoCommand {
public:
    static constexpr int kTypeId = 1003;
    using Applier = std::function<bool(std::int64_t, std::int64_t, std::int64_t, bool forward)>;

    TrimSliceCommand(std::string targetId, std::int64_t oldA, std::int64_t oldB, std::int64_t oldC,
                     std::int64_t newA, std::int64_t newB, std::int64_t newC, Applier applier);

    bool execute() override;
    void undo() override;
    int typeId() const override { return kTypeId; }
    bool lastUndoFailed() const override { return undoFailed_; }
    const std::string &targetId() const { return targetId_; }

private:
    std::string targetId_;
    std::int64_t old_[3];
    std::int64_t new_[3];
    Applier applier_;
    bool applied_ = false;
    bool undoFailed_ = false;
};

// Locks or unlocks a clip. The applier reports whether the lock was written;
// an applier that returns nothing counts as always succeeding.
class SetClipLockCommand final : public UndoCommand {
public:
    static constexpr int kTypeId = 1032;
    using Applier = std::function<bool(const std::string &, bool)>;

    template <typename F>
    SetClipLockCommand(std::string targetId, bool oldLocked, bool newLocked, F &&applier)
        : UndoCommand("Set Clip Lock"), targetId_(std::move(targetId)), oldLocked_(oldLocked), newLocked_(newLocked),
          applier_(toApplier(std::forward<F>(applier))) {}

    bool execute() override;
    void undo() override;
    int typeId() const override { return kTypeId; }

private:
    template <typename F>
    static Applier toApplier(F &&f) {
        if constexpr (std::is_same_v<std::decay_t<F>, std::nullptr_t>) {
            return {};
        } else {
            return toCallableApplier(std::forward<F>(f));
        }
    }
    template <typename F>
    static Applier toCallableApplier(F &&f) {
        using Result = std::invoke_result_t<F &, const std::string &, bool>;
        if constexpr (std::is_void_v<Result>) {
            if constexpr (std::is_constructible_v<bool, const F &>) {
                if (!static_cast<bool>(f)) return {};
            }
            return [fn = std::forward<F>(f)](const std::string &id, bool locked) mutable {
                fn(id, locked);
                return true;
            };
        } else {
            return Applier(std::forward<F>(f));
        }
    }

    std::string targetId_;
    bool oldLocked_;
    bool newLocked_;
    Applier applier_;
};

// Changes the project canvas; it has no target id.
class SetCanvasSizeCommand final : public UndoCommand {
public:
    static constexpr int kTypeId = 1004;
    using Applier = std::function<bool(std::int32_t width, std::int32_t height, std::int32_t frameType)>;

    SetCanvasSizeCommand(std::int32_t oldWidth, std::int32_t oldHeight, std::int32_t newWidth, std::int32_t newHeight,
                         Applier applier, std::int32_t oldFrameType, std::int32_t newFrameType);

    bool execute() override;
    void undo() override;
    int typeId() const override { return kTypeId; }

private:
    std::int32_t oldWidth_;
    std::int32_t oldHeight_;
    std::int32_t newWidth_;
    std::int32_t newHeight_;
    std::int32_t oldFrameType_;
    std::int32_t newFrameType_;
    Applier applier_;
};

} // namespace jx
