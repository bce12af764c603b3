import QtQuick
import QtTest
import JX

// Six main-track clips and an overlay lane above them from generated media:
// once the session's registry has built the clip's filmstrip, every main
// clip draws its cells; screenshots in normal and card mode.
Item {
    id: stage
    width: 1000
    height: 140

    property var fixture: null

    Rectangle { anchors.fill: parent; color: Theme.bgPanel }

    Item {
        id: laneRow
        y: 20
        width: 960
        height: Theme.trackRowThin
        property int itemCount: overlayClips.count
        property int laneCount: 1
        property bool expandedDisplay: false
        property string trackUuid: "video-1"
        property var vm: stage.fixture ? stage.fixture.timelineVM : null
        Repeater {
            id: overlayClips
            model: stage.fixture ? stage.fixture.overlayModel : null
            delegate: ClipDelegate { timelineVM: laneRow.vm; useMainTrackLayout: false }
        }
    }

    Item {
        id: mainRow
        y: 60
        width: 960
        height: Theme.trackRowMain
        property int itemCount: mainClips.count
        property int laneCount: 1
        property bool expandedDisplay: false
        property string trackUuid: ""
        property var vm: stage.fixture ? stage.fixture.timelineVM : null
        Repeater {
            id: mainClips
            model: stage.fixture ? stage.fixture.mainModel : null
            delegate: ClipDelegate { timelineVM: mainRow.vm; useMainTrackLayout: true }
        }
    }

    TestCase {
        name: "ClipFilmstrips"
        when: windowShown

        function test_filmstripsFromRealMediaInBothModes() {
            stage.fixture = viewModels.newClipDelegateFixture()
            verify(stage.fixture.ready, "the media and the project were generated")
            stage.fixture.timelineVM.setPxPerMs(0.15) // 150 px per one-second clip
            tryCompare(mainClips, "count", 6)
            for (let i = 0; i < mainClips.count; ++i)
                findChild(mainClips.itemAt(i), "thumbStrip").setRegistry(stage.fixture.atlasRegistry)
            tryVerify(function () { return stage.fixture.atlasRegistry.isReady(stage.fixture.atlasKey) }, 30000,
                      "the filmstrip atlas was built")
            for (let i = 0; i < mainClips.count; ++i)
                findChild(mainClips.itemAt(i), "thumbStrip").requestUpdate()
            wait(100)
            const shot = grabImage(stage)
            shot.save(screenshotDir + "/clip_filmstrips_main.png")
            // A cell of the test pattern is neither the panel nor the bare clip body.
            for (let i = 0; i < mainClips.count; ++i) {
                const clip = mainClips.itemAt(i)
                const p = clip.mapToItem(stage, 20, clip.height / 2)
                verify(!Qt.colorEqual(shot.pixel(p.x, p.y), "#2b2b2b"), "clip " + i + " shows its filmstrip")
            }
            compare(findChild(mainClips.itemAt(0), "thumbStrip").computedQuadCount(), 4)

            const first = mainClips.itemAt(2)
            mousePress(first, 60, 20)
            tryCompare(first, "_cardMode", true, 2000)
            tryCompare(mainClips.itemAt(5), "x", 5 * Theme.clipCardPitch)
            wait(100)
            grabImage(stage).save(screenshotDir + "/clip_filmstrips_cards.png")
            mouseRelease(first, 60, 20)
            tryCompare(first, "_cardMode", false)
        }
    }
}
