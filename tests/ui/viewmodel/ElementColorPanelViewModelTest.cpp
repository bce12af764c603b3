// The sticker colour sheet against a real session, inspector and effects
// controller, over an SVG written at test time: the palette per selection,
// hex normalisation, the 60 ms preview throttle on a test clock, commit as
// one entry (none when nothing was picked), roll-back of several slots, and
// apply-to-all with its prompt.

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>

#include "editor/CommandStack.h"
#include "project/KeyframeEval.h"
#include "session/EffectsController.h"
#include "session/SessionqFixture.h"
#include "ui/editor/inspector/viewmodel/ElementColorPanelViewModel.h"
#include "ui/editor/inspector/viewmodel/InspectorViewModel.h"
#include "ui/viewmodel/PanelTestSupport.h"

namespace jx::test {
namespace {

// Red covers most of the picture, blue a corner.
constexpr char kSvg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
<rect x="0" y="0" width="100" height="100" fill="#FF0000"/>
<rect x="0" y="0" width="20" height="20" fill="#0000ff"/></svg>)";

class ElementColorPanelTest : public ::testing::Test, public OpenSessionFixture {
protected:
    void SetUp() override {
        const std::string svg = (folder() / "sticker.svg").string();
        QFile f(QString::fromStdString(svg));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kSvg);
        f.close();
        for (const char *uuid : {"s1", "s2"}) {
            VideoSlice s = makeSlice(uuid, uuid[1] == '1' ? 0 : 3 * kSec, 3 * kSec);
            s.mediaInfo.type = kMediaTypePhoto;
            s.mediaInfo.imagePath = svg;
            videoTrack(0).items.push_back(s);
        }
        videoTrack(0).items.push_back(makeSlice("clip", 6 * kSec, 3 * kSec));
        session.project().recalculateDuration();
        reindex();
    }
    void select(const char *uuid) { session.setSelectedClipId(QString::fromLatin1(uuid)); }
    std::map<std::string, std::string> mapOf(const char *uuid) {
        return parseSvgColorMap(session.findVideoSlice(uuid)->svgColorMap);
    }
    size_t undoCount() { return session.commandStack().undoCount(); }

    PanelTestClock clock;
    InspectorViewModel inspector{&session};
    ElementColorPanelViewModel vm{&session, &inspector, nullptr, clock.factory()};
};

TEST_F(ElementColorPanelTest, PaletteFollowsTheSelection) {
    select("s1");
    EXPECT_EQ(vm.colorCount(), 2);
    EXPECT_EQ(vm.displayColors(), (QStringList{"#FF0000", "#0000FF"}));
    for (const char *other : {"clip", ""}) {
        select(other);
        EXPECT_EQ(vm.colorCount(), 0) << other;
        vm.openForColor(0);
        EXPECT_FALSE(vm.isOpen()) << other;
    }
}

TEST_F(ElementColorPanelTest, PickedColoursAreNormalisedOrRefused) {
    select("s1");
    vm.openForColor(0);
    struct Case {
        const char *input;
        const char *current;
    };
    const std::vector<Case> cases = {
        {"#80FF0000", "#FF0000"}, {"ff8800", "#FF8800"}, {"#FFF", "#FF8800"},
        {"#GG8800", "#FF8800"}, // six characters but no colour
        {"#00ff00", "#00FF00"},
    };
    for (const Case &c : cases) {
        vm.previewColor(QString::fromLatin1(c.input));
        EXPECT_EQ(vm.activeCurrent(), QString::fromLatin1(c.current)) << c.input;
    }
    vm.cancel();
}

TEST_F(ElementColorPanelTest, ABurstOfPicksSendsTheFirstAtOnceAndTheLastWithin60Ms) {
    select("s1");
    vm.openForColor(0);
    QSignalSpy sent(&session, &EditorSession::clipChanged);
    for (int i = 0; i < 10; ++i) {
        vm.previewColor(QStringLiteral("#0000%1").arg(i + 10));
        clock.advance(2);
    }
    EXPECT_EQ(sent.count(), 1);
    EXPECT_EQ(mapOf("s1").at("FF0000"), "000010");
    clock.advance(60);
    EXPECT_EQ(sent.count(), 2);
    EXPECT_EQ(mapOf("s1").at("FF0000"), "000019");
    clock.advance(500); // nothing pending: the timer stays stopped
    EXPECT_EQ(sent.count(), 2);
    vm.cancel();
}

TEST_F(ElementColorPanelTest, ConfirmIsOneEntryAndCancelRestoresEverySlot) {
    select("s1");
    const size_t before = undoCount();
    vm.openForColor(0);
    vm.confirm();
    EXPECT_EQ(undoCount(), before);

    QSignalSpy closed(&vm, &ElementColorPanelViewModel::closeRequested);
    vm.openForColor(0);
    vm.previewColor("#00FF00");
    vm.openForColor(1);
    vm.previewColor("#FFFF00");
    clock.advance(100);
    vm.cancel();
    EXPECT_TRUE(mapOf("s1").empty());
    EXPECT_EQ(vm.displayColors(), (QStringList{"#FF0000", "#0000FF"}));
    EXPECT_EQ(undoCount(), before);
    EXPECT_EQ(closed.count(), 1);

    vm.openForColor(0);
    vm.previewColor("#00FF00");
    vm.previewColor("#123456");
    vm.openForColor(1);
    vm.previewColor("#FFFF00");
    vm.confirm();
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_EQ(mapOf("s1"), (std::map<std::string, std::string>{{"FF0000", "123456"}, {"0000FF", "FFFF00"}}));
    session.undo();
    EXPECT_TRUE(mapOf("s1").empty());
    EXPECT_EQ(vm.displayColors(), (QStringList{"#FF0000", "#0000FF"}));
}

TEST_F(ElementColorPanelTest, ApplyToAllPromptAndSpread) {
    select("s1");
    vm.openForColor(0);
    EXPECT_FALSE(vm.canApplyToAll()); // nothing picked yet
    vm.previewColor("#ff0000");
    EXPECT_FALSE(vm.canApplyToAll()); // the baseline in another case
    vm.previewColor("#00FF00");
    EXPECT_TRUE(vm.canApplyToAll()); // s2 still shows red
    vm.dismissApplyToAll();
    EXPECT_FALSE(vm.canApplyToAll());
    vm.previewColor("#00FFFF");
    ASSERT_TRUE(vm.canApplyToAll());

    const size_t before = undoCount();
    EXPECT_TRUE(vm.applyColorToAll());
    EXPECT_TRUE(vm.isOpen());
    EXPECT_EQ(vm.activeOriginal(), vm.activeCurrent());
    EXPECT_FALSE(vm.canApplyToAll());
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_EQ(mapOf("s2").at("FF0000"), "00FFFF");
    vm.confirm();
    EXPECT_EQ(undoCount(), before + 2);
    EXPECT_EQ(mapOf("s1").at("FF0000"), "00FFFF");
}

TEST_F(ElementColorPanelTest, ASelectionChangeRollsTheSessionBack) {
    select("s1");
    QSignalSpy closed(&vm, &ElementColorPanelViewModel::closeRequested);
    vm.openForColor(0);
    EXPECT_EQ(vm.documentColors(), (QStringList{"#FF0000", "#0000FF"}));
    vm.previewColor("#00FF00");
    select("s2");
    EXPECT_FALSE(vm.isOpen());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(mapOf("s1").empty());
    EXPECT_EQ(vm.elementUuid(), QStringLiteral("s2"));
    EXPECT_FALSE(session.effects()->svgColorSessionOpen());
}

} // namespace
} // namespace jx::test
