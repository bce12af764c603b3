#include "editor/CommandStack.h"

#include <exception>
#include <optional>

#include "utils/Log.h"

namespace jx {
namespace {

// Runs f; the message of what it threw, or none when it returned.
template <typename F>
std::optional<std::string> failureOf(F &&f) {
    try {
        f();
        return std::nullopt;
    } catch (const std::exception &e) {
        return std::string(e.what());
    } catch (...) {
        return std::string("non-standard exception");
    }
}

} // namespace

CommandStack::CommandStack(std::uint64_t undoLimit) : undoLimit_(undoLimit == 0 ? 1 : undoLimit) {}

CommandStack::~CommandStack() {
    openMacro_.reset();
    heldBehindMacro_.clear();
    redoStack_.clear();
    undoStack_.clear();
}

bool CommandStack::executeCaught(const char *operation, UndoCommand &command) {
    bool ok = false;
    if (const auto failure = failureOf([&] { ok = command.execute(); })) {
        // A command that throws has not been recorded; reverting what it may
        // have applied is its own work (a macro rolls its children back).
        SPDLOG_ERROR("CommandStack::{}: '{}' threw while executing: {}", operation, command.text(), *failure);
        return false;
    }
    return ok;
}

bool CommandStack::push(std::unique_ptr<UndoCommand> command) {
    ++revision_;
    if (!command) return false;
    if (!executeCaught("push", *command)) return false;

    if (!(openMacro_ && preserveRedo_)) redoStack_.clear();

    if (openMacro_) {
        openMacro_->appendChild(std::move(command));
        return true;
    }
    if (!undoStack_.empty() && tryMergeInto(*undoStack_.back(), *command)) {
        SPDLOG_TRACE("[{}] merged into top typeId={} undoSize={}", "push", command->typeId(), undoStack_.size());
        return true;
    }
    SPDLOG_TRACE("[{}] pushed typeId={} undoSize={} activeMacro={}", "push", command->typeId(), undoStack_.size() + 1,
                 false);
    undoStack_.push_back(std::move(command));
    trimToLimit();
    return true;
}

bool CommandStack::pushNoMerge(std::unique_ptr<UndoCommand> command) {
    ++revision_;
    if (!command) return false;
    if (!executeCaught("pushNoMerge", *command)) return false;
    redoStack_.clear();
    if (openMacro_) {
        // Recording it below the open macro would let undo reverse it before
        // edits that were made earlier (the macro's first children).
        heldBehindMacro_.push_back(std::move(command));
        return true;
    }
    undoStack_.push_back(std::move(command));
    trimToLimit();
    return true;
}

bool CommandStack::openMacro(const std::string &description, bool preserveRedo) {
    openMacro_ = std::make_unique<MacroCommand>(description);
    preserveRedo_ = preserveRedo;
    if (!preserveRedo) redoStack_.clear();
    return true;
}

bool CommandStack::beginMacro(const std::string &description) {
    if (openMacro_) {
        SPDLOG_TRACE("[{}] rejected: macro already open desc='{}'", "beginMacro", description);
        return false;
    }
    SPDLOG_TRACE("[{}] open desc='{}'", "beginMacro", description);
    return openMacro(description, false);
}

bool CommandStack::beginMacroSilent(const std::string &description) {
    if (openMacro_) return false;
    return openMacro(description, true);
}

void CommandStack::closeMacroState() {
    openMacro_.reset();
    preserveRedo_ = false;
    for (auto &entry : heldBehindMacro_) undoStack_.push_back(std::move(entry));
    heldBehindMacro_.clear();
    trimToLimit();
}

void CommandStack::endMacro() {
    ++revision_;
    if (!openMacro_) {
        SPDLOG_TRACE("[{}] bail: no active macro", "endMacro");
        return;
    }
    SPDLOG_TRACE("[{}] close empty={}", "endMacro", openMacro_->isEmpty());
    if (!openMacro_->isEmpty()) {
        if (preserveRedo_) redoStack_.clear();
        undoStack_.push_back(std::move(openMacro_));
    }
    closeMacroState();
}

void CommandStack::abortMacro() {
    ++revision_;
    if (!openMacro_) return;
    std::unique_ptr<MacroCommand> macro = std::move(openMacro_);
    std::optional<std::string> failure;
    if (!macro->isEmpty()) failure = failureOf([&] { macro->undo(); });
    const std::string text = macro->text();
    macro.reset();
    closeMacroState();
    if (failure) dropHistoryAfterFailure("abortMacro", text, *failure);
}

std::unique_ptr<UndoCommand> CommandStack::absorbIntoTop(std::unique_ptr<UndoCommand> command, bool *recorded) {
    ++revision_;
    if (recorded) *recorded = false;
    if (!command) return nullptr;
    if (openMacro_ || undoStack_.empty()) {
        SPDLOG_TRACE("[{}] declined: activeMacro={} undoEmpty={}", "absorbIntoTop", openMacro_ != nullptr,
                     undoStack_.empty());
        return command;
    }
    if (!executeCaught("absorbIntoTop", *command)) return nullptr;

    if (auto *topMacro = dynamic_cast<MacroCommand *>(undoStack_.back().get())) {
        SPDLOG_TRACE("[{}] appended to existing top macro", "absorbIntoTop");
        topMacro->appendChild(std::move(command));
    } else {
        auto wrapper = std::make_unique<MacroCommand>(undoStack_.back()->text());
        wrapper->appendChild(std::move(undoStack_.back()));
        wrapper->appendChild(std::move(command));
        undoStack_.back() = std::move(wrapper);
        SPDLOG_TRACE("[{}] wrapped previous top into a new macro", "absorbIntoTop");
    }
    if (recorded) *recorded = true;
    return nullptr;
}

void CommandStack::undo() {
    ++revision_;
    SPDLOG_TRACE("[{}] enter activeMacro={} undoSize={}", "undo", openMacro_ != nullptr, undoStack_.size());
    if (openMacro_) {
        SPDLOG_TRACE("[{}] bail: macro still open", "undo");
        return;
    }
    if (undoStack_.empty()) {
        SPDLOG_TRACE("[{}] bail: undo stack empty", "undo");
        return;
    }
    std::unique_ptr<UndoCommand> entry = std::move(undoStack_.back());
    undoStack_.pop_back();
    SPDLOG_TRACE("[{}] undoing typeId={}", "undo", entry->typeId());
    if (const auto failure = failureOf([&] { entry->undo(); })) {
        dropHistoryAfterFailure("undo", entry->text(), *failure);
        return;
    }
    if (entry->lastUndoFailed()) {
        // Redoing an edit that was never reversed would apply it twice.
        SPDLOG_ERROR("CommandStack::undo: '{}' could not be undone -- entry dropped", entry->text());
        return;
    }
    redoStack_.push_back(std::move(entry));
}

void CommandStack::redo() {
    ++revision_;
    if (openMacro_ || redoStack_.empty()) return;
    std::unique_ptr<UndoCommand> entry = std::move(redoStack_.back());
    redoStack_.pop_back();
    bool ok = false;
    if (const auto failure = failureOf([&] { ok = entry->redo(); })) {
        dropHistoryAfterFailure("redo", entry->text(), *failure);
        return;
    }
    if (ok) {
        undoStack_.push_back(std::move(entry));
    } else {
        redoStack_.push_back(std::move(entry));
    }
}

void CommandStack::dropHistoryAfterFailure(const char *operation, const std::string &entryText,
                                           const std::string &what) {
    // The entry stopped part-way, so the project no longer matches what the
    // remaining entries expect; undoing or redoing them could damage it further.
    SPDLOG_ERROR("CommandStack::{}: '{}' threw: {} -- clearing undo and redo history", operation, entryText, what);
    undoStack_.clear();
    redoStack_.clear();
}

std::string CommandStack::undoText() const { return undoStack_.empty() ? std::string() : undoStack_.back()->text(); }

std::string CommandStack::redoText() const { return redoStack_.empty() ? std::string() : redoStack_.back()->text(); }

void CommandStack::clear() {
    ++revision_;
    redoStack_.clear();
    undoStack_.clear();
    heldBehindMacro_.clear();
}

void CommandStack::trimToLimit() {
    if (undoStack_.size() <= undoLimit_) return;
    const auto excess = static_cast<std::ptrdiff_t>(undoStack_.size() - undoLimit_);
    undoStack_.erase(undoStack_.begin(), undoStack_.begin() + excess);
}

} // namespace jx
