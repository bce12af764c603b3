#include "editor/StructuralCommands.h"

namespace jx {

DoUndoCommand::DoUndoCommand(std::string text, int typeId, std::string targetId, DoFn doFn, UndoFn undoFn)
    : UndoCommand(std::move(text)), typeId_(typeId), targetId_(std::move(targetId)), do_(std::move(doFn)),
      undo_(std::move(undoFn)) {}

bool DoUndoCommand::execute() {
    applied_ = do_ ? do_() : false;
    return applied_;
}

void DoUndoCommand::undo() {
    undoFailed_ = applied_ && undo_ && !undo_();
}

AddSubtitleCommand::AddSubtitleCommand(std::string targetId, DoFn doFn, UndoFn undoFn)
    : DoUndoCommand("Add Subtitle Item", kTypeId, std::move(targetId), std::move(doFn), std::move(undoFn)) {}

CreateSubtitleTrackCommand::CreateSubtitleTrackCommand(std::string targetId, DoFn doFn, UndoFn undoFn)
    : DoUndoCommand("Create Subtitle Track", kTypeId, std::move(targetId), std::move(doFn), std::move(undoFn)) {}

DeleteClipCommand::DeleteClipCommand(std::string targetId, DoFn doFn, UndoFn undoFn)
    : DoUndoCommand("Delete Clip", kTypeId, std::move(targetId), std::move(doFn), std::move(undoFn)) {}

AddMusicItemCommand::AddMusicItemCommand(std::string targetId, DoFn doFn, UndoFn undoFn)
    : DoUndoCommand("Add Music Item", kTypeId, std::move(targetId), std::move(doFn), std::move(undoFn)) {}

DuplicateClipCommand::DuplicateClipCommand(std::string targetId, DoFn doFn, UndoFn undoFn)
    : DoUndoCommand("Duplicate Clip", kTypeId, std::move(targetId), std::move(doFn), std::move(undoFn)) {}

ReplaceSliceCommand::ReplaceSliceCommand(std::string targetId, DoFn doFn, UndoFn undoFn)
    : DoUndoCommand("Replace Clip", kTypeId, std::move(targetId), std::move(doFn), std::move(undoFn)) {}

MoveSliceCommand::MoveSliceCommand(std::string trackId, std::string sliceId, std::int32_t sourceIndex,
                                   std::int32_t targetIndex, DoFn doFn, UndoFn undoFn)
    : DoUndoCommand("Reorder Clip", kTypeId, std::move(sliceId), std::move(doFn), std::move(undoFn)),
      trackId_(std::move(trackId)), sourceIndex_(sourceIndex), targetIndex_(targetIndex) {}

SplitClipCommand::SplitClipCommand(std::string sourceId, std::string leftId, std::string rightId, DoFn doFn,
                                   UndoFn undoFn)
    : DoUndoCommand("Split Clip", kTypeId, std::move(sourceId), std::move(doFn), std::move(undoFn)),
      leftId_(std::move(leftId)), rightId_(std::move(rightId)) {}

AddClipCommand::AddClipCommand(std::string targetId, Fn reAdd, Fn remove)
    : UndoCommand("Add Clip"), targetId_(std::move(targetId)), reAdd_(std::move(reAdd)), remove_(std::move(remove)) {}

void AddClipCommand::undo() {
    if (remove_) remove_();
}

bool AddClipCommand::redo() { return reAdd_ ? reAdd_() : false; }

TrimSliceCommand::TrimSliceCommand(std::string targetId, std::int64_t oldA, std::int64_t oldB, std::int64_t oldC,
                                   std::int64_t newA, std::int64_t newB, std::int64_t newC, Applier applier)
    : UndoCommand("Trim Clip"), targetId_(std::move(targetId)), old_{oldA, oldB, oldC}, new_{newA, newB, newC},
      applier_(std::move(applier)) {}

bool TrimSliceCommand::execute() {
    applied_ = applier_ ? applier_(new_[0], new_[1], new_[2], true) : false;
    return applied_;
}

void TrimSliceCommand::undo() {
    undoFailed_ = applied_ && applier_ && !applier_(old_[0], old_[1], old_[2], false);
}

bool SetClipLockCommand::execute() { return applier_ ? applier_(targetId_, newLocked_) : true; }

void SetClipLockCommand::undo() {
    if (applier_) applier_(targetId_, oldLocked_);
}

SetCanvasSizeCommand::SetCanvasSizeCommand(std::int32_t oldWidth, std::int32_t oldHeight, std::int32_t newWidth,
                                           std::int32_t newHeight, Applier applier, std::int32_t oldFrameType,
                                           std::int32_t newFrameType)
    : UndoCommand("Set Canvas Size"), oldWidth_(oldWidth), oldHeight_(oldHeight), newWidth_(newWidth),
      newHeight_(newHeight), oldFrameType_(oldFrameType), newFrameType_(newFrameType), applier_(std::move(applier)) {}

bool SetCanvasSizeCommand::execute() { return applier_ ? applier_(newWidth_, newHeight_, newFrameType_) : true; }

void SetCanvasSizeCommand::undo() {
    if (applier_) applier_(oldWidth_, oldHeight_, oldFrameType_);
}

} // namespace jx
