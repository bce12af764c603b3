#pragma once
// The set-commands over this project's own records: every command class that
// the controllers push, named once, with the record traits its merge rule
// reads. Controllers include this header (not the templates), so a command
// built in two places is always the same class and merges as one.
//
// Classes sharing a typeId (1004 opacity, fades, music volume; 1011 trim and
// slice denoise; 1031 cutout feather and the subtitle-track command; 1034
// keyframes and title texts) stay apart: the stack merges only commands of one
// class.
//
// GUI thread only, like the command stack.

#include <cstdint>
#include <string>

#include "editor/PropertyCommands.h"
#include "editor/RecordPropertyCommands.h"
#include "project/BackgroundSnapshot.h"
#include "project/EffectStates.h"
#include "project/Keyframe.h"
#include "project/ProjectEditRecords.h"
#include "project/SliceRecords.h"
#include "project/SubtitleItem.h"
#include "project/TransitionCatalog.h"
#include "project/VideoSlice.h"

namespace jx {

// --- Traits the merge rules read ------------------------------------------------

// The animation type of the in (0), out (1) or overall (2) entry; -1 for any
// other position, which never merges.
template <>
struct AnimationCommandTraits<AnimatorParameters> {
    static std::int32_t animationType(const AnimatorParameters &value, std::int32_t position) {
        switch (position) {
        case 0: return value.inItem.type;
        case 1: return value.outItem.type;
        case 2: return value.overallItem.type;
        default: return -1;
        }
    }
};

// The word animation's type code as stored: two edits of one animation (its
// interval, its colour) merge, choosing another animation does not.
template <>
struct WordAnimationCommandTraits<SubtitleAnimationModel> {
    static std::int32_t rawType(const SubtitleAnimationModel &value) { return value.type; }
};

template <>
struct FxCommandTraits<FxParameters> {
    static std::string uniqueKey(const FxParameters &value) { return value.uniqueKey; }
};

template <>
struct FlatSpeedCommandTraits<SliceFlatSpeedState> {
    static double speed(const SliceFlatSpeedState &value) { return value.speed; }
};

// --- The commands ---------------------------------------------------------------

using SetSliceFilterCommand = BasicSetSliceFilterCommand<FilterState>;
using SetSlicePhotoCutoutCommand = BasicSetSlicePhotoCutoutCommand<PhotoCutoutState>;
using SetSubtitleStyleCommand = BasicSetSubtitleStyleCommand<SubtitleStyleData>;
using SetSliceCropRectCommand = BasicSetSliceCropRectCommand<CropRectF>;
using SetSliceBlendModeCommand = BasicSetSliceBlendModeCommand<BlendMode>;
using SetSliceBackgroundCommand = BasicSetSliceBackgroundCommand<BackgroundSnapshot>;
using SetSliceBlurCommand = BasicSetSliceBlurCommand<BlurState>;
using SetSliceChromaCommand = BasicSetSliceChromaCommand<ChromaState>;
using SetSliceCutoutCommand = BasicSetSliceCutoutCommand<CutoutState>;
using SetSliceCutoutStrokeCommand = BasicSetSliceCutoutStrokeCommand<CutoutStrokeState>;
using SetSliceMaskCommand = BasicSetSliceMaskCommand<MaskModel>;
using SetSliceAnimationCommand = BasicSetSliceAnimationCommand<AnimatorParameters>;
using SetSubtitleWordAnimationCommand = BasicSetSubtitleWordAnimationCommand<SubtitleAnimationModel>;
using SetSliceMagnifierCommand = BasicSetSliceMagnifierCommand<MagnifierModel>;
using SetSliceMosaicCommand = BasicSetSliceMosaicCommand<MosaicModel>;
using SetSliceTransitionCommand = BasicSetSliceTransitionCommand<TransitionType>;
using SetSliceFxCommand = BasicSetSliceFxCommand<FxParameters>;
using SetSliceZoomCommand = BasicSetSliceZoomCommand<ZoomType>;
using SetSliceSpeedCommand = BasicSetSliceSpeedCommand<SpeedPoint>;
using SetSliceCurveSpeedCommand = BasicSetSliceCurveSpeedCommand<SpeedPoint, SliceFlatSpeedState>;
using SetSliceKeyframeCommand = BasicSetSliceKeyframeCommand<KeyframeContext>;

} // namespace jx
