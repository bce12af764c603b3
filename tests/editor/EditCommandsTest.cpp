// The structural edit commands and the typed property set-commands: what they
// hand their functions, when they report failure, and which pairs merge.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "editor/CommandStack.h"
#include "editor/LambdaCommand.h"
#include "editor/PropertyCommands.h"
#include "editor/RecordPropertyCommands.h"
#include "editor/StructuralCommands.h"

// Stand-ins for the project's records: just enough fields for the merge rules.
namespace fake {
struct Filter {
    std::string id;
    double intensity = 1.0;
};
struct Chroma {
    unsigned color = 0;
    double intensity = 0;
    double spill = 0;
};
struct Cutout {
    bool enabled = false;
    double feather = 0;
};
struct Stroke {
    int type = 0;
    double size = 0;
};
struct Mask {
    int shape = 0;
    double feather = 0;
};
struct Rect {
    double left = 0, top = 0, right = 1, bottom = 1, angle = 0;
};
enum class Blend { Normal, Multiply };
struct Style {
    unsigned fill = 0;
};
struct Background {
    int kind = 0;
};
struct Blur {
    double radius = 0;
};
struct Animator {
    int type[3] = {0, 0, 0};
    int durationMs[3] = {0, 0, 0};
};
struct WordAnimation {
    int type = 0;
    int rawType = 0;
    double intervalSec = 0;
    std::string text;
};
struct Fx {
    std::string key;
    double amount = 0;
};
struct SpeedPoint {
    double x = 0, y = 1;
};
struct FlatSpeed {
    double speed = 1.0;
    int preset = 0;
};
struct Keyframes {
    std::vector<long> times;
};
enum class Zoom { In, Out };
enum class Transition { None, Fade, Slide };
} // namespace fake

namespace jx {

template <>
struct AnimationCommandTraits<fake::Animator> {
    static std::int32_t animationType(const fake::Animator &a, std::int32_t position) { return a.type[position]; }
};
template <>
struct WordAnimationCommandTraits<fake::WordAnimation> {
    static std::int32_t rawType(const fake::WordAnimation &a) { return a.rawType; }
};
template <>
struct FxCommandTraits<fake::Fx> {
    static std::string uniqueKey(const fake::Fx &fx) { return fx.key; }
};
template <>
struct FlatSpeedCommandTraits<fake::FlatSpeed> {
    static double speed(const fake::FlatSpeed &s) { return s.speed; }
};

namespace {

using SetSliceFilterCommand = BasicSetSliceFilterCommand<fake::Filter>;
using SetSliceChromaCommand = BasicSetSliceChromaCommand<fake::Chroma>;
using SetSliceCutoutCommand = BasicSetSliceCutoutCommand<fake::Cutout>;
using SetSliceCutoutStrokeCommand = BasicSetSliceCutoutStrokeCommand<fake::Stroke>;
using SetSliceMaskCommand = BasicSetSliceMaskCommand<fake::Mask>;
using SetSliceMagnifierCommand = BasicSetSliceMagnifierCommand<fake::Mask>;
using SetSliceMosaicCommand = BasicSetSliceMosaicCommand<fake::Mask>;
using SetSliceCropRectCommand = BasicSetSliceCropRectCommand<fake::Rect>;
using SetSliceBlendModeCommand = BasicSetSliceBlendModeCommand<fake::Blend>;
using SetSlicePhotoCutoutCommand = BasicSetSlicePhotoCutoutCommand<fake::Cutout>;
using SetSubtitleStyleCommand = BasicSetSubtitleStyleCommand<fake::Style>;
using SetSliceBackgroundCommand = BasicSetSliceBackgroundCommand<fake::Background>;
using SetSliceBlurCommand = BasicSetSliceBlurCommand<fake::Blur>;
using SetSliceAnimationCommand = BasicSetSliceAnimationCommand<fake::Animator>;
using SetSubtitleWordAnimationCommand = BasicSetSubtitleWordAnimationCommand<fake::WordAnimation>;
using SetSliceFxCommand = BasicSetSliceFxCommand<fake::Fx>;
using SetSliceZoomCommand = BasicSetSliceZoomCommand<fake::Zoom>;
using SetSliceTransitionCommand = BasicSetSliceTransitionCommand<fake::Transition>;
using SetSliceSpeedCommand = BasicSetSliceSpeedCommand<fake::SpeedPoint>;
using SetSliceCurveSpeedCommand = BasicSetSliceCurveSpeedCommand<fake::SpeedPoint, fake::FlatSpeed>;
using SetSliceKeyframeCommand = BasicSetSliceKeyframeCommand<fake::Keyframes>;

// Accepts any value and reports success.
constexpr auto ok = [](const auto &...) { return true; };
const std::string kA = "11111111-1111-1111-1111-111111111111";
const std::string kB = "22222222-2222-2222-2222-222222222222";

using Maker = std::function<std::unique_ptr<UndoCommand>()>;

template <typename T, typename... Args>
Maker make(Args... args) {
    return [=]() -> std::unique_ptr<UndoCommand> { return std::make_unique<T>(args...); };
}

fake::Animator animator(int position, int type, int durationMs) {
    fake::Animator a;
    a.type[position] = type;
    a.durationMs[position] = durationMs;
    return a;
}

using Lines = std::vector<std::string>;

// --- Which pairs merge ---------------------------------------------------------------

TEST(EditCommandMerge, TableOfPairs) {
    struct Case {
        const char *name;
        Maker first;
        Maker second;
        std::size_t entries; // undo entries after pushing both
    };
    const fake::Filter f{"warm", 0.5};
    const fake::Chroma ch;
    const fake::Cutout cu;
    const fake::Stroke st;
    const fake::Mask mk;
    const std::vector<fake::SpeedPoint> curve{{0, 1}, {1, 2}};
    const fake::FlatSpeed flat;
    const fake::Keyframes kf;
    const std::vector<Case> cases = {
        // The model rule: same class, same typeId, same target.
        {"opacity, same item", make<SetSliceOpacityCommand>(kA, 1.0, 0.5, ok), make<SetSliceOpacityCommand>(kA, 0.5, 0.2, ok), 1},
        {"opacity, other item", make<SetSliceOpacityCommand>(kA, 1.0, 0.5, ok), make<SetSliceOpacityCommand>(kB, 1.0, 0.5, ok), 2},
        {"audio", make<SetSliceAudioCommand>(kA, false, 1.0, false, 0.5, ok), make<SetSliceAudioCommand>(kA, false, 0.5, true, 0.5, ok), 1},
        {"slice trim", make<SetSliceTrimCommand>(kA, 0, 10, 0, 10, 1, 10, 0, 10, ok), make<SetSliceTrimCommand>(kA, 1, 10, 0, 10, 2, 10, 0, 10, ok), 1},
        {"transform", make<SetTransformCommand>(kA, 0., 0., 1., 0., .1, .1, 1., 0., ok, 1., 1., 1., 1.), make<SetTransformCommand>(kA, .1, .1, 1., 0., .2, .2, 1., 0., ok, 1., 1., 1., 1.), 1},
        {"border", make<SetSliceBorderCommand>(kA, 0, 0u, 2, 0xffu, ok), make<SetSliceBorderCommand>(kA, 2, 0xffu, 3, 0xffu, ok), 1},
        {"fade", make<SetSliceFadeCommand>(kA, 0, 0, 100, 0, ok), make<SetSliceFadeCommand>(kA, 100, 0, 200, 0, ok), 1},
        {"music volume", make<SetMusicVolumeCommand>(kA, 1.0, 0.5, ok), make<SetMusicVolumeCommand>(kA, 0.5, 0.4, ok), 1},
        {"music fade", make<SetMusicFadeCommand>(kA, 0, 0, 1, 0, ok), make<SetMusicFadeCommand>(kA, 1, 0, 2, 0, ok), 1},
        {"music denoise", make<SetMusicDenoiseCommand>(kA, false, 0, true, 1, ok), make<SetMusicDenoiseCommand>(kA, true, 1, true, 2, ok), 1},
        {"slice denoise", make<SetSliceDenoiseCommand>(kA, false, 0, true, 1, ok), make<SetSliceDenoiseCommand>(kA, true, 1, true, 2, ok), 1},
        {"subtitle content", make<SetSubtitleContentCommand>(kA, std::string("a"), std::string("ab"), ok), make<SetSubtitleContentCommand>(kA, std::string("ab"), std::string("abc"), ok), 1},
        {"subtitle position", make<SetSubtitlePositionCommand>(kA, 0., 0., .1, .1, ok), make<SetSubtitlePositionCommand>(kA, .1, .1, .2, .2, ok), 1},
        {"subtitle grid", make<SetSubtitleGridStateCommand>(kA, 0., 0., 0., 0., -1, 1., 1., 0., 0., 2, ok), make<SetSubtitleGridStateCommand>(kA, 1., 1., 0., 0., 2, 1., 1., 1., 1., 2, ok), 1},
        {"subtitle style", make<SetSubtitleStyleCommand>(kA, fake::Style{}, fake::Style{1}, ok), make<SetSubtitleStyleCommand>(kA, fake::Style{1}, fake::Style{2}, ok), 1},
        {"background", make<SetSliceBackgroundCommand>(kA, fake::Background{}, fake::Background{1}, ok), make<SetSliceBackgroundCommand>(kA, fake::Background{1}, fake::Background{2}, ok), 1},
        {"blur", make<SetSliceBlurCommand>(kA, fake::Blur{}, fake::Blur{1}, ok), make<SetSliceBlurCommand>(kA, fake::Blur{1}, fake::Blur{2}, ok), 1},
        {"slice transition", make<SetSliceTransitionCommand>(kA, fake::Transition::None, 0L, 0L, 0L, 0.f, fake::Transition::Fade, 1L, 0L, 0L, 1.f, ok), make<SetSliceTransitionCommand>(kA, fake::Transition::Fade, 1L, 0L, 0L, 1.f, fake::Transition::Slide, 2L, 0L, 0L, 1.f, ok), 1},
        {"speed", make<SetSliceSpeedCommand>(kA, 1.0, 1.5, ok, 0, std::vector<fake::SpeedPoint>{}, ok), make<SetSliceSpeedCommand>(kA, 1.5, 2.0, ok, 0, std::vector<fake::SpeedPoint>{}, ok), 1},

        // Shared typeIds never merge across classes.
        {"opacity then fade (1004)", make<SetSliceOpacityCommand>(kA, 1.0, 0.5, ok), make<SetSliceFadeCommand>(kA, 0, 0, 1, 0, ok), 2},
        {"opacity then music volume (1004)", make<SetSliceOpacityCommand>(kA, 1.0, 0.5, ok), make<SetMusicVolumeCommand>(kA, 1.0, 0.5, ok), 2},
        {"reorder then opacity (1004)", make<MoveSliceCommand>(kB, kA, 0, 2, std::function<bool()>(ok), std::function<bool()>(ok)), make<SetSliceOpacityCommand>(kA, 1.0, 0.5, ok), 2},
        {"canvas twice", make<SetCanvasSizeCommand>(1920, 1080, 1080, 1920, ok, 0, 1), make<SetCanvasSizeCommand>(1080, 1920, 1080, 1080, ok, 1, 2), 2},
        {"slice trim then denoise (1011)", make<SetSliceTrimCommand>(kA, 0, 10, 0, 10, 1, 10, 0, 10, ok), make<SetSliceDenoiseCommand>(kA, false, 0, true, 1, ok), 2},
        {"feather then subtitle track (1031)", make<SetSliceCutoutCommand>(kA, cu, cu, ok, cutout_type::kFeather, true), make<CreateSubtitleTrackCommand>(kA, std::function<bool()>(ok), std::function<bool()>(ok)), 2},
        {"subtitle track then feather (1031)", make<CreateSubtitleTrackCommand>(kA, std::function<bool()>(ok), std::function<bool()>(ok)), make<SetSliceCutoutCommand>(kA, cu, cu, ok, cutout_type::kFeather, true), 2},
        {"keyframe then title texts (1034)", make<SetSliceKeyframeCommand>(kA, kf, kf, ok, std::string("Set Keyframe Opacity"), true, 0ULL), make<SetSubtitleTitleTextsCommand>(kA, Lines{"a"}, Lines{"b"}, ok), 2},
        {"lambda then music item (1010)", make<LambdaCommand>(std::string("L"), std::function<bool()>(ok), std::function<void()>()), make<AddMusicItemCommand>(kA, std::function<bool()>(ok), std::function<bool()>(ok)), 2},
        {"lambda twice", make<LambdaCommand>(std::string("L"), std::function<bool()>(ok), std::function<void()>()), make<LambdaCommand>(std::string("L"), std::function<bool()>(ok), std::function<void()>()), 2},
        {"split twice", make<SplitClipCommand>(kA, kA, kB, std::function<bool()>(ok), std::function<bool()>(ok)), make<SplitClipCommand>(kA, kA, kB, std::function<bool()>(ok), std::function<bool()>(ok)), 2},

        // Classes that never merge.
        {"crop", make<SetSliceCropRectCommand>(kA, fake::Rect{}, fake::Rect{}, ok), make<SetSliceCropRectCommand>(kA, fake::Rect{}, fake::Rect{}, ok), 2},
        {"blend mode", make<SetSliceBlendModeCommand>(kA, fake::Blend::Normal, fake::Blend::Multiply, ok), make<SetSliceBlendModeCommand>(kA, fake::Blend::Multiply, fake::Blend::Normal, ok), 2},
        {"photo cutout", make<SetSlicePhotoCutoutCommand>(kA, cu, cu, ok), make<SetSlicePhotoCutoutCommand>(kA, cu, cu, ok), 2},
        {"element colour", make<SetSliceSvgColorMapCommand>(kA, std::string("a"), std::string("b"), ok), make<SetSliceSvgColorMapCommand>(kA, std::string("b"), std::string("c"), ok), 2},
        {"voice effect", make<SetSliceVoiceEffectCommand>(kA, 0, 1, ok), make<SetSliceVoiceEffectCommand>(kA, 1, 2, ok), 2},
        {"flag", make<SetSliceFlagCommand>(kA, SetSliceFlagCommand::Kind::Flip, 0, 1, ok), make<SetSliceFlagCommand>(kA, SetSliceFlagCommand::Kind::Flip, 1, 0, ok), 2},

        // Builder-chosen groups and mergeable flags.
        {"filter intensity, mergeable", make<SetSliceFilterCommand>(kA, f, f, ok, true, true), make<SetSliceFilterCommand>(kA, f, f, ok, true, true), 1},
        {"filter intensity then filter", make<SetSliceFilterCommand>(kA, f, f, ok, true, true), make<SetSliceFilterCommand>(kA, f, f, ok, false, true), 2},
        {"filter, one not mergeable", make<SetSliceFilterCommand>(kA, f, f, ok, false, true), make<SetSliceFilterCommand>(kA, f, f, ok, false, false), 2},
        {"chroma intensity twice", make<SetSliceChromaCommand>(kA, ch, ch, ok, chroma_type::kIntensity, true), make<SetSliceChromaCommand>(kA, ch, ch, ok, chroma_type::kIntensity, true), 1},
        {"chroma intensity then spill", make<SetSliceChromaCommand>(kA, ch, ch, ok, chroma_type::kIntensity, true), make<SetSliceChromaCommand>(kA, ch, ch, ok, chroma_type::kSpill, true), 2},
        {"chroma intensity, other item", make<SetSliceChromaCommand>(kA, ch, ch, ok, chroma_type::kIntensity, true), make<SetSliceChromaCommand>(kB, ch, ch, ok, chroma_type::kIntensity, true), 2},
        {"chroma reset then colour", make<SetSliceChromaCommand>(kA, ch, ch, ok, chroma_type::kColorAndPosition, false), make<SetSliceChromaCommand>(kA, ch, ch, ok, chroma_type::kColorAndPosition, true), 2},
        {"cutout switch twice", make<SetSliceCutoutCommand>(kA, cu, cu, ok, cutout_type::kEnabled, false), make<SetSliceCutoutCommand>(kA, cu, cu, ok, cutout_type::kEnabled, false), 2},
        {"stroke size twice", make<SetSliceCutoutStrokeCommand>(kA, st, st, ok, cutout_stroke_type::kSize, true), make<SetSliceCutoutStrokeCommand>(kA, st, st, ok, cutout_stroke_type::kSize, true), 1},
        {"stroke size then colour", make<SetSliceCutoutStrokeCommand>(kA, st, st, ok, cutout_stroke_type::kSize, true), make<SetSliceCutoutStrokeCommand>(kA, st, st, ok, cutout_stroke_type::kColor, true), 2},

        // Edit tokens.
        {"mask, same token", make<SetSliceMaskCommand>(kA, mk, mk, ok, 7ULL), make<SetSliceMaskCommand>(kA, mk, mk, ok, 7ULL), 1},
        {"mask, other token", make<SetSliceMaskCommand>(kA, mk, mk, ok, 7ULL), make<SetSliceMaskCommand>(kA, mk, mk, ok, 8ULL), 2},
        {"magnifier, same token", make<SetSliceMagnifierCommand>(kA, mk, mk, ok, 3ULL), make<SetSliceMagnifierCommand>(kA, mk, mk, ok, 3ULL), 1},
        {"mosaic, other token", make<SetSliceMosaicCommand>(kA, mk, mk, ok, 3ULL), make<SetSliceMosaicCommand>(kA, mk, mk, ok, 4ULL), 2},
        {"magnifier then blend (1053)", make<SetSliceMagnifierCommand>(kA, mk, mk, ok, 3ULL), make<SetSliceBlendModeCommand>(kA, fake::Blend::Normal, fake::Blend::Multiply, ok), 2},

        // Keyframes: same text, both mergeable, token 0 or equal on the earlier one.
        {"keyframe opacity then blur", make<SetSliceKeyframeCommand>(kA, kf, kf, ok, std::string("Set Keyframe Opacity"), true, 0ULL), make<SetSliceKeyframeCommand>(kA, kf, kf, ok, std::string("Set Keyframe Blur"), true, 0ULL), 2},
        {"keyframe opacity twice", make<SetSliceKeyframeCommand>(kA, kf, kf, ok, std::string("Set Keyframe Opacity"), true, 0ULL), make<SetSliceKeyframeCommand>(kA, kf, kf, ok, std::string("Set Keyframe Opacity"), true, 0ULL), 1},
        {"move keyframe twice", make<SetSliceKeyframeCommand>(kA, kf, kf, ok, std::string("Move Keyframe"), false, 0ULL), make<SetSliceKeyframeCommand>(kA, kf, kf, ok, std::string("Move Keyframe"), false, 0ULL), 2},
        {"keyframe mask, earlier token 0", make<SetSliceKeyframeCommand>(kA, kf, kf, ok, std::string("Set Keyframe Mask"), true, 0ULL), make<SetSliceKeyframeCommand>(kA, kf, kf, ok, std::string("Set Keyframe Mask"), true, 5ULL), 1},
        {"keyframe mask, other tokens", make<SetSliceKeyframeCommand>(kA, kf, kf, ok, std::string("Set Keyframe Mask"), true, 4ULL), make<SetSliceKeyframeCommand>(kA, kf, kf, ok, std::string("Set Keyframe Mask"), true, 5ULL), 2},

        // Curve speed: both mergeable and the drag's token.
        {"curve drag, same token", make<SetSliceCurveSpeedCommand>(kA, 0, curve, flat, 1, curve, ok, ok, ok, true, 9ULL), make<SetSliceCurveSpeedCommand>(kA, 1, curve, flat, 1, curve, ok, ok, ok, true, 9ULL), 1},
        {"curve drag, other token", make<SetSliceCurveSpeedCommand>(kA, 0, curve, flat, 1, curve, ok, ok, ok, true, 9ULL), make<SetSliceCurveSpeedCommand>(kA, 1, curve, flat, 1, curve, ok, ok, ok, true, 10ULL), 2},
        {"curve preset, not mergeable", make<SetSliceCurveSpeedCommand>(kA, 0, curve, flat, 1, curve, ok, ok, ok, false, 0ULL), make<SetSliceCurveSpeedCommand>(kA, 1, curve, flat, 2, curve, ok, ok, ok, false, 0ULL), 2},

        // Title template lines.
        {"title line 2 twice", make<SetSubtitleTitleTextsCommand>(kA, Lines{"a", "b", "c"}, Lines{"a", "bx", "c"}, ok), make<SetSubtitleTitleTextsCommand>(kA, Lines{"a", "bx", "c"}, Lines{"a", "bxy", "c"}, ok), 1},
        {"title line 2 then 3", make<SetSubtitleTitleTextsCommand>(kA, Lines{"a", "b", "c"}, Lines{"a", "bx", "c"}, ok), make<SetSubtitleTitleTextsCommand>(kA, Lines{"a", "bx", "c"}, Lines{"a", "bx", "cx"}, ok), 2},
        {"title, no line changed", make<SetSubtitleTitleTextsCommand>(kA, Lines{"a", "b"}, Lines{"a", "b"}, ok), make<SetSubtitleTitleTextsCommand>(kA, Lines{"a", "b"}, Lines{"a", "b"}, ok), 2},
        {"title, line count changed", make<SetSubtitleTitleTextsCommand>(kA, Lines{"a"}, Lines{"a", "b"}, ok), make<SetSubtitleTitleTextsCommand>(kA, Lines{"a", "b"}, Lines{"a", "bx"}, ok), 2},
        {"title style, same field", make<SetSubtitleTitleJsonCommand>(kA, std::string("{}"), std::string("{\"a\":1}"), 2, ok), make<SetSubtitleTitleJsonCommand>(kA, std::string("{\"a\":1}"), std::string("{\"a\":2}"), 2, ok), 1},
        {"title style, other field", make<SetSubtitleTitleJsonCommand>(kA, std::string("{}"), std::string("{\"a\":1}"), 2, ok), make<SetSubtitleTitleJsonCommand>(kA, std::string("{\"a\":1}"), std::string("{\"a\":2}"), 3, ok), 2},

        // Animations.
        {"animation in then out", make<SetSliceAnimationCommand>(kA, 0, animator(0, 1, 500), animator(0, 1, 600), ok), make<SetSliceAnimationCommand>(kA, 1, animator(1, 1, 500), animator(1, 1, 600), ok), 2},
        {"animation in, duration only", make<SetSliceAnimationCommand>(kA, 0, animator(0, 1, 500), animator(0, 1, 600), ok), make<SetSliceAnimationCommand>(kA, 0, animator(0, 1, 600), animator(0, 1, 700), ok), 1},
        {"animation in, type changed", make<SetSliceAnimationCommand>(kA, 0, animator(0, 1, 500), animator(0, 1, 600), ok), make<SetSliceAnimationCommand>(kA, 0, animator(0, 1, 600), animator(0, 2, 600), ok), 2},
        {"animation, position out of range", make<SetSliceAnimationCommand>(kA, 3, animator(0, 1, 500), animator(0, 1, 600), ok), make<SetSliceAnimationCommand>(kA, 3, animator(0, 1, 600), animator(0, 1, 700), ok), 2},
        {"word animation, same raw type", make<SetSubtitleWordAnimationCommand>(kA, fake::WordAnimation{}, fake::WordAnimation{1, 4, 0.5, "x"}, ok), make<SetSubtitleWordAnimationCommand>(kA, fake::WordAnimation{1, 4, 0.5, "x"}, fake::WordAnimation{1, 4, 0.8, "x"}, ok), 1},
        {"word animation, other raw type", make<SetSubtitleWordAnimationCommand>(kA, fake::WordAnimation{}, fake::WordAnimation{1, 4, 0.5, "x"}, ok), make<SetSubtitleWordAnimationCommand>(kA, fake::WordAnimation{1, 4, 0.5, "x"}, fake::WordAnimation{1, 5, 0.5, "x"}, ok), 2},

        // Effects and zoom.
        {"fx, same effect", make<SetSliceFxCommand>(kA, false, fake::Fx{}, true, fake::Fx{"glow", 1}, ok), make<SetSliceFxCommand>(kA, true, fake::Fx{"glow", 1}, true, fake::Fx{"glow", 2}, ok), 1},
        {"fx, other effect", make<SetSliceFxCommand>(kA, false, fake::Fx{}, true, fake::Fx{"glow", 1}, ok), make<SetSliceFxCommand>(kA, true, fake::Fx{"glow", 1}, true, fake::Fx{"shake", 1}, ok), 2},
        {"fx, on then off", make<SetSliceFxCommand>(kA, false, fake::Fx{}, true, fake::Fx{"glow", 1}, ok), make<SetSliceFxCommand>(kA, true, fake::Fx{"glow", 1}, false, fake::Fx{"glow", 1}, ok), 2},
        {"fx, off twice", make<SetSliceFxCommand>(kA, true, fake::Fx{"a", 1}, false, fake::Fx{"a", 1}, ok), make<SetSliceFxCommand>(kA, false, fake::Fx{"a", 1}, false, fake::Fx{"b", 1}, ok), 1},
        {"zoom, same type", make<SetSliceZoomCommand>(kA, fake::Zoom::In, 0.f, fake::Zoom::In, .5f, ok), make<SetSliceZoomCommand>(kA, fake::Zoom::In, .5f, fake::Zoom::In, .7f, ok), 1},
        {"zoom, other type", make<SetSliceZoomCommand>(kA, fake::Zoom::In, 0.f, fake::Zoom::In, .5f, ok), make<SetSliceZoomCommand>(kA, fake::Zoom::In, .5f, fake::Zoom::Out, .5f, ok), 2},

        // Project edges: any newer command of the class merges.
        {"head transition twice", make<SetHeadTransitionCommand>(1000, 0L, 5, 500000L, ok), make<SetHeadTransitionCommand>(5, 500000L, 7, 800000L, ok), 1},
        {"head then tail", make<SetHeadTransitionCommand>(1000, 0L, 5, 500000L, ok), make<SetTailTransitionCommand>(1000, 0L, 5, 500000L, ok), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CommandStack stack(100);
        ASSERT_TRUE(stack.push(c.first()));
        ASSERT_TRUE(stack.push(c.second()));
        EXPECT_EQ(stack.undoCount(), c.entries);
    }
}

// A merged entry keeps the oldest old value and the newest new value.
TEST(EditCommandMerge, MergedEntryUndoesToTheFirstOldValueAndRedoesToTheLastNewValue) {
    std::vector<std::tuple<std::int32_t, std::int64_t>> writes;
    auto applier = [&](std::int32_t type, std::int64_t intervalUs) {
        writes.emplace_back(type, intervalUs);
        return true;
    };
    CommandStack stack(100);
    stack.push(std::make_unique<SetHeadTransitionCommand>(1000, 0, 5, 500000, applier));
    stack.push(std::make_unique<SetHeadTransitionCommand>(5, 500000, 7, 800000, applier));
    stack.push(std::make_unique<SetHeadTransitionCommand>(7, 800000, 9, 900000, applier));
    ASSERT_EQ(stack.undoCount(), 1u);
    writes.clear();
    stack.undo();
    stack.redo();
    EXPECT_EQ(writes, (std::vector<std::tuple<std::int32_t, std::int64_t>>{{1000, 0}, {9, 900000}}));

    std::vector<std::string> lines;
    auto texts = [&](const std::string &, const Lines &value) {
        lines = value;
        return true;
    };
    CommandStack titles(100);
    titles.push(std::make_unique<SetSubtitleTitleTextsCommand>(kA, Lines{"a", "b"}, Lines{"a", "bx"}, texts));
    titles.push(std::make_unique<SetSubtitleTitleTextsCommand>(kA, Lines{"a", "bx"}, Lines{"a", "bxy"}, texts));
    titles.undo();
    EXPECT_EQ(lines, (Lines{"a", "b"}));
    titles.redo();
    EXPECT_EQ(lines, (Lines{"a", "bxy"}));
}

// --- What the property commands hand their appliers -------------------------------

TEST(PropertyCommands, AppliersReceiveTheTargetAndTheFieldsInOrder) {
    std::vector<std::string> calls;
    auto transform = [&](const std::string &id, const double &x, const double &y, const double &s, const double &r,
                         const double &sx, const double &sy) {
        calls.push_back(fmt::format("{} {} {} {} {} {} {}", id, x, y, s, r, sx, sy));
        return true;
    };
    SetTransformCommand t(kA, 0.1, 0.2, 1.0, 0.0, 0.3, 0.4, 2.0, 90.0, transform, 1.0, 1.5, 2.0, 2.5);
    EXPECT_EQ(t.text(), "Set Transform");
    EXPECT_TRUE(t.execute());
    t.undo();
    EXPECT_EQ(calls, (std::vector<std::string>{kA + " 0.3 0.4 2 90 2 2.5", kA + " 0.1 0.2 1 0 1 1.5"}));

    std::vector<std::string> flags;
    auto flag = [&](const std::string &id, const SetSliceFlagCommand::Kind &kind, const std::int32_t &value) {
        flags.push_back(fmt::format("{} {} {}", id, static_cast<int>(kind), value));
        return true;
    };
    SetSliceFlagCommand mirror(kA, SetSliceFlagCommand::Kind::Mirror, 0, 1, flag);
    EXPECT_TRUE(mirror.execute());
    mirror.undo();
    EXPECT_EQ(flags, (std::vector<std::string>{kA + " 1 1", kA + " 1 0"}));
}

TEST(PropertyCommands, ExecuteReportsTheAppliersResult) {
    const auto refuse = [](const auto &...) { return false; };
    struct Case {
        const char *name;
        Maker command;
        bool recorded;
    };
    const fake::Keyframes kf;
    const std::vector<Case> cases = {
        {"opacity refused", make<SetSliceOpacityCommand>(kA, 1.0, 0.5, refuse), false},
        {"opacity without applier", make<SetSliceOpacityCommand>(kA, 1.0, 0.5, nullptr), true},
        {"flag refused", make<SetSliceFlagCommand>(kA, SetSliceFlagCommand::Kind::Reverse, 0, 1, refuse), false},
        {"keyframe refused", make<SetSliceKeyframeCommand>(kA, kf, kf, refuse, std::string("Insert Keyframe"), false, 0ULL), false},
        {"keyframe without applier", make<SetSliceKeyframeCommand>(kA, kf, kf, nullptr, std::string("Insert Keyframe"), false, 0ULL), false},
        {"head transition refused", make<SetHeadTransitionCommand>(1000, 0L, 5, 1L, refuse), false},
        {"speed refused", make<SetSliceSpeedCommand>(kA, 1.0, 2.0, refuse, 0, std::vector<fake::SpeedPoint>{}, ok), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CommandStack stack(10);
        EXPECT_EQ(stack.push(c.command()), c.recorded);
        EXPECT_EQ(stack.canUndo(), c.recorded);
    }
}

TEST(PropertyCommands, FilterTextAndGroupFollowTheIntensityFlag) {
    const fake::Filter f;
    SetSliceFilterCommand intensity(kA, f, f, ok, true, true);
    SetSliceFilterCommand filter(kA, f, f, ok, false, true);
    EXPECT_EQ(intensity.text(), "Set Filter Intensity");
    EXPECT_EQ(intensity.typeId(), 1026);
    EXPECT_EQ(filter.text(), "Set Slice Filter");
    EXPECT_EQ(filter.typeId(), 1025);
}

TEST(PropertyCommands, ConstantSpeedUndoBringsBackTheOldCurve) {
    std::vector<std::string> calls;
    auto speed = [&](const std::string &, const double &v) {
        calls.push_back(fmt::format("speed {}", v));
        return true;
    };
    auto curveFn = [&](const std::string &, const std::int32_t &preset, const std::vector<fake::SpeedPoint> &points) {
        calls.push_back(fmt::format("curve {} {}", preset, points.size()));
        return true;
    };
    const std::vector<fake::SpeedPoint> oldCurve{{0, 1}, {0.5, 2}, {1, 1}};
    SetSliceSpeedCommand withCurve(kA, 1.0, 2.0, speed, 4, oldCurve, curveFn);
    withCurve.execute();
    withCurve.undo();
    SetSliceSpeedCommand flat(kA, 1.5, 2.0, speed, 0, {}, curveFn);
    flat.undo();
    EXPECT_EQ(calls, (std::vector<std::string>{"speed 2", "curve 4 3", "speed 1.5"}));
}

TEST(PropertyCommands, CurveSpeedUndoRestoresFlatStateOrOldCurveWithItsSpeed) {
    std::vector<std::string> calls;
    auto curveFn = [&](const std::string &, const std::int32_t &preset, const std::vector<fake::SpeedPoint> &points) {
        calls.push_back(fmt::format("curve {} {}", preset, points.size()));
        return true;
    };
    auto flatFn = [&](const std::string &, const fake::FlatSpeed &s) {
        calls.push_back(fmt::format("flat {}", s.speed));
        return true;
    };
    auto speedFn = [&](const std::string &, const double &v) {
        calls.push_back(fmt::format("speed {}", v));
        return true;
    };
    const std::vector<fake::SpeedPoint> curve{{0, 1}, {1, 2}};
    SetSliceCurveSpeedCommand fromFlat(kA, 0, {}, fake::FlatSpeed{1.25, 0}, 3, curve, curveFn, flatFn, speedFn, false, 0);
    EXPECT_TRUE(fromFlat.execute());
    fromFlat.undo();
    SetSliceCurveSpeedCommand fromCurve(kA, 2, curve, fake::FlatSpeed{0.75, 0}, 3, curve, curveFn, flatFn, speedFn, false, 0);
    fromCurve.undo();
    EXPECT_EQ(calls, (std::vector<std::string>{"curve 3 2", "flat 1.25", "curve 2 2", "speed 0.75"}));
}

// --- Structural commands -----------------------------------------------------------

TEST(StructuralCommands, DoUndoFamilyRecordsOnlyAppliedEdits) {
    struct Case {
        const char *name;
        std::function<std::unique_ptr<UndoCommand>(std::function<bool()>, std::function<bool()>)> make;
        const char *text;
        int typeId;
    };
    using Fn = std::function<bool()>;
    const std::vector<Case> cases = {
        {"add subtitle", [](Fn d, Fn u) { return std::make_unique<AddSubtitleCommand>(kA, d, u); }, "Add Subtitle Item", 1030},
        {"subtitle track", [](Fn d, Fn u) { return std::make_unique<CreateSubtitleTrackCommand>(kA, d, u); }, "Create Subtitle Track", 1031},
        {"delete", [](Fn d, Fn u) { return std::make_unique<DeleteClipCommand>(kA, d, u); }, "Delete Clip", 1002},
        {"music", [](Fn d, Fn u) { return std::make_unique<AddMusicItemCommand>(kA, d, u); }, "Add Music Item", 1010},
        {"duplicate", [](Fn d, Fn u) { return std::make_unique<DuplicateClipCommand>(kA, d, u); }, "Duplicate Clip", 1006},
        {"replace", [](Fn d, Fn u) { return std::make_unique<ReplaceSliceCommand>(kA, d, u); }, "Replace Clip", 1033},
        {"reorder", [](Fn d, Fn u) { return std::make_unique<MoveSliceCommand>(kB, kA, 1, 3, d, u); }, "Reorder Clip", 1004},
        {"split", [](Fn d, Fn u) { return std::make_unique<SplitClipCommand>(kA, kA, kB, d, u); }, "Split Clip", 1001},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int doCalls = 0;
        int undoCalls = 0;
        bool doResult = false;
        auto doFn = [&] {
            ++doCalls;
            return doResult;
        };
        auto undoFn = [&] {
            ++undoCalls;
            return true;
        };
        CommandStack stack(10);
        stack.push(std::make_unique<LambdaCommand>("below", [] { return true; }, nullptr));

        // A do function that fails: nothing recorded, the undo function never runs.
        auto refused = c.make(doFn, undoFn);
        EXPECT_EQ(refused->text(), c.text);
        EXPECT_EQ(refused->typeId(), c.typeId);
        EXPECT_FALSE(stack.push(std::move(refused)));
        stack.undo();
        EXPECT_EQ(undoCalls, 0);
        EXPECT_EQ(stack.redoText(), "below");

        // A do function that succeeds: undo and redo call the functions each time.
        stack.redo();
        doResult = true;
        EXPECT_TRUE(stack.push(c.make(doFn, undoFn)));
        stack.undo();
        stack.redo();
        stack.undo();
        EXPECT_EQ(doCalls, 3);
        EXPECT_EQ(undoCalls, 2);

        // Without a do function nothing is applied.
        EXPECT_FALSE(c.make(nullptr, undoFn)->execute());
    }
}

TEST(StructuralCommands, AddClipDoesNothingOnFirstExecuteThenRemovesAndReAdds) {
    std::vector<std::string> calls;
    CommandStack stack(10);
    stack.push(std::make_unique<AddClipCommand>(
        kA, [&] { calls.push_back("add"); return true; }, [&] { calls.push_back("remove"); return true; }));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(stack.undoText(), "Add Clip");
    for (int i = 0; i < 2; ++i) {
        stack.undo();
        stack.redo();
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"remove", "add", "remove", "add"}));

    // Without a re-add function redo fails and the entry stays redoable.
    CommandStack other(10);
    other.push(std::make_unique<AddClipCommand>(kA, nullptr, nullptr));
    other.undo();
    other.redo();
    EXPECT_TRUE(other.canRedo());
}

TEST(StructuralCommands, TrimHandsTheSameValuesForwardAndTheOldOnesBack) {
    std::vector<std::string> calls;
    auto applier = [&](std::int64_t a, std::int64_t b, std::int64_t c, bool forward) {
        calls.push_back(fmt::format("{} {} {} {}", a, b, c, forward));
        return true;
    };
    CommandStack stack(10);
    stack.push(std::make_unique<TrimSliceCommand>(kA, 0, 100, 200, 10, 90, 180, applier));
    stack.undo();
    stack.redo();
    EXPECT_EQ(calls, (std::vector<std::string>{"10 90 180 true", "0 100 200 false", "10 90 180 true"}));
    EXPECT_FALSE(stack.push(std::make_unique<TrimSliceCommand>(kA, 0, 0, 0, 1, 1, 1, nullptr)));
}

TEST(StructuralCommands, CanvasSizeUndoCallsTheApplierWithTheOldSizeAndFrameType) {
    std::vector<std::string> calls;
    auto applier = [&](std::int32_t w, std::int32_t h, std::int32_t type) {
        calls.push_back(fmt::format("{}x{} {}", w, h, type));
        return true;
    };
    CommandStack stack(10);
    stack.push(std::make_unique<SetCanvasSizeCommand>(1920, 1080, 1080, 1920, applier, 1, 4));
    stack.undo();
    EXPECT_EQ(calls, (std::vector<std::string>{"1080x1920 4", "1920x1080 1"}));
    EXPECT_FALSE(stack.push(std::make_unique<SetCanvasSizeCommand>(1, 1, 2, 2, [](auto...) { return false; }, 0, 0)));
}

TEST(StructuralCommands, ClipLockRecordsUnlessTheWriteFails) {
    std::vector<std::string> calls;
    CommandStack stack(10);
    EXPECT_TRUE(stack.push(std::make_unique<SetClipLockCommand>(
        kA, false, true, [&](const std::string &id, bool locked) { calls.push_back(fmt::format("{} {}", id, locked)); })));
    stack.undo();
    EXPECT_EQ(calls, (std::vector<std::string>{kA + " true", kA + " false"}));
    EXPECT_FALSE(stack.push(
        std::make_unique<SetClipLockCommand>(kA, false, true, [](const std::string &, bool) { return false; })));
    EXPECT_TRUE(stack.push(std::make_unique<SetClipLockCommand>(kA, false, true, nullptr)));
    EXPECT_EQ(stack.undoText(), "Set Clip Lock");
}

} // namespace
} // namespace jx
