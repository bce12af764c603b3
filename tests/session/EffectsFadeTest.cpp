// Fade writes through the effects controller on a real session: a drag is one
// undo entry from the value before it to the last one, for slices and music.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "session/EffectsController.h"
#include "session/SessionqFixture.h"

using namespace jx;
using namespace jx::test;

namespace {

class EffectsFadeTest : public ::testing::Test, public OpenSessionFixture {
public:
    EffectsFadeTest() {
        videoTrack(0).items = {makeSlice("v", 0, 20 * kSec), makeSlice("locked", 20 * kSec, 20 * kSec)};
        videoTrack(0).items[1].lockedInEditor = true;
        audioTrack(0).items = {makeMusic("m", 0, 20 * kSec)};
        session.project().recalculateDuration();
        reindex();
        stack().clear();
    }
    EffectsController &fx() { return *session.effects(); }
    CommandStack &stack() { return session.commandStack(); }
    nlohmann::json pageJson() {
        nlohmann::json j = page();
        return j;
    }
    // The page equals an earlier JSON state; on failure shows only what differs.
    ::testing::AssertionResult pageIs(const nlohmann::json &expected) {
        const nlohmann::json actual = pageJson();
        if (actual == expected) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << nlohmann::json::diff(expected, actual).dump();
    }
};

TEST_F(EffectsFadeTest, AFiftyStepDragIsOneEntryFromFirstToLast) {
    struct Case {
        const char *what;
        const char *uuid;
        bool (EffectsController::*write)(const QString &, double, double);
        const char *text;
    };
    const Case cases[] = {
        {"slice", "v", &EffectsController::setSliceFade, "Set Slice Fade"},
        {"music", "m", &EffectsController::setMusicFade, "Set Music Fade"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const nlohmann::json before = pageJson();
        for (int step = 1; step <= 50; ++step)
            ASSERT_TRUE((fx().*c.write)(c.uuid, step * 0.1, 0.05 * step));
        const nlohmann::json after = pageJson();
        EXPECT_NE(after, before);
        EXPECT_EQ(stack().undoCount(), 1u);
        EXPECT_EQ(stack().undoText(), c.text);
        const QVariantMap last =
            std::string(c.what) == "slice" ? fx().sliceFade(c.uuid) : fx().musicFade(c.uuid);
        EXPECT_DOUBLE_EQ(last.value("fadeInSec").toDouble(), 5.0);
        EXPECT_DOUBLE_EQ(last.value("fadeOutSec").toDouble(), 2.5);

        session.undo();
        EXPECT_TRUE(pageIs(before));
        session.redo();
        EXPECT_TRUE(pageIs(after));
        stack().clear();
    }
}

TEST_F(EffectsFadeTest, FadeEditsOfOtherItemsOrKindsStayApart) {
    ASSERT_TRUE(fx().setSliceFade("v", 1.0, 0));
    ASSERT_TRUE(fx().setMusicFade("m", 1.0, 0));
    ASSERT_TRUE(fx().setSliceFade("v", 2.0, 0));
    EXPECT_EQ(stack().undoCount(), 3u);
    // A refused write (a locked clip) leaves no entry and the redo entry survives.
    session.undo();
    EXPECT_FALSE(fx().setSliceFade("locked", 1.0, 0));
    EXPECT_EQ(stack().undoCount(), 2u);
    EXPECT_TRUE(stack().canRedo());
}

} // namespace
