#include "editor/LambdaCommand.h"

#include "utils/Log.h"

namespace jx {

LambdaCommand::LambdaCommand(std::string text, std::function<bool()> exec, std::function<void()> undoFn)
    : UndoCommand(std::move(text)), exec_(std::move(exec)), undo_(std::move(undoFn)) {}

bool LambdaCommand::execute() {
    if (!exec_) {
        SPDLOG_ERROR("LambdaCommand::execute: null exec lambda for '{}'", text());
        return false;
    }
    return exec_();
}

void LambdaCommand::undo() {
    if (undo_) undo_();
}

} // namespace jx
