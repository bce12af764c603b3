// Cover crops and the fit/fill button through the effects controller on a
// real session: the crop that fills a frame's aspect, the toggle on main and
// overlay tracks with its framing reset, keyframes and undo, and the three
// tests the clip toolbar shows the button's state with.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QImage>
#include <QImageWriter>

#include "session/EffectsController.h"
#include "session/SessionqFixture.h"
#include "support/LogCapture.h"

using namespace jx;
using namespace jx::test;

namespace {

class ScaleModeTest : public ::testing::Test, public OpenSessionFixture {
public:
    ScaleModeTest() {
        page().renderRatioWidth = 1920;
        page().renderRatioHeight = 1080;
        page().mFrameType = static_cast<int>(FrameType::R16x9);
        videoTrack(0).items = {slice("m", 0)};
        videoTrack(1).items = {slice("o", kSec)};
        reindex();
        session.commandStack().clear();
        session.setPlayheadUs(2 * kSec);
    }
    static VideoSlice slice(const char *uuid, int64_t start) {
        VideoSlice s = makeSlice(uuid, start, 4 * kSec);
        s.mediaInfo.imageWidth = 1920;
        s.mediaInfo.imageHeight = 1080;
        s.scaleMode = kScaleModeFit;
        return s;
    }
    EffectsController &fx() { return *session.effects(); }
    VideoSlice &at(const char *uuid) { return *session.findVideoSlice(uuid); }
    CommandStack &stack() { return session.commandStack(); }
    CropRectF crop(const char *uuid) { return at(uuid).mCropRectF; }
};

void expectCrop(const QVariantMap &m, double left, double top, double right, double bottom, const char *what) {
    EXPECT_DOUBLE_EQ(m.value("left").toDouble(), left) << what;
    EXPECT_DOUBLE_EQ(m.value("top").toDouble(), top) << what;
    EXPECT_DOUBLE_EQ(m.value("right").toDouble(), right) << what;
    EXPECT_DOUBLE_EQ(m.value("bottom").toDouble(), bottom) << what;
}

TEST_F(ScaleModeTest, FrameCoverCropCentresTheFramesAspectOnTheShownPicture) {
    struct Case {
        const char *what;
        int ratioW, ratioH, quarterTurns;
        double left, top, right, bottom;
    };
    const Case cases[] = {
        {"square frame", 1, 1, 0, 0.21875, 0, 0.78125, 1},
        {"square frame, stored sideways", 1, 1, 1, 0.21875, 0, 0.78125, 1},
        {"same aspect keeps the whole picture", 16, 9, 0, 0, 0, 1, 1},
        {"16:9 frame over a sideways picture", 16, 9, 1, 0.341796875, 0, 0.658203125, 1},
        {"a negative turn counts like its positive rest", 16, 9, -3, 0.341796875, 0, 0.658203125, 1},
        {"a half turn is not sideways", 9, 32, 2, 0.4208984375, 0, 0.5791015625, 1},
        {"a frame wider than the picture trims top and bottom", 32, 9, 0, 0, 0.25, 1, 0.75},
    };
    for (const Case &c : cases) {
        VideoSlice &s = at("m");
        s.rotation = c.quarterTurns;
        s.frameSVGInfo = {true, 0, "frame-1", "", c.ratioW, c.ratioH};
        const QVariantMap m = fx().frameCoverCrop("m");
        EXPECT_EQ(m.value("ratioWidth").toInt(), c.ratioW) << c.what;
        EXPECT_EQ(m.value("ratioHeight").toInt(), c.ratioH) << c.what;
        expectCrop(m, c.left, c.top, c.right, c.bottom, c.what);
    }
    EXPECT_EQ(stack().undoCount(), 0u) << "a read writes nothing";

    at("m").frameSVGInfo.valid = false;
    EXPECT_TRUE(fx().frameCoverCrop("m").isEmpty()) << "no usable frame record";
    at("m").frameSVGInfo.valid = true;
    at("m").mediaInfo.imageHeight = 0;
    EXPECT_TRUE(fx().frameCoverCrop("m").isEmpty()) << "no source size: the file is not read";
    EXPECT_TRUE(fx().frameCoverCrop("nope").isEmpty());
}

TEST_F(ScaleModeTest, CoverCropWithAnUnusableAspectStoresTheFullCropOnce) {
    at("m").mCropRectF = {0.1, 0.2, 0.6, 0.9, 12};
    EXPECT_TRUE(fx().coverCropSliceToAspect("m", 1.0));
    EXPECT_EQ(crop("m"), (CropRectF{0.21875, 0, 0.78125, 1, 0})) << "the straighten angle is reset";
    for (double aspect : {0.0, std::numeric_limits<double>::infinity(), std::nan(""), -1.0}) {
        EXPECT_TRUE(fx().coverCropSliceToAspect("m", aspect)) << aspect;
        EXPECT_EQ(crop("m"), CropRectF{}) << aspect;
    }
    EXPECT_EQ(stack().undoCount(), 2u) << "the full crop is pushed once, then found stored";
    EXPECT_EQ(stack().undoText(), "Set Slice Crop");
    session.undo();
    session.undo();
    EXPECT_EQ(crop("m"), (CropRectF{0.1, 0.2, 0.6, 0.9, 12}));
}

TEST_F(ScaleModeTest, CoverCropReadsTheSizeFromTheFileWhenNoneIsStored) {
    TempDir dir;
    const QString plain = QString::fromStdString((dir.path() / "wide.png").string());
    ASSERT_TRUE(QImage(400, 100, QImage::Format_RGB32).save(plain));
    // A JPEG stored 400 x 100 whose orientation tag shows it 100 x 400.
    const QString turned = QString::fromStdString((dir.path() / "turned.jpg").string());
    QImageWriter writer(turned, "jpeg");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(QImage(400, 100, QImage::Format_RGB32)));

    struct Case {
        QString path;
        CropRectF expected;
    };
    const Case cases[] = {
        {plain, {0.375, 0, 0.625, 1, 0}},  // 4:1 shown as a square: the middle quarter
        {turned, {0, 0.375, 1, 0.625, 0}}, // 1:4 shown: a band across the middle
    };
    for (const Case &c : cases) {
        VideoSlice &s = at("m");
        s.mediaInfo.imageWidth = 0;
        s.mediaInfo.imageHeight = 0;
        s.mediaInfo.imagePath = c.path.toStdString();
        EXPECT_TRUE(fx().coverCropSliceToAspect("m", 1.0)) << c.path.toStdString();
        EXPECT_EQ(crop("m"), c.expected) << c.path.toStdString();
        EXPECT_EQ(at("m").mediaInfo.imageWidth, 0) << "the size read is not stored";
    }

    LogCapture log;
    at("m").mediaInfo.imagePath = (dir.path() / "missing.png").string();
    EXPECT_FALSE(fx().coverCropSliceToAspect("m", 1.0));
    EXPECT_TRUE(log.contains("coverCropSliceToAspect: slice 'm' has no source dims"));
    EXPECT_FALSE(fx().coverCropSliceToAspect("nope", 1.0));
    EXPECT_TRUE(log.contains("coverCropSliceToAspect: slice uuid 'nope' not found"));
}

struct ToggleCase {
    const char *what;
    const char *uuid;
    int mode;
    TransformModel transform;
    const char *entry; // the undo text of the one entry made
    int expectedMode;
    double expectedRotation;
    int expectedVersion;
};

TransformModel placed(double rotation, double x = 0.5, double scale = 1.0, int version = 1) {
    TransformModel t;
    t.rotationDeg = rotation;
    t.posXNorm = x;
    t.scale = scale;
    t.pipBaseRectVersion = version;
    return t;
}

TEST_F(ScaleModeTest, ToggleFlipsTheModeOrGivesTheFramingBackFirst) {
    const ToggleCase cases[] = {
        {"on a quarter turn: fit to fill", "m", 1000, placed(90.005), "Fit / Fill", 1001, 90, 1},
        {"turned off its quarter turns: reset, mode kept", "m", 1000, placed(30), "Fit / Fill", 1000, 0, 1},
        {"half way rounds away from zero", "m", 1000, placed(45), "Fit / Fill", 1000, 90, 1},
        {"just below a full turn is on it", "m", 1000, placed(359.995), "Fit / Fill", 1001, 0, 1},
        {"moved: reset, mode kept", "m", 1001, placed(0, 0.3), "Fit / Fill", 1001, 0, 1},
        {"the overlay default goes to fill", "m", 1002, placed(0), "Fit / Fill", 1001, 0, 1},
        {"fill goes to fit", "m", 1001, placed(0), "Fit / Fill", 1000, 0, 1},
        {"legacy overlay moves to the new framing", "o", 1002, placed(0), "Fit / Fill", 1001, 0, 2},
        {"framed overlay: only the mode", "o", 1001, placed(0, 0.5, 1, 2), "Set Slice Flag", 1000, 0, 2},
        {"scaled overlay: reset and flip", "o", 1000, placed(180, 0.5, 0.4, 2), "Fit / Fill", 1001, 180, 2},
    };
    for (const ToggleCase &c : cases) {
        VideoSlice &s = at(c.uuid);
        s.scaleMode = c.mode;
        s.transform = c.transform;
        stack().clear();
        EXPECT_TRUE(fx().toggleSliceScaleMode(c.uuid)) << c.what;
        EXPECT_EQ(stack().undoCount(), 1u) << c.what;
        EXPECT_EQ(stack().undoText(), c.entry) << c.what;
        const VideoSlice &after = at(c.uuid);
        EXPECT_EQ(after.scaleMode, c.expectedMode) << c.what;
        EXPECT_DOUBLE_EQ(after.transform.rotationDeg, c.expectedRotation) << c.what;
        EXPECT_DOUBLE_EQ(after.transform.posXNorm, 0.5) << c.what;
        EXPECT_DOUBLE_EQ(after.transform.scale, 1.0) << c.what;
        EXPECT_EQ(after.transform.pipBaseRectVersion, c.expectedVersion) << c.what;
    }
}

TEST_F(ScaleModeTest, SecondPressAfterAResetChangesTheMode) {
    at("m").transform = placed(30, 0.2, 2.0);
    ASSERT_TRUE(fx().toggleSliceScaleMode("m"));
    EXPECT_EQ(at("m").scaleMode, kScaleModeFit);
    ASSERT_TRUE(fx().toggleSliceScaleMode("m"));
    EXPECT_EQ(at("m").scaleMode, kScaleModeFill);
    EXPECT_EQ(stack().undoCount(), 2u);
}

TEST_F(ScaleModeTest, UndoRestoresTheWholeTransformRecordAndMode) {
    TransformModel t = placed(33, 0.3, 1.7);
    t.scaleX = 1.5;
    t.anchorPointX01 = 0.2;
    t.anchorPointY01 = 0.9;
    t.offsetXBase375 = 3;
    t.offsetYBase375 = -4;
    t.gridPosition = 4;
    t.panningScaleCommitted = 0.5;
    t.pipBaseRectVersion = 2;
    at("o").transform = t;
    at("o").scaleMode = kScaleModeOverlayDefault;
    LogCapture log;
    ASSERT_TRUE(fx().toggleSliceScaleMode("o"));
    EXPECT_TRUE(log.contains("[FILL-FIT] triggered: slice='o' Contain -> Cover isPip=true"));
    EXPECT_TRUE(log.contains("[FILL-FIT] applied (pip snap): slice='o' Cover after="));
    TransformModel reset;
    reset.pipBaseRectVersion = 2;
    EXPECT_EQ(at("o").transform, reset);

    session.undo();
    EXPECT_EQ(at("o").transform, t);
    EXPECT_EQ(at("o").scaleMode, kScaleModeOverlayDefault);
    EXPECT_TRUE(log.contains("[FILL-FIT] undone (pip snap): slice='o' Contain restored="));
    session.redo();
    EXPECT_EQ(at("o").transform, reset);
    EXPECT_EQ(at("o").scaleMode, kScaleModeFill);
}

Keyframe keyframeAt(int64_t offsetUs, double scale) {
    Keyframe k;
    k.timeOffsetUs = offsetUs;
    k.scale = scale;
    return k;
}

TEST_F(ScaleModeTest, KeyframedClipGetsOneKeyframeAtThePlayheadAndUndoRemovesIt) {
    struct Case {
        const char *what;
        const char *uuid;
        int64_t playheadUs;
        size_t keyframesAfter;
        int topologySteps; // per do and per undo
    };
    const Case cases[] = {
        {"main track, far from every keyframe", "m", 2 * kSec, 3, 1},
        {"main track, within the tolerance of a keyframe: rewritten in place", "m", 3 * kSec + 10'000, 2, 0},
        // The legacy overlay inserts a keyframe too: the markers must follow.
        {"legacy overlay, far from every keyframe", "o", 3 * kSec, 3, 1},
    };
    for (const Case &c : cases) {
        VideoSlice &s = at(c.uuid);
        s.keyframeContext.keyframeArray = {keyframeAt(0, 0.5), keyframeAt(3 * kSec, 0.8)};
        s.transform = placed(0);
        s.transform.pipBaseRectVersion = 1;
        const KeyframeContext stored = s.keyframeContext;
        session.setPlayheadUs(c.playheadUs);
        stack().clear();
        const auto revision = session.sliceTopologyRevision();

        ASSERT_TRUE(fx().toggleSliceScaleMode(c.uuid)) << c.what;
        const auto &frames = at(c.uuid).keyframeContext.keyframeArray;
        ASSERT_EQ(frames.size(), c.keyframesAfter) << c.what;
        EXPECT_EQ(session.sliceTopologyRevision(), revision + c.topologySteps) << c.what;
        EXPECT_TRUE(fx().sliceTransformIsIdentity(c.uuid)) << c.what << ": the keyframe shows the reset";
        EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end(), [](const Keyframe &a, const Keyframe &b) {
            return a.timeOffsetUs < b.timeOffsetUs;
        })) << c.what;

        session.undo();
        EXPECT_EQ(at(c.uuid).keyframeContext, stored) << c.what;
        EXPECT_EQ(session.sliceTopologyRevision(), revision + 2 * c.topologySteps) << c.what;
        at(c.uuid).keyframeContext = {};
    }
}

TEST_F(ScaleModeTest, RefusalsLeaveNoEntry) {
    LogCapture log;
    at("m").lockedInEditor = true;
    EXPECT_FALSE(fx().toggleSliceScaleMode("m"));
    EXPECT_FALSE(fx().setSliceScaleMode("m", kScaleModeFill));
    EXPECT_FALSE(fx().toggleSliceScaleMode("nope"));
    EXPECT_FALSE(fx().setSliceScaleMode("nope", kScaleModeFill));
    EXPECT_TRUE(log.contains("toggleSliceScaleMode: clip 'm' is locked"));
    EXPECT_TRUE(log.contains("setSliceScaleMode: clip 'm' is locked"));
    EXPECT_TRUE(log.contains("toggleSliceScaleMode: slice uuid 'nope' not found"));
    EXPECT_EQ(at("m").scaleMode, kScaleModeFit);
    EXPECT_EQ(stack().undoCount(), 0u);

    EXPECT_TRUE(fx().setSliceScaleMode("o", kScaleModeFit)) << "already stored";
    EXPECT_EQ(stack().undoCount(), 0u);
    EXPECT_TRUE(fx().setSliceScaleMode("o", 1234)) << "any mode is stored";
    EXPECT_EQ(at("o").scaleMode, 1234);
    EXPECT_EQ(stack().undoText(), "Set Slice Flag");
}

TEST_F(ScaleModeTest, ToolbarStateTests) {
    struct Case {
        const char *what;
        std::function<void(VideoSlice &)> edit;
        bool fit, identity, fills;
    };
    const std::vector<Case> cases = {
        {"untouched, fit, canvas aspect", [](VideoSlice &) {}, true, true, true},
        {"overlay default is not fit", [](VideoSlice &s) { s.scaleMode = 1002; }, false, true, true},
        {"scaled", [](VideoSlice &s) { s.transform.scale = 0.5; }, true, false, false},
        {"stretched on one axis", [](VideoSlice &s) { s.transform.scaleY = 2; }, true, false, false},
        {"moved", [](VideoSlice &s) { s.transform.posYNorm = 0.6; }, true, false, false},
        {"a quarter turn still fills", [](VideoSlice &s) { s.transform.rotationDeg = 270; }, true, true, true},
        {"just off a full turn still fills", [](VideoSlice &s) { s.transform.rotationDeg = -0.004; }, true, true,
         true},
        {"turned off a quarter turn", [](VideoSlice &s) { s.transform.rotationDeg = 30; }, true, true, false},
        {"cropped to another aspect", [](VideoSlice &s) { s.mCropRectF.right = 0.5; }, true, true, false},
        {"a square source", [](VideoSlice &s) { s.mediaInfo.imageWidth = 1080; }, true, true, false},
        {"no source size", [](VideoSlice &s) { s.mediaInfo.imageHeight = 0; }, true, true, false},
        {"a keyframe at the playhead scales it",
         [](VideoSlice &s) { s.keyframeContext.keyframeArray = {keyframeAt(0, 0.5)}; }, true, false, false},
    };
    for (const Case &c : cases) {
        at("m") = slice("m", 0);
        c.edit(at("m"));
        EXPECT_EQ(fx().sliceScaleModeIsFit("m"), c.fit) << c.what;
        EXPECT_EQ(fx().sliceTransformIsIdentity("m"), c.identity) << c.what;
        EXPECT_EQ(fx().sliceFillsCanvas("m"), c.fills) << c.what;
    }
    for (const QString uuid : {QString(), QStringLiteral("nope")}) {
        EXPECT_FALSE(fx().sliceScaleModeIsFit(uuid));
        EXPECT_FALSE(fx().sliceTransformIsIdentity(uuid));
        EXPECT_FALSE(fx().sliceFillsCanvas(uuid));
    }
}

} // namespace
