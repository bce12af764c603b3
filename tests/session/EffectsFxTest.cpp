// The effect window (FX) of video slices through the effects controller on a
// real session: lengths and placement per effect, loops, parameters, the
// undo entries they make, apply-to-all scopes and the fitting of the window
// to trims and speed changes.

#include <gtest/gtest.h>

#include <cmath>

#include <QSignalSpy>

#include "render/fx/FxScriptRegistry.h"
#include "session/EffectsController.h"
#include "session/TimelineEditFixture.h"
#include "support/LogCapture.h"

using namespace jx;
using namespace jx::test;

namespace {

constexpr const char *kMoveUp = "20250728_move_scene_up";
constexpr const char *kMoveDown = "20250728_move_scene_down";
constexpr const char *kSpin01 = "E727A8C88E83D6DDFA1C3C70AB4B0C22"; // 210, default limits
constexpr const char *kJitterDown = "1225184FF64E7951C1367EF5FE14D3F8"; // 230
constexpr const char *kFlashBlack = "flash_black";
constexpr const char *kFlashWhite = "flash_white";
constexpr const char *kScript = "fx-test-pulse"; // written to a bundle folder of the test

// A scripted effect of 2 s by default within 1 s to 4 s, looping every
// 0.5 s, whose loop a trim caps at 0.3 s.
void stageScript() {
    static TempDir bundle;
    static bool staged = false;
    if (staged) return;
    staged = true;
    writeFile(bundle / kScript / "data.json",
              R"({"defaultLength": 2, "minLength": 1, "maxLength": 4, "loopDefaultLength": 0.5,
                  "loopMaxLength": 0.3, "layers": [{"effectAdjusts": [{"id": "t", "name": "transform",
                  "valueMap": {"opacity": [{"time": 0, "value": 1}]}}]}],
                  "effect_adjust_params": [{"key": "strength", "reference_adjusts": [{"id": "t", "value": "opacity"}]}]})");
    FxScriptRegistry::setBundleRootOverride(bundle.path().string());
    const bool loaded = FxScriptRegistry::instance().find(kScript) != nullptr;
    FxScriptRegistry::setBundleRootOverride("");
    ASSERT_TRUE(loaded);
}

class FxTest : public ::testing::Test, public OpenSessionFixture {
public:
    void SetUp() override { stageScript(); }
    EffectsController &fx() { return *session.effects(); }
    // A page whose main track holds one slice of the given length.
    void oneSlice(int64_t durationUs) {
        videoTrack(0).items = {makeSlice("s", 0, durationUs)};
        reindex();
        session.commandStack().clear();
    }
    const FxParameters *entry(const char *uuid = "s") {
        const VideoSlice *s = session.findVideoSlice(uuid);
        return s && !s->fxParametersArray.empty() ? &s->fxParametersArray.front() : nullptr;
    }
    std::size_t entries() { return session.commandStack().undoCount(); }
};

TEST_F(FxTest, LengthAndPlacementFollowEachEffectsLimits) {
    struct Case {
        const char *what;
        int64_t sliceUs;
        const char *key;
        qlonglong durationMs, startMs;
        int type;
        qlonglong expectDurationMs, expectStartMs, expectLoopMs;
    };
    const std::vector<Case> cases = {
        {"a scene move may span the whole slice", 12 * kSec, kMoveUp, 12000, 0, 200, 12000, 0, 0},
        {"other basic effects stop at their maximum", 12 * kSec, kSpin01, 12000, 0, 210, 5000, 0, 0},
        {"a flash stops at 3 s", 12 * kSec, kFlashBlack, 12000, 0, 236, 3000, 0, 100},
        {"no length: the flash's default with its loop", 12 * kSec, kFlashWhite, 0, 0, 237, 1200, 0, 100},
        {"no length: the preset's default", 12 * kSec, kJitterDown, 0, 0, 230, 700, 0, 0},
        {"below the minimum", 12 * kSec, kJitterDown, 50, 0, 230, 200, 0, 0},
        {"a window past the end starts earlier", 12 * kSec, kSpin01, 3000, 11000, 210, 3000, 9000, 0},
        {"a negative start becomes 0", 12 * kSec, kSpin01, 3000, -500, 210, 3000, 0, 0},
        {"a flash longer than its slice starts at 0", 1 * kSec, kFlashBlack, 1200, 300, 236, 1200, 0, 100},
        {"a script's default length and loop", 3 * kSec, kScript, 0, 0, 1000, 2000, 0, 500},
        {"a script stops at its slice", 3 * kSec, kScript, 10000, 0, 1000, 3000, 0, 500},
        {"and at its own maximum", 10 * kSec, kScript, 10000, 0, 1000, 4000, 0, 500},
    };
    for (const Case &c : cases) {
        oneSlice(c.sliceUs);
        EXPECT_TRUE(fx().setSliceFxByKey("s", c.key, c.durationMs, c.startMs)) << c.what;
        EXPECT_EQ(fx().sliceFxType("s"), c.type) << c.what;
        EXPECT_EQ(fx().sliceFxDurationMs("s"), c.expectDurationMs) << c.what;
        EXPECT_EQ(fx().sliceFxStartOffsetMs("s"), c.expectStartMs) << c.what;
        EXPECT_EQ(fx().sliceFxLoopLengthMs("s"), c.expectLoopMs) << c.what;
        EXPECT_EQ(session.undoText(), "Set Slice FX") << c.what;
    }
}

TEST_F(FxTest, RefusalsAndReadsWithoutAnEffect) {
    oneSlice(4 * kSec);
    LogCapture log;
    EXPECT_FALSE(fx().setSliceFxByKey("s", "no-such-effect", 1000));
    EXPECT_TRUE(log.contains("setSliceFxByKey: unknown uniqueKey 'no-such-effect', ignoring"));
    EXPECT_FALSE(fx().setSliceFxByKey("s", "../escape", 1000)) << "an id that is not one folder has no script";
    EXPECT_FALSE(fx().setSliceFxByKey("gone", kSpin01, 1000));
    EXPECT_TRUE(log.contains("setSliceFxByKey: slice uuid 'gone' not found"));
    EXPECT_EQ(entries(), 0u);
    EXPECT_EQ(entry(), nullptr);

    // Edits of a slice without an effect change nothing and succeed.
    EXPECT_TRUE(fx().setSliceFxByKey("s", "", 1000));
    EXPECT_TRUE(fx().setSliceFxLoopLength("s", 500));
    EXPECT_TRUE(fx().setSliceFxParam("s", "strength", 2));
    EXPECT_TRUE(fx().clearSliceFxParam("s", "strength"));
    EXPECT_TRUE(fx().clampSliceFxForTrim("s", kSec, kSec));
    EXPECT_EQ(entries(), 0u);
    for (const QString &uuid : {QString("s"), QString(), QString("gone")}) {
        EXPECT_EQ(fx().sliceFxType(uuid), 1000);
        EXPECT_EQ(fx().sliceFxDurationMs(uuid) + fx().sliceFxStartOffsetMs(uuid) + fx().sliceFxLoopLengthMs(uuid), 0);
    }

    session.closeProject();
    EXPECT_FALSE(fx().setSliceFxByKey("s", kSpin01, 1000));
    EXPECT_FALSE(fx().clampSliceFxForTrim("s", 0, kSec));
    EXPECT_FALSE(fx().applyFxToAllVideoSlices("s", 210, 1000));
    EXPECT_EQ(fx().sliceFxType("s"), 1000);
}

TEST_F(FxTest, EditsOfOneEffectMergeAndAnotherEffectStartsANewEntry) {
    oneSlice(10 * kSec);
    QSignalSpy changed(&session, &EditorSession::sliceTransitionChanged);
    const qulonglong revision = session.transitionRevision();
    ASSERT_TRUE(fx().setSliceFxByKey("s", kMoveUp, 2000));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), "s");
    EXPECT_GT(session.transitionRevision(), revision);

    ASSERT_TRUE(fx().setSliceFxByKey("s", kMoveUp, 3000, 1000));
    ASSERT_TRUE(fx().setSliceFxLoopLength("s", 1500));
    ASSERT_TRUE(fx().setSliceFxParam("s", "strength", 2.5));
    ASSERT_TRUE(fx().setSliceFxParam("s", "other", 1));
    ASSERT_TRUE(fx().clearSliceFxParam("s", "other"));
    EXPECT_FALSE(fx().setSliceFxParam("s", "strength", std::nan(""))) << "a file could not hold it";
    EXPECT_EQ(entry()->params.at("strength"), 2.5);
    EXPECT_EQ(entries(), 1u);
    EXPECT_EQ(session.undoText(), "Set Slice FX");
    EXPECT_TRUE(fx().setSliceFxByKey("s", kMoveUp, 3000, 1000)) << "unchanged";
    EXPECT_EQ(entries(), 1u);

    // Between scene moves the loop and the parameters carry over.
    ASSERT_TRUE(fx().setSliceFxByKey("s", kMoveDown, 3000, 1000));
    EXPECT_EQ(entries(), 2u);
    EXPECT_EQ(fx().sliceFxLoopLengthMs("s"), 1500);
    EXPECT_EQ(entry()->params, (std::map<std::string, double>{{"strength", 2.5}}));
    // Another basic effect without a default loop stops looping; parameters stay.
    ASSERT_TRUE(fx().setSliceFxByKey("s", kSpin01, 1000));
    EXPECT_EQ(fx().sliceFxLoopLengthMs("s"), 0);
    EXPECT_EQ(entry()->params, (std::map<std::string, double>{{"strength", 2.5}}));

    // Removing is one entry; undo walks back effect by effect.
    ASSERT_TRUE(fx().setSliceFxByKey("s", "", 0));
    EXPECT_EQ(entry(), nullptr);
    EXPECT_EQ(entries(), 4u);
    session.undo();
    EXPECT_EQ(fx().sliceFxType("s"), 210);
    session.undo();
    EXPECT_EQ(fx().sliceFxType("s"), 201);
    session.undo();
    EXPECT_EQ(fx().sliceFxType("s"), 200);
    EXPECT_EQ(fx().sliceFxDurationMs("s"), 3000);
    EXPECT_EQ(fx().sliceFxStartOffsetMs("s"), 1000);
    session.undo();
    EXPECT_EQ(entry(), nullptr);
    EXPECT_FALSE(session.canUndo());
    session.redo();
    EXPECT_EQ(fx().sliceFxLoopLengthMs("s"), 1500) << "redo gives the merged result";
}

TEST_F(FxTest, LoopPeriodsAreClampedPerEffect) {
    struct Case {
        const char *key;
        qlonglong requestMs, expectMs;
    };
    for (const Case &c : std::vector<Case>{{kSpin01, 0, 0},
                                           {kSpin01, -300, 0},
                                           {kSpin01, 100, 200},
                                           {kSpin01, 1500, 1500},
                                           {kSpin01, 8000, 5000},
                                           {kFlashWhite, 100, 100},
                                           {kFlashWhite, 50, 100},
                                           {kFlashWhite, 800, 500},
                                           {kFlashWhite, 0, 0}}) {
        oneSlice(10 * kSec);
        ASSERT_TRUE(fx().setSliceFxByKey("s", c.key, 1000));
        EXPECT_TRUE(fx().setSliceFxLoopLength("s", c.requestMs));
        EXPECT_EQ(fx().sliceFxLoopLengthMs("s"), c.expectMs) << c.key << " " << c.requestMs;
    }
}

TEST_F(FxTest, TrimFitsTheWindowIntoTheTrimmedSlice) {
    struct Case {
        const char *what;
        const char *key;
        double start, length, loop; // seconds
        int64_t headTrimUs, newDurationUs;
        bool kept;
        double expectStart, expectLength, expectLoop;
        std::size_t expectEntries;
    };
    const std::vector<Case> cases = {
        {"a head trim moves the window and cuts it", kSpin01, 0.5, 1.0, 0, kSec, 4 * kSec, true, 0, 0.5, 0, 1},
        {"a tail trim cuts its end", kSpin01, 1.0, 2.0, 0, 0, 2 * kSec, true, 1.0, 1.0, 0, 1},
        {"less than 0.2 s left removes it", kSpin01, 0.5, 1.0, 0, 1'350'000, 4 * kSec, false, 0, 0, 0, 1},
        {"a window that still fits is left alone", kSpin01, 0.5, 1.0, 0, 0, 4 * kSec, true, 0.5, 1.0, 0, 0},
        {"a scene move's loop never outlasts its window", kMoveUp, 0, 4.0, 3.0, 0, 2 * kSec, true, 0, 2.0, 2.0, 1},
        {"a preset keeps its loop", kFlashBlack, 0, 3.0, 0.4, 0, 2 * kSec, true, 0, 2.0, 0.4, 1},
        {"a script's loop is capped by its maximum", kScript, 0, 4.0, 0.5, 0, 2 * kSec, true, 0, 2.0, 0.3, 1},
    };
    for (const Case &c : cases) {
        oneSlice(5 * kSec);
        ASSERT_TRUE(fx().setSliceFxByKey("s", c.key, static_cast<qlonglong>(c.length * 1000),
                                         static_cast<qlonglong>(c.start * 1000)))
            << c.what;
        FxParameters seeded = *entry();
        seeded.loopLength = c.loop; // as a project file may hold it
        session.project().setSliceFx("s", seeded);
        session.commandStack().clear();
        EXPECT_TRUE(fx().clampSliceFxForTrim("s", c.headTrimUs, c.newDurationUs)) << c.what;
        EXPECT_EQ(entries(), c.expectEntries) << c.what;
        ASSERT_EQ(entry() != nullptr, c.kept) << c.what;
        if (!c.kept) continue;
        EXPECT_DOUBLE_EQ(entry()->localStart, c.expectStart) << c.what;
        EXPECT_DOUBLE_EQ(entry()->length, c.expectLength) << c.what;
        EXPECT_DOUBLE_EQ(entry()->loopLength, c.expectLoop) << c.what;
    }
}

TEST_F(FxTest, ApplyToAllCoversTheReferencesTrackFamily) {
    VideoSlice lockedMain = makeSlice("m2", 2 * kSec, 2 * kSec);
    lockedMain.lockedInEditor = true;
    VideoSlice lockedOverlay = makeSlice("o3", 5 * kSec, 2 * kSec);
    lockedOverlay.lockedInEditor = true;
    videoTrack(0).items = {makeSlice("m1", 0, 2 * kSec), lockedMain};
    videoTrack(1).items = {makeSlice("o1", 0, 2 * kSec)};
    videoTrack(2).items = {makeSlice("o2", 0, 3 * kSec), lockedOverlay};
    reindex();
    session.commandStack().clear();
    const auto types = [&] {
        std::vector<int> out;
        for (const char *id : {"m1", "m2", "o1", "o2", "o3"}) out.push_back(fx().sliceFxType(id));
        return out;
    };

    ASSERT_TRUE(fx().applyFxToAllVideoSlices("o1", 237, 0));
    EXPECT_EQ(types(), std::vector<int>({1000, 1000, 237, 237, 1000}));
    EXPECT_EQ(entries(), 1u);
    EXPECT_EQ(session.undoText(), "Apply FX to All");

    ASSERT_TRUE(fx().applyFxToAllVideoSlices("m1", 230, 500, 100));
    EXPECT_EQ(types(), std::vector<int>({230, 1000, 237, 237, 1000}));
    EXPECT_EQ(fx().sliceFxStartOffsetMs("m1"), 100);

    ASSERT_TRUE(fx().applyFxToAllVideoSlices("o2", 1000, 0)) << "1000 removes the effect";
    EXPECT_EQ(types(), std::vector<int>({230, 1000, 1000, 1000, 1000}));
    EXPECT_EQ(entries(), 3u);
    session.undo();
    EXPECT_EQ(types(), std::vector<int>({230, 1000, 237, 237, 1000}));

    LogCapture log;
    EXPECT_FALSE(fx().applyFxToAllVideoSlices("nowhere", 210, 0));
    EXPECT_TRUE(log.contains("applyFxToAllVideoSlices: reference uuid 'nowhere' not found"));
    EXPECT_EQ(entries(), 2u);
}

// The callers that change a slice's length fit its effect window in the same
// undo entry as their own change.
class FxTrimTest : public ::testing::Test, public TimelineEditFixture {
public:
    void SetUp() override {
        ASSERT_TRUE(fx().setSliceFxByKey("m2", kSpin01, 1000, 500));
        session.commandStack().clear();
    }
    EffectsController &fx() { return *session.effects(); }
};

TEST_F(FxTrimTest, PanelTrimFitsTheWindowInTheTrimsEntry) {
    ASSERT_TRUE(session.commitPanelTrim("m2", kSec, 4 * kSec, 3 * kSec));
    EXPECT_EQ(fx().sliceFxStartOffsetMs("m2"), 0);
    EXPECT_EQ(fx().sliceFxDurationMs("m2"), 500);
    EXPECT_EQ(session.commandStack().undoCount(), 1u);
    EXPECT_EQ(session.undoText(), "Set Slice Trim");
    session.undo();
    EXPECT_EQ(fx().sliceFxStartOffsetMs("m2"), 500);
    EXPECT_EQ(fx().sliceFxDurationMs("m2"), 1000);
    EXPECT_EQ(session.findVideoSlice("m2")->beginUs, 0);
}

TEST_F(FxTrimTest, HeadTrimOfAFastClipCountsInDisplayTime) {
    // m2 plays 4 s of source in 2 s: trimming 2 s of source takes 1 s off its head.
    VideoSlice &m2 = *session.findVideoSlice("m2");
    m2.mSpeed = 2.0;
    m2.displayDurationUs = 2 * kSec;
    ASSERT_TRUE(session.commitPanelTrim("m2", 2 * kSec, 4 * kSec, 1 * kSec));
    EXPECT_EQ(fx().sliceFxStartOffsetMs("m2"), 0);
    EXPECT_EQ(fx().sliceFxDurationMs("m2"), 500);
}

TEST_F(FxTrimTest, TimelineTrimFitsTheWindowInTheTrimsEntry) {
    session.drag()->beginTrim("m2");
    session.drag()->trimSliceLeft(1000, 0.0);
    session.drag()->endTrim(false, true);
    ASSERT_EQ(session.findVideoSlice("m2")->beginUs, kSec);
    EXPECT_EQ(fx().sliceFxStartOffsetMs("m2"), 0);
    EXPECT_EQ(fx().sliceFxDurationMs("m2"), 500);
    EXPECT_EQ(session.commandStack().undoCount(), 1u);
    session.undo();
    EXPECT_EQ(fx().sliceFxStartOffsetMs("m2"), 500);
    EXPECT_EQ(session.findVideoSlice("m2")->beginUs, 0);
}

TEST_F(FxTrimTest, SpeedChangeThatLeavesTooLittleOfTheWindowRemovesIt) {
    ASSERT_TRUE(fx().setSliceFxByKey("m2", kSpin01, 1000, 3000));
    session.commandStack().clear();
    ASSERT_TRUE(fx().setSliceSpeed("m2", 2.0)); // 4 s become 2 s: the window at 3 s is gone
    EXPECT_EQ(session.findVideoSlice("m2")->displayDurationUs, 2 * kSec);
    EXPECT_EQ(fx().sliceFxType("m2"), 1000);
    EXPECT_EQ(session.commandStack().undoCount(), 1u);
    EXPECT_EQ(session.undoText(), "Set Slice Speed");
    session.undo();
    EXPECT_EQ(fx().sliceFxType("m2"), 210);
    EXPECT_EQ(fx().sliceFxStartOffsetMs("m2"), 3000);
}

} // namespace
