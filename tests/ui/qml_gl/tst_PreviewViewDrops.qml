import QtQuick
import QtTest
import JX

// Drops on the preview canvas, from the drag to the view-model call: media
// files imported into an empty project, the destination panel over a
// project with content routing each cell to its call, refused drags and
// drops, and title-template and sticker tiles placed at the drop point.
// The view is 1024 x 556, so its canvas drop area is 1000 x 500 at (12, 12).
Item {
    id: host
    width: 1024
    height: 556

TestCase {
    id: tc
    name: "PreviewViewDrops"
    when: windowShown

    property var view: null
    property var editor: null
    property var replacer: null
    property var texts: null
    property var stickers: null
    property var calls: []

    readonly property string a: "file:///media/a.mp4"
    readonly property string b: "file:///media/b.png"
    readonly property string c: "file:///media/c.mov"
    readonly property string notes: "file:///media/notes.txt"

    // Cell centres of the 1000 x 500 panel, in drop-area coordinates.
    readonly property var cellPoint: ({
        1: [100, 250], 2: [900, 250], 3: [500, 250], 4: [500, 70], 5: [350, 420], 6: [650, 420]
    })

    function record(name, args) {
        calls.push(name + "(" + args.map(x => Array.isArray(x) ? "[" + x.join(",") + "]" : String(x)).join(";")
                   + ")")
    }

    Component {
        id: fakeEditor
        QtObject {
            property string target: "clipA"
            property var flags: [true, true, true, true, true, true]
            function resolveDropTargetClipUuid() { tc.record("resolve", []); return target }
            function dropDestinationAvailability(uuid, paths) {
                tc.record("availability", [uuid, paths])
                return flags
            }
            function dispatchCanvasDropBatch(uuid, paths, dest) {
                tc.record("dispatch", [uuid, paths, dest])
                return true
            }
            function importVideoOrPhotoFileToTrack(path, track, ms, fromDrag) {
                tc.record("importOne", [path, track, ms, fromDrag])
            }
            function importBatchToMainTrack(paths, ms) { tc.record("importBatch", [paths, ms]) }
        }
    }
    Component {
        id: fakeReplacer
        QtObject {
            function requestReplace(uuid, path) { tc.record("requestReplace", [uuid, path]); return true }
            function notifyReplaceRejectedIfTooShort(uuid, path) {
                tc.record("tooShort", [uuid, path])
                return true
            }
        }
    }
    Component {
        id: fakeTexts
        QtObject {
            function insertTemplateAt(md5, x, y) { tc.record("template", [md5, x.toFixed(3), y.toFixed(3)]) }
            function insertDefaultStyleAt(type, x, y) {
                tc.record("defaultStyle", [type, x.toFixed(3), y.toFixed(3)])
            }
        }
    }
    Component {
        id: fakeStickers
        QtObject {
            function insertItemAt(id, x, y) { tc.record("sticker", [id, x.toFixed(3), y.toFixed(3)]) }
        }
    }
    Component {
        id: dragSource
        Item {
            width: 1
            height: 1
            Drag.hotSpot.x: 0
            Drag.hotSpot.y: 0
        }
    }

    function makeView(durationMs, props) {
        EditorSession.projectDurationMs = durationMs
        EditorSession.setPlaybackAttached(true)
        EditorSession.fakePlayback().clearSeeks()
        calls = []
        editor = fakeEditor.createObject(tc)
        replacer = fakeReplacer.createObject(tc)
        texts = fakeTexts.createObject(tc)
        stickers = fakeStickers.createObject(tc)
        const init = {
            previewVM: viewModels.newPreviewViewModel(),
            editorVM: editor,
            clipListModel: tc,
            replaceTrimVM: replacer,
            textVM: texts,
            elementsVM: stickers,
            width: 1024,
            height: 556
        }
        for (const k in props)
            init[k] = props[k]
        const component = Qt.createComponent("qrc:/qt/qml/JX/PreviewView.qml")
        compare(component.status, Component.Ready, component.errorString())
        view = component.createObject(host, init)
        verify(view !== null)
        const area = findChild(view, "canvasDropArea")
        verify(area !== null)
        compare(area.width, 1000)
        compare(area.height, 500)
        // Tile drops convert through the published item size.
        tryVerify(() => !view.previewVM || view.previewVM.previewItemSize.width === 1000)
        return view
    }

    function cleanup() {
        if (view)
            view.destroy()
        view = null
        EditorSession.projectDurationMs = 0
        EditorSession.setPlaybackAttached(false)
        wait(0)
    }

    function area() { return findChild(view, "canvasDropArea") }
    function panel() { return findChild(view, "dropDestPanel") }
    function highlight() { return findChild(view, "canvasDropHighlight") }
    function callsNamed(name) { return calls.filter(s => s.startsWith(name + "(")) }

    // An in-app drag of `keys` that enters the canvas at drop-area point
    // (x, y); move it with moveDrag (delivered on the next event-loop pass),
    // end it with dropDrag or leaveDrag.
    function startDrag(keys, x, y) {
        const p = area().mapToItem(host, x, y)
        const src = dragSource.createObject(host, { x: p.x, y: p.y })
        src.Drag.keys = keys
        src.Drag.active = true
        return src
    }
    function moveDrag(src, x, y) {
        const p = area().mapToItem(host, x, y)
        src.x = p.x
        src.y = p.y
    }
    function dropDrag(src) {
        const action = src.Drag.drop()
        src.Drag.active = false
        src.destroy()
        return action
    }
    function leaveDrag(src) {
        src.Drag.active = false
        src.destroy()
    }
    function mediaKeys(urls) { return ["text/uri-list"].concat(urls) }
    function paths(urls) { return urls.map(u => u.substring("file://".length)).join(",") }

    // ---- empty project

    function test_emptyProjectImportsWithoutPanel_data() {
        return [
            { tag: "one file", urls: [tc.a], want: ["importOne(/media/a.mp4;;-1;true)"], seeks: 0 },
            { tag: "three files are one batch and the playhead returns to 0", urls: [tc.a, tc.b, tc.c],
              want: ["importBatch([/media/a.mp4,/media/b.png,/media/c.mov];-1)"], seeks: 1 },
            { tag: "a text file among them is left out", urls: [tc.notes, tc.b],
              want: ["importOne(/media/b.png;;-1;true)"], seeks: 0 },
        ]
    }
    function test_emptyProjectImportsWithoutPanel(d) {
        makeView(0)
        const src = startDrag(mediaKeys(d.urls), 500, 250)
        verify(area().containsDrag)
        verify(highlight().visible, "the highlight shows while the drag is over an empty project")
        verify(!panel().visible, "no panel without content")
        compare(dropDrag(src), Qt.CopyAction)
        compare(calls, d.want)
        compare(EditorSession.fakePlayback().seeks.length, d.seeks)
        if (d.seeks)
            compare(EditorSession.fakePlayback().seeks[0], 0)
    }

    // ---- a project with content

    function test_panelShowsOverContentAndAsksWithTheMediaPaths() {
        makeView(10000)
        const src = startDrag(mediaKeys([tc.b, tc.notes, tc.a]), 500, 250)
        verify(panel().visible)
        verify(!highlight().visible)
        compare(calls, ["resolve()", "availability(clipA;[/media/b.png,/media/a.mp4])"])
        compare(panel().destination, panel().destAtCursor)
        moveDrag(src, 100, 250)
        tryCompare(panel(), "destination", panel().destBefore)
        compare(callsNamed("availability").length, 1, "the same file count asks once: " + calls.join(" "))
        leaveDrag(src)
        verify(!panel().visible)
        compare(panel().destination, panel().destNone)
        compare(area().activeDragTargetUuid, "")
        compare(callsNamed("dispatch").length, 0)
    }

    // Each cell with every destination available: where the files go.
    function test_dropOnEachCellRoutesToItsCall_data() {
        return [
            { tag: "before: reversed so they land in drop order", dest: 1, urls: [tc.a, tc.b, tc.c],
              want: ["dispatch(clipA;[/media/c.mov,/media/b.png,/media/a.mp4];1)"] },
            { tag: "after: reversed", dest: 2, urls: [tc.a, tc.b],
              want: ["dispatch(clipA;[/media/b.png,/media/a.mp4];2)"] },
            { tag: "insert at cursor", dest: 3, urls: [tc.a, tc.b],
              want: ["dispatch(clipA;[/media/a.mp4,/media/b.png];3)"] },
            { tag: "overlay", dest: 4, urls: [tc.a, tc.b],
              want: ["dispatch(clipA;[/media/a.mp4,/media/b.png];4)"] },
            { tag: "replace goes through the replace-and-trim view model", dest: 5, urls: [tc.a],
              want: ["requestReplace(clipA;/media/a.mp4)"] },
            { tag: "cover", dest: 6, urls: [tc.a],
              want: ["dispatch(clipA;[/media/a.mp4];6)"] },
            { tag: "replace with two files is refused", dest: 5, urls: [tc.a, tc.b], want: [] },
            { tag: "cover with two files is refused", dest: 6, urls: [tc.a, tc.b], want: [] },
        ]
    }
    function test_dropOnEachCellRoutesToItsCall(d) {
        makeView(10000)
        // Enters over another cell and moves to this one: the drop comes
        // only if every move was taken.
        const from = cellPoint[d.dest === 3 ? 4 : 3]
        const src = startDrag(mediaKeys(d.urls), from[0], from[1])
        const pt = cellPoint[d.dest]
        moveDrag(src, pt[0], pt[1])
        tryCompare(panel(), "destination", d.dest)
        calls = []
        compare(dropDrag(src), d.want.length > 0 ? Qt.CopyAction : Qt.IgnoreAction)
        compare(calls, d.want)
        compare(panel().destination, panel().destNone)
        compare(area()._lastDropDest, panel().destNone)
        compare(area()._lastDropTargetUuid, "")
    }

    function test_unavailableCellIsRedAndRefusesTheDrop() {
        makeView(10000)
        editor.flags = [true, true, true, true, false, true]
        const src = startDrag(mediaKeys([tc.a]), 500, 70)
        moveDrag(src, 350, 420)
        tryCompare(panel(), "destination", panel().destReplace)
        verify(Qt.colorEqual(findChild(panel(), "dropDestReplace").color, Theme.dropDestDisabledBg))
        calls = []
        compare(dropDrag(src), Qt.IgnoreAction)
        // Only the too-short check, which tells the user when that is the reason.
        compare(calls, ["tooShort(clipA;/media/a.mp4)"])

        editor.flags = [true, true, true, false, true, true]
        const over = startDrag(mediaKeys([tc.a, tc.b]), 500, 70)
        calls = []
        compare(dropDrag(over), Qt.IgnoreAction)
        compare(calls, [], "an unavailable overlay cell imports nothing")
    }

    // The hovered cell over the rendered canvas: blue while available, red
    // while not, the others dark; nothing of the view is drawn above it.
    function test_hoveredCellColoursTheCanvas_data() {
        return [
            { tag: "available", flags: [true, true, true, true, true, true], blue: true, shot: "preview_drop_available.png" },
            { tag: "unavailable", flags: [true, true, true, true, false, true], blue: false, shot: "preview_drop_refused.png" },
        ]
    }
    function test_hoveredCellColoursTheCanvas(d) {
        makeView(10000)
        editor.flags = d.flags
        const src = startDrag(mediaKeys([tc.a]), 350, 420)
        compare(panel().destination, panel().destReplace)
        verify(waitForRendering(view))
        const shot = grabImage(host)
        shot.save(screenshotDir + "/" + d.shot)
        // Points clear of the labels, in window pixels: the area starts at (12, 12).
        const hovered = shot.pixel(12 + 300, 12 + 380)
        const other = shot.pixel(12 + 400, 12 + 200)
        if (d.blue)
            verify(hovered.b > hovered.r + 0.2 && hovered.b > 0.3, "blue: " + hovered)
        else
            verify(hovered.r > hovered.b + 0.2 && hovered.r > 0.3, "red: " + hovered)
        verify(Math.max(other.r, other.g, other.b) < 0.2, "the other cells stay dark: " + other)
        leaveDrag(src)
    }

    function test_noTargetShowsTheHighlightAndRefusesTheDrop() {
        makeView(10000)
        editor.target = ""
        const src = startDrag(mediaKeys([tc.a]), 500, 250)
        verify(highlight().visible)
        verify(!panel().visible)
        compare(callsNamed("availability").length, 0)
        calls = []
        compare(dropDrag(src), Qt.IgnoreAction)
        // The drop looks for a target once more, finds none, and refuses.
        compare(calls, ["resolve()"])
    }

    function test_refusedDrags_data() {
        return [
            { tag: "audio-library row with a video file",
              keys: ["text/uri-list", "application/x-jx-audio-clip-name=Beats", "file:///media/song.mp4"] },
            { tag: "only a text file", keys: ["text/uri-list", "file:///media/notes.txt"] },
            { tag: "a web link", keys: ["text/uri-list", "https://example.com/a.mp4"] },
        ]
    }
    function test_refusedDrags(d) {
        makeView(10000)
        const src = startDrag(d.keys, 500, 250)
        verify(!area().containsDrag)
        verify(!panel().visible)
        verify(!highlight().visible)
        compare(dropDrag(src), Qt.IgnoreAction)
        compare(calls, [])
        // A drop delivered after a refused entry is still ignored.
        view._canvasDropped(fakeEvent(d.keys, 500, 250))
        compare(calls, [])
    }

    // A stand-in for a platform drag or drop event, for the orders of
    // notifications an in-app drag cannot produce.
    function fakeEvent(keys, x, y) {
        return { keys: keys, urls: [], x: x, y: y, accepted: true, action: Qt.IgnoreAction,
                 accept: function(a) { this.accepted = true; this.action = a } }
    }

    function test_leaveBeforeDropUsesTheLastCellAndTarget() {
        makeView(10000)
        const keys = mediaKeys([tc.a, tc.b])
        const src = startDrag(keys, 500, 70)
        compare(panel().destination, panel().destOver)
        leaveDrag(src)
        compare(panel().destination, panel().destNone)
        calls = []
        const drop = fakeEvent(keys, 500, 70)
        view._canvasDropped(drop)
        compare(calls, ["dispatch(clipA;[/media/a.mp4,/media/b.png];4)"])
        compare(drop.action, Qt.CopyAction)

        // That drop used the saved cell up: another one finds none and is refused.
        calls = []
        view._canvasDropped(fakeEvent(keys, 500, 70))
        compare(calls, ["resolve()"])
    }

    function test_aSecondFileArrivingLateWithdrawsReplace() {
        makeView(10000)
        editor.flags = [true, true, true, true, true, true]
        const src = startDrag(mediaKeys([tc.a]), 350, 420)
        compare(callsNamed("availability"), ["availability(clipA;[/media/a.mp4])"])
        editor.flags = [true, true, true, true, false, false]
        view._canvasDragMoved(fakeEvent(mediaKeys([tc.a, tc.b]), 350, 420))
        compare(callsNamed("availability").length, 2)
        compare(callsNamed("availability")[1], "availability(clipA;[/media/a.mp4,/media/b.png])")
        verify(!panel()._availableFor(panel().destReplace))
        leaveDrag(src)
    }

    function test_noEditorViewModelDisablesFileDrops() {
        makeView(10000, { editorVM: null })
        verify(!area().enabled)
        const src = startDrag(mediaKeys([tc.a]), 500, 250)
        verify(!area().containsDrag)
        compare(dropDrag(src), Qt.IgnoreAction)
        compare(calls, [])
    }

    // ---- tiles of the text and sticker libraries

    // The 1920 x 1080 canvas fills the 1000 x 500 area between bars of
    // 55.56 pixels: x 55.56 is 0, x 722 is 0.7497 and x 944.44 is 1 on the canvas.
    function test_tileDrops_data() {
        return [
            { tag: "template md5", keys: ["application/x-jx-titletemplate", "d41d8cd98f00b204"], x: 500, y: 250,
              want: ["template(d41d8cd98f00b204;0.500;0.500)"] },
            { tag: "default style by type", keys: ["application/x-jx-titletemplate", "default:7"], x: 500, y: 125,
              want: ["defaultStyle(7;0.500;0.250)"] },
            { tag: "left letterbox bar gives a position below 0",
              keys: ["application/x-jx-titletemplate", "d41d8cd98f00b204"], x: 45, y: 250,
              want: ["template(d41d8cd98f00b204;-0.012;0.500)"] },
            { tag: "a style type that is no number is refused",
              keys: ["application/x-jx-titletemplate", "default:x"], x: 500, y: 250, want: [] },
            { tag: "a template drag without its key", keys: ["application/x-jx-titletemplate"], x: 500, y: 250,
              want: [] },
            { tag: "sticker", keys: ["application/x-jx-element", "sticker42"], x: 722, y: 0,
              want: ["sticker(sticker42;0.750;0.000)"] },
        ]
    }
    function test_tileDrops(d) {
        makeView(10000)
        // Enters 40 pixels to the left, then moves to the drop point.
        const src = startDrag(d.keys, d.x - 40, d.y)
        moveDrag(src, d.x, d.y)
        const tileArea = findChild(view, d.keys[0] === "application/x-jx-element" ? "elementDropArea" : "templateDropArea")
        tryCompare(tileArea.drag, "x", d.x)
        compare(dropDrag(src), d.want.length > 0 ? Qt.CopyAction : Qt.IgnoreAction)
        compare(calls, d.want)
    }

    function test_tileDropsWithoutTheirViewModelDoNothing() {
        makeView(10000, { textVM: null, elementsVM: null })
        compare(dropDrag(startDrag(["application/x-jx-titletemplate", "d41d8cd98f00b204"], 500, 250)),
                Qt.IgnoreAction)
        compare(dropDrag(startDrag(["application/x-jx-element", "sticker42"], 500, 250)), Qt.IgnoreAction)
        compare(calls, [])
    }
}
}
