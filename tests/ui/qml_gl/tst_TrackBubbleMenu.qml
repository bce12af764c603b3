import QtQuick
import QtQuick.Window
import QtTest
import JX

// The bubble menu over the clip in edit mode: cells, sizes and colours per
// kind of clip, the usable cells, the frozen look while it fades, the one
// dispatch map, the Curve glyph's preset lookup, and a screenshot over a
// main-track clip.
TestCase {
    id: tc
    name: "TrackBubbleMenu"
    when: windowShown

    Component {
        id: hostWindow
        Window {
            width: 600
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
    property var bubble: null

    function makeBubble(props) {
        win = hostWindow.createObject(null)
        const component = Qt.createComponent("qrc:/qt/qml/JX/TrackBubbleMenu.qml")
        compare(component.status, Component.Ready, component.errorString())
        bubble = component.createObject(win.contentItem, props || {})
        verify(bubble !== null)
        return bubble
    }

    function init() {
        EditorSession.clipEdit.onlyMainSlice = false
        EditorSession.clipEdit.blankSlice = false
        EditorSession.clipEdit.textLocked = false
    }

    function cleanup() {
        if (bubble)
            bubble.destroy()
        if (win)
            win.destroy()
        bubble = win = null
        wait(0)
    }

    function test_layoutTable_data() {
        return [
            { tag: "main video", props: { trackKind: 1 }, cells: ["replace", "keyframe", "keyframe_curve", "lock", "duplicate", "delete"], width: 310, fill: "#ffcc01", folder: "black" },
            { tag: "overlay photo", props: { trackKind: 2, clipOnPipTrack: true }, cells: ["replace", "keyframe", "keyframe_curve", "lock", "duplicate", "delete"], width: 310, fill: "#0f58ba", folder: "white" },
            { tag: "music", props: { trackKind: 3 }, cells: ["keyframe", "lock", "duplicate", "delete"], width: 210, fill: "#634fdf", folder: "white" },
            { tag: "sound effect", props: { trackKind: 3, isSoundFx: true }, cells: ["keyframe", "lock", "duplicate", "delete"], width: 210, fill: "#8f3eaa", folder: "white" },
            { tag: "voice-over", props: { trackKind: 3, isVoice: true, isSoundFx: true }, cells: ["keyframe", "lock", "duplicate", "delete"], width: 210, fill: "#d14949", folder: "white" },
            { tag: "text", props: { trackKind: 4 }, cells: ["edit_write", "keyframe", "keyframe_curve", "lock", "duplicate", "delete"], width: 310, fill: "#127a7b", folder: "white" },
            { tag: "date text preset", props: { trackKind: 4 }, textLocked: true, cells: ["keyframe", "keyframe_curve", "lock", "duplicate", "delete"], width: 260, fill: "#127a7b", folder: "white" },
            { tag: "auto caption", props: { trackKind: 4, subtitleAutoCaption: true }, cells: ["edit_write", "keyframe", "keyframe_curve", "lock", "duplicate", "delete"], width: 310, fill: "#bf8e33", folder: "white" },
            { tag: "mosaic, even off the overlay flag", props: { trackKind: 5 }, cells: ["mosaic_edit", "keyframe", "keyframe_curve", "lock", "duplicate", "delete"], width: 310, fill: "#0f58ba", folder: "white" },
            { tag: "magnifier", props: { trackKind: 6, clipOnPipTrack: true }, cells: ["magnifier_edit", "keyframe", "keyframe_curve", "lock", "duplicate", "delete"], width: 310, fill: "#0f58ba", folder: "white" },
            { tag: "locked main video", props: { trackKind: 1, locked: true }, cells: ["unlock"], width: 60, fill: "#ffcc01", folder: "black" },
            { tag: "locked voice-over", props: { trackKind: 3, isVoice: true, locked: true }, cells: ["unlock"], width: 60, fill: "#d14949", folder: "white" }
        ]
    }

    function test_layoutTable(data) {
        EditorSession.clipEdit.textLocked = !!data.textLocked
        const props = { clipId: "c1" }
        for (const k in data.props)
            props[k] = data.props[k]
        makeBubble(props)
        compare(bubble.active, true)
        compare(bubble.cellIds, data.cells)
        compare(bubble.width, data.width)
        compare(bubble.height, 46)
        verify(Qt.colorEqual(bubble.fillColor, data.fill), String(bubble.fillColor))
        compare(bubble.iconFolder, "editor/trackbubble/" + data.folder)
        verify(Qt.colorEqual(bubble.glyphColor, data.folder === "black" ? "#000000" : "#ffffff"))
    }

    function test_noCellSetMeansHidden() {
        makeBubble({ clipId: "c1", trackKind: 0 })
        compare(bubble.active, false)
        compare(bubble.cellIds, [])
        tryCompare(bubble, "visible", false)
    }

    function test_deleteAndDuplicateFollowTheControllers() {
        EditorSession.clipEdit.onlyMainSlice = true
        EditorSession.clipEdit.blankSlice = true
        makeBubble({ clipId: "c1", trackKind: 1 })
        const del = findChild(bubble, "cell_delete")
        const dup = findChild(bubble, "cell_duplicate")
        compare(del.usable, false, "the main track keeps one clip")
        compare(del.opacity, 0.4)
        compare(dup.usable, false, "a blank placeholder is not duplicated")
        const deletes = spyComp.createObject(tc, { target: bubble, signalName: "deleteClicked" })
        mouseClick(del)
        compare(deletes.count, 0)
        EditorSession.clipEdit.onlyMainSlice = false
        EditorSession.sliceTopologyRevision = EditorSession.sliceTopologyRevision + 1
        compare(del.usable, true, "asked again when the topology changes")
        mouseClick(del)
        compare(deletes.count, 1)
        deletes.destroy()
    }

    function test_everyCellDispatchesItsSignal_data() {
        return [
            { tag: "replace", kind: 1, cell: "replace", signal: "replaceClicked" },
            { tag: "keyframe", kind: 1, cell: "keyframe", signal: "keyframeClicked" },
            { tag: "curve", kind: 1, cell: "keyframe_curve", signal: "keyframeCurveClicked", curve: true },
            { tag: "lock", kind: 3, cell: "lock", signal: "lockClicked" },
            { tag: "duplicate", kind: 3, cell: "duplicate", signal: "duplicateClicked" },
            { tag: "text edit", kind: 4, cell: "edit_write", signal: "editClicked" },
            { tag: "mosaic edit", kind: 5, cell: "mosaic_edit", signal: "mosaicEditClicked" },
            { tag: "magnifier edit", kind: 6, cell: "magnifier_edit", signal: "magnifierEditClicked" }
        ]
    }

    function test_everyCellDispatchesItsSignal(data) {
        makeBubble({ clipId: "c1", trackKind: data.kind, keyframeCurveEnabled: !!data.curve })
        const spy = spyComp.createObject(tc, { target: bubble, signalName: data.signal })
        mouseClick(findChild(bubble, "cell_" + data.cell))
        compare(spy.count, 1)
        spy.destroy()
    }

    function test_curveNeedsTwoKeyframes() {
        makeBubble({ clipId: "c1", trackKind: 1, keyframeCurveEnabled: false })
        const spy = spyComp.createObject(tc, { target: bubble, signalName: "keyframeCurveClicked" })
        mouseClick(findChild(bubble, "cell_keyframe_curve"))
        compare(spy.count, 0)
        spy.destroy()
    }

    function test_unknownActionOnlyLogs() {
        makeBubble({ clipId: "c1", trackKind: 1 })
        const spies = ["lockClicked", "deleteClicked", "editClicked", "replaceClicked"].map(
            n => spyComp.createObject(tc, { target: bubble, signalName: n }))
        bubble.dispatchAction("bogus")
        for (const spy of spies) {
            compare(spy.count, 0, spy.signalName)
            spy.destroy()
        }
    }

    function test_fadingBubbleKeepsItsLook() {
        makeBubble({ clipId: "c1", trackKind: 3, isVoice: true })
        wait(0) // the snapshot runs at the end of the turn
        tryCompare(bubble, "opacity", 1, 1000)
        // A delete clears every input in one cascade.
        bubble.trackKind = 0
        bubble.isVoice = false
        bubble.clipId = ""
        compare(bubble.active, false)
        verify(Qt.colorEqual(bubble.fillColor, "#d14949"), "no yellow flash while it fades")
        compare(bubble.cellIds, ["keyframe", "lock", "duplicate", "delete"])
        compare(findChild(findChild(bubble, "cell_delete"), "cellArea").enabled, false, "no clicks while fading")
        tryCompare(bubble, "visible", false, 1000)
    }

    function test_curvePresetLookup() {
        makeBubble({ clipId: "c1", trackKind: 1, presets: [
            { curveType: 0, segments: [] }, { curveType: 101, segments: [] }, { curveType: 100, segments: [] } ] })
        compare(bubble._presetForCurveType(1).curveType, 101)
        compare(bubble._presetForCurveType(3).curveType, 100)
        compare(bubble._presetForCurveType(2).curveType, 0, "no ease-out preset: linear")
        bubble.presets = []
        compare(bubble._presetForCurveType(1), null)
    }

    function test_twoLineLabelsWidenEveryCell() {
        makeBubble({ clipId: "c1", trackKind: 1 })
        compare(bubble.cellWidth, 46)
        const lineHeight = bubble._lineHeight
        bubble.presets = []
        // A label that wraps at 46 px switches every cell to the two-line size.
        findChild(findChild(bubble, "cell_lock"), "label").text = "Verrouiller maintenant"
        tryCompare(bubble, "cellWidth", 58)
        compare(bubble.width, 382)
        compare(bubble.height, 29 + Math.ceil(2 * lineHeight) + (46 - 29 - Math.ceil(lineHeight)))
    }

    // The bubble over a main-track clip, 10 px above the row.
    function test_screenshotOverAMainTrackClip() {
        win = hostWindow.createObject(null)
        const row = Qt.createQmlObject('import QtQuick; Rectangle { x: 150; y: 120; width: 300; height: 40; radius: 4; color: "#2A2C31"; border.color: "#FFCC01"; border.width: 2 }', win.contentItem)
        const component = Qt.createComponent("qrc:/qt/qml/JX/TrackBubbleMenu.qml")
        bubble = component.createObject(win.contentItem, { clipId: "c1", trackKind: 1, keyframeCurveEnabled: true,
                                                           keyframeAtPlayhead: true })
        bubble.x = Math.max(0, (win.width - bubble.width) / 2)
        bubble.y = row.y - bubble.height - 10
        tryCompare(bubble, "opacity", 1, 1000)
        wait(200)
        const shot = grabImage(win.contentItem)
        shot.save(screenshotDir + "/bubble_over_main_clip.png")
        verify(Qt.colorEqual(shot.pixel(bubble.x + 3, bubble.y + 23), "#ffcc01"), "the main-track yellow")
        row.destroy()
    }
}
