// The set-commands over the project's own records, pushed on a real command
// stack against a small project: which runs of edits become one undo entry,
// checked by the page JSON after do, undo and redo, and that a write the
// project refuses never becomes an entry.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/CommandStack.h"
#include "editor/ProjectSetCommands.h"
#include "editor/StructuralCommands.h"
#include "project/Project.h"

#include "project/ProjectModelFixtures.h"

namespace jx {
namespace {

using Lines = std::vector<std::string>;


class ProjectSetCommands : public ::testing::Test {
public:
    ProjectSetCommands() { fill(); }

    // Two video clips, a mosaic and a magnifier layer, a music item and a
    // title template with three lines.
    void fill() {
        PageState &page = project.page();
        page = PageState{};
        page.ensureDefaultTracks();
        VideoSlice mosaic = test::makeSlice("mo", 8'000'000, 1'000'000);
        mosaic.mediaInfo.type = kMediaTypeMosaic;
        VideoSlice lens = test::makeSlice("mg", 9'000'000, 1'000'000);
        lens.mediaInfo.type = kMediaTypeMagnifier;
        // "v" carries the optional records already, so undo returns to a stored record.
        VideoSlice clip = test::makeSlice("v", 0, 4'000'000);
        clip.chroma = ChromaState{};
        clip.videoCutoutInfo = CutoutState{};
        clip.animatorParameters = AnimatorParameters{};
        page.videoTracks[0].items = {clip, test::makeSlice("w", 4'000'000, 4'000'000), mosaic, lens};
        page.audioTracks[0].items = {test::makeMusic("m", 0, 4'000'000)};
        SubtitleItem title = test::makeText("t", 0, 4'000'000);
        title.titleType = kTitleTypeTitleTemplate;
        title.titleTemplateTexts = {"one", "two", "three"};
        page.subtitleTracks[0].items = {title};
        page.videoTracks[0].uuid = "video-0";
        page.audioTracks[0].uuid = "audio-0";
        page.subtitleTracks[0].uuid = "text-0";
        project.recalculateDuration();
    }

    nlohmann::json pageJson() const {
        nlohmann::json j = project.page();
        return j;
    }
    // The page equals an earlier JSON state; on failure shows only what differs.
    ::testing::AssertionResult pageIs(const nlohmann::json &expected) const {
        const nlohmann::json actual = pageJson();
        if (actual == expected) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << nlohmann::json::diff(expected, actual).dump();
    }
    VideoSlice &slice(const char *uuid) { return project.locateVideoSlice(uuid)->item(); }
    SubtitleItem &text(const char *uuid) { return project.locateSubtitleItem(uuid)->item(); }

    Project project;
    CommandStack stack{100};
};

// Builds the next command from the project as it stands (its old value).
using Step = std::function<std::unique_ptr<UndoCommand>(ProjectSetCommands &)>;

struct Case {
    const char *what;
    std::vector<Step> steps;
    std::vector<size_t> entries; // steps per resulting undo entry, oldest first
};

// --- Steps over the fixture's records -------------------------------------------------

Step opacity(double value) {
    return [value](ProjectSetCommands &t) -> std::unique_ptr<UndoCommand> {
        Project *p = &t.project;
        return std::make_unique<SetSliceOpacityCommand>(
            "v", p->locateVideoSlice("v")->item().opacity, value,
            [p](const std::string &id, const double &v) { return p->setSliceOpacity(id, v); });
    };
}

Step sliceFade(int64_t in, int64_t out) {
    return [in, out](ProjectSetCommands &t) -> std::unique_ptr<UndoCommand> {
        Project *p = &t.project;
        const VideoSlice &s = p->locateVideoSlice("v")->item();
        return std::make_unique<SetSliceFadeCommand>(
            "v", s.fadeInIntervalUs, s.fadeOutIntervalUs, in, out,
            [p](const std::string &id, const int64_t &i, const int64_t &o) { return p->setSliceFade(id, i, o); });
    };
}

Step trim(int64_t beginUs, int64_t endUs) {
    return [beginUs, endUs](ProjectSetCommands &t) -> std::unique_ptr<UndoCommand> {
        Project *p = &t.project;
        const VideoSlice &s = p->locateVideoSlice("v")->item();
        auto apply = [p](const std::string &id, const int64_t &b, const int64_t &e, const int64_t &d,
                         const int64_t &start) { return p->trimVideoSlice(id, b, e, d, start); };
        return std::make_unique<SetSliceTrimCommand>("v", s.beginUs, s.endUs, s.displayDurationUs, s.startTimeUs,
                                                     beginUs, endUs, endUs - beginUs, s.startTimeUs, apply);
    };
}

Step sliceDenoise(int level) {
    return [level](ProjectSetCommands &t) -> std::unique_ptr<UndoCommand> {
        Project *p = &t.project;
        const VideoSlice &s = p->locateVideoSlice("v")->item();
        return std::make_unique<SetSliceDenoiseCommand>(
            "v", s.denoiseEnabled, s.denoiseLevel, true, level,
            [p](const std::string &id, const bool &on, const int32_t &l) { return p->setSliceDenoise(id, on, l); });
    };
}

Step cutoutFeather(double feather) {
    return [feather](ProjectSetCommands &t) -> std::unique_ptr<UndoCommand> {
        Project *p = &t.project;
        const CutoutState old = p->locateVideoSlice("v")->item().videoCutoutInfo.value_or(CutoutState{});
        CutoutState next = old;
        next.masksDirectory = "masks";
        next.feather = feather;
        return std::make_unique<SetSliceCutoutCommand>(
            "v", old, next, [p](const std::string &id, const CutoutState &v) { return p->setSliceCutout(id, v); },
            cutout_type::kFeather, true);
    };
}

// The structural command that shares the feather's typeId (1031).
Step newSubtitleTrack() {
    return [](ProjectSetCommands &t) -> std::unique_ptr<UndoCommand> {
        Project *p = &t.project;
        // A fixed uuid, so that redo rebuilds the very page the first do made.
        return std::make_unique<CreateSubtitleTrackCommand>(
            "v",
            [p] {
                const std::string made = p->addSubtitleTrack();
                for (SubtitleTrack &track : p->page().subtitleTracks)
                    if (track.uuid == made) track.uuid = "text-made";
                return !made.empty();
            },
            [p] { return p->removeSubtitleTrack("text-made"); });
    };
}

// typeId 1027 with mergeable false is the reset.
Step chroma(int typeId, double value, bool mergeable = true) {
    return [=](ProjectSetCommands &t) -> std::unique_ptr<UndoCommand> {
        Project *p = &t.project;
        const ChromaState old = p->locateVideoSlice("v")->item().chroma.value_or(ChromaState{});
        ChromaState next = old;
        if (typeId == chroma_type::kIntensity) next.intensity = value;
        else if (typeId == chroma_type::kSpill) next.spill = value;
        else next = ChromaState{value, value, 0, 0, 0};
        return std::make_unique<SetSliceChromaCommand>(
            "v", old, next, [p](const std::string &id, const ChromaState &v) { return p->setSliceChroma(id, v); },
            typeId, mergeable);
    };
}

Step keyframe(const char *label, int64_t timeUs, bool mergeable, uint64_t token = 0) {
    return [=](ProjectSetCommands &t) -> std::unique_ptr<UndoCommand> {
        Project *p = &t.project;
        const KeyframeContext old = p->keyframeContextFor("v").value_or(KeyframeContext{});
        KeyframeContext next = old;
        Keyframe k;
        k.timeOffsetUs = timeUs;
        k.alpha = 0.5;
        next.keyframeArray = {k};
        return std::make_unique<SetSliceKeyframeCommand>(
            "v", old, next,
            [p](const std::string &id, const KeyframeContext &v) { return p->setSliceKeyframeContext(id, v); }, label,
            mergeable, token);
    };
}

Step titleLine(size_t line, const std::string &value) {
    return [=](ProjectSetCommands &t) -> std::unique_ptr<UndoCommand> {
        Project *p = &t.project;
        const Lines old = p->findSubtitleItem("t")->titleTemplateTexts;
        Lines next = old;
        if (line < next.size()) next[line] = value;
        return std::make_unique<SetSubtitleTitleTextsCommand>(
            "t", old, next,
            [p](const std::string &id, const Lines &v) { return p->setSubtitleTitleTemplateTexts(id, v); });
    };
}

Step animation(int position, int type, double intervalSec) {
    return [=](ProjectSetCommands &t) -> std::unique_ptr<UndoCommand> {
        Project *p = &t.project;
        const AnimatorParameters old = p->locateVideoSlice("v")->item().animatorParameters.value_or(AnimatorParameters{});
        AnimatorParameters next = old;
        AnimatorItem &item = position == 0 ? next.inItem : position == 1 ? next.outItem : next.overallItem;
        item = AnimatorItem{type, intervalSec};
        return std::make_unique<SetSliceAnimationCommand>(
            "v", position, old, next,
            [p](const std::string &id, const AnimatorParameters &v) { return p->setSliceAnimation(id, v); });
    };
}

Step wordAnimation(int type, double intervalSec) {
    return [=](ProjectSetCommands &t) -> std::unique_ptr<UndoCommand> {
        Project *p = &t.project;
        const SubtitleAnimationModel old = p->findSubtitleItem("t")->subtitleAnimation;
        SubtitleAnimationModel next = old;
        next.type = type;
        next.interval = intervalSec;
        return std::make_unique<SetSubtitleWordAnimationCommand>(
            "t", old, next, [p](const std::string &id, const SubtitleAnimationModel &v) {
                return p->setSubtitleWordAnimation(id, v);
            });
    };
}

template <typename Command, typename Record, typename Member, typename Setter>
Step tokenEdit(const char *uuid, Member member, Setter setter, uint64_t token, std::function<void(Record &)> change) {
    return [=](ProjectSetCommands &t) -> std::unique_ptr<UndoCommand> {
        Project *p = &t.project;
        const Record old = p->locateVideoSlice(uuid)->item().*member;
        Record next = old;
        change(next);
        return std::make_unique<Command>(
            uuid, old, next, [p, setter](const std::string &id, const Record &v) { return (p->*setter)(id, v); },
            token);
    };
}

Step mask(uint64_t token, double feather) {
    return tokenEdit<SetSliceMaskCommand, MaskModel>("v", &VideoSlice::mask, &Project::setSliceMask, token,
                                                     [feather](MaskModel &m) {
                                                         m.type = 1;
                                                         m.spread = feather;
                                                     });
}
Step mosaic(uint64_t token, double intensity) {
    return tokenEdit<SetSliceMosaicCommand, MosaicModel>("mo", &VideoSlice::mosaic, &Project::setSliceMosaic, token,
                                                         [intensity](MosaicModel &m) { m.size = intensity; });
}
Step magnifier(uint64_t token, double zoom) {
    return tokenEdit<SetSliceMagnifierCommand, MagnifierModel>("mg", &VideoSlice::magnifier,
                                                               &Project::setSliceMagnifier, token,
                                                               [zoom](MagnifierModel &m) { m.zoomScale = zoom; });
}

// The blend command shares the magnifier's typeId (1053).
Step blend(BlendMode mode) {
    return [mode](ProjectSetCommands &t) -> std::unique_ptr<UndoCommand> {
        Project *p = &t.project;
        return std::make_unique<SetSliceBlendModeCommand>(
            "mg", static_cast<BlendMode>(p->locateVideoSlice("mg")->item().blendMode), mode,
            [p](const std::string &id, const BlendMode &m) { return p->setSliceBlendMode(id, static_cast<int>(m)); });
    };
}

Step curveSpeed(double y, bool mergeable, uint64_t dragToken) {
    return [=](ProjectSetCommands &t) -> std::unique_ptr<UndoCommand> {
        Project *p = &t.project;
        const VideoSlice &s = p->locateVideoSlice("w")->item();
        const SliceFlatSpeedState flat{s.mSpeed, s.isReverse, s.audioMuted, s.volume, std::nullopt};
        std::vector<SpeedPoint> points = {{0.0, 0.0}, {0.5, y}, {1.0, 0.0}};
        return std::make_unique<SetSliceCurveSpeedCommand>(
            "w", s.curveSpeedPresetType, s.speedPoints, flat, 1, points,
            [p](const std::string &id, const int32_t &preset, const std::vector<SpeedPoint> &pts) {
                return p->setSliceCurveSpeed(id, preset, pts);
            },
            [p](const std::string &id, const SliceFlatSpeedState &f) { return p->restoreSliceFlatSpeedState(id, f); },
            [p](const std::string &id, const double &v) { return p->setSliceSpeedValueOnly(id, v); }, mergeable,
            dragToken);
    };
}

// --- The table -------------------------------------------------------------------------

TEST_F(ProjectSetCommands, EdgeCaseTableOnTheProjectsRecords) {
    const Case cases[] = {
        {"ten opacity edits of one item are one entry",
         {opacity(0.1), opacity(0.2), opacity(0.3), opacity(0.4), opacity(0.5), opacity(0.6), opacity(0.7),
          opacity(0.8), opacity(0.9), opacity(0.95)},
         {10}},
        {"opacity then fade (both 1004) are two", {opacity(0.5), sliceFade(500'000, 0)}, {1, 1}},
        {"a fade drag merges", {sliceFade(100'000, 0), sliceFade(200'000, 0), sliceFade(300'000, 100'000)}, {3}},
        {"trim then slice denoise (both 1011) are two", {trim(500'000, 3'000'000), sliceDenoise(2)}, {1, 1}},
        {"cutout feather then a subtitle track (both 1031) are two", {cutoutFeather(0.2), newSubtitleTrack()}, {1, 1}},
        {"a subtitle track then cutout feather are two", {newSubtitleTrack(), cutoutFeather(0.2)}, {1, 1}},
        {"chroma intensity merges, spill and resets stand apart",
         {chroma(chroma_type::kIntensity, 0.2), chroma(chroma_type::kIntensity, 0.4), chroma(chroma_type::kSpill, 0.3),
          chroma(chroma_type::kColorAndPosition, 0.1, false), chroma(chroma_type::kColorAndPosition, 0.2, false)},
         {2, 1, 1, 1}},
        {"keyframe edits merge only with the same text, moves never",
         {keyframe("Set Keyframe Opacity", 0, true), keyframe("Set Keyframe Opacity", 100'000, true),
          keyframe("Set Keyframe Blur", 200'000, true), keyframe("Move Keyframe", 300'000, false),
          keyframe("Move Keyframe", 400'000, false)},
         {2, 1, 1, 1}},
        {"the mask keyframe merges within its edit token",
         {keyframe("Set Keyframe Mask", 0, true, 7), keyframe("Set Keyframe Mask", 100'000, true, 7),
          keyframe("Set Keyframe Mask", 200'000, true, 8)},
         {2, 1}},
        {"title line 2 twice merges, then line 3 and an unchanged list stand apart",
         {titleLine(1, "t"), titleLine(1, "tw"), titleLine(2, "x"), titleLine(9, ""), titleLine(1, "y")},
         {2, 1, 1, 1}},
        {"animation: duration merges, another position or type does not",
         {animation(0, 5, 0.5), animation(0, 5, 0.8), animation(0, 6, 0.8), animation(1, 6, 0.8)},
         {2, 1, 1}},
        {"word animation: the interval merges, another animation does not",
         {wordAnimation(1, 0.3), wordAnimation(1, 0.5), wordAnimation(6, 0.5)},
         {2, 1}},
        {"mask, mosaic and magnifier merge within one edit token",
         {mask(3, 0.1), mask(3, 0.2), mask(4, 0.3), mosaic(3, 25), mosaic(3, 30), magnifier(3, 2.5),
          magnifier(3, 3.0), magnifier(5, 3.5)},
         {2, 1, 2, 2, 1}},
        {"blend mode and magnifier (both 1053) stay apart",
         {blend(BlendMode::Multiply), magnifier(0, 2.5), blend(BlendMode::Screen)},
         {1, 1, 1}},
        {"a curve-point drag merges within its token only",
         {curveSpeed(0.5, true, 9), curveSpeed(0.7, true, 9), curveSpeed(0.9, true, 10), curveSpeed(0.2, false, 0),
          curveSpeed(0.3, false, 0)},
         {2, 1, 1, 1}},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The same fixture records and an empty stack for every case.
        fill();
        stack.clear();

        std::vector<nlohmann::json> states = {pageJson()};
        for (const Step &step : c.steps) {
            ASSERT_TRUE(stack.push(step(*this)));
            states.push_back(pageJson());
        }
        ASSERT_EQ(stack.undoCount(), c.entries.size());
        EXPECT_NE(states.back(), states.front());

        // Where the page stands after each entry.
        std::vector<size_t> ends = {0};
        for (size_t n : c.entries) ends.push_back(ends.back() + n);
        for (size_t e = c.entries.size(); e > 0; --e) {
            stack.undo();
            EXPECT_TRUE(pageIs(states[ends[e - 1]])) << "after undoing entry " << e;
        }
        for (size_t e = 1; e <= c.entries.size(); ++e) {
            stack.redo();
            EXPECT_TRUE(pageIs(states[ends[e]])) << "after redoing entry " << e;
        }
    }
}

TEST_F(ProjectSetCommands, ConstantSpeedUndoOnACurveBringsTheCurveBack) {
    const std::vector<SpeedPoint> curve = {{0.0, 0.0}, {0.5, 0.6}, {1.0, 0.0}};
    ASSERT_TRUE(project.setSliceCurveSpeed("w", 2, curve));
    const nlohmann::json before = pageJson();
    const VideoSlice &s = slice("w");
    const double speedUnderCurve = s.mSpeed;
    bool speedApplierUndid = false;
    // Undo hands only the curve back, so the builder's curve applier also puts
    // back the speed value the clip kept under its curve.
    ASSERT_TRUE(stack.push(std::make_unique<SetSliceSpeedCommand>(
        "w", s.mSpeed, 2.0,
        [&](const std::string &id, const double &v) {
            speedApplierUndid = v != 2.0;
            return project.setSliceSpeed(id, v);
        },
        s.curveSpeedPresetType, s.speedPoints,
        [&](const std::string &id, const int32_t &preset, const std::vector<SpeedPoint> &pts) {
            return project.setSliceCurveSpeed(id, preset, pts) && project.setSliceSpeedValueOnly(id, speedUnderCurve);
        })));
    EXPECT_TRUE(slice("w").speedPoints.empty());
    const nlohmann::json after = pageJson();

    stack.undo();
    EXPECT_FALSE(speedApplierUndid);
    EXPECT_EQ(slice("w").speedPoints, curve);
    EXPECT_TRUE(pageIs(before));
    stack.redo();
    EXPECT_TRUE(pageIs(after));
}

// Every command named over the records, built with an applier that refuses:
// nothing is recorded and the redo entry already there survives.
TEST_F(ProjectSetCommands, ARefusedWriteNeverBecomesAnEntry) {
    const auto no = [](const auto &...) { return false; };
    const std::string id = "v";
    const std::vector<std::function<std::unique_ptr<UndoCommand>()>> makers = {
        [&] { return std::make_unique<SetSliceFilterCommand>(id, FilterState{}, FilterState{}, no, false, true); },
        [&] { return std::make_unique<SetSlicePhotoCutoutCommand>(id, PhotoCutoutState{}, PhotoCutoutState{}, no); },
        [&] { return std::make_unique<SetSubtitleStyleCommand>(id, SubtitleStyleData{}, SubtitleStyleData{}, no); },
        [&] { return std::make_unique<SetSliceCropRectCommand>(id, CropRectF{}, CropRectF{}, no); },
        [&] { return std::make_unique<SetSliceBlendModeCommand>(id, BlendMode::Normal, BlendMode::Screen, no); },
        [&] {
            return std::make_unique<SetSliceBackgroundCommand>(id, BackgroundSnapshot{}, BackgroundSnapshot{}, no);
        },
        [&] { return std::make_unique<SetSliceBlurCommand>(id, BlurState{}, BlurState{}, no); },
        [&] { return std::make_unique<SetSliceChromaCommand>(id, ChromaState{}, ChromaState{}, no, 1028, true); },
        [&] { return std::make_unique<SetSliceCutoutCommand>(id, CutoutState{}, CutoutState{}, no, 1031, true); },
        [&] {
            return std::make_unique<SetSliceCutoutStrokeCommand>(id, CutoutStrokeState{}, CutoutStrokeState{}, no,
                                                                 1055, true);
        },
        [&] { return std::make_unique<SetSliceMaskCommand>(id, MaskModel{}, MaskModel{}, no, 1); },
        [&] {
            return std::make_unique<SetSliceAnimationCommand>(id, 0, AnimatorParameters{}, AnimatorParameters{}, no);
        },
        [&] {
            return std::make_unique<SetSubtitleWordAnimationCommand>(id, SubtitleAnimationModel{},
                                                                     SubtitleAnimationModel{}, no);
        },
        [&] { return std::make_unique<SetSliceMagnifierCommand>(id, MagnifierModel{}, MagnifierModel{}, no, 1); },
        [&] { return std::make_unique<SetSliceMosaicCommand>(id, MosaicModel{}, MosaicModel{}, no, 1); },
        [&] { return std::make_unique<SetSliceTransitionCommand>(id, 1000, 0, 0, 0, 1.f, 1001, 1, 0, 0, 1.f, no); },
        [&] { return std::make_unique<SetSliceFxCommand>(id, false, FxParameters{}, true, FxParameters{}, no); },
        [&] { return std::make_unique<SetSliceZoomCommand>(id, ZoomType::None, 1.f, ZoomType::ZoomIn, 1.f, no); },
        [&] {
            return std::make_unique<SetSliceSpeedCommand>(id, 1.0, 2.0, no, 0, std::vector<SpeedPoint>{}, no);
        },
        [&] {
            return std::make_unique<SetSliceCurveSpeedCommand>(id, 0, std::vector<SpeedPoint>{},
                                                               SliceFlatSpeedState{}, 1, std::vector<SpeedPoint>{},
                                                               no, no, no, true, 0);
        },
        [&] {
            return std::make_unique<SetSliceKeyframeCommand>(id, KeyframeContext{}, KeyframeContext{}, no,
                                                              "Set Keyframe Opacity", true, 0);
        },
        [&] { return std::make_unique<SetSliceOpacityCommand>(id, 1.0, 0.5, no); },
        [&] { return std::make_unique<SetSliceFadeCommand>(id, 0, 0, 1, 1, no); },
        [&] { return std::make_unique<SetMusicFadeCommand>(id, 0, 0, 1, 1, no); },
        [&] { return std::make_unique<SetMusicVolumeCommand>(id, 1.0, 0.5, no); },
        [&] { return std::make_unique<SetSliceDenoiseCommand>(id, false, 0, true, 1, no); },
        [&] { return std::make_unique<SetMusicDenoiseCommand>(id, false, 0, true, 1, no); },
        [&] { return std::make_unique<SetSliceVoiceEffectCommand>(id, 0, 3, no); },
        [&] { return std::make_unique<SetSliceTrimCommand>(id, 0, 1, 1, 0, 0, 2, 2, 0, no); },
    };
    ASSERT_TRUE(stack.push(opacity(0.3)(*this)));
    stack.undo();
    const nlohmann::json before = pageJson();
    for (size_t i = 0; i < makers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(stack.push(makers[i]()));
        EXPECT_EQ(stack.undoCount(), 0u);
        EXPECT_EQ(stack.redoCount(), 1u);
    }
    EXPECT_TRUE(pageIs(before));
}

// A write the project refuses (an item that is not there) records nothing either.
TEST_F(ProjectSetCommands, AWriteToAMissingItemIsNotRecorded) {
    Project *p = &project;
    EXPECT_FALSE(stack.push(std::make_unique<SetSliceFadeCommand>(
        "gone", 0, 0, 100'000, 0,
        [p](const std::string &id, const int64_t &i, const int64_t &o) { return p->setSliceFade(id, i, o); })));
    EXPECT_FALSE(stack.push(std::make_unique<SetSliceChromaCommand>(
        "gone", ChromaState{}, ChromaState{0.1, 0.1, 0, 0, 0},
        [p](const std::string &id, const ChromaState &v) { return p->setSliceChroma(id, v); },
        chroma_type::kColorAndPosition, false)));
    EXPECT_FALSE(stack.canUndo());
}

TEST_F(ProjectSetCommands, BackgroundSnapshotCarriesTheFiveValues) {
    BackgroundModel model;
    model.type = static_cast<int>(BackgroundType::Image);
    model.color = 0xFF102030u;
    model.blurRadius = 12;
    model.imagePath = "/tmp/bg.png";
    model.gradientId = "g1";
    const BackgroundSnapshot snap = BackgroundSnapshot::of(model);
    EXPECT_EQ(snap.model(), model);

    Project *p = &project;
    auto apply = [p](const std::string &id, const BackgroundSnapshot &v) { return p->setSliceBackground(id, v.model()); };
    const nlohmann::json before = pageJson();
    BackgroundSnapshot blurred = snap;
    blurred.blurRadius = 40;
    ASSERT_TRUE(stack.push(std::make_unique<SetSliceBackgroundCommand>(
        "v", BackgroundSnapshot::of(slice("v").backgroundModel), snap, apply)));
    ASSERT_TRUE(stack.push(std::make_unique<SetSliceBackgroundCommand>("v", snap, blurred, apply)));
    EXPECT_EQ(stack.undoCount(), 1u);
    EXPECT_EQ(slice("v").backgroundModel, blurred.model());
    stack.undo();
    EXPECT_TRUE(pageIs(before));
}

} // namespace
} // namespace jx
