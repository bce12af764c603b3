// The FX sheet against a real session, stack and effects controller: where
// opening leaves the playhead, the state of a slice without an effect, the
// navigation lists, removing the effect, the period write that changes
// nothing, Apply to all, the audition's lead-in, stop point and clamp timer
// (on a test clock), one undo entry per slice and a cancel that leaves no
// trace, the snapshot written back when the sheet cannot own a macro, and
// the slider rows of every kind of effect.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "editor/CommandStack.h"
#include "editor/LambdaCommand.h"
#include "render/fx/FxScriptRegistry.h"
#include "session/EffectsController.h"
#include "session/SessionqFixture.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "ui/editor/inspector/viewmodel/FxPanelViewModel.h"
#include "ui/editor/viewmodel/ControlBarViewModel.h"
#include "ui/viewmodel/PanelTestSupport.h"

namespace jx::test {
namespace {

const QString kSpin01 = QStringLiteral("E727A8C88E83D6DDFA1C3C70AB4B0C22");
const QString kSpin02 = QStringLiteral("A605EF8698A3B68DBB751F960C69D30C");
const QString kMoveUp = QStringLiteral("20250728_move_scene_up");
const QString kFlashBlack = QStringLiteral("flash_black");
const QString kPeriod = QString::fromLatin1(FxPanelViewModel::kPeriodKey);

class FxPanelTest : public ::testing::Test, public OpenSessionFixture {
protected:
    void SetUp() override {
        // Main track: v1 [0, 6 s), v2 [6, 12 s), v3 [12, 22 s), tiny [22 s, 22.01 s).
        videoTrack(0).items.push_back(makeSlice("v1", 0, 6 * kSec));
        videoTrack(0).items.push_back(makeSlice("v2", 6 * kSec, 6 * kSec));
        videoTrack(0).items.push_back(makeSlice("v3", 12 * kSec, 10 * kSec));
        videoTrack(0).items.push_back(makeSlice("tiny", 22 * kSec, 10'000));
        // One overlay track with two clips.
        videoTrack(1).items.push_back(makeSlice("p1", 1 * kSec, 3 * kSec));
        videoTrack(1).items.push_back(makeSlice("p2", 5 * kSec, 3 * kSec));
        session.project().recalculateDuration();
        reindex();
        controlBar.setPlaybackPort(&port);
    }
    VideoSlice &slice(const char *uuid) { return *session.findVideoSlice(uuid); }
    void storeFx(const char *uuid, const QString &key, double start, double length, double loop = 0,
                 std::map<std::string, double> params = {}) {
        FxParameters fx;
        fx.uniqueKey = key.toStdString();
        fx.localStart = start;
        fx.length = length;
        fx.loopLength = loop;
        fx.params = std::move(params);
        slice(uuid).fxParametersArray = {fx};
    }
    std::string fxKeyOf(const char *uuid) {
        const VideoSlice &s = slice(uuid);
        return s.fxParametersArray.empty() ? std::string() : s.fxParametersArray.front().uniqueKey;
    }
    size_t undoCount() { return session.commandStack().undoCount(); }
    const FxAdjustableRow *rowOf(const QString &key) {
        for (const FxAdjustableRow &r : vm.adjustables()->rows())
            if (r.key == key)
                return &r;
        return nullptr;
    }

    PanelTestClock clock;
    ControlBarViewModel controlBar{&session};
    FlagPlaybackPort port{&session};
    FxPanelViewModel vm{&session, &controlBar, nullptr, clock.factory()};
    PanelTestClock::Timer *clampTimer() { return clock.timer(0); }
};

TEST_F(FxPanelTest, OpeningMovesThePlayheadIntoTheSliceOnlyFromOutside) {
    struct Case {
        int64_t playheadUs;
        qlonglong expectedMs;
    };
    // v2 spans [6 s, 12 s).
    const std::vector<Case> cases = {
        {1 * kSec, 6000}, {20 * kSec, 6000}, {12 * kSec, 6000}, {7'500'000, 7500}, {6 * kSec, 6000},
    };
    for (const Case &c : cases) {
        session.setPlayheadUs(c.playheadUs);
        vm.openForUuid("v2");
        EXPECT_EQ(session.playheadMs(), c.expectedMs) << c.playheadUs;
        vm.cancel();
    }
}

TEST_F(FxPanelTest, SliceWithoutAnEffectOpensWithDefaults) {
    QSignalSpy state(&vm, &FxPanelViewModel::stateChanged);
    vm.openForUuid("v1");
    ASSERT_TRUE(vm.isOpen());
    EXPECT_GE(state.count(), 1);
    EXPECT_EQ(vm.clipUuid(), QStringLiteral("v1"));
    EXPECT_TRUE(vm.selectedKey().isEmpty());
    EXPECT_EQ(vm.durationMs(), 1000);
    EXPECT_EQ(vm.adjustables()->count(), 0);
    EXPECT_DOUBLE_EQ(vm.minDurationSeconds(), 0.3);
    EXPECT_DOUBLE_EQ(vm.maxDurationSeconds(), 4.0);
    EXPECT_DOUBLE_EQ(vm.periodMaxSeconds(), 0.0);
    EXPECT_DOUBLE_EQ(vm.sliceDurationSeconds(), 6.0);
    EXPECT_TRUE(session.previewTransitionsSuppressed());
    vm.confirm();
    EXPECT_FALSE(session.previewTransitionsSuppressed());
    EXPECT_EQ(vm.totalCount(), 0);
}

TEST_F(FxPanelTest, UnknownOrEmptyUuidClosesAndHoldsNothing) {
    vm.openForUuid("v1");
    QSignalSpy closed(&vm, &FxPanelViewModel::closeRequested);
    vm.openForUuid("gone");
    EXPECT_FALSE(vm.isOpen());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(session.isMacroOpen());
    EXPECT_FALSE(session.previewTransitionsSuppressed());
    vm.openForUuid("");
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(FxPanelTest, NavigationWalksTheTrackFamilyAndWraps) {
    vm.openForUuid("v3");
    EXPECT_EQ(vm.totalCount(), 4);
    EXPECT_EQ(vm.currentIndex(), 2);
    vm.next();
    vm.next(); // past the last main-track clip: the first
    EXPECT_EQ(vm.clipUuid(), QStringLiteral("v1"));
    EXPECT_EQ(vm.currentIndex(), 0);
    vm.prev(); // before the first: the last
    EXPECT_EQ(vm.clipUuid(), QStringLiteral("tiny"));

    vm.openForUuid("p2");
    EXPECT_EQ(vm.totalCount(), 2);
    EXPECT_EQ(vm.currentIndex(), 1);
    vm.next();
    EXPECT_EQ(vm.clipUuid(), QStringLiteral("p1"));
    vm.confirm();
}

TEST_F(FxPanelTest, PickingAndRemovingTheEffect) {
    vm.openForUuid("v1");
    vm.setSelectedKey(kSpin01);
    EXPECT_EQ(fxKeyOf("v1"), kSpin01.toStdString());
    EXPECT_EQ(vm.durationMs(), 1000); // the preset's default length
    EXPECT_FLOAT_EQ(static_cast<float>(vm.minDurationSeconds()), 0.2f);
    EXPECT_FLOAT_EQ(static_cast<float>(vm.maxDurationSeconds()), 5.0f);

    QSignalSpy state(&vm, &FxPanelViewModel::stateChanged);
    vm.setSelectedKey(kSpin01); // the same key: nothing
    EXPECT_EQ(state.count(), 0);

    vm.setSelectedKey(QString());
    EXPECT_EQ(fxKeyOf("v1"), "");
    EXPECT_TRUE(vm.selectedKey().isEmpty());
    EXPECT_EQ(vm.durationMs(), 0);
    vm.confirm();
}

TEST_F(FxPanelTest, PeriodThatRoundsToTheStoredValueChangesNothing) {
    vm.openForUuid("v1");
    vm.setSelectedKey(kFlashBlack);
    vm.setAdjustable(kPeriod, 0.3);
    EXPECT_DOUBLE_EQ(slice("v1").fxParametersArray.front().loopLength, 0.3);
    const size_t entries = undoCount();
    QSignalSpy state(&vm, &FxPanelViewModel::stateChanged);
    QSignalSpy rows(vm.adjustables(), &QAbstractItemModel::dataChanged);
    LogCapture log;
    vm.setAdjustable(kPeriod, 0.3004);
    EXPECT_EQ(state.count(), 0);
    EXPECT_EQ(rows.count(), 0);
    EXPECT_FALSE(log.contains("setAdjustable"));
    EXPECT_EQ(undoCount(), entries);
    EXPECT_DOUBLE_EQ(vm.periodSeconds(), 0.3);
    vm.confirm();
}

TEST_F(FxPanelTest, ApplyToAllSpreadsOrRemovesInTheTrackFamilyAndCloses) {
    for (const char *uuid : {"v1", "v3", "p1"})
        storeFx(uuid, kSpin02, 0, 1.0);
    reindex();

    vm.openForUuid("v2");
    vm.setSelectedKey(kSpin01);
    QSignalSpy closed(&vm, &FxPanelViewModel::closeRequested);
    vm.applyToAll();
    EXPECT_FALSE(vm.isOpen());
    EXPECT_EQ(closed.count(), 1);
    for (const char *uuid : {"v1", "v2", "v3"})
        EXPECT_EQ(fxKeyOf(uuid), kSpin01.toStdString()) << uuid;
    EXPECT_EQ(fxKeyOf("p1"), kSpin02.toStdString()); // another family

    // No effect: removes it from every slice of the main track.
    vm.openForUuid("v2");
    vm.setSelectedKey(QString());
    vm.applyToAll();
    EXPECT_FALSE(vm.isOpen());
    for (const char *uuid : {"v1", "v2", "v3"})
        EXPECT_EQ(fxKeyOf(uuid), "") << uuid;
    EXPECT_EQ(fxKeyOf("p1"), kSpin02.toStdString());
    EXPECT_FALSE(session.isMacroOpen());
}

TEST_F(FxPanelTest, ApplyToAllRefusesAScriptedEffectAndCloses) {
    storeFx("v2", QStringLiteral("not_a_basic_effect"), 0, 1.0);
    reindex();
    vm.openForUuid("v2");
    LogCapture log;
    vm.applyToAll();
    EXPECT_TRUE(log.contains("has no fx-basic TransitionType yet", spdlog::level::warn));
    EXPECT_FALSE(vm.isOpen());
    EXPECT_EQ(fxKeyOf("v1"), "");
}

TEST_F(FxPanelTest, AuditionPlaysTheWindowWithLeadInAndClamp) {
    struct Case {
        const char *name;
        const char *uuid;
        QString key;
        int lengthMs, startMs;
        bool forceRestart;
        int64_t playheadBeforeMs; // where the playhead is before the audition
        int64_t stopMs, playheadMs;
        int clampMs;
    };
    // v2 spans [6 s, 12 s); tiny spans [22 s, 22.01 s).
    const std::vector<Case> cases = {
        {"replay from the lead-in", "v2", kSpin01, 1000, 2000, true, 6000, 9150, 7850, 1300},
        {"lead-in never before the slice", "v2", kSpin01, 1000, 0, true, 9000, 7150, 6000, 1150},
        {"stop never past the slice", "v2", kSpin01, 1000, 5000, true, 6000, 12000, 10850, 1150},
        {"play on from a playhead inside", "v2", kSpin01, 1000, 2000, false, 8500, 9150, 8500, 650},
        {"near the stop: restart", "v2", kSpin01, 1000, 2000, false, 9100, 9150, 7850, 1300},
        {"no effect: the whole slice", "v2", QString(), 0, 0, true, 9000, 12000, 6000, 6000},
        {"tiny slice: the clamp's floor", "tiny", QString(), 0, 0, true, 22000, 22010, 22000, 16},
    };
    for (const Case &c : cases) {
        vm.openForUuid(c.uuid);
        if (!c.key.isEmpty()) {
            vm.setSelectedKey(c.key);
            vm.setDuration(c.lengthMs);
            vm.setStartOffset(c.startMs);
        }
        session.setPlayheadUs(c.playheadBeforeMs * 1000);
        if (c.forceRestart)
            vm.replay();
        else
            vm.togglePlay();
        EXPECT_TRUE(session.playing()) << c.name;
        EXPECT_EQ(vm.auditionStopMs(), c.stopMs) << c.name;
        EXPECT_EQ(session.playheadMs(), c.playheadMs) << c.name;
        EXPECT_TRUE(clampTimer()->isActive()) << c.name;
        EXPECT_EQ(clampTimer()->lastIntervalMs(), c.clampMs) << c.name;
        clock.advance(c.clampMs); // the clamp ends the audition
        EXPECT_FALSE(session.playing()) << c.name;
        EXPECT_EQ(vm.auditionStopMs(), -1) << c.name;
        vm.cancel();
    }
}

TEST_F(FxPanelTest, ManyEditsThenConfirmRecordOneEntryAndCancelLeavesNoTrace) {
    storeFx("v1", kSpin02, 0.5, 1.0, 0, {{"effect_adjust_intensity", 1.5}});
    reindex();
    const FxParameters original = slice("v1").fxParametersArray.front();
    // An undone edit leaves a redo entry that neither path may lose.
    session.effects()->setSliceFxByKey("v2", kSpin01, 1000, 0);
    session.undo();
    ASSERT_TRUE(session.canRedo());
    const size_t before = undoCount();

    vm.openForUuid("v1");
    vm.setSelectedKey(kMoveUp);
    for (int ms = 1000; ms <= 3000; ms += 250)
        vm.setDuration(ms);
    vm.setStartOffset(500);
    vm.setAdjustable(QStringLiteral("effect_adjust_intensity"), 2.0);
    vm.setAdjustable(kPeriod, 1.0);
    vm.cancel();
    EXPECT_EQ(slice("v1").fxParametersArray.size(), 1u);
    EXPECT_EQ(slice("v1").fxParametersArray.front(), original);
    EXPECT_EQ(undoCount(), before);
    EXPECT_TRUE(session.canRedo());
    EXPECT_FALSE(session.isMacroOpen());

    vm.openForUuid("v1");
    vm.setSelectedKey(kMoveUp);
    for (int ms = 1000; ms <= 3000; ms += 250)
        vm.setDuration(ms);
    vm.setAdjustable(QStringLiteral("effect_adjust_intensity"), 2.0);
    vm.confirm();
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_EQ(fxKeyOf("v1"), kMoveUp.toStdString());
    EXPECT_EQ(slice("v1").fxParametersArray.front().length, 3.0);
    session.undo();
    EXPECT_EQ(slice("v1").fxParametersArray.front(), original);
}

TEST_F(FxPanelTest, CancelAfterWalkingRestoresOnlyTheSliceOpenedLast) {
    const size_t before = undoCount();
    vm.openForUuid("v1");
    vm.setSelectedKey(kSpin01);
    vm.next();
    EXPECT_EQ(vm.clipUuid(), QStringLiteral("v2"));
    vm.setSelectedKey(kSpin02);
    vm.cancel();
    EXPECT_EQ(fxKeyOf("v1"), kSpin01.toStdString());
    EXPECT_EQ(fxKeyOf("v2"), "");
    EXPECT_EQ(undoCount(), before + 1); // v1's edits, as one entry
}

TEST_F(FxPanelTest, BackgroundPushWhileOpenSurvivesCancelAsItsOwnEntry) {
    vm.openForUuid("v1");
    vm.setSelectedKey(kSpin01);
    // A background result (an import patch, a caption commit) arrives while
    // the sheet's macro is open: it waits behind the macro, not inside it.
    int applied = 0;
    const size_t before = undoCount();
    session.commandStack().pushNoMerge(std::make_unique<LambdaCommand>(
        "Background", [&applied] { ++applied; return true; }, [&applied] { --applied; }));
    vm.cancel();
    EXPECT_EQ(fxKeyOf("v1"), "");
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(undoCount(), before + 1);
}

TEST_F(FxPanelTest, CancelWritesTheSnapshotBackWhenAnotherMacroIsOpen) {
    storeFx("v1", kSpin02, 0.5, 1.0, 0, {{"effect_adjust_intensity", 1.5}, {"effect_adjust_size", 0.7}});
    reindex();
    const FxParameters original = slice("v1").fxParametersArray.front();
    session.beginMacro(QStringLiteral("Someone else's"));
    vm.openForUuid("v1");
    EXPECT_FALSE(vm.panelMacroOpen());
    vm.setSelectedKey(kMoveUp);
    vm.setAdjustable(QStringLiteral("effect_adjust_intensity"), 2.5);
    vm.setAdjustable(QStringLiteral("effect_adjust_blur"), 0.2);
    vm.setAdjustable(kPeriod, 0.5);
    vm.cancel();
    ASSERT_EQ(slice("v1").fxParametersArray.size(), 1u);
    const FxParameters &now = slice("v1").fxParametersArray.front();
    EXPECT_EQ(now.uniqueKey, original.uniqueKey);
    EXPECT_DOUBLE_EQ(now.localStart, original.localStart);
    EXPECT_DOUBLE_EQ(now.length, original.length);
    EXPECT_DOUBLE_EQ(now.loopLength, original.loopLength);
    EXPECT_EQ(now.params, original.params);
    EXPECT_TRUE(session.isMacroOpen()); // still the other part's
    session.endMacro();
}

TEST_F(FxPanelTest, OpeningCapsALoopLongerThanTheEffectAllows) {
    storeFx("v1", kFlashBlack, 0, 1.2, 0.8);
    storeFx("v3", kMoveUp, 0, 2.0, 4.0);
    reindex();
    vm.openForUuid("v1");
    EXPECT_DOUBLE_EQ(vm.periodSeconds(), 0.5);
    vm.openForUuid("v3");
    EXPECT_DOUBLE_EQ(vm.periodSeconds(), 2.0);
    vm.confirm();
}

// Scripted effects come from a bundle folder of their own; ids are unique to
// this test because the registry remembers every answer.
class FxPanelRowsTest : public FxPanelTest {
protected:
    void SetUp() override {
        FxPanelTest::SetUp();
        // Every script draws something: one layer with one adjust.
        writeFile(bundle / "test_fx_rows_loop" / "data.json",
                  R"({"layers": [{"effectAdjusts": [{"id": "a", "name": "transform"}]}], "minLength": 0.5, "maxLength": 8, "loopDefaultLength": 0.4, "loopMinLength": 0.2,
                      "loopMaxLength": 1.0, "effect_adjust_params": [
                        {"key": "effect_adjust_blur", "min": 0, "default": 0.5, "max": 2},
                        {"key": "custom_knob", "min": -1, "default": 0, "max": 1}]})");
        writeFile(bundle / "test_fx_rows_params" / "data.json",
                  R"({"layers": [{"effectAdjusts": [{"id": "a", "name": "transform"}]}],
                      "effect_adjust_params": [{"key": "effect_adjust_opacity", "min": 0, "default": 1, "max": 1}]})");
        writeFile(bundle / "test_fx_rows_plain" / "data.json", R"({"layers": [{"effectAdjusts": [{"id": "a", "name": "transform"}]}], "minLength": 0.5})");
        FxScriptRegistry::setBundleRootOverride(bundle.path().string());
    }
    void TearDown() override { FxScriptRegistry::setBundleRootOverride({}); }

    TempDir bundle;
};

TEST_F(FxPanelRowsTest, RowsByKindOfEffect) {
    struct Row {
        QString key;
        QString labelKey;
        double minValue, maxValue, currentValue, resetValue;
    };
    struct Case {
        const char *name;
        QString key;
        double lengthSec, loopSec;
        std::map<std::string, double> params;
        std::vector<Row> rows;
    };
    const QString intensity = QStringLiteral("effect_adjust_intensity");
    const float f01 = 0.1f, f05 = 0.5f;
    const std::vector<Case> cases = {
        {"move-scene 8 s", kMoveUp, 8.0, 0, {},
         {{kPeriod, "message.period", 0.2, 5.0, 2.5, 2.5}, {intensity, "message.intensity", 0.1, 3.0, 1.0, 1.0}}},
        {"move-scene 1.2 s, stored values", kMoveUp, 1.2, 3.0, {{"effect_adjust_intensity", 2.0}},
         {{kPeriod, "message.period", 0.2, 1.2, 1.2, 1.2}, {intensity, "message.intensity", 0.1, 3.0, 2.0, 1.0}}},
        {"flash, no loop stored", kFlashBlack, 1.2, 0, {}, {{kPeriod, "message.period", f01, f05, f01, f01}}},
        {"basic preset", kSpin01, 1.0, 0, {}, {}},
        {"script with a loop", QStringLiteral("test_fx_rows_loop"), 2.0, 0.6, {{"custom_knob", 5.0}},
         {{kPeriod, "message.period", 0.2, 1.0, 0.6, 0.4},
          {QStringLiteral("effect_adjust_blur"), "message.blur", 0, 2, 0.5, 0.5},
          {QStringLiteral("custom_knob"), "custom_knob", -1, 1, 5.0, 0}}},
        {"script without a loop", QStringLiteral("test_fx_rows_params"), 2.0, 0, {},
         {{QStringLiteral("effect_adjust_opacity"), "message.opacity", 0, 1, 1, 1}}},
        {"script without values", QStringLiteral("test_fx_rows_plain"), 2.0, 0, {}, {}},
        {"no effect", QString(), 0, 0, {}, {}},
    };
    for (const Case &c : cases) {
        if (c.key.isEmpty())
            slice("v3").fxParametersArray.clear();
        else
            storeFx("v3", c.key, 0, c.lengthSec, c.loopSec, c.params);
        LogCapture log;
        vm.openForUuid("v3");
        const auto &rows = vm.adjustables()->rows();
        ASSERT_EQ(rows.size(), c.rows.size()) << c.name;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].key, c.rows[i].key) << c.name << " " << i;
            EXPECT_EQ(rows[i].labelKey, c.rows[i].labelKey) << c.name << " " << i;
            EXPECT_DOUBLE_EQ(rows[i].minValue, c.rows[i].minValue) << c.name << " " << i;
            EXPECT_DOUBLE_EQ(rows[i].maxValue, c.rows[i].maxValue) << c.name << " " << i;
            EXPECT_DOUBLE_EQ(rows[i].currentValue, c.rows[i].currentValue) << c.name << " " << i;
            EXPECT_DOUBLE_EQ(rows[i].stepValue, 0.01) << c.name << " " << i;
            EXPECT_DOUBLE_EQ(rows[i].resetValue, c.rows[i].resetValue) << c.name << " " << i;
        }
        // The period row's top is what the sheet clamps the period to.
        const FxAdjustableRow *period = rowOf(kPeriod);
        EXPECT_DOUBLE_EQ(vm.periodMaxSeconds(), period ? period->maxValue : 0.0) << c.name;
        if (c.key == QStringLiteral("test_fx_rows_loop"))
            EXPECT_TRUE(log.contains("no i18n label mapped for adjustable param key 'custom_knob'"));
        vm.cancel();
    }
}

TEST_F(FxPanelRowsTest, FlashPeriodRowAndScriptLengthBounds) {
    storeFx("v3", kFlashBlack, 0, 1.2, 0);
    reindex();
    vm.openForUuid("v3");
    vm.setAdjustable(kPeriod, 0.3);
    EXPECT_FLOAT_EQ(static_cast<float>(rowOf(kPeriod)->currentValue), 0.3f);
    vm.cancel();

    // The script's bounds: its minimum, and the slice's length cut to its maximum.
    storeFx("v3", QStringLiteral("test_fx_rows_loop"), 0, 2.0);
    storeFx("v1", QStringLiteral("test_fx_rows_loop"), 0, 2.0);
    vm.openForUuid("v3"); // 10 s
    EXPECT_DOUBLE_EQ(vm.minDurationSeconds(), 0.5);
    EXPECT_DOUBLE_EQ(vm.maxDurationSeconds(), 8.0);
    vm.openForUuid("v1"); // 6 s
    EXPECT_DOUBLE_EQ(vm.maxDurationSeconds(), 6.0);
    vm.cancel();
}

TEST_F(FxPanelRowsTest, ValueChangesUpdateRowsInPlaceAndResetRestoresDefaults) {
    storeFx("v3", kMoveUp, 0, 8.0);
    reindex();
    vm.openForUuid("v3");
    QSignalSpy resets(vm.adjustables(), &QAbstractItemModel::modelReset);
    QSignalSpy values(vm.adjustables(), &QAbstractItemModel::dataChanged);
    vm.setAdjustable(QStringLiteral("effect_adjust_intensity"), 2.5);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(values.count(), 1);
    EXPECT_DOUBLE_EQ(rowOf(QStringLiteral("effect_adjust_intensity"))->currentValue, 2.5);

    // A shorter window lowers the period's top: a new shape.
    vm.setDuration(1200);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_DOUBLE_EQ(vm.periodMaxSeconds(), 1.2);

    vm.setAdjustable(kPeriod, 1.0);
    vm.resetAllAdjustables();
    EXPECT_DOUBLE_EQ(rowOf(kPeriod)->currentValue, 1.2);
    EXPECT_DOUBLE_EQ(rowOf(QStringLiteral("effect_adjust_intensity"))->currentValue, 1.0);
    EXPECT_EQ(slice("v3").fxParametersArray.front().params.count("effect_adjust_intensity"), 0u);
    vm.confirm();
}

TEST(FxPanelViewModelNoSession, EveryCallIsHarmless) {
    LogCapture log;
    FxPanelViewModel vm;
    EXPECT_TRUE(log.contains("constructed with null session", spdlog::level::warn));
    vm.openForUuid(QStringLiteral("v1"));
    vm.setSelectedKey(kSpin01);
    vm.setDuration(500);
    vm.applyToAll();
    vm.togglePlay();
    vm.cancel();
    EXPECT_FALSE(vm.isOpen());
    EXPECT_EQ(vm.adjustables()->count(), 0);
}

TEST_F(FxPanelRowsTest, OnlyEffectsThatCanBeDrawnAreOffered) {
    const struct {
        const char *key;
        bool available;
    } cases[] = {
        {"", true},                                  // none
        {"E727A8C88E83D6DDFA1C3C70AB4B0C22", true},  // a built-in effect
        {"flash_white", true},
        {"test_fx_rows_plain", true},                // a script the bundle holds
        {"rain_not_in_bundle", false},               // a catalogue key without a script
        {"../test_fx_rows_plain", false},            // never outside the bundle
    };
    for (const auto &c : cases)
        EXPECT_EQ(vm.isEffectAvailable(QString::fromLatin1(c.key)), c.available) << c.key;
}

} // namespace
} // namespace jx::test
