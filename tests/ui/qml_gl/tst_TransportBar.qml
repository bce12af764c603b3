import QtQuick
import QtQuick.Window
import QtTest
import JX

// The transport bar above the tracks, in a real window: which control is
// enabled when, the zoom slider's mapping, the trim-dimmed and mask layouts,
// the mask segment play, the keyframe diamond and the Tracks popup.
TestCase {
    id: tc
    name: "TransportBar"
    when: windowShown

    function logged(name, args) {
        EditorSession.log.add(name, args === undefined ? [] : args)
    }

    Component {
        id: fakeControlBar
        QtObject {
            property bool projectPlaying: false
            property real minScale: 0.041
            property real maxScale: 0.82
            property bool linkEnabled: true
            property bool snapGuidesEnabled: false
            property bool musicTrackVisible: true
            property bool textTrackVisible: false
            property bool photoTrackVisible: true
            function togglePlay() { tc.logged("controlBar.togglePlay") }
            function zoomIn() { tc.logged("controlBar.zoomIn") }
            function zoomOut() { tc.logged("controlBar.zoomOut") }
            function fitScreen() { tc.logged("controlBar.fitScreen") }
            function toggleLink() { tc.logged("controlBar.toggleLink"); linkEnabled = !linkEnabled }
            function recordVoiceover() { tc.logged("controlBar.recordVoiceover") }
            function setSnapGuidesEnabled(on) { tc.logged("controlBar.snap", [on]); snapGuidesEnabled = on }
            function setMusicTrackVisible(v) { tc.logged("controlBar.music", [v]); musicTrackVisible = v }
            function setTextTrackVisible(v) { tc.logged("controlBar.text", [v]); textTrackVisible = v }
            function setPhotoTrackVisible(v) { tc.logged("controlBar.pip", [v]); photoTrackVisible = v }
        }
    }
    Component {
        id: fakeTimeline
        QtObject {
            property real pxPerMs: 0.041
            property bool tracksExpanded: true
            function setPxPerMs(v) { pxPerMs = v; tc.logged("timeline.setPxPerMs", [v.toFixed(4)]) }
            // Like the real view model: a writable property, no setter call.
            onTracksExpandedChanged: tc.logged("timeline.expanded", [tracksExpanded])
        }
    }
    Component {
        id: fakeToolbar
        QtObject {
            property bool canUndo: true
            property bool canRedo: false
            function undo() { tc.logged("toolbar.undo") }
            function redo() { tc.logged("toolbar.redo") }
        }
    }
    Component {
        id: fakeEditor
        QtObject {
            function subtitleFileFilter() { return "Subtitle Files (*.srt)" }
            function importSubtitleFile(path) { tc.logged("editor.importSubtitle", [path]) }
        }
    }
    Component {
        id: hostWindow
        Window {
            width: 1000
            height: 200
            visible: true
            color: "#131416"
        }
    }
    Component {
        id: spyComp
        SignalSpy {}
    }

    property var win: null
    property var bar: null
    property var vms: ({})

    function makeBar() {
        win = hostWindow.createObject(null)
        vms = { controlBarVM: fakeControlBar.createObject(tc), timelineVM: fakeTimeline.createObject(tc),
                toolbarVM: fakeToolbar.createObject(tc), editorVM: fakeEditor.createObject(tc) }
        const component = Qt.createComponent("qrc:/qt/qml/JX/TransportBar.qml")
        compare(component.status, Component.Ready, component.errorString())
        bar = component.createObject(win.contentItem, vms)
        verify(bar !== null, component.errorString())
        bar.width = win.width
        win.requestActivate()
        tryCompare(win, "active", true)
        waitForRendering(win.contentItem, 500)
        EditorSession.log.clear()
        return bar
    }

    function init() {
        EditorSession.projectDurationMs = 5000
        EditorSession.maskPanelActive = false
        EditorSession.maskPanelTargetUuid = ""
        EditorSession.trimClipId = ""
        EditorSession.playing = false
        EditorSession.playheadMs = 0
        EditorSession.canJumpToPrevEdit = true
        EditorSession.canJumpToNextEdit = false
        EditorSession.keyframes.keyframeAtPlayhead = false
        EditorSession.keyframes.segmentPlaying = false
    }

    function cleanup() {
        if (bar)
            bar.destroy()
        bar = null
        if (win)
            win.destroy()
        win = null
        for (const k in vms)
            vms[k].destroy()
        vms = {}
        wait(0)
    }

    function find(name) {
        const item = findChild(bar, name)
        verify(item !== null, name)
        return item
    }

    // ---- Enable rules

    function test_enableRules_data() {
        return [
            { tag: "a project with content", state: {},
              on: { undoButton: true, redoButton: false, prevEditButton: true, nextEditButton: false, playButton: true,
                    recordButton: true, fitButton: true, zoomOutButton: false, zoomInButton: true } },
            { tag: "an empty project", state: { duration: 0 },
              on: { playButton: false, recordButton: false, srtButton: true, linkButton: true, tracksButton: true } },
            { tag: "an emptied project still playing", state: { duration: 0, playing: true },
              on: { playButton: true, recordButton: false } },
            { tag: "zoomed in all the way", state: { pxPerMs: 0.82 },
              on: { zoomInButton: false, zoomOutButton: true } },
            { tag: "zoom bounds that coincide", state: { maxScale: 0.041 },
              on: { fitButton: false, zoomInButton: false, zoomOutButton: false } }
        ]
    }

    function test_enableRules(data) {
        makeBar()
        const st = data.state
        if (st.duration !== undefined) EditorSession.projectDurationMs = st.duration
        if (st.playing) vms.controlBarVM.projectPlaying = true
        if (st.pxPerMs !== undefined) vms.timelineVM.pxPerMs = st.pxPerMs
        if (st.maxScale !== undefined) vms.controlBarVM.maxScale = st.maxScale
        for (const name in data.on)
            compare(find(name).enabled, data.on[name], name)
    }

    function test_buttonsMakeOneCallEach_data() {
        return [
            { tag: "undo", button: "undoButton", expect: ["toolbar.undo"] },
            { tag: "play", button: "playButton", expect: ["controlBar.togglePlay"] },
            { tag: "previous edit", button: "prevEditButton", expect: ["jumpToPrevEdit"] },
            { tag: "record", button: "recordButton", expect: ["controlBar.recordVoiceover"] },
            { tag: "link", button: "linkButton", expect: ["controlBar.toggleLink"] },
            { tag: "snapping", button: "snapButton", expect: ["controlBar.snap:true"] },
            { tag: "fit", button: "fitButton", expect: ["controlBar.fitScreen"] },
            { tag: "zoom in", button: "zoomInButton", expect: ["controlBar.zoomIn"] },
            { tag: "fold", button: "foldButton", expect: ["timeline.expanded:false"] },
            { tag: "redo disabled", button: "redoButton", expect: [] },
            { tag: "next edit disabled", button: "nextEditButton", expect: [] }
        ]
    }

    function test_buttonsMakeOneCallEach(data) {
        makeBar()
        mouseClick(find(data.button))
        compare(EditorSession.log.calls, data.expect)
    }

    function test_iconsAndTooltipsFollowTheirState() {
        makeBar()
        const link = find("linkButton")
        verify(String(link.iconSource).endsWith("link.svg"))
        compare(link.tooltipSubtitle, "Other elements move with or are deleted together with main track clips.")
        vms.controlBarVM.linkEnabled = false
        verify(String(link.iconSource).endsWith("link_off.svg"))
        compare(link.tooltipSubtitle, "Other elements won't move with or be deleted together with main track clips.")
        const fold = find("foldButton")
        verify(String(fold.iconSource).endsWith("unfold.svg"))
        compare(fold.tooltip, "Collapse Tracks")
        vms.timelineVM.tracksExpanded = false
        verify(String(fold.iconSource).endsWith("fold.svg"))
        compare(fold.tooltip, "Expand Tracks")
        const play = find("playButton")
        compare(play.tooltip, "Play (Space)")
        vms.controlBarVM.projectPlaying = true
        verify(String(play.iconSource).endsWith("pause.svg"))
        compare(play.tooltip, "Pause (Space)")
        compare(find("fitButton").tooltip, "Zoom to Fit (\\)")
    }

    // ---- Zoom slider

    function test_zoomSliderMapping_data() {
        return [
            { tag: "at the lower bound", min: 0.041, max: 0.82, px: 0.041, value: 0 },
            { tag: "at the upper bound", min: 0.041, max: 0.82, px: 0.82, value: 100 },
            { tag: "half way", min: 0.041, max: 0.82, px: 0.4305, value: 50 },
            { tag: "locked bounds", min: 0.041, max: 0.041, px: 0.041, value: 0 },
            { tag: "beyond the upper bound clamps", min: 0.041, max: 0.82, px: 2, value: 100 }
        ]
    }

    function test_zoomSliderMapping(data) {
        makeBar()
        vms.controlBarVM.minScale = data.min
        vms.controlBarVM.maxScale = data.max
        vms.timelineVM.pxPerMs = data.px
        fuzzyCompare(find("zoomSlider").value, data.value, 1e-6)
    }

    function test_movingTheSliderSetsTheZoomAtOnce() {
        makeBar()
        const slider = find("zoomSlider")
        fuzzyCompare(bar.pxPerMsFor(50, 0.041, 0.82), 0.4305, 1e-9)
        // A press in the middle of the track moves the handle there.
        mouseClick(slider, slider.width / 2, slider.height / 2)
        const calls = EditorSession.log.calls
        compare(calls.length, 1)
        verify(calls[0].startsWith("timeline.setPxPerMs:"), calls[0])
        fuzzyCompare(vms.timelineVM.pxPerMs, bar.pxPerMsFor(slider.value, 0.041, 0.82), 1e-9)
        verify(slider.value > 40 && slider.value < 60, "value " + slider.value)
    }

    // ---- States

    function test_trimFocusDimsTheWholeBarUnlessTheMaskHoldsIt() {
        makeBar()
        EditorSession.trimClipId = "clipA"
        compare(bar.enabled, false)
        tryCompare(bar, "opacity", 0.3, 1000)
        mouseClick(find("undoButton"))
        compare(EditorSession.log.calls, [], "nothing reacts")
        EditorSession.maskPanelTargetUuid = "pip1"
        EditorSession.maskPanelActive = true
        compare(bar.enabled, true, "mask focus wins over a stale trim target")
        tryCompare(bar, "opacity", 1, 1000)
        compare(find("leftGroup").visible, false)
        compare(find("rightGroup").visible, false)
        compare(find("prevEditButton").visible, false)
        compare(find("playButton").visible, true)
    }

    function test_maskPlayAlternatesAndStaysInsideTheClip() {
        makeBar()
        EditorSession.sliceStart = 1000
        EditorSession.sliceEnd = 3000
        EditorSession.playheadMs = 1500
        EditorSession.maskPanelTargetUuid = "pip1"
        EditorSession.maskPanelActive = true
        const play = find("playButton")
        compare(play.enabled, true)
        bar.playClicked()
        compare(EditorSession.log.calls, ["playSegmentMs:1500,2999"], "from the playhead to 1 ms inside the end")
        EditorSession.keyframes.segmentPlaying = false // stopped at the segment end by itself
        bar.playClicked()
        compare(EditorSession.log.calls[1], "playSegmentMs:1000,2999", "then replays from the clip's start")
        EditorSession.playing = true // the icon re-reads the segment state
        verify(String(play.iconSource).endsWith("pause.svg"))
        bar.playClicked()
        compare(EditorSession.log.calls[2], "stopSegmentPlay")
        EditorSession.playing = false
        bar.playClicked()
        compare(EditorSession.log.calls[3], "playSegmentMs:1500,2999", "after a stop it plays from the playhead again")

        // A playhead outside the clip: play starts inside the segment.
        EditorSession.log.clear()
        EditorSession.keyframes.segmentPlaying = false
        EditorSession.maskPanelActive = false
        EditorSession.maskPanelActive = true
        EditorSession.playheadMs = 200
        bar.playClicked()
        compare(EditorSession.log.calls, ["playSegmentMs:1000,2999"], "before the clip")
        EditorSession.keyframes.segmentPlaying = false
        EditorSession.maskPanelActive = false
        EditorSession.maskPanelActive = true
        EditorSession.playheadMs = 4000
        bar.playClicked()
        compare(EditorSession.log.calls[1], "playSegmentMs:2999,2999", "after the clip")

        EditorSession.log.clear()
        EditorSession.keyframes.segmentPlaying = false
        EditorSession.sliceEnd = -1
        bar.playClicked()
        compare(EditorSession.log.calls, [], "an unknown clip plays nothing")
        EditorSession.sliceStart = 2000
        EditorSession.sliceEnd = 2000
        bar.playClicked()
        compare(EditorSession.log.calls, ["playSegmentMs:2000,2000"], "an empty clip stops at its start")
    }

    function test_keyframeDiamond() {
        makeBar()
        const diamond = find("maskKeyframeBtn")
        const adds = spyComp.createObject(tc, { target: bar, signalName: "maskKeyframeAddRequested" })
        const removes = spyComp.createObject(tc, { target: bar, signalName: "maskKeyframeRemoveRequested" })
        EditorSession.maskPanelTargetUuid = "pip1"
        EditorSession.maskPanelActive = true
        compare(diamond.visible, true)
        verify(String(find("diamondIcon").source).endsWith("keyframe_add.svg"))
        mouseClick(diamond)
        compare(adds.count, 1)
        compare(adds.signalArguments[0][0], "pip1")
        EditorSession.keyframes.keyframeAtPlayhead = true
        EditorSession.playheadMs = 10 // the playhead moved onto a keyframe
        verify(String(find("diamondIcon").source).endsWith("keyframe_remove.svg"))
        mouseClick(diamond)
        compare(removes.count, 1)
        bar.suppressMaskKeyframeButton = true
        compare(diamond.visible, false, "never with the mosaic or magnifier sheet")
        adds.destroy()
        removes.destroy()
    }

    // ---- Tracks popup

    function test_tracksPopupFlipsOneFlagAndCloses() {
        makeBar()
        const popup = find("visibilityPopup")
        const button = find("tracksButton")
        mouseClick(button)
        tryCompare(popup, "opened", true)
        const at = button.mapToItem(popup.parent, 0, button.height + 6)
        compare(popup.x, Math.round(at.x))
        compare(popup.y, Math.round(at.y))
        compare(popup.height, 102)
        const shot = grabImage(win.contentItem)
        shot.save(screenshotDir + "/transport_bar_tracks_popup.png")
        mouseClick(findChild(popup.contentItem, "textRow"))
        tryCompare(popup, "visible", false)
        compare(EditorSession.log.calls, ["controlBar.text:true"])
        compare(vms.controlBarVM.musicTrackVisible, true)

        mouseClick(button)
        tryCompare(popup, "opened", true)
        compare(findChild(popup.contentItem, "textRow").active, true, "the check marks show the current flags")
        windowKeys.click(win, Qt.Key_Escape)
        tryCompare(popup, "visible", false)
        compare(EditorSession.log.calls.length, 1, "Escape changes nothing")

        mouseClick(button)
        tryCompare(popup, "opened", true)
        mouseMove(bar, 300, 24)
        mouseClick(bar, 300, 24)
        tryCompare(popup, "visible", false, 1000, "a press outside closes it")
        mouseMove(button, 5, 5)
        mouseClick(button)
        tryCompare(popup, "opened", true)
        mouseClick(button)
        tryCompare(popup, "visible", false, 1000, "the Tracks button closes it")
        wait(100)
        compare(popup.visible, false, "and does not open it again")
        compare(EditorSession.log.calls.length, 1)
    }

    function test_subtitleFileArrivesAsALocalPath() {
        makeBar()
        bar._onSubtitleFileChosen("file:///subs/a%23b.srt")
        compare(EditorSession.log.calls, ["editor.importSubtitle:/subs/a#b.srt"])
    }

    function test_screenshot() {
        makeBar()
        const shot = grabImage(win.contentItem)
        shot.save(screenshotDir + "/transport_bar.png")
        verify(Qt.colorEqual(shot.pixel(5, 0), Theme.timelineDividerHairline), "the hairline on top")
        verify(Qt.colorEqual(shot.pixel(5, 20), Theme.bgPanel))
    }
}
