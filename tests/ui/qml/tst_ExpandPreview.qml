import QtQuick
import QtQuick.Controls
import QtTest
import JX

// The expanded preview page against a scripted control bar view model: the
// displayed times start at the first main-track clip, the seek slider seeks
// live and follows the playhead except while held, and every way out leads
// back to the editor.
TestCase {
    id: tc
    name: "ExpandPreview"
    width: 900
    height: 500
    visible: true
    when: windowShown

    Component {
        id: fakeControlBar
        QtObject {
            property double playheadMs: 0
            property double durationMs: 0
            property double mainTrackLeadingOffsetMs: 0
            property bool playing: false
            property var seeks: []
            property int toggles: 0
            function togglePlay() { toggles++; playing = !playing }
            function seekToDisplayedMs(ms) { seeks = seeks.concat([ms]) }
            function formatClock(ms) {
                const total = Math.floor(Math.max(0, ms) / 1000)
                const s = total % 60
                return Math.floor(total / 60) + ":" + (s < 10 ? "0" : "") + s
            }
        }
    }

    Component {
        id: pageComp
        ExpandPreview {
            anchors.fill: parent
        }
    }

    property var shell: null

    function makePage(bar) {
        shell = viewModels.newShellViewModel()
        shell.navigateTo("editor")
        shell.navigateTo("expandPreview")
        const page = createTemporaryObject(pageComp, tc, { previewVM: null, controlBarVM: bar, shellVM: shell })
        verify(page !== null)
        verify(waitForRendering(page))
        return page
    }

    function test_displayedTimesTable_data() {
        return [
            { tag: "plain", playhead: 65999, duration: 3723000, offset: 0, current: "1:05", total: "62:03" },
            { tag: "after a head trim", playhead: 12000, duration: 20000, offset: 2000, current: "0:10", total: "0:18" },
            { tag: "playhead before the origin", playhead: 1000, duration: 20000, offset: 2000, current: "0:00", total: "0:18" },
            { tag: "duration within the offset", playhead: 0, duration: 1500, offset: 2000, current: "0:00", total: "0:00" }
        ]
    }

    function test_displayedTimesTable(data) {
        const bar = createTemporaryObject(fakeControlBar, tc, { playheadMs: data.playhead, durationMs: data.duration,
                                                               mainTrackLeadingOffsetMs: data.offset })
        const page = makePage(bar)
        compare(findChild(page, "currentTime").text, data.current)
        compare(findChild(page, "totalTime").text, data.total)
        const slider = findChild(page, "seekSlider")
        compare(slider.to, Math.max(1, page.displayedDurationMs))
        compare(findChild(page, "controlBar").height, 56)
    }

    function test_stillPhotoHasNoControlBar() {
        const bar = createTemporaryObject(fakeControlBar, tc, { durationMs: 0 })
        const page = makePage(bar)
        const controlBar = findChild(page, "controlBar")
        compare(controlBar.visible, false)
        compare(controlBar.height, 0)
        compare(findChild(page, "previewArea").height, page.height - 44)
    }

    function test_sliderSeeksLiveAndFollowsThePlayheadUnlessHeld() {
        const bar = createTemporaryObject(fakeControlBar, tc, { durationMs: 10000 })
        const page = makePage(bar)
        const slider = findChild(page, "seekSlider")
        bar.playheadMs = 4000
        compare(slider.value, 4000, "the handle follows the playhead")

        const y = slider.height / 2
        mousePress(slider, slider.leftPadding + 2, y)
        mouseMove(slider, slider.width / 2, y)
        mouseMove(slider, slider.width * 0.75, y)
        verify(bar.seeks.length >= 2, "every step of the drag seeks")
        const held = slider.value
        bar.playheadMs = 1000
        compare(slider.value, held, "a held handle stays under the pointer")
        mouseRelease(slider, slider.width * 0.75, y)
        bar.playheadMs = 2000
        compare(slider.value, 2000, "after release the handle follows again")
    }

    function test_playButtonTogglesAndShowsTheState() {
        const bar = createTemporaryObject(fakeControlBar, tc, { durationMs: 10000 })
        const page = makePage(bar)
        const play = findChild(page, "playButton")
        verify(play.iconSource.endsWith("play.svg"))
        mouseClick(play)
        compare(bar.toggles, 1)
        verify(play.iconSource.endsWith("pause.svg"))
    }

    function test_everyWayOutLeadsToTheEditor_data() {
        return [{ tag: "back button", how: "backButton" }, { tag: "exit button", how: "exitButton" },
                { tag: "escape", how: "escape" }]
    }

    function test_everyWayOutLeadsToTheEditor(data) {
        const bar = createTemporaryObject(fakeControlBar, tc, { durationMs: 10000 })
        const page = makePage(bar)
        verify(page.activeFocus, "the page takes the focus when built")
        if (data.how === "escape")
            keyClick(Qt.Key_Escape)
        else
            mouseClick(findChild(page, data.how))
        compare(shell.currentPage, "editor")
    }
}
