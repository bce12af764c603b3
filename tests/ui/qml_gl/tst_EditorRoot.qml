import QtQuick
import QtQuick.Window
import QtTest
import JX

// The editor's root page in a 1000 x 700 window under a real X server: it
// mounts with its view models, lays out the five docking modes, stores a
// dragged panel width once per gesture, answers its shortcuts with their
// guards, and leaves exactly one sheet per Escape.
TestCase {
    id: tc
    name: "EditorRoot"
    when: windowShown

    readonly property var vmNames: ["homeVM", "editorVM", "previewVM", "timelineVM", "clipListModel",
        "musicListModel", "photoListModel", "resourceVM", "toolbarVM", "controlBarVM", "inspectorVM",
        "fadePanelVM", "recordPanelVM", "transitionPanelVM", "fxPanelVM", "cutoutPanelVM", "zoomPanelVM",
        "elementColorPanelVM", "autoCaptionVM", "trimPanelVM", "replaceTrimVM", "cropVM", "editorBridge",
        "asyncTaskListModel"]

    function logged(name, args) {
        EditorSession.log.add(name, args === undefined ? [] : args)
    }

    // ---- Stand-ins for the view models of subsystems the page calls.
    Component {
        id: sheetVm
        QtObject {
            property string name: ""
            property bool isOpen: false
            property int state: 0
            function openForUuid(u) { tc.logged(name + ".open", [u]); isOpen = u !== "" }
            function openForRightSliceUuid(u) { tc.logged(name + ".open", [u]); isOpen = true }
            function confirm() { tc.logged(name + ".confirm"); isOpen = false }
            function cancel() { tc.logged(name + ".cancel"); isOpen = false }
            function togglePlay() { tc.logged(name + ".togglePlay") }
            function requestCancelOrClosePanel() { tc.logged(name + ".requestCancelOrClosePanel"); isOpen = false }
        }
    }
    Component {
        id: fakeToolbar
        QtObject {
            property int editorLayout: 1
            property real resourcePanelWidth: 292
            property bool canUndo: true
            property bool canRedo: true
            function undo() { tc.logged("toolbar.undo") }
            function redo() { tc.logged("toolbar.redo") }
            function duplicateSelectedSlice() { tc.logged("toolbar.duplicate") }
            function deleteSelectedSlice() { tc.logged("toolbar.delete") }
            function mirrorSelectedClip() { tc.logged("toolbar.mirror") }
            function flipSelectedClip() { tc.logged("toolbar.flip") }
            function rotateSelectedClipCcw90() { tc.logged("toolbar.rotate") }
            function toggleSelectedClipScaleMode() { tc.logged("toolbar.fill") }
            function reverseSelectedClip() { tc.logged("toolbar.reverse") }
            function freezeSelectedClip() { tc.logged("toolbar.freeze") }
            function convertSelectedClipToPip() { tc.logged("toolbar.toPip") }
            function convertSelectedClipToMain() { tc.logged("toolbar.toMain") }
        }
    }
    Component {
        id: fakeControlBar
        QtObject {
            property real minScale: 0.001
            property real maxScale: 0.5
            property bool musicTrackVisible: true
            property bool textTrackVisible: true
            property bool photoTrackVisible: false
            function togglePlay() { tc.logged("controlBar.togglePlay") }
            function zoomIn() { tc.logged("controlBar.zoomIn") }
            function zoomOut() { tc.logged("controlBar.zoomOut") }
            function fitScreen() { tc.logged("controlBar.fitScreen") }
            function toggleLink() { tc.logged("controlBar.toggleLink") }
            function recordVoiceover() { tc.logged("controlBar.recordVoiceover") }
        }
    }
    Component {
        id: fakeTimeline
        QtObject {
            property string draggingSliceId: ""
            property string draggingKind: ""
            signal transitionRequested(string rightSliceUuid)
            function splitClip() { tc.logged("timeline.split") }
            function expandTrackForInsertedClip(u) { tc.logged("timeline.expand", [u]) }
            function toggleAllTextAndPipExpanded() { tc.logged("timeline.toggleTextAndPip") }
        }
    }
    Component {
        id: fakeInspector
        QtObject {
            property int kind: 1
            property bool locked: false
            property bool clipAudioMuted: false
            property bool clipOnPipTrack: false
        }
    }
    Component {
        id: fakeCrop
        QtObject {
            function openForUuid(u) { tc.logged("crop.open", [u]) }
        }
    }
    Component {
        id: fakeHome
        QtObject {
            function requestImportJx(url) { tc.logged("home.importJx", [url]) }
            function requestOpenProject(dir) { tc.logged("home.openProject", [dir]) }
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
            signal closeHeldForMissingFolder()
            signal closeProjectRequested()
        }
    }
    Component {
        id: fakeExportDialog
        Item {
            function open() { tc.logged("exportDialog.open") }
        }
    }
    // A magnifier sheet with its second level, the custom colour screen.
    Component {
        id: fakeMagnifierSheet
        Rectangle {
            property bool customPickerOpen: true
            property string targetUuid: "mag1"
            function cancelCustomPicker() { tc.logged("magnifier.cancelCustomPicker"); customPickerOpen = false }
        }
    }
    Component {
        id: fakeClipToolbar
        Item {
            objectName: "fakeClipToolbar"
            signal fadeClicked()
            signal trimClicked()
            signal cropClicked()
            signal splitClicked()
            signal pipClicked()
            signal maskClicked()
            signal mosaicClicked()
            signal extractAudioClicked()
            signal restoreAudioClicked()
            signal elementColorClicked(int index)
        }
    }
    // The real clip toolbar, fed by the page's view models as the editor page does.
    Component {
        id: realClipToolbar
        EditorClipToolbar {
            inspectorVM: tc.vms.inspectorVM
            toolbarVM: tc.vms.toolbarVM
        }
    }
    Component {
        id: fakeImportSuccess
        Item {
            objectName: "fakeImportSuccess"
            visible: false
            property string authorName: ""
            property string authorAvatarPath: ""
            property string projectDir: ""
            signal openProjectClicked(string projectDir)
        }
    }
    Component {
        id: fakeImportLoading
        Item {
            objectName: "fakeImportLoading"
            visible: false
            property int percent: -1
            signal cancelClicked()
        }
    }
    Component {
        id: fakeHomeImports
        QtObject {
            signal importStarted()
            signal importProgress(int percent)
            signal importFinishedOk(string projectDir, string authorName, string authorAvatarPath)
            signal importFinishedFailed(string reason)
            function requestOpenProject(dir) { tc.logged("home.openProject", [dir]) }
            function cancelImport() { tc.logged("home.cancelImport") }
        }
    }
    Component {
        id: fakeCaptions
        QtObject {
            property int state: 0
            property string errorMessage: ""
        }
    }
    Component {
        id: fakeCaptionSettings
        Item {
            function open() { tc.logged("settings.open") }
            function close() { tc.logged("settings.close") }
        }
    }
    Component {
        id: fakeCaptionProcessing
        Item {
            function open() { tc.logged("processing.open") }
            function close() { tc.logged("processing.close") }
        }
    }
    Component {
        id: fakePill
        Rectangle {
            objectName: "fakePill"
            width: 120
            height: 36
            property var vm: null
            visible: !!vm && vm.matting === true
        }
    }
    Component {
        id: mattingVm
        QtObject {
            property bool isOpen: false
            property bool matting: false
        }
    }
    Component {
        id: fakePreview
        Rectangle {
            objectName: "fakePreview"
            color: "transparent"
            property bool aspectPopupOpen: false
            readonly property point aspectPopupAnchor: Qt.point(width / 2, height - 40)
            signal maskCenterCommitRequested(real cx, real cy)
        }
    }
    Component {
        id: fakeAspectPopup
        Rectangle {
            objectName: "fakeAspectPopup"
            width: 200
            height: 50
            property bool open: false
            visible: open
        }
    }
    Component {
        id: fakeMaskSheet
        Rectangle {
            property string targetUuid: "pip1"
            property real centerX: 0.5
            property real centerY: 0.5
        }
    }
    Component {
        id: fakeCutoutCard
        Item {
            objectName: "fakeCutoutCard"
            property bool cancelRequested: false
        }
    }
    Component {
        id: fakeEditorVm
        QtObject {
            function musicFileFilter() { return "Audio (*.mp3 *.wav)" }
            function importMusicFileAtPlayhead(path) { tc.logged("editor.importMusic", [path]) }
            function addDefaultTextToTrack(track) { tc.logged("editor.addDefaultTextToTrack", [track]) }
        }
    }
    // A timeline view that only asks for a text on its text lane.
    Component {
        id: fakeTimelineView
        Item {
            objectName: "fakeTimelineView"
            signal addTextRequested(string trackUuid)
        }
    }
    Component {
        id: fakeReplaceVm
        QtObject {
            property bool preparing: false
            property bool isOpen: false
            signal stateChanged()
            signal closeRequested()
            function cancelPreparing() { tc.logged("replace.cancelPreparing") }
            function cancel() { tc.logged("replace.cancel"); isOpen = false; stateChanged(); closeRequested() }
        }
    }
    // A motion-style sheet: presets by index, and the three results.
    Component {
        id: fakeMotionSheet
        Rectangle {
            objectName: "fakeMotionSheet"
            property bool isOpen: false
            property int initialIndex: -1
            property int resetTo: -1
            signal previewed(int curveTypeRaw)
            signal accepted(int curveTypeRaw)
            signal cancelled()
            function presetIndexForCurveType(type) { return type === 101 ? 2 : 0 }
            function resetSelection(index) { resetTo = index }
        }
    }
    // ---- Inspector rail stand-ins: a property toolbar whose icons are real
    // click targets, panels that record what the rail hands them, and an
    // inspector whose selection the tests move.
    Component {
        id: railToolbar
        Column {
            id: bar
            objectName: "railToolbar"
            property string activePanelId: ""
            property bool showSpeedIcon: true
            property bool showVolumeIcon: true
            property bool showChromaIcon: true
            property bool showFilterIcon: true
            property bool showMotionIcon: true
            property bool showVoiceEffectIcon: false
            signal speedClicked()
            signal volumeClicked()
            signal chromaClicked()
            signal filterClicked()
            signal motionClicked()
            signal textInputClicked()
            Repeater {
                model: ["speed", "volume", "chroma", "filter", "motion", "textInput"]
                delegate: Rectangle {
                    required property string modelData
                    objectName: "icon_" + modelData
                    width: 44
                    height: 30
                    color: bar.activePanelId === modelData ? "#006FFF" : "#333"
                    MouseArea {
                        anchors.fill: parent
                        onClicked: bar[parent.modelData + "Clicked"]()
                    }
                }
            }
        }
    }
    Component {
        id: railPanelBody
        Rectangle {
            property var inspectorVM: null
            property bool mirroredToLeft: false
            color: "#3A3F4B"
        }
    }
    Component {
        id: railPanelComp
        RailPanel { sourceComponent: railPanelBody }
    }
    Component {
        id: railInspector
        QtObject {
            property string selectedClipId: ""
            property int kind: 0
            property bool clipIsBlank: false
            property bool clipOnPipTrack: false
            property bool clipHasAudioStream: true
            property bool clipReverse: false
            property bool clipAudioExtracted: false
            property bool clipAudioMuted: false
            property bool isTitleTemplate: false
            property bool isTextLocked: false
            property bool locked: false
            signal selectionChanged()
            function select(id, facts) {
                selectedClipId = id
                kind = facts.kind !== undefined ? facts.kind : 1
                clipOnPipTrack = facts.pip === true
                clipReverse = facts.reverse === true
                isTitleTemplate = facts.template === true
                selectionChanged()
            }
        }
    }
    Component {
        id: fakeCropWindowVm
        QtObject {
            property bool isOpen: false
            property int targetKind: 1
            property string sourcePath: ""
            property size sourceSize: Qt.size(1920, 1080)
            property rect cropRectNorm: Qt.rect(0.1, 0.1, 0.8, 0.8)
            property int rotate90Steps: 0
            property real straightenAngle: 0
            property bool currentMirror: false
            property bool currentFlip: false
            property bool aspectFree: true
            function openForUuid(u) { tc.logged("crop.open", [u]); isOpen = true }
            function isPresetActive(w, h, original) { return false }
            function cancel() { tc.logged("crop.cancel"); isOpen = false }
            function apply() { tc.logged("crop.apply"); isOpen = false }
            function reset() { tc.logged("crop.reset") }
            function rotateNative90() { tc.logged("crop.rotate") }
        }
    }

    Component {
        id: hostWindow
        Window {
            width: 1000
            height: 700
            visible: true
            property alias field: field
            TextInput {
                id: field
                objectName: "field"
                width: 100
                height: 20
                z: -1000
            }
        }
    }
    Component {
        id: spyComp
        SignalSpy {}
    }

    property var win: null
    property var page: null
    property var vms: ({})

    function makePage(extra) {
        win = hostWindow.createObject(null)
        const component = Qt.createComponent("qrc:/qt/qml/JX/EditorRoot.qml")
        compare(component.status, Component.Ready, component.errorString())
        vms = {
            toolbarVM: fakeToolbar.createObject(tc),
            controlBarVM: fakeControlBar.createObject(tc),
            timelineVM: fakeTimeline.createObject(tc),
            inspectorVM: fakeInspector.createObject(tc),
            cropVM: fakeCrop.createObject(tc),
            homeVM: fakeHome.createObject(tc),
            asyncTaskListModel: fakeTasks.createObject(tc),
            editorBridge: fakeBridge.createObject(tc)
        }
        for (const n of ["fade", "trim", "transition", "fx", "cutout", "record", "elementColor"])
            vms[n + "PanelVM"] = sheetVm.createObject(tc, { name: n })
        const props = {}
        for (const n of vmNames)
            props[n] = vms[n] !== undefined ? vms[n] : null
        for (const k in extra)
            props[k] = extra[k]
        page = component.createObject(win.contentItem, props)
        verify(page !== null, "the page mounts")
        page.anchors.fill = win.contentItem
        win.requestActivate()
        tryCompare(win, "active", true)
        verify(waitForRendering(win.contentItem))
        EditorSession.log.clear()
        return page
    }

    function init() {
        EditorSession.hasProject = true
        EditorSession.projectDurationMs = 5000
        EditorSession.selectedClipId = "clipA"
        EditorSession.playingSlice = ""
        EditorSession.hasModalDialogOpen = false
        EditorSession.closeFails = false
        EditorSession.keyframes.keyframeAtPlayhead = false
        EditorSession.keyframes.extractResult = true
        EditorSession.keyframes.createdUuid = ""
    }

    function cleanup() {
        if (page)
            page.destroy()
        page = null
        if (win)
            win.destroy()
        win = null
        for (const k in vms)
            vms[k].destroy()
        vms = {}
        wait(0)
    }

    function find(name) {
        const item = findChild(page, name)
        verify(item !== null, name)
        return item
    }

    function rectOf(item) {
        const p = item.mapToItem(page, 0, 0)
        return { x: Math.round(p.x), y: Math.round(p.y), w: Math.round(item.width), h: Math.round(item.height) }
    }

    // ---- Mounting

    function test_mountsWithEveryRequiredProperty() {
        const component = Qt.createComponent("qrc:/qt/qml/JX/EditorRoot.qml")
        compare(component.status, Component.Ready, component.errorString())
        const props = {}
        for (const n of vmNames)
            props[n] = null
        const bare = component.createObject(tc, props)
        verify(bare !== null, "mounts with every view model still null")
        verify(findChild(bare, "previewPlaceholder") !== null)
        verify(findChild(bare, "timelinePlaceholder") !== null)
        verify(findChild(bare, "resourcePlaceholder") !== null)
        bare.destroy()

    }

    function test_mountsInsideTheEditorPage() {
        const component = Qt.createComponent("qrc:/qt/qml/JX/EditorPage.qml")
        compare(component.status, Component.Ready, component.errorString())
        const props = { shellVM: viewModels.newShellViewModel() }
        for (const n of vmNames)
            props[n] = null
        props.editorBridge = fakeBridge.createObject(tc)
        const editorPage = component.createObject(tc, props)
        verify(editorPage !== null)
        const root = findChild(editorPage, "editorRoot")
        verify(root !== null)
        root.expandRequested()
        compare(props.shellVM.currentPage, "expandPreview")
        editorPage.destroy()
        props.editorBridge.destroy()
    }

    // ---- Layout modes at page width 1000, panel width 292

    function test_layoutModes_data() {
        // Expected x and width of each column, page coordinates. The preview
        // card sits inside the preview's item by the chrome overhang (4).
        return [
            { tag: "Normal", mode: 0, resource: null, card: [4, 687], rail: [695, 256], toolbar: [952, 44], timeline: [0, 1000] },
            { tag: "LeftCornerResources", mode: 1, resource: [4, 292], card: [300, 391], rail: [695, 256], toolbar: [952, 44], timeline: [0, 1000] },
            { tag: "RightCornerResources", mode: 2, resource: [704, 292], card: [309, 391], rail: [49, 256], toolbar: [4, 44], timeline: [0, 1000] },
            { tag: "LeftHalfScreenResources", mode: 3, resource: [4, 292], card: [300, 391], rail: [695, 256], toolbar: [952, 44], timeline: [300, 700] },
            { tag: "RightHalfScreenResources", mode: 4, resource: [704, 292], card: [309, 391], rail: [49, 256], toolbar: [4, 44], timeline: [0, 700] }
        ]
    }

    function test_layoutModes(data) {
        makePage({})
        vms.toolbarVM.editorLayout = data.mode
        const resource = find("resourcePanel")
        const timeline = find("timelineAndToolbar")
        const preview = find("previewPlaceholder")
        const card = findChild(preview, "placeholderCard")
        // The slot and inset animations take 220 ms.
        tryVerify(() => rectOf(timeline).x === data.timeline[0] && rectOf(timeline).w === data.timeline[1], 2000,
                  "timeline " + JSON.stringify(rectOf(timeline)))
        wait(300)
        tryVerify(() => rectOf(card).x === data.card[0] && rectOf(card).w === data.card[1], 2000,
                  "card " + JSON.stringify(rectOf(card)))
        compare(resource.visible, data.resource !== null)
        if (data.resource) {
            const r = rectOf(resource)
            compare([r.x, r.w], data.resource, "resource panel")
            const rowHeight = find("previewRow").height
            if (data.mode <= 2) {
                compare([r.y, r.h], [4, rowHeight - 8], "corner panel: the preview row less the overhang")
            } else {
                compare([r.y, r.h], [4, 700 - 8], "half strip: the whole page height")
            }
        }
        const rail = rectOf(find("inspectorArea"))
        const tool = rectOf(find("propertyToolbarArea"))
        compare([rail.x, rail.w], data.rail, "rail")
        compare([tool.x, tool.w], data.toolbar, "property toolbar")
        compare(timeline.y, find("previewRow").height, "the timeline column starts under the preview row")
        compare(timeline.y + timeline.height, 700)

        const shot = grabImage(page)
        shot.save(screenshotDir + "/editor_layout_" + data.tag + ".png")
        verify(Qt.colorEqual(shot.pixel(card.mapToItem(page, 0, 0).x + 10, card.mapToItem(page, 0, 0).y + 10),
                             Theme.bgPanel), "the preview card is painted where the table puts it")
    }

    function test_widthClampFollowsThePageWithoutTouchingThePreference() {
        makePage({})
        vms.toolbarVM.resourcePanelWidth = 500
        const resource = find("resourcePanel")
        tryCompare(resource, "width", 400, 2000, "40 % of a 1000 wide page")
        win.width = 1400
        tryCompare(resource, "width", 500, 2000, "the preferred width returns on a wider page")
        win.width = 600
        tryCompare(resource, "width", 240, 2000, "below 730 the ceiling wins over the floor")
        compare(vms.toolbarVM.resourcePanelWidth, 500)
    }

    // ---- Resizing the resource panel

    function test_oneSettingsWritePerResizeGesture() {
        const toolbar = viewModels.newToolbarViewModel()
        toolbar.editorLayout = 1
        toolbar.resourcePanelWidth = 300
        toolbar.resourcePanelWidth = 292
        makePage({ toolbarVM: toolbar })
        const resource = find("resourcePanel")
        tryCompare(resource, "width", 292, 2000)
        const handle = find("resizeHandle")
        const slot = find("cornerLeftSlot")
        const writes = spyComp.createObject(tc, { target: toolbar, signalName: "resourcePanelWidthChanged" })

        // Pointer positions in page coordinates: the handle moves with the
        // edge it drags.
        let x = rectOf(handle).x + 4
        mousePress(page, x, 200)
        for (let i = 1; i <= 15; ++i) {
            x += 10
            mouseMove(page, x, 200, -1, Qt.LeftButton)
            // No animation while dragging: the slot takes the new width at
            // once and the panel follows on the next layout pass.
            compare(slot.slotWidth, Math.min(292 + 10 * i, 400), "step " + i)
            tryCompare(resource, "width", slot.slotWidth, 100)
        }
        // Past the 40 % ceiling and back: the edge moves with the first step.
        mouseMove(page, x - 10, 200, -1, Qt.LeftButton)
        compare(slot.slotWidth, 390)
        compare(writes.count, 0, "nothing stored during the drag")
        mouseRelease(page, x - 10, 200)
        compare(writes.count, 1, "one write when the gesture ends")
        compare(toolbar.resourcePanelWidth, 390)

        // A second gesture on the right-docked panel: widening moves left.
        toolbar.editorLayout = 2
        tryCompare(resource, "width", 390, 2000)
        wait(300)
        x = rectOf(handle).x + 4
        mousePress(page, x, 200)
        mouseMove(page, x - 20, 200, -1, Qt.LeftButton)
        mouseMove(page, x - 40, 200, -1, Qt.LeftButton)
        mouseRelease(page, x - 40, 200)
        compare(writes.count, 2)
        compare(toolbar.resourcePanelWidth, 400, "capped at 40 % of the page")
        writes.destroy()
    }

    // ---- Keyboard shortcuts

    function setState(s) {
        if (s.hasProject !== undefined) EditorSession.hasProject = s.hasProject
        if (s.duration !== undefined) EditorSession.projectDurationMs = s.duration
        if (s.selected !== undefined) EditorSession.selectedClipId = s.selected
        if (s.playing !== undefined) EditorSession.playingSlice = s.playing
        if (s.modal !== undefined) EditorSession.hasModalDialogOpen = s.modal
        if (s.keyframe !== undefined) EditorSession.keyframes.keyframeAtPlayhead = s.keyframe
        if (s.fade) vms.fadePanelVM.isOpen = true
        if (s.fx) vms.fxPanelVM.isOpen = true
        if (s.trim) vms.trimPanelVM.isOpen = true
        if (s.record !== undefined) vms.recordPanelVM.state = s.record
        if (s.drag) vms.timelineVM.draggingSliceId = "dragged"
        if (s.zoomable === false) vms.controlBarVM.maxScale = vms.controlBarVM.minScale
        if (s.canUndo === false) vms.toolbarVM.canUndo = false
        if (s.muted) vms.inspectorVM.clipAudioMuted = true
        if (s.text) win.field.forceActiveFocus()
    }

    function test_shortcuts_data() {
        const C = Qt.ControlModifier, S = Qt.ShiftModifier
        return [
            { tag: "Space plays", key: Qt.Key_Space, expect: ["controlBar.togglePlay"] },
            { tag: "Space auditions the fade", key: Qt.Key_Space, state: { fade: true }, expect: ["fade.togglePlay"] },
            { tag: "Space auditions the FX", key: Qt.Key_Space, state: { fx: true }, expect: ["fx.togglePlay"] },
            { tag: "Space while recording", key: Qt.Key_Space, state: { record: 2 }, expect: [] },
            { tag: "Space with trim open", key: Qt.Key_Space, state: { trim: true }, expect: ["controlBar.togglePlay"] },
            { tag: "Ctrl+= zooms in", key: Qt.Key_Equal, mods: C, expect: ["controlBar.zoomIn"] },
            { tag: "Ctrl++ zooms in", key: Qt.Key_Plus, mods: C, expect: ["controlBar.zoomIn"] },
            { tag: "Ctrl+= not zoomable", key: Qt.Key_Equal, mods: C, state: { zoomable: false }, expect: [], off: "shortcutZoomIn" },
            { tag: "Ctrl+- zooms out", key: Qt.Key_Minus, mods: C, expect: ["controlBar.zoomOut"] },
            { tag: "Ctrl+0 fits", key: Qt.Key_0, mods: C, expect: ["controlBar.fitScreen"] },
            { tag: "backslash fits", key: Qt.Key_Backslash, expect: ["controlBar.fitScreen"] },
            { tag: "backslash not zoomable", key: Qt.Key_Backslash, state: { zoomable: false }, expect: [], off: "shortcutFitBackslash" },
            { tag: "Left steps a frame", key: Qt.Key_Left, expect: ["nudgePlayheadFrames:-1"] },
            { tag: "Right steps a frame", key: Qt.Key_Right, expect: ["nudgePlayheadFrames:1"] },
            { tag: "Left in an empty project", key: Qt.Key_Left, state: { duration: 0 }, expect: [], off: "shortcutFrameBack" },
            { tag: "Right without project", key: Qt.Key_Right, state: { hasProject: false }, expect: [], off: "shortcutFrameForward" },
            { tag: "Left with fade open", key: Qt.Key_Left, state: { fade: true }, expect: [], off: "shortcutFrameBack" },
            { tag: "Right during a drag", key: Qt.Key_Right, state: { drag: true }, expect: [], off: "shortcutFrameForward" },
            { tag: "Ctrl+Z undoes", key: Qt.Key_Z, mods: C, expect: ["toolbar.undo"] },
            { tag: "Ctrl+Z nothing to undo", key: Qt.Key_Z, mods: C, state: { canUndo: false }, expect: [], off: "shortcutUndo" },
            { tag: "Ctrl+Z with FX open", key: Qt.Key_Z, mods: C, state: { fx: true }, expect: [], off: "shortcutUndo" },
            { tag: "Ctrl+Z while typing", key: Qt.Key_Z, mods: C, state: { text: true }, expect: [], off: "shortcutUndo" },
            { tag: "Ctrl+Y redoes with FX open", key: Qt.Key_Y, mods: C, state: { fx: true }, expect: ["toolbar.redo"] },
            { tag: "Ctrl+Shift+Z redoes", key: Qt.Key_Z, mods: C | S, expect: ["toolbar.redo"] },
            { tag: "Ctrl+Y while typing", key: Qt.Key_Y, mods: C, state: { text: true }, expect: [], off: "shortcutRedo" },
            { tag: "Ctrl+L links", key: Qt.Key_L, mods: C, expect: ["controlBar.toggleLink"] },
            { tag: "Ctrl+L without project", key: Qt.Key_L, mods: C, state: { hasProject: false }, expect: [], off: "shortcutLink" },
            { tag: "Ctrl+Shift+R records", key: Qt.Key_R, mods: C | S, expect: ["controlBar.recordVoiceover"] },
            { tag: "Ctrl+B splits", key: Qt.Key_B, mods: C, expect: ["timeline.split"] },
            { tag: "Ctrl+B with fade open", key: Qt.Key_B, mods: C, state: { fade: true }, expect: [], off: "shortcutSplit" },
            { tag: "Shift+Left steps the selection", key: Qt.Key_Left, mods: S, expect: ["selectAdjacentSlice:clipA,-1,0,0,0,0"] },
            { tag: "Shift+Right without selection", key: Qt.Key_Right, mods: S, state: { selected: "" }, expect: ["jumpToNextEdit"] },
            { tag: "Shift+Left without selection", key: Qt.Key_Left, mods: S, state: { selected: "" }, expect: ["jumpToPrevEdit"] },
            { tag: "Shift+Left while typing", key: Qt.Key_Left, mods: S, state: { text: true }, expect: [], off: "shortcutStepBack" },
            { tag: "Ctrl+Left to the start", key: Qt.Key_Left, mods: C, expect: ["selectTrackEdgeSlice:clipA,start", "seek:0"] },
            { tag: "Ctrl+Right to the end unselected", key: Qt.Key_Right, mods: C, state: { selected: "" }, expect: ["seek:5000"] },
            { tag: "Ctrl+D duplicates", key: Qt.Key_D, mods: C, expect: ["toolbar.duplicate"] },
            { tag: "Ctrl+D behind a modal window", key: Qt.Key_D, mods: C, state: { modal: true }, expect: [], off: "shortcutDuplicate" },
            { tag: "Ctrl+D with fade open", key: Qt.Key_D, mods: C, state: { fade: true }, expect: [], off: "shortcutDuplicate" },
            { tag: "Delete deletes", key: Qt.Key_Delete, expect: ["toolbar.delete"] },
            { tag: "Backspace deletes", key: Qt.Key_Backspace, expect: ["toolbar.delete"] },
            { tag: "Delete while typing", key: Qt.Key_Delete, state: { text: true }, expect: [], off: "shortcutDelete" },
            { tag: "Ctrl+T opens trim", key: Qt.Key_T, mods: C, expect: ["trim.open:clipA"] },
            { tag: "Ctrl+T on the playhead slice", key: Qt.Key_T, mods: C, state: { selected: "", playing: "mainB" }, expect: ["trim.open:mainB"] },
            { tag: "Ctrl+T confirms open trim", key: Qt.Key_T, mods: C, state: { trim: true }, expect: ["trim.confirm"] },
            { tag: "= inserts a keyframe", key: Qt.Key_Equal, expect: ["insertKeyframe:clipA"] },
            { tag: "= deletes a keyframe", key: Qt.Key_Equal, state: { keyframe: true }, expect: ["deleteKeyframe:clipA"] },
            { tag: "= without target", key: Qt.Key_Equal, state: { selected: "" }, expect: [] },
            { tag: "Ctrl+Shift+C crops", key: Qt.Key_C, mods: C | S, expect: ["crop.open:clipA"] },
            { tag: "Ctrl+Shift+C without target", key: Qt.Key_C, mods: C | S, state: { selected: "" }, expect: [] },
            { tag: "Ctrl+Shift+F mirrors", key: Qt.Key_F, mods: C | S, expect: ["toolbar.mirror"] },
            { tag: "Ctrl+Shift+V flips", key: Qt.Key_V, mods: C | S, expect: ["toolbar.flip"] },
            { tag: "R rotates", key: Qt.Key_R, expect: ["toolbar.rotate"] },
            { tag: "R while typing", key: Qt.Key_R, state: { text: true }, expect: [], off: "shortcutRotate" },
            { tag: "Ctrl+M extracts audio", key: Qt.Key_M, mods: C, expect: ["extractAudio:clipA", "timeline.expand:clipA"] },
            { tag: "Ctrl+M restores muted audio", key: Qt.Key_M, mods: C, state: { muted: true }, expect: ["restoreAudio:clipA"] },
            { tag: "Ctrl+M uses the selection only", key: Qt.Key_M, mods: C, state: { selected: "", playing: "mainB" }, expect: [] },
            { tag: "Ctrl+F opens FX", key: Qt.Key_F, mods: C, expect: ["fx.open:clipA"] },
            { tag: "Up cycles to the track above", key: Qt.Key_Up, expect: ["selectAdjacentSlice:clipA,0,-1,1,1,0"] },
            { tag: "Down cycles to the track below", key: Qt.Key_Down, expect: ["selectAdjacentSlice:clipA,0,1,1,1,0"] },
            { tag: "Down in an empty project", key: Qt.Key_Down, state: { duration: 0, selected: "" }, expect: [] },
            { tag: "Escape with no sheet", key: Qt.Key_Escape, expect: [], off: "shortcutEscape" }
        ]
    }

    function test_shortcuts(data) {
        makePage({})
        setState(data.state || {})
        EditorSession.log.clear()
        if (data.off)
            compare(find(data.off).enabled, false, data.off + " is off")
        windowKeys.click(win, data.key, data.mods || 0)
        compare(EditorSession.log.calls, data.expect)
    }

    function test_clipKeysDoNotRepeat() {
        makePage({})
        for (const name of ["shortcutDuplicate", "shortcutDelete"])
            compare(find(name).autoRepeat, false, name)
        compare(find("shortcutFrameForward").autoRepeat, true)
    }

    // ---- Escape: one sheet per press, the topmost first

    function openSheets(names) {
        for (const n of names) {
            if (n === "mask" || n === "mosaic" || n === "magnifier")
                find(n + "Panel").visible = true
            else
                vms[n + "PanelVM"].isOpen = true
        }
    }

    function test_escapeLeavesOneSheet_data() {
        return [
            { tag: "fade", open: ["fade"], expect: ["fade.cancel"], left: [] },
            { tag: "trim over fade", open: ["fade", "trim"], expect: ["trim.cancel"], left: ["fade"] },
            { tag: "FX over trim", open: ["trim", "fx"], expect: ["fx.cancel"], left: ["trim"] },
            { tag: "mask over FX", open: ["fx", "mask"], expect: ["setMaskPanelActive:false,"], left: ["fx"] },
            { tag: "mosaic over mask", open: ["mask", "mosaic"], expect: [], left: ["mask"] },
            { tag: "record over magnifier", open: ["magnifier", "record"], expect: ["record.requestCancelOrClosePanel"], left: ["magnifier"] },
            { tag: "cutout over record", open: ["record", "cutout"], expect: ["cutout.cancel"], left: ["record"] }
        ]
    }

    function test_escapeLeavesOneSheet(data) {
        makePage({})
        openSheets(data.open)
        EditorSession.log.clear()
        windowKeys.click(win, Qt.Key_Escape)
        compare(EditorSession.log.calls, data.expect)
        for (const n of data.open) {
            const open = n === "mask" || n === "mosaic" || n === "magnifier" ? find(n + "Panel").visible
                                                                               : vms[n + "PanelVM"].isOpen
            compare(open, data.left.indexOf(n) >= 0, n)
        }
    }

    function test_escapeBacksOutOfTheMagnifierColourScreenFirst() {
        makePage({ magnifierSheetDelegate: fakeMagnifierSheet })
        const handle = find("magnifierPanel")
        handle.visible = true
        tryVerify(() => handle.item !== null)
        windowKeys.click(win, Qt.Key_Escape)
        compare(EditorSession.log.calls, ["magnifier.cancelCustomPicker"])
        compare(handle.visible, true)
        windowKeys.click(win, Qt.Key_Escape)
        compare(EditorSession.log.calls, ["magnifier.cancelCustomPicker", "revertMagnifier:mag1"])
        compare(handle.visible, false)
    }

    // ---- Sheets and their macros

    // The undo entry of a created slice lives in the effects controller: the
    // page only says when the sheet keeps or discards the slice.
    function test_createdMosaicKeepsItsMacroUntilItsSheetIsLeft() {
        makePage({})
        EditorSession.keyframes.createdUuid = "mos1"
        page.createOrOpenSliceSheet(5)
        const mosaic = find("mosaicPanel")
        compare(EditorSession.log.calls, ["addMosaic"])
        compare(mosaic.visible, true)
        compare(mosaic.pendingCreatedUuid, "mos1")
        compare(mosaic.selectionBeforeCreate, "clipA")

        // Another sheet opening first settles the creation: the macro ends
        // with the slice kept, so trim's own macro cannot close it.
        EditorSession.log.clear()
        windowKeys.click(win, Qt.Key_T, Qt.ControlModifier)
        compare(EditorSession.log.calls, ["keepCreated", "trim.open:clipA"])
        compare(mosaic.visible, false)
        compare(mosaic.pendingCreatedUuid, "")
    }

    function test_failedMosaicInsertCancelsItsMacro() {
        makePage({})
        EditorSession.keyframes.createdUuid = ""
        page.createOrOpenSliceSheet(5)
        compare(EditorSession.log.calls, ["addMosaic"])
        compare(find("mosaicPanel").visible, false)
    }

    function test_mosaicCancelRemovesTheCreatedSliceAndRestoresTheSelection() {
        makePage({})
        EditorSession.keyframes.createdUuid = "mos1"
        page.createOrOpenSliceSheet(5)
        EditorSession.selectedClipId = "mos1"
        EditorSession.log.clear()
        page.cancelSliceSheet(find("mosaicPanel"))
        compare(EditorSession.log.calls, ["discardCreated"])
        compare(EditorSession.selectedClipId, "clipA")
    }

    function test_projectChangeClosesEverySheet() {
        makePage({})
        EditorSession.keyframes.createdUuid = "mag1"
        page.createOrOpenSliceSheet(6)
        openSheets(["fade", "fx", "record", "mask"])
        EditorSession.log.clear()
        EditorSession.emitProjectChanged()
        for (const n of ["fade", "fx", "record"])
            compare(vms[n + "PanelVM"].isOpen, false, n)
        compare(find("maskPanel").visible, false)
        compare(find("magnifierPanel").visible, false)
        compare(find("magnifierPanel").pendingCreatedUuid, "", "a later exit cannot end the old project's macro")
        verify(EditorSession.log.calls.indexOf("keepCreated") < 0 && EditorSession.log.calls.indexOf("discardCreated") < 0,
               "the closing session already ended that macro")
    }

    // ---- Scrims

    function test_scrimsCancelOnClickNotOnPress_data() {
        return [{ tag: "fade" }, { tag: "trim" }, { tag: "fx" }, { tag: "cutout" }]
    }

    function test_scrimsCancelOnClickNotOnPress(data) {
        makePage({})
        const scrim = find(data.tag + "Scrim")
        compare(scrim.visible, false, "hidden while its sheet is closed")
        vms[data.tag + "PanelVM"].isOpen = true
        compare(scrim.visible, true)
        compare(scrim.height, find("timelineAndToolbar").y)
        mousePress(scrim, 300, 100)
        compare(vms[data.tag + "PanelVM"].isOpen, true, "a press keeps the sheet and the gesture")
        mouseMove(scrim, 310, 110, -1, Qt.LeftButton)
        mouseRelease(scrim, 310, 110)
        compare(vms[data.tag + "PanelVM"].isOpen, false)
        compare(scrim.visible, false)
        compare(EditorSession.log.calls, [data.tag + ".cancel"])
    }

    function test_sheetsSlideOverTheTimelineBlock() {
        makePage({})
        const host = find("fadeOverlay")
        const sheet = findChild(host, "sheetPlaceholder")
        verify(sheet !== null)
        compare(sheet.y, host.height, "parked below the block")
        vms.fadePanelVM.isOpen = true
        tryCompare(sheet, "y", 0, 1000)
        vms.fadePanelVM.isOpen = false
        tryCompare(sheet, "y", host.height, 1000)
    }

    // ---- The clip toolbar

    function test_clipToolbarActions_data() {
        return [
            { tag: "fade opens for the selection", signal: "fadeClicked", expect: ["fade.open:clipA"] },
            { tag: "fade opens for the playhead slice", signal: "fadeClicked", state: { selected: "", playing: "mainB" }, expect: ["fade.open:mainB"] },
            { tag: "fade confirms an open sheet", signal: "fadeClicked", state: { fade: true }, expect: ["fade.confirm"] },
            { tag: "trim", signal: "trimClicked", expect: ["trim.open:clipA"] },
            { tag: "crop", signal: "cropClicked", expect: ["crop.open:clipA"] },
            { tag: "crop without target", signal: "cropClicked", state: { selected: "" }, expect: [] },
            { tag: "split", signal: "splitClicked", expect: ["timeline.split"] },
            { tag: "extract audio", signal: "extractAudioClicked", expect: ["extractAudio:clipA", "timeline.expand:clipA"] },
            { tag: "extract audio refused", signal: "extractAudioClicked", state: { extract: false }, expect: ["extractAudio:clipA"] },
            { tag: "extract audio needs a selection", signal: "extractAudioClicked", state: { selected: "", playing: "mainB" }, expect: [] },
            { tag: "restore audio", signal: "restoreAudioClicked", expect: ["restoreAudio:clipA"] },
            { tag: "mosaic creates a slice", signal: "mosaicClicked", state: { created: "m9" }, expect: ["addMosaic"] }
        ]
    }

    function test_clipToolbarActions(data) {
        makePage({ clipToolbarDelegate: fakeClipToolbar })
        const st = data.state || {}
        setState(st)
        if (st.extract === false)
            EditorSession.clipEdit.extractResult = false
        if (st.created)
            EditorSession.effects.createdUuid = st.created
        EditorSession.log.clear()
        find("fakeClipToolbar")[data.signal]()
        compare(EditorSession.log.calls, data.expect)
    }

    // A click on a real toolbar cell reaches the view model or session call.
    function test_clipToolbarButtonsReachViewModels_data() {
        return [
            { tag: "split", id: "split", expect: ["timeline.split"] },
            { tag: "delete", id: "delete", expect: ["toolbar.delete"] },
            { tag: "duplicate", id: "duplicate", expect: ["toolbar.duplicate"] },
            { tag: "rotate", id: "rotate", expect: ["toolbar.rotate"] },
            { tag: "mirror", id: "mirror", expect: ["toolbar.mirror"] },
            { tag: "flip", id: "flip", expect: ["toolbar.flip"] },
            { tag: "fill", id: "fill", expect: ["toolbar.fill"] },
            { tag: "reverse", id: "reverse", expect: ["toolbar.reverse"] },
            { tag: "freeze", id: "freeze", expect: ["toolbar.freeze"] },
            { tag: "pip", id: "pip", expect: ["toolbar.toPip", "timeline.toggleTextAndPip"] },
            { tag: "main track", id: "main_track", pip: true, expect: ["toolbar.toMain", "timeline.toggleTextAndPip"] },
            { tag: "crop", id: "crop", expect: ["crop.open:clipA"] },
            { tag: "trim", id: "trim", expect: ["trim.open:clipA"] },
            { tag: "fx", id: "fx", expect: ["fx.open:clipA"] },
            { tag: "fade", id: "fade", expect: ["fade.open:clipA"] },
            { tag: "extract audio", id: "extract_audio", expect: ["extractAudio:clipA", "timeline.expand:clipA"] },
            { tag: "restore audio", id: "extract_audio", muted: true, expect: ["restoreAudio:clipA"] },
            { tag: "auto captions", id: "auto_caption", expect: ["pause"] },
            { tag: "mosaic refused leaves no macro open", id: "mosaic", expect: ["addMosaic"] }
        ]
    }

    function test_clipToolbarButtonsReachViewModels(data) {
        makePage({ clipToolbarDelegate: realClipToolbar })
        vms.toolbarVM.editorLayout = 0
        if (data.muted)
            vms.inspectorVM.clipAudioMuted = true
        if (data.pip)
            vms.inspectorVM.clipOnPipTrack = true
        const bar = find("clipToolbar")
        verify(bar !== null, "the real toolbar is mounted")
        const button = findChild(findChild(bar, "cell_" + data.id), "button")
        verify(button !== null, data.id)
        const origin = button.mapToItem(win.contentItem, 0, 0)
        verify(origin.x >= 0 && origin.x + 32 <= win.width, "the cell is on screen")
        EditorSession.log.clear()
        mouseClick(button, 16, 16)
        compare(EditorSession.log.calls, data.expect)
    }

    function test_clipToolbarHidesUnderMaskSheetAndDrag() {
        makePage({ clipToolbarDelegate: fakeClipToolbar })
        const bar = find("clipToolbarArea")
        compare(bar.visible, true)
        find("fakeClipToolbar").maskClicked()
        compare(find("maskPanel").visible, true)
        compare(bar.visible, false, "hidden under the mask sheet")
        find("fakeClipToolbar").maskClicked()
        compare(bar.visible, true)
        vms.timelineVM.draggingSliceId = "s1"
        vms.timelineVM.draggingKind = "video"
        compare(bar.visible, false, "hidden during a main-track video drag")
        compare(find("dragCover").visible, true)
        vms.timelineVM.draggingSliceId = ""
        compare(bar.visible, true)
        EditorSession.selectedClipId = ""
        compare(bar.visible, false, "hidden over a gap with nothing selected")
        EditorSession.projectDurationMs = 0
        compare(bar.visible, true, "shown in an empty project")
        vms.inspectorVM.locked = true
        compare(bar.visible, false, "hidden for a locked clip")
        compare(find("bottomChrome").height, 44, "the strip keeps its height")
    }

    function test_motionStyleSheetPreviewsAuditionsAndCommits() {
        makePage({ motionStyleSheetDelegate: fakeMotionSheet })
        const host = find("motionStyleOverlay")
        const sheet = find("fakeMotionSheet")
        host.openForUuid("clipA")
        compare(sheet.isOpen, true)
        compare(sheet.initialIndex, 2, "opens on the preset of the current curve")
        compare(sheet.resetTo, 2)
        compare(EditorSession.log.calls, ["beginCurvePreview:clipA"])

        // No valid range: the live preview is asked for, no audition starts.
        EditorSession.log.clear()
        EditorSession.keyframes.curveRange = { valid: false }
        sheet.previewed(102)
        compare(EditorSession.log.calls, ["previewCurve:clipA,102"])
        compare(host._auditionActive, false)

        // A valid range of 20 ms is stretched to the 80 ms floor and played once.
        EditorSession.log.clear()
        EditorSession.keyframes.curveRange = { valid: true, startMs: 1000.4, endMs: 1020 }
        EditorSession.playheadMs = 1000
        sheet.previewed(100)
        compare(EditorSession.log.calls, ["previewCurve:clipA,100", "seek:1000", "play"])
        compare(host._auditionEndMs, 1080)
        EditorSession.playheadMs = 1055 // within 30 ms of the end
        tryCompare(host, "_auditionActive", false, 1000)
        compare(EditorSession.log.calls[3], "pause")

        EditorSession.log.clear()
        sheet.accepted(100)
        compare(EditorSession.log.calls, ["commitCurve:clipA"], "what was last previewed is committed")
        compare(sheet.isOpen, false)

        host.openForUuid("clipA")
        EditorSession.log.clear()
        sheet.cancelled()
        compare(EditorSession.log.calls, ["cancelCurve:clipA"])
        compare(sheet.isOpen, false)
    }

    // ---- Page-level flows

    function test_exportGuard() {
        makePage({ exportDialogDelegate: fakeExportDialog })
        vms.asyncTaskListModel.hasActiveTasks = true
        const toggles = spyComp.createObject(tc, { target: vms.editorBridge, signalName: "toggleAsyncTaskList" })
        vms.editorBridge.exportRequested()
        const toast = find("centerToast")
        compare(toast.message, "Video export is temporarily unavailable since some clips are still being generated.")
        compare(toast.linkText, "View Details")
        compare(EditorSession.log.calls, [], "neither paused nor opened")
        toast.linkActivated()
        compare(toggles.count, 1)

        vms.asyncTaskListModel.hasActiveTasks = false
        vms.editorBridge.exportRequested()
        compare(EditorSession.log.calls, ["pause", "exportDialog.open"])
        toggles.destroy()
    }

    function test_packageUrlPick_data() {
        return [
            { tag: "lower case", urls: ["file:///a/b.jx"], expect: "file:///a/b.jx" },
            { tag: "capitals keep their case", urls: ["file:///a/B.JXS"], expect: "file:///a/B.JXS" },
            { tag: "first package of several", urls: ["file:///v.mp4", "file:///p.jxs", "file:///q.jx"], expect: "file:///p.jxs" },
            { tag: "no package", urls: ["file:///v.mp4", "file:///x.jx.mp4"], expect: "" },
            { tag: "suffix in a folder name", urls: ["file:///a.jx/clip.mov"], expect: "" }
        ]
    }

    function test_packageUrlPick(data) {
        makePage({})
        compare(page._firstJxUrl(data.urls), data.expect)
        page._handleJxDrop(data.urls)
        compare(EditorSession.log.calls, data.expect === "" ? [] : ["home.importJx:" + data.expect])
    }

    function test_openingAPackageNeverDropsUnsavedEdits() {
        makePage({})
        EditorSession.closeFails = true
        compare(page.openImportedProject("/projects/new"), false)
        compare(EditorSession.log.calls, ["closeProject"], "the switch is abandoned")
        compare(find("centerToast").message, "Your changes could not be saved, so the other project was not opened.")

        EditorSession.closeFails = false
        EditorSession.log.clear()
        compare(page.openImportedProject("/projects/new"), true)
        compare(EditorSession.log.calls, ["closeProject", "home.openProject:/projects/new"])
    }

    function test_importedPackageOpensOnlyAfterTheOldProjectIsSafe() {
        const home = fakeHomeImports.createObject(tc)
        makePage({ homeVM: home, importLoadingDelegate: fakeImportLoading, importSuccessDelegate: fakeImportSuccess })
        const loading = find("fakeImportLoading")
        const success = find("fakeImportSuccess")
        home.importStarted()
        compare(loading.visible, true)
        compare(loading.percent, 0)
        home.importProgress(40)
        compare(loading.percent, 40)
        loading.cancelClicked()
        compare(EditorSession.log.calls, ["home.cancelImport"])
        home.importFinishedOk("/projects/imported", "Ann", "")
        compare(loading.visible, false)
        compare(success.visible, true)
        compare(success.projectDir, "/projects/imported")

        EditorSession.log.clear()
        EditorSession.closeFails = true
        success.openProjectClicked(success.projectDir)
        compare(EditorSession.log.calls, ["closeProject"], "a project that cannot be saved stays open")
        EditorSession.closeFails = false
        EditorSession.log.clear()
        success.openProjectClicked(success.projectDir)
        compare(EditorSession.log.calls, ["closeProject", "home.openProject:/projects/imported"])

        home.importFinishedFailed("The package is damaged")
        const error = find("jxImportErrorDialog")
        compare(error.titleText, "Import failed")
        compare(error.messageText, "The package is damaged")
        error.close()
        home.destroy()
    }

    function test_captionPopupsFollowTheStateAndShowFailures() {
        const captions = fakeCaptions.createObject(tc)
        makePage({ autoCaptionVM: captions, autoCaptionSettingsDelegate: fakeCaptionSettings,
                   autoCaptionProcessingDelegate: fakeCaptionProcessing })
        captions.state = 1
        compare(EditorSession.log.calls, ["processing.close", "settings.open"])
        EditorSession.log.clear()
        captions.state = 2
        compare(EditorSession.log.calls, ["settings.close", "processing.open"])
        EditorSession.log.clear()
        captions.errorMessage = "Model not downloaded yet"
        captions.state = 5
        compare(EditorSession.log.calls, ["settings.close", "processing.close"], "never both open")
        compare(find("centerToast").message, "Model not downloaded yet", "the failure is shown")
        captions.destroy()
    }

    function test_cutoutPillFollowsThePreview() {
        const cutout = mattingVm.createObject(tc)
        makePage({ cutoutPanelVM: cutout, cutoutPillDelegate: fakePill })
        const pill = find("cutoutPill")
        const preview = find("previewArea")
        compare(pill.item.visible, false)
        cutout.matting = true
        compare(pill.item.visible, true)
        const expectX = () => preview.mapToItem(page, preview.width / 2, 0).x - 60
        const expectY = () => preview.mapToItem(page, 0, preview.height - 4 - 36).y - 36 - 12
        fuzzyCompare(pill.x, expectX(), 0.5)
        fuzzyCompare(pill.y, expectY(), 0.5)
        win.width = 1200
        tryVerify(() => Math.abs(pill.x - expectX()) < 0.5, 2000, "the pill follows the preview's centre")
        cutout.destroy()
    }

    function test_aspectPopupCentresOnThePreviewAndAPressOutsideClosesIt() {
        makePage({ previewDelegate: fakePreview, aspectRatioPopupDelegate: fakeAspectPopup })
        const preview = find("fakePreview")
        const popup = find("aspectRatioPopup")
        const sink = find("aspectPopupSink")
        compare(sink.visible, false, "no sink while the popup is closed")
        preview.aspectPopupOpen = true
        compare(popup.item.visible, true)
        const anchor = preview.mapToItem(page, preview.width / 2, preview.height - 40)
        fuzzyCompare(popup.x, anchor.x - 100, 0.5)
        fuzzyCompare(popup.y, anchor.y - 50, 0.5)
        vms.toolbarVM.editorLayout = 2
        tryVerify(() => Math.abs(popup.x - (preview.mapToItem(page, preview.width / 2, 0).x - 100)) < 0.5, 2000,
                  "the popup follows the preview into its new place")
        mouseClick(page, 500, 650)
        compare(preview.aspectPopupOpen, false)
        compare(EditorSession.log.calls, [], "the press only closed the popup")
    }

    function test_maskHandleEditsReachTheOpenMaskSheet() {
        makePage({ previewDelegate: fakePreview, maskSheetDelegate: fakeMaskSheet })
        const preview = find("fakePreview")
        preview.maskCenterCommitRequested(0.25, 0.75)
        compare(EditorSession.log.calls, [], "ignored while no mask sheet is loaded")
        find("maskPanel").visible = true
        tryVerify(() => find("maskPanel").item !== null)
        EditorSession.log.clear()
        preview.maskCenterCommitRequested(0.25, 0.75)
        compare(find("maskPanel").item.centerX, 0.25)
        compare(EditorSession.log.calls, ["previewMaskCenter:pip1,0.25,0.75"])
    }

    function test_musicPickedInTheDialogLandsAtThePlayhead() {
        const editor = fakeEditorVm.createObject(tc)
        makePage({ editorVM: editor })
        page._onMusicFileChosen("file:///music/a%20b.mp3")
        compare(EditorSession.log.calls, ["editor.importMusic:/music/a b.mp3"])
        editor.destroy()
    }

    // Without the text library, the text lane's button adds a text in the
    // default style through the editor.
    function test_textLaneButtonAddsADefaultTextWithoutTheLibrary() {
        const editor = fakeEditorVm.createObject(tc)
        makePage({ editorVM: editor, timelineDelegate: fakeTimelineView })
        tryVerify(() => find("fakeTimelineView") !== null)
        find("fakeTimelineView").addTextRequested("text-lane")
        compare(EditorSession.log.calls, ["editor.addDefaultTextToTrack:text-lane"])
        editor.destroy()
    }

    function test_replacePreparationCardFollowsTheViewModel() {
        const replace = fakeReplaceVm.createObject(tc)
        makePage({ replaceTrimVM: replace })
        const card = find("replacePreparePopup")
        for (let i = 0; i < 2; ++i) {
            replace.preparing = true
            tryCompare(card, "opened", true)
            replace.preparing = false
            tryCompare(card, "visible", false)
        }
        replace.destroy()
    }

    // The replace window is on the page itself: it opens with its view model
    // and Escape cancels through it.
    function test_replaceWindowOpensWithItsViewModel() {
        const replace = fakeReplaceVm.createObject(tc)
        makePage({ replaceTrimVM: replace })
        const dialog = find("replaceTrimDialog")
        compare(dialog.vm, replace)
        replace.isOpen = true
        replace.stateChanged()
        tryCompare(dialog, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "visible", false)
        compare(EditorSession.log.calls, ["replace.cancel"])
        replace.destroy()
    }

    function test_photoCutoutToastOnlyForRealFailures() {
        makePage({ photoCutoutProgressDelegate: fakeCutoutCard })
        const toast = find("centerToast")
        EditorSession.emitPhotoCutoutJobFinished("p1", true)
        compare(toast.message, "")
        find("fakeCutoutCard").cancelRequested = true
        EditorSession.emitPhotoCutoutJobFinished("p1", false)
        compare(toast.message, "", "a cancelled job gets no toast")
        find("fakeCutoutCard").cancelRequested = false
        EditorSession.emitPhotoCutoutJobFinished("p1", false)
        compare(toast.message, "Cutout failed. Please try again.")
    }

    function test_sessionToasts() {
        makePage({})
        EditorSession.emitLinkHudMessage(true)
        compare(find("centerToast").message,
                "Linked. Text, stickers, audio and other elements will move or be deleted with the clip on the main track.")
        EditorSession.emitLinkHudMessage(false)
        compare(find("centerToast").message,
                "Unlinked. Text, stickers, audio and other elements will not move or be deleted with the clip on the main track.")
    }

    // Files an import could not take are named in one toast with their
    // reasons; a failure long after the toast went starts a new list.
    function test_failedImportsAreNamedInOneToast() {
        makePage({})
        const toast = find("centerToast")
        EditorSession.importer.emitImportFailed("notes.mp4", "message.import_failed_unreadable")
        compare(toast.message, "Couldn't import notes.mp4: it is not a video or picture this program can open.")
        EditorSession.importer.emitImportFailed("voice.mp4", "message.import_failed_no_picture")
        compare(toast.message, "Couldn't import notes.mp4: it is not a video or picture this program can open.\n"
                + "Couldn't import voice.mp4: it has no picture (sound only, or empty).")
        page._failedImportsShownAt = 0
        EditorSession.importer.emitImportFailed("a.png", "message.import_failed_not_a_picture")
        compare(toast.message, "Couldn't import a.png: it is not a picture this program can open.")
    }

    // The project folder vanished: the dialog names it and offers to save
    // elsewhere (the folder picker starts in the vanished folder's parent).
    // Held back from a close, its other answer closes without saving.
    function test_projectFolderLostOffersToSaveElsewhere() {
        makePage({})
        const dialog = find("projectFolderLostDialog")
        EditorSession.emitProjectFolderLost("/tmp/jx-vanished-project")
        tryCompare(dialog, "opened", true)
        compare(dialog.titleText, "The project folder is gone")
        verify(dialog.messageText.indexOf("/tmp/jx-vanished-project") >= 0, dialog.messageText)
        compare(dialog.cancelText, "Not now")
        const closes = spyComp.createObject(tc, { target: vms.editorBridge, signalName: "closeProjectRequested" })
        dialog._cancel()
        tryCompare(dialog, "visible", false)
        compare(closes.count, 0, "\"Not now\" keeps the project open")

        vms.editorBridge.closeHeldForMissingFolder()
        tryCompare(dialog, "opened", true)
        compare(dialog.cancelText, "Close without saving")
        dialog._accept()
        const picker = find("saveElsewhereDialog")
        compare(PathUtils.urlToLocalPath(picker.currentFolder), "/tmp")
        picker.close()
        page._saveProjectElsewhere(PathUtils.localPathToUrl("/tmp/rescue"))
        compare(EditorSession.log.calls, ["saveProjectAs:/tmp/rescue"])
        compare(find("centerToast").message, "Project saved to /tmp/rescue/moved")
        compare(closes.count, 1, "the held close goes on once saved")

        EditorSession.saveAsSucceeds = false
        page._saveProjectElsewhere(PathUtils.localPathToUrl("/proc"))
        compare(find("centerToast").message, "The project could not be saved there. Choose another folder.")
        EditorSession.saveAsSucceeds = true
        closes.destroy()
    }

    function test_emptyAreaEndsEditMode() {
        makePage({})
        const chrome = find("bottomChrome")
        mouseClick(chrome, 20, 20)
        compare(EditorSession.log.calls, ["onEmptyAreaClicked"])
    }

    function test_transitionRequestOpensTheTransitionSheet() {
        makePage({})
        vms.timelineVM.transitionRequested("right1")
        compare(EditorSession.log.calls, ["transition.open:right1"])
    }

    // ---- Inspector rail

    function makeRailPage() {
        const panels = []
        for (const id of ["speed", "volume", "chroma", "filter", "motion", "textInput"])
            panels.push(railPanelComp.createObject(tc, { panelId: id }))
        const inspector = railInspector.createObject(tc)
        makePage({ propertyToolbarDelegate: railToolbar, inspectorVM: inspector })
        page.railPanels = panels
        vms.railInspector = inspector
        for (let i = 0; i < panels.length; ++i)
            vms["railPanel" + i] = panels[i]
        return find("inspectorArea")
    }

    function test_railIconsToggleOnePanelInPlaceOfTheBlankPlaceholder() {
        const rail = makeRailPage()
        const blank = find("blankPropertyPanel")
        verify(blank.visible)
        compare(rail.activePanelId, "")
        mouseClick(find("icon_speed"))
        compare(rail.activePanelId, "speed")
        compare(find("railToolbar").activePanelId, "speed", "the toolbar highlights the open panel")
        verify(!blank.visible)
        const speed = rail.panel("speed")
        compare(speed.item.inspectorVM, vms.railInspector, "the panel gets the page's view models")
        compare(rectOf(speed), rectOf(rail), "the panel fills the rail")
        compare(rectOf(rail).w, 256)
        grabImage(page).save(screenshotDir + "/editor_rail_speed.png")

        mouseClick(find("icon_volume"))
        compare(rail.activePanelId, "volume", "another icon replaces the open panel")
        verify(!speed.visible)
        mouseClick(find("icon_volume"))
        compare(rail.activePanelId, "", "the open panel's icon closes it")
        verify(blank.visible)

        mouseClick(find("icon_speed"))
        find("railToolbar").showSpeedIcon = false
        verify(!speed.visible, "a hidden icon closes its panel")
        find("railToolbar").showSpeedIcon = true
        verify(!speed.visible, "a shown icon opens nothing")
    }

    function test_railFilterPanelExistsOnlyWhileShown() {
        const rail = makeRailPage()
        const filter = rail.panel("filter")
        compare(filter.item, null)
        mouseClick(find("icon_filter"))
        verify(filter.item !== null)
        mouseClick(find("icon_filter"))
        compare(filter.item, null)
    }

    function test_railSelectionRules_data() {
        return [
            { tag: "speed stays on another video", panel: "speed", from: { kind: 1 }, to: { kind: 1 }, stays: true },
            { tag: "speed closes on a photo", panel: "speed", from: { kind: 1 }, to: { kind: 2 }, stays: false },
            { tag: "volume stays on music", panel: "volume", from: { kind: 1 }, to: { kind: 3 }, stays: true },
            { tag: "volume closes on a photo", panel: "volume", from: { kind: 1 }, to: { kind: 2 }, stays: false },
            { tag: "volume closes on a reversed video", panel: "volume", from: { kind: 1 }, to: { kind: 1, reverse: true }, stays: false },
            { tag: "chroma stays on an overlay photo", panel: "chroma", from: { kind: 1, pip: true }, to: { kind: 2, pip: true }, stays: true },
            { tag: "chroma closes on the main track", panel: "chroma", from: { kind: 1, pip: true }, to: { kind: 1 }, stays: false },
            { tag: "filter closes on a text", panel: "filter", from: { kind: 1 }, to: { kind: 4 }, stays: false },
            { tag: "motion never outlives a selection", panel: "motion", from: { kind: 1 }, to: { kind: 1 }, stays: false },
        ]
    }

    function test_railSelectionRules(data) {
        const rail = makeRailPage()
        vms.railInspector.select("A", data.from)
        mouseClick(find("icon_" + data.panel))
        verify(rail.isShown(data.panel))
        vms.railInspector.select("B", data.to)
        compare(rail.isShown(data.panel), data.stays)
    }

    function test_railBringsBackThePanelLeftOpenOnAClip() {
        const rail = makeRailPage()
        vms.railInspector.select("A", { kind: 1 })
        mouseClick(find("icon_speed"))
        vms.railInspector.select("C", { kind: 2 })
        verify(!rail.isShown("speed"), "a photo has no speed")
        vms.railInspector.select("A", { kind: 1 })
        verify(rail.isShown("speed"), "back on A, its panel returns")
        mouseClick(find("icon_speed"))
        vms.railInspector.select("C", { kind: 2 })
        vms.railInspector.select("A", { kind: 1 })
        verify(!rail.isShown("speed"), "leaving A with nothing open forgets its panel")
    }

    function test_railEditPanelIsDecidedOnTheSettledSelection() {
        const rail = makeRailPage()
        vms.railInspector.select("T1", { kind: 4 })
        mouseClick(find("icon_textInput"))
        // Deleting a caption selects nothing, then the next caption, in one go.
        vms.railInspector.select("", { kind: 0 })
        vms.railInspector.select("T2", { kind: 4 })
        wait(0)
        verify(rail.isShown("textInput"), "caption to caption keeps the Edit panel")
        vms.railInspector.select("T3", { kind: 4, template: true })
        verify(rail.isShown("textInput"), "decided one turn later")
        tryVerify(() => !rail.isShown("textInput"), 1000, "a title template closes it")
    }

    function test_railRoutingClosesTheSheetsButASheetLeavesThePanelOpen() {
        const rail = makeRailPage()
        mouseClick(find("icon_speed"))
        page.showPanel(page.maskPanel)
        verify(page.maskPanel.visible)
        verify(rail.isShown("speed"), "a sheet opens beside the rail panel")
        page.maskPanel.visible = false
        page.mosaicPanel.pendingCreatedUuid = "m1"
        page.mosaicPanel.visible = true
        EditorSession.log.clear()
        mouseClick(find("icon_volume"))
        verify(!page.mosaicPanel.visible, "opening a rail panel closes the sheet")
        compare(page.mosaicPanel.pendingCreatedUuid, "")
        verify(EditorSession.log.calls.indexOf("keepCreated") >= 0, "the created slice stays: its macro ends")
        compare(rail.activePanelId, "volume")

        page.mosaicPanel.visible = true
        vms.railInspector.select("other", { kind: 1 })
        verify(!page.mosaicPanel.visible, "selecting another clip dismisses the sheet")
    }

    function test_exportGuardClosesTheMotionPanel() {
        const rail = makeRailPage()
        mouseClick(find("icon_motion"))
        verify(rail.isShown("motion"))
        vms.editorBridge.exportRequested()
        verify(!rail.isShown("motion"))
    }

    // ---- Dialogs of the page

    function test_microphonePermissionDialogExplainsWhereToAllowAccess() {
        makePage({})
        const dialog = find("micPermissionDeniedDialog")
        EditorSession.recordMicrophonePermissionDenied()
        tryCompare(dialog, "opened", true, 2000)
        compare(dialog.titleText, "JX Would Like to Access Your Microphone")
        verify(dialog.messageText.indexOf("system's sound or privacy settings") > 0)
        compare(dialog.okText, "Got it", "there is no settings page to open: the button only closes")
        wait(250)
        grabImage(page).save(screenshotDir + "/editor_mic_permission_dialog.png")
        dialog.close()
        tryCompare(dialog, "visible", false, 2000)
    }

    function test_jobProgressCards_data() {
        return [
            { tag: "denoise", name: "denoiseProgressDialog", signal: "denoiseJob", phase: "Reducing noise..." },
            { tag: "reverse", name: "reverseProgressDialog", signal: "reverseJob", phase: "Reversing..." },
            { tag: "srt", name: "srtImportProgressDialog", signal: "srtImportJob", phase: "Importing subtitles..." },
        ]
    }

    function test_jobProgressCards(data) {
        makePage({})
        const card = find(data.name)
        verify(!card.visible)
        EditorSession[data.signal + "Started"]("/m/a.mp4")
        tryCompare(card, "opened", true, 2000)
        compare(card.phaseText, data.phase)
        EditorSession[data.signal + "Progress"]("/m/a.mp4", 40)
        compare(card.percent, 40)
        EditorSession[data.signal + "Progress"]("/m/a.mp4", 30)
        compare(card.percent, 40, "never backwards")
        EditorSession[data.signal + "Progress"]("/m/a.mp4", 250)
        compare(card.percent, 100, "never past 100")
        EditorSession[data.signal + "Started"]("/m/b.mp4")
        EditorSession[data.signal + "Progress"]("/m/b.mp4", 70)
        compare(card.percent, 100, "one job at a time: the first started")
        wait(100)
        grabImage(page).save(screenshotDir + "/editor_" + data.tag + "_progress.png")
        EditorSession[data.signal + "Finished"]("/m/a.mp4", true)
        compare(card.activeKey, "/m/b.mp4")
        compare(card.percent, 70)
        EditorSession[data.signal + "Finished"]("/m/b.mp4", false)
        tryCompare(card, "visible", false, 2000)
    }

    function test_denoiseCardEstimatesTheTimeLeftAndAProjectChangeEndsIt() {
        makePage({})
        const card = find("denoiseProgressDialog")
        EditorSession.denoiseJobStarted("/m/a.wav")
        tryCompare(card, "opened", true, 2000)
        EditorSession.denoiseJobProgress("/m/a.wav", 40)
        card.elapsedSeconds = 10
        compare(card.secondsLeft, 15)
        compare(card.phaseText, "Reducing noise... about 15 s left")
        EditorSession.denoiseJobStarted("/m/b.wav")
        EditorSession.emitProjectChanged()
        compare(card.jobCount, 0, "a closed project's jobs report no end")
        tryCompare(card, "visible", false, 2000)
    }

    function test_reverseCardCancelsTheShownJobOnce() {
        makePage({})
        const card = find("reverseProgressDialog")
        EditorSession.reverseJobStarted("/m/a.mp4")
        tryCompare(card, "opened", true, 2000)
        const cancelRow = findChild(card.contentItem, "cancelRow")
        mouseClick(cancelRow)
        mouseClick(cancelRow)
        compare(EditorSession.log.calls, ["cancelReverseJob:/m/a.mp4"])
        verify(!card.cancelEnabled)
        EditorSession.reverseJobFinished("/m/a.mp4", false)
        tryCompare(card, "visible", false, 2000)
    }

    function test_cropWindowFollowsItsViewModel() {
        const crop = fakeCropWindowVm.createObject(tc)
        makePage({ cropVM: crop })
        vms.cropWindowVm = crop
        const loader = find("cropPageLoader")
        const window = loader.item
        verify(window !== null)
        verify(!window.visible)
        crop.openForUuid("clipA")
        tryCompare(window, "visible", true, 2000)
        compare(EditorSession.hasModalDialogOpen, true, "the editor's shortcuts rest while it is shown")
        compare([window.width, window.height], [980, 700])
        verify(waitForRendering(window.contentItem))
        grabImage(window.contentItem).save(screenshotDir + "/editor_crop_window.png")
        mouseClick(findChild(window.contentItem, "cropApply"))
        compare(EditorSession.log.calls, ["crop.open:clipA", "crop.apply"])
        tryCompare(window, "visible", false, 2000)
        compare(EditorSession.hasModalDialogOpen, false)
        crop.openForUuid("clipA")
        tryCompare(window, "visible", true, 2000)
        window.requestActivate()
        tryCompare(window, "active", true, 2000)
        windowKeys.click(window, Qt.Key_Escape)
        tryCompare(window, "visible", false, 2000)
        verify(EditorSession.log.calls.indexOf("crop.cancel") >= 0, "Escape cancels")
    }
}
