import QtQuick
import QtQuick.Window
import QtTest
import JX

// Every click of the editor's command surfaces reaches a real C++ method: the
// editor page with its real clip toolbar (every cell of every clip kind), the
// inspector rail (every panel entry) and the transport bar (every button).
// The page runs over stand-ins that record each call as "<C++ class>.<method>";
// each recorded call is then looked up in the real class's meta-object, so a
// button whose call names a method the class lacks fails here, not silently
// in the running program.
TestCase {
    id: tc
    name: "ClicksReachCpp"
    when: windowShown

    readonly property var vmNames: ["homeVM", "editorVM", "previewVM", "timelineVM", "clipListModel",
        "musicListModel", "photoListModel", "resourceVM", "toolbarVM", "controlBarVM", "inspectorVM",
        "fadePanelVM", "recordPanelVM", "transitionPanelVM", "fxPanelVM", "cutoutPanelVM", "zoomPanelVM",
        "elementColorPanelVM", "autoCaptionVM", "trimPanelVM", "replaceTrimVM", "cropVM", "editorBridge",
        "asyncTaskListModel"]

    // The fake session's own log names, as the controller methods they stand for.
    readonly property var sessionCalls: ({
        "extractAudio": "ClipEditController.extractAudio",
        "restoreAudio": "ClipEditController.restoreAudio",
        "pause": "PlaybackController.pause",
        "jumpToPrevEdit": "PlaybackController.jumpToPrevEdit",
        "jumpToNextEdit": "PlaybackController.jumpToNextEdit",
        "addMosaic": "EffectsController.addMosaicAtPlayhead",
        "addMagnifier": "EffectsController.addMagnifierAtPlayhead",
        "keepCreated": "EffectsController.keepCreatedSlice",
        "discardCreated": "EffectsController.discardCreatedSlice",
        "requestCutout": "CutoutController.requestCutout",
        "setMaskPanelActive": "EditorSession.setMaskPanelActive"
    })

    // The first call each clip toolbar cell makes.
    readonly property var cellCalls: ({
        "trim": "TrimPanelViewModel.openForUuid",
        "fx": "FxPanelViewModel.openForUuid",
        "fade": "FadePanelViewModel.openForUuid",
        "cutout": "CutoutPanelViewModel.openForUuid",
        "extract_audio": "ClipEditController.extractAudio",
        "auto_caption": "PlaybackController.pause",
        "photo_cutout": "CutoutController.requestCutout",
        "duplicate": "ToolbarViewModel.duplicateSelectedSlice",
        "split": "TimelineViewModel.splitClip",
        "delete": "ToolbarViewModel.deleteSelectedSlice",
        "crop": "CropViewModel.openForUuid",
        "rotate": "ToolbarViewModel.rotateSelectedClipCcw90",
        "mirror": "ToolbarViewModel.mirrorSelectedClip",
        "flip": "ToolbarViewModel.flipSelectedClip",
        "fill": "ToolbarViewModel.toggleSelectedClipScaleMode",
        "reverse": "ToolbarViewModel.reverseSelectedClip",
        "freeze": "ToolbarViewModel.freezeSelectedClip",
        "pip": "ToolbarViewModel.convertSelectedClipToPip",
        "main_track": "ToolbarViewModel.convertSelectedClipToMain",
        "mosaic": "EffectsController.addMosaicAtPlayhead",
        "magnifier": "EffectsController.addMagnifierAtPlayhead",
        // The mask sheet is the page's own; opening it tells the session.
        "mask": "EditorSession.setMaskPanelActive",
        "swatch": "ElementColorPanelViewModel.openForColor"
    })

    function rec(cppName, args) {
        EditorSession.log.add(cppName, args === undefined ? [] : args)
    }

    // ---- Stand-ins, each recording its calls under the real class's name.
    Component {
        id: sheetVm
        QtObject {
            property string cls: ""
            property bool isOpen: false
            function openForUuid(u) { tc.rec(cls + ".openForUuid", [u]); isOpen = u !== "" }
            function confirm() { isOpen = false }
            function cancel() { isOpen = false }
            function openForColor(i) { tc.rec(cls + ".openForColor", [i]) }
            function requestCancelOrClosePanel() { isOpen = false }
            readonly property var displayColors: ["#FF0000"]
        }
    }
    Component {
        id: fakeToolbar
        QtObject {
            property int editorLayout: 1
            property real resourcePanelWidth: 292
            property bool canUndo: true
            property bool canRedo: true
            property bool selectedSliceIsFit: true
            signal operationNotAvailable(string operation)
            function undo() { tc.rec("ToolbarViewModel.undo") }
            function redo() { tc.rec("ToolbarViewModel.redo") }
            function duplicateSelectedSlice() { tc.rec("ToolbarViewModel.duplicateSelectedSlice") }
            function deleteSelectedSlice() { tc.rec("ToolbarViewModel.deleteSelectedSlice") }
            function mirrorSelectedClip() { tc.rec("ToolbarViewModel.mirrorSelectedClip") }
            function flipSelectedClip() { tc.rec("ToolbarViewModel.flipSelectedClip") }
            function rotateSelectedClipCcw90() { tc.rec("ToolbarViewModel.rotateSelectedClipCcw90") }
            function toggleSelectedClipScaleMode() { tc.rec("ToolbarViewModel.toggleSelectedClipScaleMode") }
            function reverseSelectedClip() { tc.rec("ToolbarViewModel.reverseSelectedClip") }
            function freezeSelectedClip() { tc.rec("ToolbarViewModel.freezeSelectedClip") }
            function convertSelectedClipToPip() { tc.rec("ToolbarViewModel.convertSelectedClipToPip") }
            function convertSelectedClipToMain() { tc.rec("ToolbarViewModel.convertSelectedClipToMain") }
        }
    }
    Component {
        id: fakeControlBar
        QtObject {
            property real minScale: 0.001
            property real maxScale: 0.5
            property bool projectPlaying: false
            property bool snapGuidesEnabled: true
            property bool linkEnabled: true
            property bool musicTrackVisible: true
            property bool textTrackVisible: true
            property bool photoTrackVisible: false
            function togglePlay() { tc.rec("ControlBarViewModel.togglePlay") }
            function zoomIn() { tc.rec("ControlBarViewModel.zoomIn") }
            function zoomOut() { tc.rec("ControlBarViewModel.zoomOut") }
            function fitScreen() { tc.rec("ControlBarViewModel.fitScreen") }
            function toggleLink() { tc.rec("ControlBarViewModel.toggleLink") }
            function recordVoiceover() { tc.rec("ControlBarViewModel.recordVoiceover") }
            function setSnapGuidesEnabled(on) { tc.rec("ControlBarViewModel.setSnapGuidesEnabled", [on]) }
            function setMusicTrackVisible(v) { tc.rec("ControlBarViewModel.setMusicTrackVisible", [v]) }
            function setTextTrackVisible(v) { tc.rec("ControlBarViewModel.setTextTrackVisible", [v]) }
            function setPhotoTrackVisible(v) { tc.rec("ControlBarViewModel.setPhotoTrackVisible", [v]) }
        }
    }
    Component {
        id: fakeTimeline
        QtObject {
            property string draggingSliceId: ""
            property string draggingKind: ""
            property real pxPerMs: 0.1
            property bool tracksExpanded: false
            onTracksExpandedChanged: tc.rec("TimelineViewModel.tracksExpanded", [tracksExpanded])
            signal transitionRequested(string rightSliceUuid)
            function splitClip() { tc.rec("TimelineViewModel.splitClip") }
            function expandTrackForInsertedClip(u) { tc.rec("TimelineViewModel.expandTrackForInsertedClip", [u]) }
            function toggleAllTextAndPipExpanded() { tc.rec("TimelineViewModel.toggleAllTextAndPipExpanded") }
        }
    }
    Component {
        id: fakeInspector
        QtObject {
            property string selectedClipId: "clipA"
            property int kind: 1
            property bool locked: false
            property bool clipIsBlank: false
            property bool clipOnPipTrack: false
            property bool clipReverse: false
            property bool clipAudioMuted: false
            property bool clipHasAudioStream: true
            property bool clipCanFade: true
            signal selectionChanged()
        }
    }
    Component {
        id: fakeCrop
        QtObject {
            function openForUuid(u) { tc.rec("CropViewModel.openForUuid", [u]) }
        }
    }
    Component {
        id: fakeZoom
        QtObject {
            signal closeRequested()
            function openForSelection() { tc.rec("ZoomPanelViewModel.openForSelection") }
            function close() { tc.rec("ZoomPanelViewModel.close") }
        }
    }
    Component {
        id: fakeCaptions
        QtObject {
            property int state: 0
            property string errorMessage: ""
            function openSettings(u) { tc.rec("AutoCaptionViewModel.openSettings", [u]) }
        }
    }
    Component {
        id: fakeTasks
        QtObject { property bool hasActiveTasks: false }
    }
    Component {
        id: fakeBridge
        QtObject {
            signal exportRequested()
            signal toggleAsyncTaskList()
        }
    }
    // The real clip toolbar, fed as the editor page feeds it.
    Component {
        id: realClipToolbar
        EditorClipToolbar {
            inspectorVM: tc.vms.inspectorVM
            toolbarVM: tc.vms.toolbarVM
            elementColorPanelVM: tc.vms.elementColorPanelVM
        }
    }
    // A property toolbar with one icon per rail panel.
    Component {
        id: railToolbar
        Item {
            property string activePanelId: ""
            property bool showVoiceEffectIcon: true
            signal speedClicked()
            signal volumeClicked()
            signal backgroundClicked()
            signal borderClicked()
            signal blurClicked()
            signal chromaClicked()
            signal blendingClicked()
            signal filterClicked()
            signal opacityClicked()
            signal voiceEffectClicked()
            signal textInputClicked()
            signal textFontClicked()
            signal textFontSizeClicked()
            signal textColorClicked()
            signal textFormatClicked()
            signal textSpacingClicked()
            signal textBlendingClicked()
            signal textMotionClicked()
            signal textOpacityClicked()
            signal textPositionClicked()
            signal positionClicked()
            signal motionClicked()
            signal zoomClicked()
        }
    }
    Component {
        id: railPanelBody
        Rectangle { color: "#3A3F4B" }
    }
    Component {
        id: railPanelComp
        RailPanel { sourceComponent: railPanelBody }
    }

    Component {
        id: hostWindow
        Window {
            width: 1200
            height: 760
            visible: true
        }
    }

    property var win: null
    property var page: null
    property var vms: ({})

    function makePage() {
        win = hostWindow.createObject(null)
        const component = Qt.createComponent("qrc:/qt/qml/JX/EditorRoot.qml")
        compare(component.status, Component.Ready, component.errorString())
        vms = {
            toolbarVM: fakeToolbar.createObject(tc),
            controlBarVM: fakeControlBar.createObject(tc),
            timelineVM: fakeTimeline.createObject(tc),
            inspectorVM: fakeInspector.createObject(tc),
            cropVM: fakeCrop.createObject(tc),
            zoomPanelVM: fakeZoom.createObject(tc),
            autoCaptionVM: fakeCaptions.createObject(tc),
            asyncTaskListModel: fakeTasks.createObject(tc),
            editorBridge: fakeBridge.createObject(tc)
        }
        const sheets = { fade: "FadePanelViewModel", trim: "TrimPanelViewModel", fx: "FxPanelViewModel",
                         cutout: "CutoutPanelViewModel", elementColor: "ElementColorPanelViewModel" }
        for (const n in sheets)
            vms[n + "PanelVM"] = sheetVm.createObject(tc, { cls: sheets[n] })
        const props = {}
        for (const n of vmNames)
            props[n] = vms[n] !== undefined ? vms[n] : null
        props.clipToolbarDelegate = realClipToolbar
        props.propertyToolbarDelegate = railToolbar
        const panels = []
        for (const id of ["speed", "volume", "background", "border", "blur", "chroma", "blending", "filter",
                          "opacity", "voiceEffect", "textInput", "textFont", "textFontSize", "textColor",
                          "textFormat", "textSpacing", "textBlending", "textMotion", "textOpacity",
                          "textPosition", "position", "motion", "zoom"])
            panels.push(railPanelComp.createObject(tc, { panelId: id }))
        page = component.createObject(win.contentItem, props)
        verify(page !== null, "the page mounts")
        page.railPanels = panels
        vms.railPanels = panels
        page.anchors.fill = win.contentItem
        verify(waitForRendering(win.contentItem))
        EditorSession.log.clear()
        return page
    }

    function init() {
        EditorSession.hasProject = true
        EditorSession.projectDurationMs = 5000
        EditorSession.selectedClipId = "clipA"
        EditorSession.playingSlice = ""
        EditorSession.trimClipId = ""
        EditorSession.maskPanelActive = false
        EditorSession.keyframes.createdUuid = ""
        EditorSession.keyframes.extractResult = true
        EditorSession.effects.videoCutoutAllowed = true
        EditorSession.effects.photoCutoutAllowed = true
        DebugOptions.videoCutoutEnabled = true
        makePage()
    }

    function cleanup() {
        page.destroy()
        page = null
        win.destroy()
        win = null
        for (const k in vms) {
            if (k === "railPanels")
                vms[k].forEach(p => p.destroy())
            else
                vms[k].destroy()
        }
        vms = {}
        wait(0)
    }

    // The recorded calls as "<class>.<method>" names, without their arguments.
    function calls() {
        const out = []
        for (const entry of EditorSession.log.calls) {
            const name = entry.split(":")[0]
            out.push(sessionCalls[name] !== undefined ? sessionCalls[name] : name)
        }
        return out
    }

    // Every call names a method the real class offers QML.
    function verifyReachesCpp(where, names) {
        verify(names.length > 0, where + ": the click reaches no C++ method")
        for (const name of names) {
            const dot = name.indexOf(".")
            verify(dot > 0, where + ": '" + name + "' names no C++ class")
            verify(viewModels.hasInvokable(name.substring(0, dot), name.substring(dot + 1)),
                   where + ": " + name + " does not exist in C++")
        }
    }

    // ---- The clip toolbar, every cell of every clip kind.

    function test_clipToolbarCells_data() {
        return [
            { tag: "video on the main track", kind: 1 },
            { tag: "video overlay", kind: 1, pip: true },
            { tag: "reversed video", kind: 1, reverse: true },
            { tag: "reversed video overlay", kind: 1, pip: true, reverse: true },
            { tag: "muted video", kind: 1, muted: true },
            { tag: "blank", kind: 1, blank: true },
            { tag: "photo on the main track", kind: 2 },
            { tag: "photo overlay", kind: 2, pip: true },
            { tag: "audio", kind: 3 },
            { tag: "text", kind: 4 },
            { tag: "mosaic", kind: 5 },
            { tag: "magnifier", kind: 6 }
        ]
    }

    function test_clipToolbarCells(data) {
        const inspector = vms.inspectorVM
        inspector.kind = data.kind
        inspector.clipOnPipTrack = data.pip === true
        inspector.clipReverse = data.reverse === true
        inspector.clipIsBlank = data.blank === true
        inspector.clipAudioMuted = data.muted === true
        // The cells are laid out again for the new clip before any is clicked.
        verify(waitForRendering(win.contentItem))
        const bar = findChild(page, "clipToolbar")
        verify(bar !== null && bar.visible, "the clip toolbar shows")
        const cells = ClipToolbarLayouts.withSwatches(
                    ClipToolbarLayouts.pickLayout(data.kind, data.pip === true, data.reverse === true,
                                                  data.blank === true), 1)
        let clicked = 0
        for (const cell of cells) {
            if (cell.ty !== "act" && cell.ty !== "swatch")
                continue
            const id = cell.ty === "act" ? cell.actionId : "swatch" + cell.idx
            const item = findChild(bar, "cell_" + id)
            verify(item !== null, id)
            verify(item.visible, id + " shows")
            const button = findChild(item, cell.ty === "act" ? "button" : "swatch")
            verify(button !== null && button.enabled, id + " is enabled")
            EditorSession.log.clear()
            mouseClick(button)
            const expected = id === "extract_audio" && data.muted ? "ClipEditController.restoreAudio"
                           : cellCalls[cell.ty === "act" ? id : "swatch"]
            verify(expected !== undefined, id + " has an expected call")
            compare(calls()[0], expected, data.tag + " / " + id)
            verifyReachesCpp(data.tag + " / " + id, calls())
            page.closeAllSheets()
            ++clicked
        }
        verify(clicked > 0)
    }

    // ---- The inspector rail, every panel entry of the property toolbar.

    function test_railEntries() {
        const rail = findChild(page, "inspectorArea")
        const toolbar = findChild(page, "propertyToolbarArea").item
        verify(rail !== null && toolbar !== null)
        for (const id of rail.activeOrder) {
            EditorSession.log.clear()
            toolbar[id + "Clicked"]()
            compare(rail.activePanelId, id, id + " opens its panel")
            if (id === "zoom")
                verifyReachesCpp(id, calls())
            else
                compare(EditorSession.log.calls, [], id + " is the rail's own panel switch")
        }
        // The zoom entry closes its view model again.
        EditorSession.log.clear()
        toolbar.zoomClicked()
        verifyReachesCpp("zoom closed", calls())
    }

    // ---- The transport bar, every button.

    function test_transportButtons_data() {
        return [
            { tag: "undo", button: "undoButton" },
            { tag: "redo", button: "redoButton" },
            { tag: "previous edit", button: "prevEditButton" },
            { tag: "play", button: "playButton" },
            { tag: "next edit", button: "nextEditButton" },
            { tag: "fold tracks", button: "foldButton" },
            { tag: "zoom out", button: "zoomOutButton" },
            { tag: "zoom in", button: "zoomInButton" },
            { tag: "fit", button: "fitButton" },
            { tag: "snap", button: "snapButton" },
            { tag: "link", button: "linkButton" },
            { tag: "record", button: "recordButton" },
            { tag: "music row", button: "tracksButton", row: "musicRow" },
            { tag: "text row", button: "tracksButton", row: "textRow" },
            { tag: "overlay row", button: "tracksButton", row: "pipRow" }
        ]
    }

    function test_transportButtons(data) {
        EditorSession.canJumpToPrevEdit = true
        EditorSession.canJumpToNextEdit = true
        const bar = findChild(page, "transportBar")
        verify(bar !== null, "the transport bar shows")
        const button = findChild(bar, data.button)
        verify(button !== null && button.visible && button.enabled, data.button)
        EditorSession.log.clear()
        mouseClick(button)
        if (data.row) {
            const row = findChild(bar, data.row)
            tryVerify(() => row !== null && row.visible, 5000, data.row + " shows")
            EditorSession.log.clear()
            mouseClick(row)
        }
        verifyReachesCpp(data.tag, calls())
    }
}
