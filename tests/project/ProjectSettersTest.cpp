#include <gtest/gtest.h>

#include <limits>

#include "project/Project.h"
#include "project/TimeMath.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include "ProjectModelFixtures.h"

namespace jx {
namespace {

using test::LogCapture;
using test::makeMusic;
using test::makeSlice;
using test::makeText;

class Setters : public ::testing::Test {
protected:
    Setters() {
        QObject::connect(&project, &Project::stateChanged, [this] { ++signals; });
        PageState &page = project.page();
        page.ensureDefaultTracks();
        page.videoTracks[0].items = {makeSlice("v", 0, 1000000)};
        page.audioTracks[0].items = {makeMusic("m", 0, 1000000)};
        page.subtitleTracks[0].items = {makeText("t", 0, 1000000)};
    }
    VideoSlice &slice() { return project.page().videoTracks[0].items[0]; }
    MusicItem &music() { return project.page().audioTracks[0].items[0]; }
    SubtitleItem &text() { return project.page().subtitleTracks[0].items[0]; }

    Project project;
    int signals = 0;
};

TEST_F(Setters, EmptyAndUnknownUuids) {
    LogCapture log;
    EXPECT_FALSE(project.setSliceOpacity("", 0.5));
    EXPECT_FALSE(project.setSliceZoom("", 1001, 1.0f));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(project.setSliceOpacity("nope", 0.5));
    EXPECT_TRUE(log.contains("setSliceOpacity: uuid not found [nope]", spdlog::level::warn));
    EXPECT_FALSE(project.setSliceFlip("nope", true)); // a silent row
    EXPECT_EQ(log.count("uuid not found"), 1);
    EXPECT_FALSE(project.clearSliceChroma("nope"));
    EXPECT_TRUE(log.contains("clearSliceChroma: uuid not found [nope]"));
    EXPECT_EQ(signals, 0);
}

TEST_F(Setters, ClampsAndComparesFirst) {
    EXPECT_TRUE(project.setSliceOpacity("v", 1.7));
    EXPECT_DOUBLE_EQ(slice().opacity, 1.0);
    EXPECT_TRUE(project.setSliceOpacity("v", -0.2));
    EXPECT_DOUBLE_EQ(slice().opacity, 0.0);
    EXPECT_EQ(signals, 2);
    EXPECT_TRUE(project.setSubtitleOpacity("t", 1.0)); // already stored
    EXPECT_EQ(signals, 2);
    EXPECT_TRUE(project.setSubtitleOpacity("t", 0.4));
    EXPECT_EQ(signals, 3);
    EXPECT_TRUE(project.setSubtitleContent("t", "new"));
    EXPECT_TRUE(text().textArray.empty());
    EXPECT_TRUE(project.setSubtitleTitleTemplateTexts("t", {}));
    EXPECT_EQ(signals, 4);
}

TEST_F(Setters, FadesAndNotify) {
    struct Case {
        int64_t in;
        int64_t stored;
        bool has;
    };
    for (const Case &c : {Case{50000, 50000, false}, Case{50001, 50001, true}, Case{-10, 0, false},
                          Case{std::numeric_limits<int64_t>::max(), kMaxTimelineUs, true}}) {
        EXPECT_TRUE(project.setMusicFade("m", c.in, c.in));
        EXPECT_EQ(music().fadeInDurationUs, c.stored);
        EXPECT_EQ(music().hasFadeIn, c.has);
        EXPECT_EQ(music().hasFadeOut, c.has);
    }
    const int before = signals;
    EXPECT_TRUE(project.setSliceFade("v", 300000, -1, false));
    EXPECT_EQ(slice().fadeInIntervalUs, 300000);
    EXPECT_EQ(slice().fadeOutIntervalUs, 0);
    EXPECT_EQ(signals, before);
}

TEST_F(Setters, AudioFxAndFrame) {
    slice().extractedAudioUuid = "x";
    EXPECT_TRUE(project.setSliceAudio("v", true, 0.5));
    EXPECT_EQ(slice().extractedAudioUuid, "x");
    EXPECT_TRUE(project.setSliceAudio("v", false, 0.5));
    EXPECT_EQ(slice().extractedAudioUuid, "");

    FxParameters fx;
    fx.uniqueKey = "flash_black";
    slice().fxParametersArray = {FxParameters{}, FxParameters{}};
    EXPECT_TRUE(project.setSliceFx("v", fx));
    ASSERT_EQ(slice().fxParametersArray.size(), 1u);
    EXPECT_EQ(slice().fxParametersArray[0].uniqueKey, "flash_black");
    EXPECT_TRUE(project.setSliceFx("v", FxParameters{}));
    EXPECT_TRUE(slice().fxParametersArray.empty());

    FrameSvgInfo frame;
    frame.valid = true;
    frame.identifier = "f";
    frame.ratioWidth = 3;
    frame.ratioHeight = 2;
    EXPECT_TRUE(project.setSliceFrameSvgInfo("v", frame));
    EXPECT_EQ(slice().representationType, 1);
    EXPECT_DOUBLE_EQ(slice().lockedRatio, 1.5);
    EXPECT_TRUE(project.setSliceFrameSvgInfo("v", FrameSvgInfo{}));
    EXPECT_EQ(slice().representationType, 0);
    EXPECT_DOUBLE_EQ(slice().lockedRatio, 0.0);
}

TEST_F(Setters, ReverseKeepsTheUsersAudio) {
    slice().volume = 0.6;
    EXPECT_TRUE(project.setSliceReverse("v", true));
    EXPECT_TRUE(slice().audioMuted);
    EXPECT_DOUBLE_EQ(slice().volume, 0.6);
    slice().reverseInfo = ReverseInfo{};
    EXPECT_TRUE(project.setSliceReverse("v", false));
    EXPECT_FALSE(slice().audioMuted);
    EXPECT_DOUBLE_EQ(slice().volume, 0.6);
    EXPECT_FALSE(slice().reverseInfo.has_value());
    const int before = signals;
    EXPECT_TRUE(project.setSliceReverse("v", false)); // unchanged, still marks
    EXPECT_EQ(signals, before + 1);

    // After a reopen the saved audio is unknown: un-reversing keeps the
    // volume the slice holds instead of a default.
    VideoSlice reopened = slice();
    reopened.isReverse = true;
    reopened.audioMuted = true;
    reopened.volume = 0.35;
    reopened.savedAudioBeforeReverseValid = false;
    reopened.savedVolumeBeforeReverse = 1.0;
    slice() = reopened;
    EXPECT_TRUE(project.setSliceReverse("v", false));
    EXPECT_DOUBLE_EQ(slice().volume, 0.35);
    EXPECT_FALSE(slice().audioMuted);

    LogCapture log;
    EXPECT_FALSE(project.setSliceReverseInfo("nope", ReverseInfo{}));
    EXPECT_TRUE(log.contains("Project::setSliceReverseInfo: uuid='nope' valid=true ok=false"));
}

TEST_F(Setters, MosaicScalesFollowTheMaskShape) {
    slice().mediaInfo.type = kMediaTypeMosaic;
    slice().transform.scaleX = 2.0;
    slice().transform.scaleY = 1.0;
    slice().mosaic.mask.width = 200;
    slice().mosaic.mask.height = 100;
    MosaicModel tall;
    tall.mask.svgContent = R"(<svg width="100" height="300"></svg>)";
    EXPECT_TRUE(project.setSliceMosaic("v", tall));
    EXPECT_DOUBLE_EQ(slice().transform.scaleX, 1.0);
    EXPECT_DOUBLE_EQ(slice().transform.scaleY, 3.0);
    // User-stretched scales that do not match the old shape stay for a non-square mask.
    slice().transform.scaleX = 5.0;
    MosaicModel wide;
    wide.mask.width = 400;
    wide.mask.height = 100;
    EXPECT_TRUE(project.setSliceMosaic("v", wide));
    EXPECT_DOUBLE_EQ(slice().transform.scaleX, 5.0);
    EXPECT_EQ(slice().mosaic, wide);
}

TEST_F(Setters, SeveralItemKindsAndLanes) {
    KeyframeContext ctx;
    ctx.maskSVGInfo = "{}";
    EXPECT_TRUE(project.setSliceKeyframeContext("m", ctx));
    EXPECT_EQ(music().keyframeContext.maskSVGInfo, "{}");
    LogCapture log;
    EXPECT_FALSE(project.setSliceKeyframeContext("nope", ctx));
    EXPECT_EQ(log.count("setSliceKeyframeContext: uuid not found [nope]"), 1);
    TransformModel transform;
    transform.scale = 2.0;
    EXPECT_TRUE(project.setSliceTransform("t", transform));
    EXPECT_EQ(text().transform, transform);
    EXPECT_EQ(project.keyframeContextFor("m"), ctx);
    EXPECT_FALSE(project.keyframeContextFor("nope").has_value());

    EXPECT_TRUE(project.setMusicLane("m", -3));
    EXPECT_EQ(music().laneIndex, 0);
    EXPECT_TRUE(music().lanePinned);
    const int before = signals;
    EXPECT_TRUE(project.setMusicLane("m", -3));
    EXPECT_EQ(signals, before);
}

TEST_F(Setters, TextStyleAndTransitionParameters) {
    SubtitleStyleData style;
    style.widthBehavior = 1;
    style.widthNorm = 0.5;
    EXPECT_TRUE(project.setSubtitleStyle("t", style));
    EXPECT_DOUBLE_EQ(text().maxWidth, 187.5);
    EXPECT_DOUBLE_EQ(text().minWidth, 187.5);
    const int before = signals;
    EXPECT_TRUE(project.setSubtitleStyle("t", style));
    EXPECT_EQ(signals, before);

    slice().transition.loopLengthUs = 700;
    slice().transition.intensity = 0.25f;
    slice().transition.scriptUUID = "script";
    EXPECT_TRUE(project.setSliceTransition("v", 3, -5));
    EXPECT_EQ(slice().transition.intervalUs, 0);
    EXPECT_EQ(slice().transition.loopLengthUs, 700);
    EXPECT_FLOAT_EQ(slice().transition.intensity, 0.25f);
    EXPECT_EQ(slice().transition.scriptUUID, "script");
    EXPECT_TRUE(project.setSliceTransitionParameters("v", 4, 500000, -1, -1, 0.5f));
    EXPECT_EQ(slice().transition.startOffsetUs, 0);
    EXPECT_EQ(slice().transition.loopLengthUs, 0);
}

TEST_F(Setters, ClearsAndReaders) {
    slice().chroma = ChromaState{};
    slice().filter = FilterState{};
    EXPECT_TRUE(project.sliceFilterState("v").has_value());
    EXPECT_TRUE(project.clearSliceChroma("v"));
    EXPECT_FALSE(slice().chroma.has_value());
    const int before = signals;
    EXPECT_TRUE(project.clearSliceChroma("v")); // already absent, still marks
    EXPECT_EQ(signals, before + 1);
    EXPECT_FALSE(project.slicePhotoCutout("v").has_value());
    EXPECT_TRUE(project.setSlicePhotoCutout("v", PhotoCutoutState{"m.png", "i.png"}));
    EXPECT_EQ(project.slicePhotoCutout("v")->imagePath, "i.png");
}

TEST(ProjectPageSetters, CanvasAndTransitionsNeedAnOpenProject) {
    Project project;
    EXPECT_FALSE(project.setCanvasSize(1920, 1080));
    test::TempDir dir;
    ASSERT_TRUE(project.create(dir.path(), "p", 1080, 1080));
    int signals = 0;
    QObject::connect(&project, &Project::stateChanged, [&] { ++signals; });
    struct Case {
        int w, h;
        std::optional<int> type;
        int stored;
    };
    for (const Case &c : {Case{1920, 1080, std::nullopt, 2001}, Case{1000, 700, std::nullopt, 2000},
                          Case{1080, 1350, std::nullopt, 2011}, Case{1000, 700, 2002, 2002}}) {
        EXPECT_TRUE(project.setCanvasSize(c.w, c.h, c.type));
        EXPECT_EQ(project.page().mFrameType, c.stored) << c.w << "x" << c.h;
    }
    EXPECT_FALSE(project.setCanvasSize(0, 1080));
    const int before = signals;
    EXPECT_TRUE(project.setCanvasSize(1000, 700, 2002));
    EXPECT_EQ(signals, before);

    TransitionModel tail;
    tail.type = 3;
    tail.intervalUs = 500000;
    EXPECT_TRUE(project.setTailTransition(tail));
    tail.intensity = 0.5f;
    EXPECT_FALSE(project.setTailTransition(tail));
    EXPECT_FLOAT_EQ(project.page().tailTransition.intensity, 1.0f);
    project.setTimelineZoomPxPerMs(0.25);
    EXPECT_DOUBLE_EQ(project.page().timelineZoomPxPerMs, 0.25);
    EXPECT_TRUE(project.setMainVideoEmbeddedAudioMuted(true));
    EXPECT_TRUE(project.page().mainVideoEmbeddedAudioMuted);
}

} // namespace
} // namespace jx
