#pragma once
// Set-commands for properties held in plain values (numbers, flags, texts).
// Set-commands whose values are project records are in RecordPropertyCommands.h.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editor/PropertyCommand.h"

namespace jx {

class SetSliceOpacityCommand final : public PropertyCommand<SetSliceOpacityCommand, double> {
public:
    static constexpr int kTypeId = 1004;
    SetSliceOpacityCommand(std::string targetId, double oldOpacity, double newOpacity, Applier applier)
        : PropertyCommand("Set Slice Opacity", kTypeId, std::move(targetId), Value{oldOpacity}, Value{newOpacity},
                          std::move(applier)) {}
};

class SetSliceAudioCommand final : public PropertyCommand<SetSliceAudioCommand, bool, double> {
public:
    static constexpr int kTypeId = 1002;
    SetSliceAudioCommand(std::string targetId, bool oldMuted, double oldVolume, bool newMuted, double newVolume,
                         Applier applier)
        : PropertyCommand("Set Slice Audio", kTypeId, std::move(targetId), Value{oldMuted, oldVolume},
                          Value{newMuted, newVolume}, std::move(applier)) {}
};

// The four trim values of the trim panel, begin and end first.
class SetSliceTrimCommand final
    : public PropertyCommand<SetSliceTrimCommand, std::int64_t, std::int64_t, std::int64_t, std::int64_t> {
public:
    static constexpr int kTypeId = 1011;
    SetSliceTrimCommand(std::string targetId, std::int64_t oldBeginUs, std::int64_t oldEndUs, std::int64_t oldThird,
                        std::int64_t oldFourth, std::int64_t newBeginUs, std::int64_t newEndUs, std::int64_t newThird,
                        std::int64_t newFourth, Applier applier)
        : PropertyCommand("Set Slice Trim", kTypeId, std::move(targetId),
                          Value{oldBeginUs, oldEndUs, oldThird, oldFourth},
                          Value{newBeginUs, newEndUs, newThird, newFourth}, std::move(applier)) {}
};

// Position, uniform scale, rotation and the two axis scales. The axis scales
// come last in the constructor because most builders leave them alone.
class SetTransformCommand final
    : public PropertyCommand<SetTransformCommand, double, double, double, double, double, double> {
public:
    static constexpr int kTypeId = 1001;
    SetTransformCommand(std::string targetId, double oldPosXNorm, double oldPosYNorm, double oldScale,
                        double oldRotationDeg, double newPosXNorm, double newPosYNorm, double newScale,
                        double newRotationDeg, Applier applier, double oldScaleX, double oldScaleY, double newScaleX,
                        double newScaleY)
        : PropertyCommand("Set Transform", kTypeId, std::move(targetId),
                          Value{oldPosXNorm, oldPosYNorm, oldScale, oldRotationDeg, oldScaleX, oldScaleY},
                          Value{newPosXNorm, newPosYNorm, newScale, newRotationDeg, newScaleX, newScaleY},
                          std::move(applier)) {}
};

class SetSliceBorderCommand final : public PropertyCommand<SetSliceBorderCommand, std::int32_t, std::uint32_t> {
public:
    static constexpr int kTypeId = 1006;
    SetSliceBorderCommand(std::string targetId, std::int32_t oldWidth, std::uint32_t oldColor, std::int32_t newWidth,
                          std::uint32_t newColor, Applier applier)
        : PropertyCommand("Set Slice Border", kTypeId, std::move(targetId), Value{oldWidth, oldColor},
                          Value{newWidth, newColor}, std::move(applier)) {}
};

// The colour map of an element (sticker) as text.
class SetSliceSvgColorMapCommand final : public UnmergedPropertyCommand<SetSliceSvgColorMapCommand, std::string> {
public:
    static constexpr int kTypeId = 1052;
    SetSliceSvgColorMapCommand(std::string targetId, std::string oldColorMap, std::string newColorMap,
                               Applier applier)
        : UnmergedPropertyCommand("Change Element Color", kTypeId, std::move(targetId), Value{std::move(oldColorMap)},
                                  Value{std::move(newColorMap)}, std::move(applier)) {}
};

class SetSliceFadeCommand final : public PropertyCommand<SetSliceFadeCommand, std::int64_t, std::int64_t> {
public:
    static constexpr int kTypeId = 1004;
    SetSliceFadeCommand(std::string targetId, std::int64_t oldFadeInUs, std::int64_t oldFadeOutUs,
                        std::int64_t newFadeInUs, std::int64_t newFadeOutUs, Applier applier)
        : PropertyCommand("Set Slice Fade", kTypeId, std::move(targetId), Value{oldFadeInUs, oldFadeOutUs},
                          Value{newFadeInUs, newFadeOutUs}, std::move(applier)) {}
};

class SetMusicVolumeCommand final : public PropertyCommand<SetMusicVolumeCommand, double> {
public:
    static constexpr int kTypeId = 1004;
    SetMusicVolumeCommand(std::string targetId, double oldVolume, double newVolume, Applier applier)
        : PropertyCommand("Set Music Volume", kTypeId, std::move(targetId), Value{oldVolume}, Value{newVolume},
                          std::move(applier)) {}
};

class SetMusicFadeCommand final : public PropertyCommand<SetMusicFadeCommand, std::int64_t, std::int64_t> {
public:
    static constexpr int kTypeId = 1005;
    SetMusicFadeCommand(std::string targetId, std::int64_t oldFadeInUs, std::int64_t oldFadeOutUs,
                        std::int64_t newFadeInUs, std::int64_t newFadeOutUs, Applier applier)
        : PropertyCommand("Set Music Fade", kTypeId, std::move(targetId), Value{oldFadeInUs, oldFadeOutUs},
                          Value{newFadeInUs, newFadeOutUs}, std::move(applier)) {}
};

class SetMusicDenoiseCommand final : public PropertyCommand<SetMusicDenoiseCommand, bool, std::int32_t> {
public:
    static constexpr int kTypeId = 1012;
    SetMusicDenoiseCommand(std::string targetId, bool oldEnabled, std::int32_t oldLevel, bool newEnabled,
                           std::int32_t newLevel, Applier applier)
        : PropertyCommand("Set Music Denoise", kTypeId, std::move(targetId), Value{oldEnabled, oldLevel},
                          Value{newEnabled, newLevel}, std::move(applier)) {}
};

class SetSliceDenoiseCommand final : public PropertyCommand<SetSliceDenoiseCommand, bool, std::int32_t> {
public:
    static constexpr int kTypeId = 1011;
    SetSliceDenoiseCommand(std::string targetId, bool oldEnabled, std::int32_t oldLevel, bool newEnabled,
                           std::int32_t newLevel, Applier applier)
        : PropertyCommand("Set Slice Denoise", kTypeId, std::move(targetId), Value{oldEnabled, oldLevel},
                          Value{newEnabled, newLevel}, std::move(applier)) {}
};

class SetSliceVoiceEffectCommand final : public UnmergedPropertyCommand<SetSliceVoiceEffectCommand, std::int32_t> {
public:
    static constexpr int kTypeId = 1062;
    SetSliceVoiceEffectCommand(std::string targetId, std::int32_t oldEffectId, std::int32_t newEffectId,
                               Applier applier)
        : UnmergedPropertyCommand("Set Voice Effect", kTypeId, std::move(targetId), Value{oldEffectId},
                                  Value{newEffectId}, std::move(applier)) {}
};

// A boolean-like slice setting chosen by kind; the applier also receives the kind.
namespace detail {
enum class SliceFlagKind : std::int32_t { Flip = 0, Mirror = 1, ScaleMode = 2, Reverse = 3 };
}
class SetSliceFlagCommand final
    : public UnmergedPropertyCommand<SetSliceFlagCommand, detail::SliceFlagKind, std::int32_t> {
public:
    using Kind = detail::SliceFlagKind;
    static constexpr int kTypeId = 1003;
    SetSliceFlagCommand(std::string targetId, Kind kind, std::int32_t oldValue, std::int32_t newValue,
                        Applier applier)
        : UnmergedPropertyCommand("Set Slice Flag", kTypeId, std::move(targetId), Value{kind, oldValue},
                                  Value{kind, newValue}, std::move(applier)) {}
};

class SetSubtitleContentCommand final : public PropertyCommand<SetSubtitleContentCommand, std::string> {
public:
    static constexpr int kTypeId = 1020;
    SetSubtitleContentCommand(std::string targetId, std::string oldText, std::string newText, Applier applier)
        : PropertyCommand("Set Subtitle Content", kTypeId, std::move(targetId), Value{std::move(oldText)},
                          Value{std::move(newText)}, std::move(applier)) {}
};

// The text lines of a title template. Typing into one line merges; touching
// another line, or a change of the line count, starts a new entry.
class SetSubtitleTitleTextsCommand final
    : public PropertyCommand<SetSubtitleTitleTextsCommand, std::vector<std::string>> {
public:
    static constexpr int kTypeId = 1034;
    SetSubtitleTitleTextsCommand(std::string targetId, std::vector<std::string> oldLines,
                                 std::vector<std::string> newLines, Applier applier)
        : PropertyCommand("Set Title Template Text", kTypeId, std::move(targetId), Value{std::move(oldLines)},
                          Value{std::move(newLines)}, std::move(applier)) {}

    // Index of the one line that differs between old and new, or -1 when the
    // counts differ or not exactly one line differs.
    long singleChangedLine() const;
    bool acceptsMerge(const SetSubtitleTitleTextsCommand &newer) const;
};

// The style JSON of a title template; merges only edits of the same field.
class SetSubtitleTitleJsonCommand final : public PropertyCommand<SetSubtitleTitleJsonCommand, std::string> {
public:
    static constexpr int kTypeId = 1035;
    SetSubtitleTitleJsonCommand(std::string targetId, std::string oldJson, std::string newJson,
                                std::int32_t fieldIndex, Applier applier)
        : PropertyCommand("Set Title Template Style", kTypeId, std::move(targetId), Value{std::move(oldJson)},
                          Value{std::move(newJson)}, std::move(applier)),
          fieldIndex_(fieldIndex) {}

    std::int32_t fieldIndex() const { return fieldIndex_; }
    bool acceptsMerge(const SetSubtitleTitleJsonCommand &newer) const { return fieldIndex_ == newer.fieldIndex_; }

private:
    std::int32_t fieldIndex_;
};

class SetSubtitlePositionCommand final : public PropertyCommand<SetSubtitlePositionCommand, double, double> {
public:
    static constexpr int kTypeId = 1022;
    SetSubtitlePositionCommand(std::string targetId, double oldPosXNorm, double oldPosYNorm, double newPosXNorm,
                               double newPosYNorm, Applier applier)
        : PropertyCommand("Set Subtitle Position", kTypeId, std::move(targetId), Value{oldPosXNorm, oldPosYNorm},
                          Value{newPosXNorm, newPosYNorm}, std::move(applier)) {}
};

class SetSubtitleOpacityCommand final : public PropertyCommand<SetSubtitleOpacityCommand, double> {
public:
    static constexpr int kTypeId = 1024;
    SetSubtitleOpacityCommand(std::string targetId, double oldOpacity, double newOpacity, Applier applier)
        : PropertyCommand("Set Subtitle Opacity", kTypeId, std::move(targetId), Value{oldOpacity}, Value{newOpacity},
                          std::move(applier)) {}
};

// Anchor, offset and snapping grid of a subtitle; grid -1 means none.
class SetSubtitleGridStateCommand final
    : public PropertyCommand<SetSubtitleGridStateCommand, double, double, double, double, std::int32_t> {
public:
    static constexpr int kTypeId = 1023;
    SetSubtitleGridStateCommand(std::string targetId, double oldAnchorX, double oldAnchorY, double oldOffsetX,
                                double oldOffsetY, std::int32_t oldGrid, double newAnchorX, double newAnchorY,
                                double newOffsetX, double newOffsetY, std::int32_t newGrid, Applier applier)
        : PropertyCommand("Set Subtitle Grid State", kTypeId, std::move(targetId),
                          Value{oldAnchorX, oldAnchorY, oldOffsetX, oldOffsetY, oldGrid},
                          Value{newAnchorX, newAnchorY, newOffsetX, newOffsetY, newGrid}, std::move(applier)) {}
};

// The project's head or tail transition; it has no target id and any newer
// command of the same class merges, adopting its type and interval.
class EdgeTransitionCommand : public UndoCommand {
public:
    using Applier = std::function<bool(std::int32_t type, std::int64_t intervalUs)>;

    bool execute() override { return applier_ ? applier_(newType_, newIntervalUs_) : true; }
    void undo() override {
        if (applier_) applier_(oldType_, oldIntervalUs_);
    }
    int typeId() const override { return typeId_; }
    bool mergeWith(const UndoCommand &newer) override;

protected:
    EdgeTransitionCommand(std::string text, int typeId, std::int32_t oldType, std::int64_t oldIntervalUs,
                          std::int32_t newType, std::int64_t newIntervalUs, Applier applier)
        : UndoCommand(std::move(text)), typeId_(typeId), oldType_(oldType), oldIntervalUs_(oldIntervalUs),
          newType_(newType), newIntervalUs_(newIntervalUs), applier_(std::move(applier)) {}

private:
    const int typeId_;
    std::int32_t oldType_;
    std::int64_t oldIntervalUs_;
    std::int32_t newType_;
    std::int64_t newIntervalUs_;
    Applier applier_;
};

class SetHeadTransitionCommand final : public EdgeTransitionCommand {
public:
    static constexpr int kTypeId = 1016;
    SetHeadTransitionCommand(std::int32_t oldType, std::int64_t oldIntervalUs, std::int32_t newType,
                             std::int64_t newIntervalUs, Applier applier)
        : EdgeTransitionCommand("Set Head Transition", kTypeId, oldType, oldIntervalUs, newType, newIntervalUs,
                                std::move(applier)) {}
};

class SetTailTransitionCommand final : public EdgeTransitionCommand {
public:
    static constexpr int kTypeId = 1017;
    SetTailTransitionCommand(std::int32_t oldType, std::int64_t oldIntervalUs, std::int32_t newType,
                             std::int64_t newIntervalUs, Applier applier)
        : EdgeTransitionCommand("Set Tail Transition", kTypeId, oldType, oldIntervalUs, newType, newIntervalUs,
                                std::move(applier)) {}
};

} // namespace jx
