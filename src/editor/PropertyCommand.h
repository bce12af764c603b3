#pragma once
// Shared body of the typed property set-commands: one item's property, its old
// and new value (one or more fields) and the applier that writes a value into
// the project. The applier receives the target id, then the value's fields in
// order. Executing reports the applier's result, so a write that failed is not
// recorded; without an applier the command is a recorded no-op.
//
// Merging keeps a slider drag or a run of nudges to one entry: a newer command
// of the same class, typeId and target adopts its new value into the earlier
// one, which keeps its old value. A class refines this with two hooks it may
// hide: acceptsMerge (further conditions) and adoptNewValue (what is taken).

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <utility>

#include "editor/UndoCommand.h"

namespace jx {

template <typename Derived, typename... Fields>
class PropertyCommand : public UndoCommand {
public:
    using Applier = std::function<bool(const std::string &, const Fields &...)>;
    using Value = std::tuple<Fields...>;

    bool execute() override { return applier_ ? applyValue(newValue_) : true; }
    void undo() override {
        if (applier_) applyValue(oldValue_);
    }
    int typeId() const override { return typeId_; }

    bool mergeWith(const UndoCommand &newer) override {
        const auto *other = dynamic_cast<const Derived *>(&newer);
        if (!other) return false;
        const PropertyCommand &base = *other;
        if (base.typeId() != typeId() || base.targetId_ != targetId_) return false;
        Derived &self = static_cast<Derived &>(*this);
        if (!self.acceptsMerge(*other)) return false;
        self.adoptNewValue(*other);
        return true;
    }

    const std::string &targetId() const { return targetId_; }
    const Value &oldValue() const { return oldValue_; }
    const Value &newValue() const { return newValue_; }

    // Merge hooks; a class hides them to add conditions or adopt less.
    bool acceptsMerge(const Derived &) const { return true; }
    void adoptNewValue(const Derived &newer) { newValue_ = static_cast<const PropertyCommand &>(newer).newValue_; }

protected:
    PropertyCommand(std::string text, int typeId, std::string targetId, Value oldValue, Value newValue,
                    Applier applier)
        : UndoCommand(std::move(text)), typeId_(typeId), targetId_(std::move(targetId)),
          oldValue_(std::move(oldValue)), newValue_(std::move(newValue)), applier_(std::move(applier)) {}

    Value &mutableNewValue() { return newValue_; }
    bool hasApplier() const { return static_cast<bool>(applier_); }

    bool applyValue(const Value &value) {
        return std::apply([this](const Fields &...fields) { return applier_(targetId_, fields...); }, value);
    }

private:
    const int typeId_;
    std::string targetId_;
    Value oldValue_;
    Value newValue_;
    Applier applier_;
};

// A set-command that never merges.
template <typename Derived, typename... Fields>
class UnmergedPropertyCommand : public PropertyCommand<Derived, Fields...> {
public:
    bool acceptsMerge(const Derived &) const { return false; }

protected:
    using PropertyCommand<Derived, Fields...>::PropertyCommand;
};

// A set-command whose builder says whether it may merge (slider-like settings
// may, switches and resets may not); both commands must have been built mergeable.
template <typename Derived, typename... Fields>
class FlaggedPropertyCommand : public PropertyCommand<Derived, Fields...> {
public:
    using Base = PropertyCommand<Derived, Fields...>;
    bool acceptsMerge(const Derived &newer) const {
        return mergeable_ && static_cast<const FlaggedPropertyCommand &>(newer).mergeable_;
    }
    bool isMergeable() const { return mergeable_; }

protected:
    FlaggedPropertyCommand(std::string text, int typeId, std::string targetId, typename Base::Value oldValue,
                           typename Base::Value newValue, typename Base::Applier applier, bool mergeable)
        : Base(std::move(text), typeId, std::move(targetId), std::move(oldValue), std::move(newValue),
               std::move(applier)),
          mergeable_(mergeable) {}

private:
    bool mergeable_;
};

// A set-command that merges only within one edit session of a tool (a mask or
// magnifier drag): the builder gives each session a token.
template <typename Derived, typename... Fields>
class TokenPropertyCommand : public PropertyCommand<Derived, Fields...> {
public:
    using Base = PropertyCommand<Derived, Fields...>;
    bool acceptsMerge(const Derived &newer) const {
        return editToken_ == static_cast<const TokenPropertyCommand &>(newer).editToken_;
    }
    std::uint64_t editToken() const { return editToken_; }

protected:
    TokenPropertyCommand(std::string text, int typeId, std::string targetId, typename Base::Value oldValue,
                         typename Base::Value newValue, typename Base::Applier applier, std::uint64_t editToken)
        : Base(std::move(text), typeId, std::move(targetId), std::move(oldValue), std::move(newValue),
               std::move(applier)),
          editToken_(editToken) {}

private:
    std::uint64_t editToken_;
};

} // namespace jx
