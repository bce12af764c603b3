#pragma once
// A command made of two functions, for edits that have no class of their own.

#include <functional>
#include <string>

#include "editor/UndoCommand.h"

namespace jx {

class LambdaCommand final : public UndoCommand {
public:
    static constexpr int kTypeId = 1010;

    LambdaCommand(std::string text, std::function<bool()> exec, std::function<void()> undoFn);

    bool execute() override;
    void undo() override;
    int typeId() const override { return kTypeId; }

private:
    std::function<bool()> exec_;
    std::function<void()> undo_;
};

} // namespace jx
