import QtQuick
import QtQuick.Window
import QtTest
import JX

// The clip toolbar in a real window: the shared cell tables and how they are
// picked and spliced, the row's width and the Split-on-centre placement, the
// hide and enable rules, the state-dependent icons and tooltips, and which
// signal every cell emits.
TestCase {
    id: tc
    name: "ClipToolbar"
    when: windowShown

    property var win: null
    property var bar: null
    property var fired: []
    property real _savedDuration: -1

    readonly property var signalNames: ["trimClicked", "fxClicked", "extractAudioClicked", "restoreAudioClicked",
        "autoCaptionClicked", "ttsClicked", "fadeClicked", "duplicateClicked", "splitClicked", "deleteClicked",
        "cropClicked", "rotateClicked", "mirrorClicked", "flipClicked", "fillClicked", "reverseClicked",
        "freezeClicked", "pipClicked", "maskClicked", "mosaicClicked", "magnifierClicked", "mainTrackClicked",
        "cutoutClicked", "photoCutoutClicked", "keyframeClicked", "keyframeCurveClicked"]

    Component {
        id: hostWindow
        Window {
            width: 1000
            height: 120
            visible: true
            color: "#131416"
        }
    }

    function makeBar(props, barWidth) {
        win = hostWindow.createObject(null)
        const component = Qt.createComponent("qrc:/qt/qml/JX/ClipToolbar.qml")
        compare(component.status, Component.Ready, component.errorString())
        bar = component.createObject(win.contentItem, props || {})
        verify(bar !== null)
        bar.width = barWidth === undefined ? 1000 : barWidth
        bar.height = 44
        fired = []
        for (const name of signalNames) {
            const n = name
            bar[n].connect(function() { tc.fired.push(n) })
        }
        bar.elementColorClicked.connect(function(i) { tc.fired.push("elementColorClicked:" + i) })
        verify(waitForRendering(win.contentItem))
        return bar
    }

    function init() {
        EditorSession.selectedClipId = "clipA"
        EditorSession.effects.videoCutoutAllowed = true
        EditorSession.effects.photoCutoutAllowed = true
        DebugOptions.videoCutoutEnabled = true
    }

    function cleanup() {
        EditorSession.keyframes.onlyMainSlice = false
        EditorSession.keyframes.keyframeAtPlayhead = false
        EditorSession.keyframes.curveSpan = false
        if (tc._savedDuration >= 0)
            EditorSession.projectDurationMs = tc._savedDuration
        tc._savedDuration = -1
        if (bar)
            bar.destroy()
        bar = null
        if (win)
            win.destroy()
        win = null
    }

    // "trim fx | split" style text of a table; swatches read "s<idx>".
    function describe(table) {
        return table.map(function(c) {
            return c.ty === "sep" ? "|" : c.ty === "swatch" ? "s" + c.idx : c.ty === "gap" ? "gap" + c.w : c.actionId
        }).join(" ")
    }

    function cell(id) {
        return findChild(bar, "cell_" + id)
    }

    // ---- The tables

    function test_tables_data() {
        return [
            { tag: "emptyProject", cells: "split" },
            { tag: "videoMainOpen", cells: "trim fx extract_audio auto_caption fade cutout | duplicate split delete | crop rotate mirror flip fill | mosaic magnifier reverse freeze pip" },
            { tag: "videoMainOpenReversed", cells: "trim fx cutout | duplicate split delete | crop rotate mirror flip fill | mosaic magnifier reverse freeze pip" },
            { tag: "videoPipOpen", cells: "trim fx extract_audio auto_caption fade cutout | split crop rotate mirror flip fill | mask main_track" },
            { tag: "videoPipOpenReversed", cells: "trim fx cutout | split crop rotate mirror flip fill | mask main_track" },
            { tag: "photoMainOpen", cells: "trim fx photo_cutout | duplicate split delete | crop rotate mirror flip fill | mosaic magnifier pip" },
            { tag: "photoPipOpen", cells: "trim fx photo_cutout | split crop rotate mirror flip fill | mask main_track" },
            { tag: "blankPipOpen", cells: "split delete" },
            { tag: "mosaicOpen", cells: "split" },
            { tag: "magnifierOpen", cells: "split" },
            { tag: "subtitleOpen", cells: "split mask" },
            { tag: "audioOpen", cells: "fade split" }
        ]
    }

    function test_tables(data) {
        const table = ClipToolbarLayouts[data.tag]
        compare(describe(table), data.cells)
        for (const c of table) {
            if (c.ty !== "act")
                continue
            compare(c.w, 32, c.actionId)
            compare(c.ins, c.actionId === "cutout" || c.actionId === "photo_cutout" ? 6 : 0, c.actionId)
            verify(c.lab !== "" && c.lab.indexOf("message.") < 0, "translated tooltip of " + c.actionId)
        }
    }

    function test_catalogueTexts() {
        const byId = {}
        for (const c of ClipToolbarLayouts.videoMainOpen.concat(ClipToolbarLayouts.photoPipOpen))
            if (c.ty === "act")
                byId[c.actionId] = c
        compare(byId.extract_audio.lab, "Extract Audio (Ctrl+M)")
        compare(byId.auto_caption.lab, "Auto Captions")
        compare(byId.cutout.icon, "cliptoolbar/cutout/cutout.svg")
        compare(byId.pip.lab, "Overlay Track")
        compare(byId.main_track.lab, "Main Track")
        compare(byId.mask.icon, "cliptoolbar/mask_clip.svg")
        compare(byId["delete"].lab, "Delete")
    }

    function test_pickLayout_data() {
        return [
            { tag: "nothing selected", args: [0, false, false, false], table: "videoMainOpen" },
            { tag: "video", args: [1, false, false, false], table: "videoMainOpen" },
            { tag: "video pip", args: [1, true, false, false], table: "videoPipOpen" },
            { tag: "video reversed", args: [1, false, true, false], table: "videoMainOpenReversed" },
            { tag: "video reversed pip", args: [1, true, true, false], table: "videoPipOpenReversed" },
            { tag: "blank beats reversed", args: [1, false, true, true], table: "blankPipOpen" },
            { tag: "blank on pip", args: [1, true, false, true], table: "blankPipOpen" },
            { tag: "photo", args: [2, false, false, false], table: "photoMainOpen" },
            { tag: "photo ignores reversal", args: [2, false, true, true], table: "photoMainOpen" },
            { tag: "photo pip", args: [2, true, false, false], table: "photoPipOpen" },
            { tag: "audio ignores pip", args: [3, true, false, false], table: "audioOpen" },
            { tag: "text", args: [4, true, true, true], table: "subtitleOpen" },
            { tag: "mosaic", args: [5, true, false, false], table: "mosaicOpen" },
            { tag: "magnifier", args: [6, false, false, false], table: "magnifierOpen" },
            { tag: "unknown kind", args: [7, true, true, true], table: "videoMainOpen" }
        ]
    }

    function test_pickLayout(data) {
        const a = data.args
        const first = ClipToolbarLayouts.pickLayout(a[0], a[1], a[2], a[3])
        verify(first === ClipToolbarLayouts[data.table], "picks " + data.table)
        verify(ClipToolbarLayouts.pickLayout(a[0], a[1], a[2], a[3]) === first, "the same array every call")
    }

    function test_withSwatches() {
        const t = ClipToolbarLayouts.photoPipOpen
        const before = describe(t)
        verify(ClipToolbarLayouts.withSwatches(t, 0) === t, "no swatches: the table itself")
        verify(ClipToolbarLayouts.withSwatches(t, -1) === t)
        const three = ClipToolbarLayouts.withSwatches(t, 3)
        compare(describe(three), "trim fx photo_cutout | s0 s1 s2 | split crop rotate mirror flip fill | mask main_track")
        const again = ClipToolbarLayouts.withSwatches(t, 3)
        verify(again !== three, "a new array each call")
        compare(describe(t), before, "the shared table is unchanged")
        compare(describe(ClipToolbarLayouts.withSwatches(ClipToolbarLayouts.blankPipOpen, 2)), "s0 s1 | split delete")
        compare(three[4].w, 32)
        compare(ClipToolbarLayouts.gap(10).w, 10)
        compare(ClipToolbarLayouts.act("x", "i.svg", 32, "X").ins, 0)
    }

    function test_videoCutoutSwitchRebuildsVideoTables() {
        const main = ClipToolbarLayouts.videoMainOpen
        const photo = ClipToolbarLayouts.photoMainOpen
        const mainText = describe(main)
        DebugOptions.videoCutoutEnabled = false
        compare(describe(ClipToolbarLayouts.videoMainOpen).split(" | ")[0], "trim fx extract_audio auto_caption fade")
        compare(describe(ClipToolbarLayouts.videoPipOpenReversed).split(" | ")[0], "trim fx")
        verify(ClipToolbarLayouts.pickLayout(1, false, false, false) !== main, "a rebuilt table")
        verify(ClipToolbarLayouts.photoMainOpen === photo, "photo tables stay")
        compare(describe(photo).split(" | ")[0], "trim fx photo_cutout")
        DebugOptions.videoCutoutEnabled = true
        compare(describe(ClipToolbarLayouts.videoMainOpen), mainText, "the cell is back in its place")
    }

    // ---- Row geometry

    function test_rowPlacement_data() {
        return [
            { tag: "Split on the centre line", barWidth: 1000, x: 188 },
            { tag: "clamped to the right edge", barWidth: 900, x: 94 },
            { tag: "wider than the bar: centred", barWidth: 700, x: -53 }
        ]
    }

    function test_rowPlacement(data) {
        makeBar({ inspectorKind: 1 }, data.barWidth)
        compare(bar._rowWidth, 806)
        compare(bar._splitCentreInRow, 312)
        compare(bar._rowX, data.x)
        const row = findChild(bar, "clipToolbarRow")
        compare(row.width, 806, "the Row agrees with the walk")
        compare(row.x, data.x)
        const split = cell("split")
        compare(split.mapToItem(bar, 0, 0).x + split.width / 2, data.x + 312)
    }

    function test_onlyMainSliceClosesUpAfterDelete() {
        makeBar({ inspectorKind: 1, isOnlyMainSlice: true }, 1000)
        const del = cell("delete")
        compare(del.visible, false)
        compare(del.width, 0)
        compare(bar._rowWidth, 806 - 32 - 6)
        compare(findChild(bar, "clipToolbarRow").width, bar._rowWidth)
        compare(cell("crop").x, cell("split").x + 32 + 6 + 24 + 6, "Crop follows the separator after Split")
        compare(cell("split").mapToItem(bar, 0, 0).x + 16, 500)
    }

    function test_emptyProjectShowsOneDisabledSplit() {
        makeBar({ emptyProject: true, elementColors: ["#ff0000", "#00ff00"] }, 1000)
        compare(describe(bar._layout), "split", "colours are ignored")
        compare(bar._rowWidth, 32)
        compare(bar._rowX, 484, "centred exactly")
        const button = findChild(cell("split"), "button")
        compare(button.enabled, false)
        compare(findChild(button, "icon").opacity, 0.35)
        compare(findChild(button, "mouseArea").cursorShape, Qt.ArrowCursor)
        mouseMove(button, 16, 16)
        compare(findChild(button, "hoverPlate").visible, false)
        compare(findChild(button, "tooltip").visible, false)
        mouseClick(button, 16, 16)
        compare(fired, [], "clicks are ignored")
    }

    function test_stickerSwatchesFormTheirOwnGroup() {
        EditorSession.effects.photoCutoutAllowed = false
        makeBar({ inspectorKind: 2, clipOnPipTrack: true, elementColors: ["#FF0000", "#00FF00", "#0000FF"] }, 1000)
        compare(cell("photo_cutout").visible, false, "a vector sticker has no cutout button")
        compare(describe(bar._layout), "trim fx photo_cutout | s0 s1 s2 | split crop rotate mirror flip fill | mask main_track")
        const chip = findChild(cell("swatch1"), "chip")
        compare(chip.color, Qt.color("#00FF00"))
        compare(chip.width, 20)
        mouseClick(findChild(cell("swatch2"), "swatch"), 16, 16)
        compare(fired, ["elementColorClicked:2"])
        verify(waitForRendering(win.contentItem))
        grabImage(win.contentItem).save(screenshotDir + "/clip_toolbar_sticker.png")
    }

    // The editor's mounting reads the cells' state from the session: the only
    // main slice hides Delete, the keyframe cell flips with a keyframe at the
    // playhead, the curve cell needs a span; each re-read on the session's
    // revision and playhead signals.
    function test_editorToolbarReadsTheSessionGates_data() {
        return [
            { tag: "plain clip", onlyMain: false, atPlayhead: false, span: false },
            { tag: "only main slice", onlyMain: true, atPlayhead: false, span: false },
            { tag: "keyframe under the playhead", onlyMain: false, atPlayhead: true, span: true },
        ]
    }
    function test_editorToolbarReadsTheSessionGates(data) {
        const keyframes = EditorSession.keyframes
        keyframes.onlyMainSlice = data.onlyMain
        keyframes.keyframeAtPlayhead = data.atPlayhead
        keyframes.curveSpan = data.span
        tc._savedDuration = EditorSession.projectDurationMs
        EditorSession.projectDurationMs = 5000
        win = hostWindow.createObject(null)
        const component = Qt.createComponent("qrc:/qt/qml/JX/EditorClipToolbar.qml")
        compare(component.status, Component.Ready, component.errorString())
        bar = component.createObject(win.contentItem, { width: 1000, height: 44, inspectorKind: 1 })
        verify(bar !== null)
        verify(waitForRendering(win.contentItem))
        compare(bar.isOnlyMainSlice, data.onlyMain)
        compare(cell("delete").visible, !data.onlyMain)
        compare(bar.keyframeAtPlayhead, data.atPlayhead)
        compare(bar._keyframeSlotIcon, data.atPlayhead ? "cliptoolbar/keyframe_remove.svg" : "cliptoolbar/keyframe_add.svg")
        compare(bar.isCellEnabled("keyframe_curve"), data.span)
    }

    // ---- Enable rules, icons and tooltips

    function test_enabled_data() {
        return [
            { tag: "extract follows the stream", props: { clipHasAudioStream: false }, id: "extract_audio", enabled: false },
            { tag: "captions follow the stream", props: { clipHasAudioStream: false }, id: "auto_caption", enabled: false },
            { tag: "fade follows canFade", props: { clipCanFade: false }, id: "fade", enabled: false },
            { tag: "fade on", props: {}, id: "fade", enabled: true },
            { tag: "curve follows its flag", props: { keyframeCurveEnabled: false }, id: "keyframe_curve", enabled: false },
            { tag: "curve on", props: { keyframeCurveEnabled: true }, id: "keyframe_curve", enabled: true },
            { tag: "cutout follows its gate", props: {}, gate: false, id: "cutout", enabled: false },
            { tag: "cutout allowed", props: {}, id: "cutout", enabled: true },
            { tag: "others always", props: { clipHasAudioStream: false, clipCanFade: false }, id: "split", enabled: true },
            { tag: "empty project: nothing", props: { emptyProject: true }, id: "split", enabled: false }
        ]
    }

    function test_enabled(data) {
        if (data.gate === false)
            EditorSession.effects.videoCutoutAllowed = false
        const props = Object.assign({ inspectorKind: 1 }, data.props)
        makeBar(props, 1000)
        compare(bar.isCellEnabled(data.id), data.enabled)
        const c = cell(data.id)
        if (c)
            compare(findChild(c, "button").enabled, data.enabled)
    }

    function test_cutoutGateRefreshesOnClipChange() {
        makeBar({ inspectorKind: 1 }, 1000)
        compare(bar.cutoutAllowed, true)
        EditorSession.effects.videoCutoutAllowed = false
        bar.cutoutRev += 1
        compare(bar.cutoutAllowed, false)
        compare(findChild(cell("cutout"), "button").enabled, false)
        EditorSession.effects.videoCutoutAllowed = true
        EditorSession.selectedClipId = ""
        compare(bar.cutoutAllowed, false, "nothing to cut out without a selection")
    }

    function test_stateIconsAndTooltips() {
        makeBar({ inspectorKind: 1 }, 1000)
        const fill = findChild(cell("fill"), "button")
        compare(fill.iconRelativePath, "cliptoolbar/fit.svg")
        compare(fill.tooltipText, "Fit")
        bar.selectedSliceIsFit = true
        compare(fill.iconRelativePath, "cliptoolbar/fill.svg")
        compare(fill.tooltipText, "Fill")
        const extract = findChild(cell("extract_audio"), "button")
        compare(extract.tooltipText, "Extract Audio (Ctrl+M)")
        bar.clipAudioMuted = true
        compare(extract.tooltipText, "Restore Audio (Ctrl+M)")
        compare(extract.iconRelativePath, "cliptoolbar/extract_audio.svg")
        mouseClick(extract, 16, 16)
        compare(fired, ["restoreAudioClicked"])
        compare(bar._keyframeSlotIcon, "cliptoolbar/keyframe_add.svg")
        bar.keyframeAtPlayhead = true
        compare(bar._keyframeSlotIcon, "cliptoolbar/keyframe_remove.svg")
        compare(bar._keyframeSlotTooltip, "Keyframe (=)")
        compare(findChild(findChild(cell("cutout"), "button"), "icon").width, 20, "the edge-to-edge glyph is inset")
        compare(findChild(fill, "icon").width, 32)
    }

    function test_hoverShowsTooltipBelowTheCell() {
        makeBar({ inspectorKind: 1 }, 1000)
        const split = findChild(cell("split"), "button")
        mouseMove(split, 16, 16)
        tryCompare(findChild(split, "hoverPlate"), "visible", true)
        compare(findChild(split, "icon").opacity, 1.0)
        const tip = findChild(split, "tooltip")
        tryCompare(tip, "visible", true, 2000)
        compare(tip.y, 38)
        compare(tip.x, Math.round((32 - tip.width) / 2))
    }

    function test_everyIconLoads() {
        const kinds = [[1, false], [2, false], [1, true]]
        for (const k of kinds) {
            makeBar({ inspectorKind: k[0], clipOnPipTrack: k[1] }, 1000)
            for (const c of bar._layout) {
                if (c.ty !== "act")
                    continue
                const icon = findChild(findChild(cell(c.actionId), "button"), "icon")
                tryCompare(icon, "status", Image.Ready, 2000, c.icon)
            }
            cleanup()
        }
        makeBar({ inspectorKind: 1, selectedSliceIsFit: true }, 1000)
        tryCompare(findChild(findChild(cell("fill"), "button"), "icon"), "status", Image.Ready, 2000)
        const probe = Qt.createQmlObject('import QtQuick; Image {}', bar)
        for (const path of ["cliptoolbar/keyframe_add.svg", "cliptoolbar/keyframe_remove.svg"]) {
            probe.source = Theme.iconBase + "editor/" + path
            tryCompare(probe, "status", Image.Ready, 2000, path)
        }
    }

    // ---- Dispatch

    function test_dispatch_data() {
        return [
            { tag: "trim", id: "trim", sig: "trimClicked" },
            { tag: "fx", id: "fx", sig: "fxClicked" },
            { tag: "extract audio", id: "extract_audio", sig: "extractAudioClicked" },
            { tag: "extract audio when muted", id: "extract_audio", muted: true, sig: "restoreAudioClicked" },
            { tag: "auto caption", id: "auto_caption", sig: "autoCaptionClicked" },
            { tag: "tts", id: "tts", sig: "ttsClicked" },
            { tag: "fade", id: "fade", sig: "fadeClicked" },
            { tag: "duplicate", id: "duplicate", sig: "duplicateClicked" },
            { tag: "split", id: "split", sig: "splitClicked" },
            { tag: "delete", id: "delete", sig: "deleteClicked" },
            { tag: "crop", id: "crop", sig: "cropClicked" },
            { tag: "rotate", id: "rotate", sig: "rotateClicked" },
            { tag: "mirror", id: "mirror", sig: "mirrorClicked" },
            { tag: "flip", id: "flip", sig: "flipClicked" },
            { tag: "fill", id: "fill", sig: "fillClicked" },
            { tag: "reverse", id: "reverse", sig: "reverseClicked" },
            { tag: "freeze", id: "freeze", sig: "freezeClicked" },
            { tag: "pip", id: "pip", sig: "pipClicked" },
            { tag: "mask", id: "mask", sig: "maskClicked" },
            { tag: "mosaic", id: "mosaic", sig: "mosaicClicked" },
            { tag: "magnifier", id: "magnifier", sig: "magnifierClicked" },
            { tag: "main track", id: "main_track", sig: "mainTrackClicked" },
            { tag: "cutout", id: "cutout", sig: "cutoutClicked" },
            { tag: "photo cutout", id: "photo_cutout", sig: "photoCutoutClicked" },
            { tag: "keyframe", id: "keyframe", sig: "keyframeClicked" },
            { tag: "keyframe curve", id: "keyframe_curve", sig: "keyframeCurveClicked" }
        ]
    }

    function test_dispatch(data) {
        makeBar({ inspectorKind: 1, clipAudioMuted: data.muted === true }, 1000)
        bar.dispatchAction(data.id)
        compare(fired, [data.sig])
    }

    function test_unknownActionWarnsAndEmitsNothing() {
        makeBar({ inspectorKind: 1 }, 1000)
        ignoreWarning(new RegExp("ClipToolbar: unhandled action bogus"))
        bar.dispatchAction("bogus")
        compare(fired, [])
    }

    // A real click on every cell of the main-track video row emits its signal.
    function test_clickEveryCell() {
        makeBar({ inspectorKind: 1 }, 1000)
        grabImage(win.contentItem).save(screenshotDir + "/clip_toolbar_video_main.png")
        const expected = []
        for (const c of bar._layout) {
            if (c.ty !== "act")
                continue
            mouseClick(findChild(cell(c.actionId), "button"), 16, 16)
            expected.push(c.actionId)
        }
        compare(fired.length, expected.length, "one signal per click")
        compare(fired[expected.indexOf("split")], "splitClicked")
        compare(fired[expected.indexOf("pip")], "pipClicked")
    }
}
