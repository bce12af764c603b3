import QtQuick
import QtQuick.Window
import QtTest
import JX

// The track header column in a real window: which cells show for which
// tracks, which are enabled, what a click asks for, that removing an added
// lane asks first, and that cells stay level with the host's rows.
TestCase {
    id: tc
    name: "TrackHeaderColumn"
    when: windowShown

    function logged(name, args) {
        EditorSession.log.add(name, args === undefined ? [] : args)
    }

    Component {
        id: fakeControlBar
        QtObject {
            property bool musicTrackVisible: true
            property bool textTrackVisible: true
            property bool photoTrackVisible: true
        }
    }
    Component {
        id: fakeTimeline
        QtObject {
            property int audioTrackCount: 2
            property int subtitleTrackCount: 1
            property int videoTrackCount: 3
            function audioTrackUuidAt(i) { return "audio" + i }
            function subtitleTrackUuidAt(i) { return "text" + i }
            function videoTrackUuidAt(i) { return "video" + i }
        }
    }
    // The host's rows: one repeater per kind, rows of a settable height.
    Component {
        id: rows
        Column {
            property alias audio: audioRows
            property alias text: textRows
            property alias pip: pipRows
            property real rowHeight: 20
            Repeater { id: audioRows; model: 2; Rectangle { width: 10; height: 20 } }
            Repeater { id: textRows; model: 1; Rectangle { width: 10; height: 42 } }
            Repeater { id: pipRows; model: 2; Rectangle { width: 10; height: 20 } }
        }
    }
    Component {
        id: hostWindow
        Window {
            width: 400
            height: 300
            visible: true
            color: "#1C1E21"
        }
    }
    Component {
        id: spyComp
        SignalSpy {}
    }

    property var win: null
    property var col: null
    property var bar: null
    property var timeline: null
    property var host: null

    function makeColumn(withRows) {
        win = hostWindow.createObject(null)
        bar = fakeControlBar.createObject(tc)
        timeline = fakeTimeline.createObject(tc)
        const props = { controlBarVM: bar, timelineVM: timeline }
        if (withRows) {
            host = rows.createObject(win.contentItem, { x: 200 })
            props.audioRowsRepeater = host.audio
            props.subtitleRowsRepeater = host.text
            props.pipRowsRepeater = host.pip
        }
        const component = Qt.createComponent("qrc:/qt/qml/JX/TrackHeaderColumn.qml")
        compare(component.status, Component.Ready, component.errorString())
        col = component.createObject(win.contentItem, props)
        verify(col !== null)
        win.requestActivate()
        tryCompare(win, "active", true)
        EditorSession.log.clear()
        return col
    }

    function init() {
        EditorSession.projectDurationMs = 5000
        EditorSession.trimClipId = ""
        EditorSession.playing = false
        EditorSession.mainVideoEmbeddedAudioMuted = false
    }

    function cleanup() {
        for (const o of [col, host, win, bar, timeline]) {
            if (o)
                o.destroy()
        }
        col = host = win = bar = timeline = null
        wait(0)
    }

    function cells() {
        const names = []
        for (let i = 0; i < col.children.length; ++i) {
            const c = col.children[i]
            if (c.objectName && c.visible && c.objectName.endsWith("Cell") || /Cell\d+$/.test(c.objectName) && c.visible)
                names.push(c.objectName)
        }
        return names
    }

    function cell(name) {
        const c = findChild(col, name)
        verify(c !== null, name)
        return c
    }

    function test_cellsFollowTheTracks_data() {
        return [
            { tag: "every kind shown", state: {},
              cells: ["audioCell0", "audioCell1", "textCell0", "pipCell0", "pipCell1", "videoCell", "soundCell"] },
            { tag: "music hidden takes the sound cell too", state: { music: false },
              cells: ["textCell0", "pipCell0", "pipCell1", "videoCell"] },
            { tag: "no overlay lane shows a placeholder", state: { videoTracks: 1 },
              cells: ["audioCell0", "audioCell1", "textCell0", "pipCell0", "videoCell", "soundCell"] },
            { tag: "text and overlay hidden", state: { text: false, pip: false },
              cells: ["audioCell0", "audioCell1", "videoCell", "soundCell"] }
        ]
    }

    function test_cellsFollowTheTracks(data) {
        makeColumn(false)
        if (data.state.music === false) bar.musicTrackVisible = false
        if (data.state.text === false) bar.textTrackVisible = false
        if (data.state.pip === false) bar.photoTrackVisible = false
        if (data.state.videoTracks !== undefined) timeline.videoTrackCount = data.state.videoTracks
        compare(cells(), data.cells)
    }

    function test_enableRules() {
        makeColumn(false)
        EditorSession.projectDurationMs = 0
        for (const name of ["audioCell0", "textCell0", "pipCell0"])
            compare(findChild(cell(name), "button").enabled, false, name + " needs a main track")
        for (const name of ["videoCell", "soundCell"])
            compare(findChild(cell(name), "button").enabled, true, name)
        EditorSession.trimClipId = "clipA"
        compare(col.enabled, false, "inert during trim focus")
        tryCompare(col, "opacity", 0.3, 1000)
    }

    function test_clicks_data() {
        return [
            { tag: "music", cell: "audioCell0", signal: "addMusicClicked", args: [] },
            { tag: "text", cell: "textCell0", signal: "addTextClicked", args: [""] },
            { tag: "newest overlay lane at the top", cell: "pipCell0", signal: "addPhotoClicked", args: ["video2"] },
            { tag: "lane 1 above the main row", cell: "pipCell1", signal: "addPhotoClicked", args: ["video1"] },
            { tag: "main video", cell: "videoCell", signal: "addVideoClicked", args: [] }
        ]
    }

    function test_clicks(data) {
        makeColumn(false)
        EditorSession.playing = true
        const spy = spyComp.createObject(tc, { target: col, signalName: data.signal })
        mouseClick(findChild(cell(data.cell), "button"))
        compare(spy.count, 1)
        compare(Array.prototype.slice.call(spy.signalArguments[0]), data.args)
        compare(EditorSession.log.calls, ["pause"], "playback pauses first")
        spy.destroy()
    }

    function test_soundCellToggles() {
        makeColumn(false)
        const sound = cell("soundCell")
        compare(sound.tooltip, "Mute")
        mouseClick(findChild(sound, "button"))
        compare(EditorSession.log.calls, ["toggleMainVideoEmbeddedAudioMuted"])
        compare(sound.tooltip, "Unmute")
        verify(sound.iconFile.endsWith("audio_off.svg"))
    }

    function test_addedLaneAsksBeforeItIsRemoved() {
        makeColumn(false)
        const extra = cell("audioCell1")
        verify(extra.iconFile.endsWith("remove_track.svg"), "its own icon, not the add icon")
        compare(extra.tooltip, "Remove Track")
        const removals = spyComp.createObject(tc, { target: col, signalName: "removeAudioTrackRequested" })
        const confirm = findChild(col, "removeTrackConfirm")
        mouseClick(findChild(extra, "button"))
        tryCompare(confirm, "opened", true)
        compare(removals.count, 0, "nothing removed before the answer")
        confirm.cancelled()
        confirm.close()
        compare(removals.count, 0)
        mouseClick(findChild(extra, "button"))
        tryCompare(confirm, "opened", true)
        confirm.accepted()
        compare(removals.count, 1)
        compare(removals.signalArguments[0][0], "audio1")
        removals.destroy()
    }

    function test_cellsStayLevelWithTheRows() {
        makeColumn(true)
        compare(cell("audioCell0").height, 20)
        compare(cell("textCell0").height, 42, "an expanded text track")
        host.text.itemAt(0).height = 64
        compare(cell("textCell0").height, 64, "follows the row live")
        compare(cell("videoCell").height, Theme.trackRowMain, "no main row given: the fallback")
        const shot = grabImage(win.contentItem)
        shot.save(screenshotDir + "/track_header_column.png")
    }

    // ---- The cover card beside the column

    function test_coverCard() {
        win = hostWindow.createObject(null)
        EditorSession.coverType = 0
        EditorSession.coverUrl = ""
        const component = Qt.createComponent("qrc:/qt/qml/JX/CoverHeaderButton.qml")
        compare(component.status, Component.Ready, component.errorString())
        const button = component.createObject(win.contentItem, { x: 20, y: 20 })
        const clicks = spyComp.createObject(tc, { target: button, signalName: "clicked" })
        const image = findChild(button, "coverImage")

        EditorSession.projectDurationMs = 0
        tryCompare(button, "opacity", 0.3, 1000)
        mouseClick(button)
        compare(clicks.count, 0, "an empty project: dimmed and inert")

        EditorSession.projectDurationMs = 5000
        tryCompare(button, "opacity", 1, 1000)
        mouseClick(button)
        compare(clicks.count, 1)
        compare(image.visible, false, "no cover pinned: no image")

        // A pinned cover shows once the session announces it, not before.
        EditorSession.coverUrl = "file:///project/Cover/cover.png?v=1"
        EditorSession.coverType = 1
        compare(image.visible, false)
        EditorSession.emitCoverChanged()
        compare(image.visible, true)
        compare(String(image.source), "file:///project/Cover/cover.png?v=1")
        EditorSession.coverType = 0
        EditorSession.emitCoverChanged()
        compare(image.visible, false, "after a reset no image again")

        EditorSession.trimClipId = "clipA"
        mouseClick(button)
        compare(clicks.count, 1, "inert in trim mode")
        clicks.destroy()
        button.destroy()
    }
}
