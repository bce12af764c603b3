import QtQuick
import QtTest
import JX

// Video clip delegates over the real session of a generated 10 s project:
// a click selects through the view model, a second click enters trim mode,
// a hold turns the main lane into cards, and a screenshot records the row
// in normal and card mode.
Item {
    id: testRoot
    width: 1200
    height: 200

    property var fixture: null

    Item {
        id: row
        objectName: "mainRow"
        y: 40
        width: 1100
        height: Theme.trackRowMain
        property int itemCount: clips.count
        property int laneCount: 1
        property bool expandedDisplay: false
        property string trackUuid: ""
        property var vm: testRoot.fixture ? testRoot.fixture.timelineVM : null

        Repeater {
            id: clips
            model: testRoot.fixture ? testRoot.fixture.clipListModel : null
            delegate: ClipDelegate {
                timelineVM: row.vm
                useMainTrackLayout: true
            }
        }
    }

    TestCase {
        name: "ClipDelegateSession"
        when: windowShown

        function clipNamed(uuid) {
            for (let i = 0; i < clips.count; ++i)
                if (clips.itemAt(i).clipId === uuid)
                    return clips.itemAt(i)
            return null
        }

        function initTestCase() {
            testRoot.fixture = viewModels.newTimelineFixture()
            verify(testRoot.fixture.ready, "the 10 s fixture project was generated")
            testRoot.fixture.timelineVM.setPxPerMs(0.1)
            tryCompare(clips, "count", 2)
        }

        function test_clicksSelectThenEnterTrimMode() {
            const second = clipNamed("main-2")
            verify(second)
            tryCompare(second, "x", 400)
            tryCompare(second, "width", 600)
            mouseClick(second, 300, 20)
            tryCompare(second, "sliceState", "selected")
            mouseClick(second, 300, 20)
            tryCompare(second, "sliceState", "trim")
            verify(findChild(second, "trimRightHandle").visible)
            compare(findChild(second, "trimRightHandle").width, 14, "the trim pill")
        }

        // The keyframes of the project reach the markers through the clip list model.
        function test_keyframeMarkersFromTheProject() {
            const second = clipNamed("main-2")
            const markers = () => {
                const out = []
                for (let i = 0; i < second.children.length; ++i)
                    if (second.children[i].objectName === "keyframeMarker")
                        out.push(second.children[i])
                return out.sort((a, b) => a.timeMs - b.timeMs)
            }
            tryCompare(second, "width", 600)
            compare(markers().map(m => m.timeMs), [0, 5000])
            const mid = markers()[1]
            compare(mid.x, second._snap(500 - mid.width / 2))
            if (second.sliceState === "inactive")
                compare(mid.width, second._snap(3), "a dot while the clip is neither selected nor trimmed")
        }

        function test_holdMakesCardsAndTheScreenshots() {
            const first = clipNamed("main-1")
            wait(50)
            grabImage(testRoot).save(screenshotDir + "/clip_delegates_main.png")
            mousePress(first, 100, 20)
            tryCompare(first, "sliceState", "dragging", 2000)
            compare(first._cardMode, true)
            // Entering card mode may glide; wait for the cards to settle.
            tryCompare(first, "width", 40)
            tryCompare(clipNamed("main-2"), "x", 41)
            wait(50)
            grabImage(testRoot).save(screenshotDir + "/clip_delegates_cards.png")
            mouseRelease(first, 100, 20)
            tryCompare(first, "_cardMode", false)
            tryCompare(clipNamed("main-1"), "x", 0)
        }
    }
}
