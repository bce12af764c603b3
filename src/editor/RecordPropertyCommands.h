#pragma once
// Set-commands whose values are records of the project model (filter state,
// mask, blur, keyframe context...). The records are template arguments, so
// this area does not depend on how the project lays them out: the project side
// names each instantiation once, for example
//     using SetSliceFilterCommand = BasicSetSliceFilterCommand<FilterState>;
// The few merge rules that look inside a record read it through a small traits
// struct that the project side specialises (see the *CommandTraits below).

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editor/PropertyCommand.h"

namespace jx {

// --- Traits the project side specialises for its records ---------------------

// static std::int32_t animationType(const AnimatorParameters &, std::int32_t position):
// the animation type of the entry at position 0 (in), 1 (out) or 2 (overall).
template <typename AnimatorParameters>
struct AnimationCommandTraits;

// static std::int32_t rawType(const SubtitleAnimationModel &).
template <typename SubtitleAnimationModel>
struct WordAnimationCommandTraits;

// static std::string uniqueKey(const FxParameters &): the effect's unique key
// (the first text field of the parameters).
template <typename FxParameters>
struct FxCommandTraits;

// static double speed(const SliceFlatSpeedState &): the constant speed stored
// first in the flat-speed state.
template <typename SliceFlatSpeedState>
struct FlatSpeedCommandTraits;

// --- Filter ------------------------------------------------------------------

// The intensity flag tells an intensity drag (its own merge group) from a
// change of the filter itself.
template <typename FilterState>
class BasicSetSliceFilterCommand final
    : public FlaggedPropertyCommand<BasicSetSliceFilterCommand<FilterState>, FilterState> {
    using Base = FlaggedPropertyCommand<BasicSetSliceFilterCommand<FilterState>, FilterState>;

public:
    static constexpr int kFilterTypeId = 1025;
    static constexpr int kIntensityTypeId = 1026;
    BasicSetSliceFilterCommand(std::string targetId, FilterState oldState, FilterState newState,
                               typename Base::Applier applier, bool intensity, bool mergeable)
        : Base(intensity ? "Set Filter Intensity" : "Set Slice Filter", intensity ? kIntensityTypeId : kFilterTypeId,
               std::move(targetId), typename Base::Value{std::move(oldState)},
               typename Base::Value{std::move(newState)}, std::move(applier), mergeable) {}
};

// --- Records with a fixed text and typeId --------------------------------------

namespace detail {
// One set-command over one record with a fixed text and typeId; Policy picks
// the merge behaviour (PropertyCommand: model rule, UnmergedPropertyCommand: never).
template <template <typename, typename...> class Policy, typename Tag, typename Record>
class RecordCommand final : public Policy<RecordCommand<Policy, Tag, Record>, Record> {
    using Base = Policy<RecordCommand<Policy, Tag, Record>, Record>;

public:
    static constexpr int kTypeId = Tag::kTypeId;
    RecordCommand(std::string targetId, Record oldValue, Record newValue, typename Base::Applier applier)
        : Base(Tag::text(), kTypeId, std::move(targetId), typename Base::Value{std::move(oldValue)},
               typename Base::Value{std::move(newValue)}, std::move(applier)) {}
};

struct PhotoCutoutTag {
    static constexpr int kTypeId = 1041;
    static const char *text() { return "Set Slice Cutout"; }
};
struct SubtitleStyleTag {
    static constexpr int kTypeId = 1021;
    static const char *text() { return "Set Subtitle Style"; }
};
struct CropRectTag {
    static constexpr int kTypeId = 1002;
    static const char *text() { return "Set Slice Crop"; }
};
struct BlendModeTag {
    static constexpr int kTypeId = 1053;
    static const char *text() { return "Set Slice Blend Mode"; }
};
struct BackgroundTag {
    static constexpr int kTypeId = 1009;
    static const char *text() { return "Set Slice Background"; }
};
struct BlurTag {
    static constexpr int kTypeId = 1010;
    static const char *text() { return "Set Slice Blur"; }
};
} // namespace detail

template <typename PhotoCutoutState>
using BasicSetSlicePhotoCutoutCommand =
    detail::RecordCommand<UnmergedPropertyCommand, detail::PhotoCutoutTag, PhotoCutoutState>;
template <typename SubtitleStyleData>
using BasicSetSubtitleStyleCommand = detail::RecordCommand<PropertyCommand, detail::SubtitleStyleTag, SubtitleStyleData>;
template <typename CropRectF>
using BasicSetSliceCropRectCommand = detail::RecordCommand<UnmergedPropertyCommand, detail::CropRectTag, CropRectF>;
template <typename BlendMode>
using BasicSetSliceBlendModeCommand = detail::RecordCommand<UnmergedPropertyCommand, detail::BlendModeTag, BlendMode>;
template <typename BackgroundSnapshot>
using BasicSetSliceBackgroundCommand =
    detail::RecordCommand<PropertyCommand, detail::BackgroundTag, BackgroundSnapshot>;
template <typename BlurState>
using BasicSetSliceBlurCommand = detail::RecordCommand<PropertyCommand, detail::BlurTag, BlurState>;

// --- Records whose typeId the builder picks (one merge group per control) -----

namespace detail {
template <typename Tag, typename Record>
class GroupedRecordCommand final : public FlaggedPropertyCommand<GroupedRecordCommand<Tag, Record>, Record> {
    using Base = FlaggedPropertyCommand<GroupedRecordCommand<Tag, Record>, Record>;

public:
    GroupedRecordCommand(std::string targetId, Record oldValue, Record newValue, typename Base::Applier applier,
                         int typeId, bool mergeable)
        : Base(Tag::text(), typeId, std::move(targetId), typename Base::Value{std::move(oldValue)},
               typename Base::Value{std::move(newValue)}, std::move(applier), mergeable) {}
};
struct ChromaTag {
    static const char *text() { return "Set Slice Chroma"; }
};
struct CutoutTag {
    static const char *text() { return "Set Slice Cutout"; }
};
struct CutoutStrokeTag {
    static const char *text() { return "Set Slice Cutout Stroke"; }
};
} // namespace detail

// typeIds: 1027 colour and position (also the reset), 1028 intensity, 1029 spill.
template <typename ChromaState>
using BasicSetSliceChromaCommand = detail::GroupedRecordCommand<detail::ChromaTag, ChromaState>;
// typeIds: 1030 switching cutout on or off, 1031 feather, 1032 expand.
template <typename CutoutState>
using BasicSetSliceCutoutCommand = detail::GroupedRecordCommand<detail::CutoutTag, CutoutState>;
// typeIds: 1054 stroke type, 1055 size, 1056 distance, 1057 colour, 1058 opacity.
template <typename CutoutStrokeState>
using BasicSetSliceCutoutStrokeCommand = detail::GroupedRecordCommand<detail::CutoutStrokeTag, CutoutStrokeState>;

namespace chroma_type {
inline constexpr int kColorAndPosition = 1027;
inline constexpr int kIntensity = 1028;
inline constexpr int kSpill = 1029;
} // namespace chroma_type
namespace cutout_type {
inline constexpr int kEnabled = 1030;
inline constexpr int kFeather = 1031;
inline constexpr int kExpand = 1032;
} // namespace cutout_type
namespace cutout_stroke_type {
inline constexpr int kStrokeType = 1054;
inline constexpr int kSize = 1055;
inline constexpr int kDistance = 1056;
inline constexpr int kColor = 1057;
inline constexpr int kOpacity = 1058;
} // namespace cutout_stroke_type

// --- Records edited in token sessions (one drag of a tool handle) --------------

namespace detail {
template <typename Tag, typename Record>
class TokenRecordCommand final : public TokenPropertyCommand<TokenRecordCommand<Tag, Record>, Record> {
    using Base = TokenPropertyCommand<TokenRecordCommand<Tag, Record>, Record>;

public:
    static constexpr int kTypeId = Tag::kTypeId;
    TokenRecordCommand(std::string targetId, Record oldValue, Record newValue, typename Base::Applier applier,
                       std::uint64_t editToken)
        : Base(Tag::text(), kTypeId, std::move(targetId), typename Base::Value{std::move(oldValue)},
               typename Base::Value{std::move(newValue)}, std::move(applier), editToken) {}
};
struct MaskTag {
    static constexpr int kTypeId = 1050;
    static const char *text() { return "Set Slice Mask"; }
};
struct MagnifierTag {
    static constexpr int kTypeId = 1053;
    static const char *text() { return "Set Slice Magnifier"; }
};
struct MosaicTag {
    static constexpr int kTypeId = 1051;
    static const char *text() { return "Set Slice Mosaic"; }
};
} // namespace detail

template <typename MaskModel>
using BasicSetSliceMaskCommand = detail::TokenRecordCommand<detail::MaskTag, MaskModel>;
template <typename MagnifierModel>
using BasicSetSliceMagnifierCommand = detail::TokenRecordCommand<detail::MagnifierTag, MagnifierModel>;
template <typename MosaicModel>
using BasicSetSliceMosaicCommand = detail::TokenRecordCommand<detail::MosaicTag, MosaicModel>;

// --- Motion animations -----------------------------------------------------------

// One of the in (0), out (1) or overall (2) animations. Adjusting the same
// animation (its duration, say) merges; choosing another animation type starts
// a new entry.
template <typename AnimatorParameters, typename Traits = AnimationCommandTraits<AnimatorParameters>>
class BasicSetSliceAnimationCommand final
    : public PropertyCommand<BasicSetSliceAnimationCommand<AnimatorParameters, Traits>, AnimatorParameters> {
    using Base = PropertyCommand<BasicSetSliceAnimationCommand<AnimatorParameters, Traits>, AnimatorParameters>;

public:
    static constexpr int kTypeId = 1060;
    BasicSetSliceAnimationCommand(std::string targetId, std::int32_t position, AnimatorParameters oldValue,
                                  AnimatorParameters newValue, typename Base::Applier applier)
        : Base("Set Motion Animation", kTypeId, std::move(targetId), typename Base::Value{std::move(oldValue)},
               typename Base::Value{std::move(newValue)}, std::move(applier)),
          position_(position) {}

    std::int32_t position() const { return position_; }
    bool acceptsMerge(const BasicSetSliceAnimationCommand &newer) const {
        if (position_ != newer.position_ || position_ < 0 || position_ > 2) return false;
        return Traits::animationType(std::get<0>(this->newValue()), position_) ==
               Traits::animationType(std::get<0>(newer.newValue()), position_);
    }

private:
    std::int32_t position_;
};

template <typename SubtitleAnimationModel, typename Traits = WordAnimationCommandTraits<SubtitleAnimationModel>>
class BasicSetSubtitleWordAnimationCommand final
    : public PropertyCommand<BasicSetSubtitleWordAnimationCommand<SubtitleAnimationModel, Traits>,
                             SubtitleAnimationModel> {
    using Base =
        PropertyCommand<BasicSetSubtitleWordAnimationCommand<SubtitleAnimationModel, Traits>, SubtitleAnimationModel>;

public:
    static constexpr int kTypeId = 1070;
    BasicSetSubtitleWordAnimationCommand(std::string targetId, SubtitleAnimationModel oldValue,
                                         SubtitleAnimationModel newValue, typename Base::Applier applier)
        : Base("Set Subtitle Animation", kTypeId, std::move(targetId), typename Base::Value{std::move(oldValue)},
               typename Base::Value{std::move(newValue)}, std::move(applier)) {}

    bool acceptsMerge(const BasicSetSubtitleWordAnimationCommand &newer) const {
        return Traits::rawType(std::get<0>(this->newValue())) == Traits::rawType(std::get<0>(newer.newValue()));
    }
};

// --- Transitions, effects and zoom ---------------------------------------------

// The transition of a slice (stored on the clip after the junction): type,
// three microsecond values and intensity, in the order of the slice's record.
template <typename TransitionType>
class BasicSetSliceTransitionCommand final
    : public PropertyCommand<BasicSetSliceTransitionCommand<TransitionType>, TransitionType, std::int64_t,
                             std::int64_t, std::int64_t, float> {
    using Base = PropertyCommand<BasicSetSliceTransitionCommand<TransitionType>, TransitionType, std::int64_t,
                                 std::int64_t, std::int64_t, float>;

public:
    static constexpr int kTypeId = 1015;
    BasicSetSliceTransitionCommand(std::string targetId, TransitionType oldType, std::int64_t oldFirstUs,
                                   std::int64_t oldSecondUs, std::int64_t oldThirdUs, float oldIntensity,
                                   TransitionType newType, std::int64_t newFirstUs, std::int64_t newSecondUs,
                                   std::int64_t newThirdUs, float newIntensity, typename Base::Applier applier)
        : Base("Set Slice Transition", kTypeId, std::move(targetId),
               typename Base::Value{std::move(oldType), oldFirstUs, oldSecondUs, oldThirdUs, oldIntensity},
               typename Base::Value{std::move(newType), newFirstUs, newSecondUs, newThirdUs, newIntensity},
               std::move(applier)) {}
};

// A scripted effect on or off with its parameters; merges while the same effect
// stays chosen.
template <typename FxParameters, typename Traits = FxCommandTraits<FxParameters>>
class BasicSetSliceFxCommand final
    : public PropertyCommand<BasicSetSliceFxCommand<FxParameters, Traits>, bool, FxParameters> {
    using Base = PropertyCommand<BasicSetSliceFxCommand<FxParameters, Traits>, bool, FxParameters>;

public:
    static constexpr int kTypeId = 1018;
    BasicSetSliceFxCommand(std::string targetId, bool oldEnabled, FxParameters oldParams, bool newEnabled,
                           FxParameters newParams, typename Base::Applier applier)
        : Base("Set Slice FX", kTypeId, std::move(targetId), typename Base::Value{oldEnabled, std::move(oldParams)},
               typename Base::Value{newEnabled, std::move(newParams)}, std::move(applier)) {}

    bool acceptsMerge(const BasicSetSliceFxCommand &newer) const {
        const bool enabled = std::get<0>(this->newValue());
        if (enabled != std::get<0>(newer.newValue())) return false;
        return !enabled ||
               Traits::uniqueKey(std::get<1>(this->newValue())) == Traits::uniqueKey(std::get<1>(newer.newValue()));
    }
};

// Merges intensity changes of one zoom type.
template <typename ZoomType>
class BasicSetSliceZoomCommand final
    : public PropertyCommand<BasicSetSliceZoomCommand<ZoomType>, ZoomType, float> {
    using Base = PropertyCommand<BasicSetSliceZoomCommand<ZoomType>, ZoomType, float>;

public:
    static constexpr int kTypeId = 1063;
    BasicSetSliceZoomCommand(std::string targetId, ZoomType oldType, float oldIntensity, ZoomType newType,
                             float newIntensity, typename Base::Applier applier)
        : Base("Set Slice Zoom", kTypeId, std::move(targetId), typename Base::Value{std::move(oldType), oldIntensity},
               typename Base::Value{std::move(newType), newIntensity}, std::move(applier)) {}

    bool acceptsMerge(const BasicSetSliceZoomCommand &newer) const {
        return std::get<0>(this->newValue()) == std::get<0>(newer.newValue());
    }
};

// --- Speed -------------------------------------------------------------------

// A constant speed. Undo brings back the speed curve the clip had before, when
// it had one, rather than the old constant speed.
template <typename SpeedPoint>
class BasicSetSliceSpeedCommand final : public PropertyCommand<BasicSetSliceSpeedCommand<SpeedPoint>, double> {
    using Base = PropertyCommand<BasicSetSliceSpeedCommand<SpeedPoint>, double>;

public:
    static constexpr int kTypeId = 1003;
    using CurveApplier =
        std::function<bool(const std::string &, const std::int32_t &, const std::vector<SpeedPoint> &)>;

    BasicSetSliceSpeedCommand(std::string targetId, double oldSpeed, double newSpeed,
                              typename Base::Applier speedApplier, std::int32_t oldCurvePreset,
                              std::vector<SpeedPoint> oldCurvePoints, CurveApplier curveApplier)
        : Base("Set Slice Speed", kTypeId, std::move(targetId), typename Base::Value{oldSpeed},
               typename Base::Value{newSpeed}, std::move(speedApplier)),
          oldCurvePreset_(oldCurvePreset), oldCurvePoints_(std::move(oldCurvePoints)),
          curveApplier_(std::move(curveApplier)) {}

    void undo() override {
        if (!oldCurvePoints_.empty() && curveApplier_) {
            curveApplier_(this->targetId(), oldCurvePreset_, oldCurvePoints_);
            return;
        }
        Base::undo();
    }

private:
    std::int32_t oldCurvePreset_;
    std::vector<SpeedPoint> oldCurvePoints_;
    CurveApplier curveApplier_;
};

// A speed curve (preset and points). Undo restores the flat speed when the clip
// had no curve, else the old curve and its speed.
template <typename SpeedPoint, typename SliceFlatSpeedState,
          typename Traits = FlatSpeedCommandTraits<SliceFlatSpeedState>>
class BasicSetSliceCurveSpeedCommand final
    : public PropertyCommand<BasicSetSliceCurveSpeedCommand<SpeedPoint, SliceFlatSpeedState, Traits>, std::int32_t,
                             std::vector<SpeedPoint>> {
    using Base = PropertyCommand<BasicSetSliceCurveSpeedCommand<SpeedPoint, SliceFlatSpeedState, Traits>,
                                 std::int32_t, std::vector<SpeedPoint>>;

public:
    static constexpr int kTypeId = 1061;
    using FlatStateApplier = std::function<bool(const std::string &, const SliceFlatSpeedState &)>;
    using SpeedApplier = std::function<bool(const std::string &, const double &)>;

    BasicSetSliceCurveSpeedCommand(std::string targetId, std::int32_t oldPreset, std::vector<SpeedPoint> oldPoints,
                                   SliceFlatSpeedState oldFlatState, std::int32_t newPreset,
                                   std::vector<SpeedPoint> newPoints, typename Base::Applier curveApplier,
                                   FlatStateApplier flatStateApplier, SpeedApplier speedApplier, bool mergeable,
                                   std::uint64_t dragToken)
        : Base("Set Slice Curve Speed", kTypeId, std::move(targetId), typename Base::Value{oldPreset, std::move(oldPoints)},
               typename Base::Value{newPreset, std::move(newPoints)}, std::move(curveApplier)),
          oldFlatState_(std::move(oldFlatState)), flatStateApplier_(std::move(flatStateApplier)),
          speedApplier_(std::move(speedApplier)), mergeable_(mergeable), dragToken_(dragToken) {}

    void undo() override {
        const auto &oldPoints = std::get<1>(this->oldValue());
        if (oldPoints.empty()) {
            if (flatStateApplier_) flatStateApplier_(this->targetId(), oldFlatState_);
            return;
        }
        if (!this->hasApplier()) return;
        if (this->applyValue(this->oldValue()) && speedApplier_) {
            speedApplier_(this->targetId(), Traits::speed(oldFlatState_));
        }
    }

    // Only one drag of a curve point merges: a token of 0 on the earlier command
    // accepts any drag.
    bool acceptsMerge(const BasicSetSliceCurveSpeedCommand &newer) const {
        return mergeable_ && newer.mergeable_ && (dragToken_ == 0 || dragToken_ == newer.dragToken_);
    }

private:
    SliceFlatSpeedState oldFlatState_;
    FlatStateApplier flatStateApplier_;
    SpeedApplier speedApplier_;
    bool mergeable_;
    std::uint64_t dragToken_;
};

// --- Keyframes ---------------------------------------------------------------

// A whole keyframe context before and after an edit. The display text names the
// edit ("Set Keyframe Opacity", "Move Keyframe"...), and only edits of the same
// kind merge. Without an applier nothing can be written, so execute fails.
template <typename KeyframeContext>
class BasicSetSliceKeyframeCommand final
    : public PropertyCommand<BasicSetSliceKeyframeCommand<KeyframeContext>, KeyframeContext> {
    using Base = PropertyCommand<BasicSetSliceKeyframeCommand<KeyframeContext>, KeyframeContext>;

public:
    static constexpr int kTypeId = 1034;
    BasicSetSliceKeyframeCommand(std::string targetId, KeyframeContext oldContext, KeyframeContext newContext,
                                 typename Base::Applier applier, std::string text, bool mergeable,
                                 std::uint64_t editToken)
        : Base(std::move(text), kTypeId, std::move(targetId), typename Base::Value{std::move(oldContext)},
               typename Base::Value{std::move(newContext)}, std::move(applier)),
          mergeable_(mergeable), editToken_(editToken) {}

    bool execute() override { return this->hasApplier() && this->applyValue(this->newValue()); }

    bool acceptsMerge(const BasicSetSliceKeyframeCommand &newer) const {
        return mergeable_ && newer.mergeable_ && this->text() == newer.text() &&
               (editToken_ == 0 || editToken_ == newer.editToken_);
    }

private:
    bool mergeable_;
    std::uint64_t editToken_;
};

} // namespace jx
