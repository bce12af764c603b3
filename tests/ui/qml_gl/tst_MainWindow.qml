import QtQuick
import QtQuick.Controls
import QtTest
import JX

// The main window under a real X server (1920 x 1080): size presets, page
// navigation, shortcut gating, the frameless chrome's requests and the dim
// behind separate modal windows.
TestCase {
    id: tc
    name: "MainWindowShell"
    when: windowShown

    readonly property var vmNames: ["homeVM", "accountVM", "appPreferences", "editorVM", "previewVM", "timelineVM",
        "clipListModel", "musicListModel", "photoListModel", "resourceVM", "toolbarVM", "controlBarVM",
        "inspectorVM", "fadePanelVM", "recordPanelVM", "transitionPanelVM", "autoCaptionVM", "trimPanelVM",
        "replaceTrimVM", "fxPanelVM", "zoomPanelVM", "cutoutPanelVM", "asyncTaskListModel",
        "elementColorPanelVM", "cropVM"]

    Component {
        id: panelVm
        QtObject { property bool isOpen: false }
    }

    Component {
        id: bridgeSpy
        SignalSpy { signalName: "exportRequested" }
    }

    property var win: null
    property var shell: null

    function makeMain(extra) {
        const component = Qt.createComponent("qrc:/qt/qml/JX/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        shell = viewModels.newShellViewModel()
        const props = { shellVM: shell }
        for (const n of vmNames)
            props[n] = null
        for (const k in extra)
            props[k] = extra[k]
        win = component.createObject(null, props)
        verify(win !== null)
        verify(waitForRendering(win.contentItem))
        return win
    }

    function cleanup() {
        EditorSession.hasModalDialogOpen = false
        EditorSession.maskPanelActive = false
        EditorSession.projectDurationMs = 0
        if (win) {
            win.destroy()
            win = null
        }
        wait(0)
    }

    function stackOf(w) {
        return findChild(w.contentItem, "pageStack")
    }

    function go(page) {
        shell.navigateTo(page)
        tryCompare(stackOf(win), "busy", false)
    }

    // ---- Size preset

    function test_presetTable_data() {
        return [
            { tag: "one 1280x800 screen", screens: [{ width: 1280, height: 800 }], small: true, w: 1020, h: 683 },
            { tag: "one 1440x900 screen", screens: [{ width: 1440, height: 900 }], small: false, w: 1326, h: 818 },
            { tag: "1920x1080 and 1366x768", screens: [{ width: 1920, height: 1080 }, { width: 1366, height: 768 }],
              small: true, w: 1020, h: 683 },
            { tag: "1300x1000 is not small", screens: [{ width: 1300, height: 1000 }], small: false, w: 1326, h: 818 },
            { tag: "1500x850 is not small", screens: [{ width: 1500, height: 850 }], small: false, w: 1326, h: 818 },
            { tag: "no screen", screens: [], small: false, w: 1326, h: 818 }
        ]
    }

    function test_presetTable(data) {
        const w = makeMain({})
        const p = w.presetFor(data.screens)
        compare(p.small, data.small)
        compare(p.width, data.w)
        compare(p.height, data.h)
    }

    function test_windowTakesThePresetOfItsScreens() {
        const w = makeMain({})
        // The X server here has one 1920 x 1080 screen.
        compare(w._hasSmallScreen, false)
        compare(w.width, 1326)
        compare(w.height, 818)
        compare(w.minimumWidth, 1326)
        compare(w.minimumHeight, 818)
        verify(w.flags & Qt.FramelessWindowHint)
    }

    // ---- Navigation

    function test_navigationKeepsThePageObjects() {
        const w = makeMain({})
        const stack = stackOf(w)
        const home = stack.currentItem
        verify(home === w.homePageItem)

        go("editor")
        compare(stack.depth, 2)
        const editor = stack.currentItem
        verify(editor.hasOwnProperty("editorBridge"), "the editor page is on top")

        go("expandPreview")
        compare(stack.depth, 3)
        const preview = stack.currentItem
        verify(preview.hasOwnProperty("displayedPlayheadMs"), "the expanded preview is on top")
        compare(shellHeaderOf(w).height, 0)

        go("editor")
        compare(stack.depth, 2)
        verify(stack.currentItem === editor, "the editor page survives the expanded preview")

        go("expandPreview")
        verify(stack.currentItem !== preview, "every entry builds a new expanded preview")
        go("editor")

        go("home")
        compare(stack.depth, 1)
        verify(stack.currentItem === home, "the home page is never rebuilt")

        go("editor")
        verify(stack.currentItem !== editor, "a new visit builds a new editor page")
        go("settings")
        compare(stack.depth, 2)
        go("home")
        verify(stack.currentItem === home)
        compare(w.stackPage, "home")
    }

    function test_returningHomeFromTheEditorSlidesThePageDown() {
        const w = makeMain({})
        const stack = stackOf(w)
        go("editor")
        shell.navigateTo("home")
        verify(stack.busy, "the pop to home is animated")
        tryCompare(stack, "busy", false)
        compare(stack.depth, 1)
        // Settings comes and goes at once.
        shell.navigateTo("settings")
        verify(!stack.busy)
        shell.navigateTo("home")
        verify(!stack.busy)
    }

    function test_overlayKeepsTheEditorBeneath() {
        const w = makeMain({})
        const stack = stackOf(w)
        go("editor")
        const editor = stack.currentItem
        shell.navigateTo("account")
        compare(w.stackPage, "editor")
        compare(shell.returnPage, "editor")
        shell.navigateTo("signup")
        shell.navigateTo(shell.returnPage)
        verify(stack.currentItem === editor, "closing the overlay shows the same editor page")
    }

    function test_reentryRebuildsTheEditorAfterTheSlide() {
        const w = makeMain({})
        const stack = stackOf(w)
        go("editor")
        const editor = stack.currentItem
        shell.reenterEditor()
        compare(shell.currentPage, "editor")
        verify(w._editorReenterPending, "the push waits for the pop")
        tryCompare(w, "_editorReenterPending", false)
        tryCompare(stack, "busy", false)
        compare(stack.depth, 2)
        verify(stack.currentItem !== editor)
        compare(w.stackPage, "editor")
    }

    function test_unknownPageCollapsesToHome() {
        const w = makeMain({})
        const stack = stackOf(w)
        go("settings")
        go("nowhere")
        compare(stack.depth, 1)
        compare(w.stackPage, "nowhere")
    }

    function test_expandedPreviewEscapeReturnsToTheEditor() {
        const w = makeMain({})
        const stack = stackOf(w)
        go("editor")
        go("expandPreview")
        const preview = stack.currentItem
        // Without a control bar view model the bar is hidden and the canvas
        // reaches the bottom edge.
        compare(findChild(preview, "controlBar").height, 0)
        w.requestActivate()
        tryCompare(w, "active", true)
        verify(preview.activeFocus)
        // A press on the page leaves its keys working.
        mouseClick(findChild(preview, "previewArea"))
        verify(preview.activeFocus)
        windowKeys.click(w, Qt.Key_Escape)
        tryCompare(shell, "currentPage", "editor")
        compare(stack.depth, 2)
    }

    // ---- Shortcuts

    function shortcutOf(w, name) {
        return findChild(w, name)
    }

    function test_shortcutGating_data() {
        // [Ctrl+W, Ctrl+S, Ctrl+E, Ctrl+/]
        return [
            { tag: "home", page: "home", modal: false, panel: "", duration: 5000, on: [false, false, false, false] },
            { tag: "settings", page: "settings", modal: false, panel: "", duration: 5000, on: [false, false, false, false] },
            { tag: "editor", page: "editor", modal: false, panel: "", duration: 5000, on: [true, true, true, true] },
            { tag: "editor, empty project", page: "editor", modal: false, panel: "", duration: 0, on: [true, true, false, true] },
            { tag: "editor, modal window", page: "editor", modal: true, panel: "", duration: 5000, on: [false, false, true, false] },
            { tag: "editor, trim panel", page: "editor", modal: false, panel: "trimPanelVM", duration: 5000, on: [false, false, false, false] },
            { tag: "editor, fade panel", page: "editor", modal: false, panel: "fadePanelVM", duration: 5000, on: [false, false, false, false] },
            { tag: "editor, fx panel", page: "editor", modal: false, panel: "fxPanelVM", duration: 5000, on: [false, false, false, false] },
            { tag: "editor, transition panel", page: "editor", modal: false, panel: "transitionPanelVM", duration: 5000, on: [false, false, false, false] },
            { tag: "editor, cutout panel", page: "editor", modal: false, panel: "cutoutPanelVM", duration: 5000, on: [false, false, false, false] },
            { tag: "editor, mask panel", page: "editor", modal: false, panel: "mask", duration: 5000, on: [false, false, false, false] },
            { tag: "sign-in over the editor", page: "account", modal: false, panel: "", duration: 5000, on: [false, false, false, false] },
            { tag: "expanded preview", page: "expandPreview", modal: false, panel: "", duration: 5000, on: [false, false, false, false] }
        ]
    }

    function test_shortcutGating(data) {
        const panels = {}
        for (const n of ["trimPanelVM", "fadePanelVM", "fxPanelVM", "transitionPanelVM", "cutoutPanelVM"])
            panels[n] = panelVm.createObject(tc)
        const w = makeMain(panels)
        go("editor")
        if (data.page !== "editor")
            go(data.page)
        EditorSession.projectDurationMs = data.duration
        EditorSession.hasModalDialogOpen = data.modal
        if (data.panel === "mask")
            EditorSession.maskPanelActive = true
        else if (data.panel !== "")
            panels[data.panel].isOpen = true
        const names = ["shortcutSaveAndClose", "shortcutSave", "shortcutExport", "shortcutShortcuts"]
        for (let i = 0; i < names.length; ++i)
            compare(shortcutOf(w, names[i]).enabled, data.on[i], names[i])
        for (const n in panels)
            panels[n].destroy()
    }

    // The shell bar's Export button shows on the editor page only and asks
    // for the export like Ctrl+E.
    function test_exportButtonOnTheEditorPage() {
        const w = makeMain({})
        const exportSpy = bridgeSpy.createObject(tc, { target: w.editorBridge })
        const button = findChild(w, "shellExportButton")
        verify(button, "no export button in the shell bar")
        verify(!button.visible, "hidden on the home page")
        go("editor")
        tryVerify(() => button.visible)
        mouseClick(button)
        compare(exportSpy.count, 1)
        exportSpy.destroy()
    }

    function test_shortcutKeysActOnlyWhileEnabled() {
        const w = makeMain({})
        go("editor")
        w.requestActivate()
        tryCompare(w, "active", true)
        const exportSpy = bridgeSpy.createObject(tc, { target: w.editorBridge })

        const saves = EditorSession.saveCalls
        windowKeys.click(w, Qt.Key_E, Qt.ControlModifier)
        compare(exportSpy.count, 0, "no export for an empty project")
        EditorSession.projectDurationMs = 3000
        windowKeys.click(w, Qt.Key_E, Qt.ControlModifier)
        compare(exportSpy.count, 1)
        // The request opens the editor's export dialog; close it again.
        const exportArea = findChild(w, "exportDialog")
        verify(exportArea !== null && exportArea.item !== null)
        const exportDialog = exportArea.item
        tryCompare(exportDialog, "opened", true)
        exportDialog.close()
        tryCompare(exportDialog, "visible", false)

        EditorSession.hasModalDialogOpen = true
        windowKeys.click(w, Qt.Key_S, Qt.ControlModifier)
        compare(EditorSession.saveCalls, saves, "no save behind a modal window")
        EditorSession.hasModalDialogOpen = false
        windowKeys.click(w, Qt.Key_S, Qt.ControlModifier)
        compare(EditorSession.saveCalls, saves + 1)
        compare(shell.currentPage, "editor", "Ctrl+S keeps the editor open")

        windowKeys.click(w, Qt.Key_W, Qt.ControlModifier)
        compare(EditorSession.saveCalls, saves + 2)
        compare(shell.currentPage, "home")
        windowKeys.click(w, Qt.Key_S, Qt.ControlModifier)
        compare(EditorSession.saveCalls, saves + 2, "nothing on the home page")
        exportSpy.destroy()
    }

    function test_modalWindowsDimTheMainWindow() {
        const w = makeMain({})
        const dim = findChild(w, "modalDim")
        verify(dim !== null)
        compare(dim.visible, false)
        EditorSession.hasModalDialogOpen = true
        tryCompare(dim, "visible", true)
        EditorSession.hasModalDialogOpen = false
        tryCompare(dim, "visible", false)
    }

    // ---- Chrome

    function shellHeaderOf(w) {
        return w.header
    }

    function test_titleBarDragMovesOnlyAfterMovement() {
        const w = makeMain({})
        const moves = createTemporaryObject(bridgeSpy, tc, { target: w, signalName: "systemMoveRequested" })
        const bar = shellHeaderOf(w).item
        verify(bar !== null, "the shell title bar is shown on the home page")
        compare(bar.height, Theme.titleBarHeight)
        const drag = findChild(bar, "dragArea")
        mousePress(drag, 200, 20, Qt.LeftButton)
        compare(moves.count, 0, "a press alone does not move the window")
        mouseMove(drag, 210, 22)
        compare(moves.count, 1)
        mouseMove(drag, 220, 24)
        compare(moves.count, 1, "one move per press")
        mouseRelease(drag, 220, 24, Qt.LeftButton)

        mousePress(drag, 200, 20, Qt.RightButton)
        mouseMove(drag, 230, 22)
        mouseRelease(drag, 230, 22, Qt.RightButton)
        compare(moves.count, 1, "the right button does not move the window")

        const toggles = WindowChrome.toggleMaximizeCalls
        mouseDoubleClickSequence(drag, 300, 20)
        compare(WindowChrome.toggleMaximizeCalls, toggles + 1)
    }

    function test_windowButtonsAndResizeZones() {
        const w = makeMain({})
        const bar = shellHeaderOf(w).item
        const minimizes = WindowChrome.minimizeCalls
        mouseClick(findChild(bar, "minimizeButton"), 18, 25)
        compare(WindowChrome.minimizeCalls, minimizes + 1)
        compare(findChild(bar, "maximizeButton").glyph, "maximize.svg")

        const resizes = createTemporaryObject(bridgeSpy, tc, { target: w, signalName: "systemResizeRequested" })
        const zones = [["bottomEdge", Qt.BottomEdge], ["leftEdge", Qt.LeftEdge], ["rightEdge", Qt.RightEdge],
                       ["bottomLeftCorner", Qt.BottomEdge | Qt.LeftEdge],
                       ["bottomRightCorner", Qt.BottomEdge | Qt.RightEdge]]
        for (const [name, edges] of zones) {
            const zone = findChild(w.contentItem, name)
            verify(zone !== null, name)
            mousePress(zone, zone.width / 2, zone.height / 2)
            mouseRelease(zone, zone.width / 2, zone.height / 2)
            compare(resizes.signalArguments[resizes.count - 1][0], edges, name)
        }
        compare(resizes.count, zones.length)
        // The top edge lives in the title bar's band.
        const band = findChild(bar, "topResizeBand")
        verify(band.visible)
    }

    Component {
        id: editAndButton
        Item {
            anchors.fill: parent
            property alias input: input
            property int clicks: 0
            TextInput { id: input; x: 20; y: 20; width: 200; height: 30; text: "caption" }
            MouseArea { objectName: "pressTarget"; x: 300; y: 100; width: 100; height: 60; onClicked: parent.clicks++ }
        }
    }

    // A press anywhere in the content area ends an inline edit and still
    // reaches the item pressed.
    function test_outsidePressEndsTheEditAndStillClicks() {
        const w = makeMain({})
        w.requestActivate()
        tryCompare(w, "active", true)
        const content = editAndButton.createObject(w.homePageItem)
        content.input.forceActiveFocus()
        verify(content.input.activeFocus)
        mouseClick(findChild(content, "pressTarget"))
        verify(!content.input.activeFocus)
        compare(content.clicks, 1)
    }

    Component {
        id: fakeInspector
        QtObject {
            property int endCalls: 0
            function endOpacityDrag() { endCalls++ }
        }
    }

    function test_leavingTheEditorEndsAnOpacityDrag() {
        const inspector = createTemporaryObject(fakeInspector, tc)
        const w = makeMain({ inspectorVM: inspector })
        go("editor")
        go("expandPreview")
        compare(inspector.endCalls, 1)
        go("editor")
        go("home")
        compare(inspector.endCalls, 2)
    }

    // The editor's inspector rail hosts the text style panel on the
    // inspector view model as its text panel; shown without a text item, it
    // shows its prompt.
    function test_editorInspectorRailHostsTheTextPanel() {
        const inspector = createTemporaryObject(fakeInspector, tc)
        const w = makeMain({ inspectorVM: inspector })
        go("editor")
        const panel = findChild(w.contentItem, "editorTextStylePanel")
        verify(panel, "no text style panel in the editor")
        compare(panel.vm, inspector)
        verify(!panel.active)
        const rail = findChild(w.contentItem, "inspectorArea")
        verify(rail, "no inspector rail in the editor")
        rail.showPanel("textInput")
        tryVerify(() => rail.isShown("textInput"))
        tryVerify(() => findChild(panel, "textStyleEmpty").visible)
    }

    Component {
        id: scriptedControlBar
        QtObject {
            property double playheadMs: 20000
            property double durationMs: 65000
            property double mainTrackLeadingOffsetMs: 0
            property bool playing: false
            function togglePlay() {}
            function seekToDisplayedMs(ms) {}
            function formatClock(ms) {
                const total = Math.floor(Math.max(0, ms) / 1000)
                const s = total % 60
                return Math.floor(total / 60) + ":" + (s < 10 ? "0" : "") + s
            }
        }
    }

    // The shell's look where it is drawn: title bar over the home page, and
    // the expanded preview without a title bar, its control bar at the bottom.
    function test_screenshots() {
        const bar = createTemporaryObject(scriptedControlBar, tc)
        const w = makeMain({ controlBarVM: bar })
        const root = w.contentItem.parent
        let shot = grabImage(root)
        shot.save(screenshotDir + "/main_home.png")
        verify(Qt.colorEqual(shot.pixel(100, 10), Theme.bgPanel), "the shell title bar")
        verify(Qt.colorEqual(shot.pixel(100, 200), Theme.homeSidebarBg), "the home page's sidebar")

        go("editor")
        go("expandPreview")
        verify(waitForRendering(root))
        shot = grabImage(root)
        shot.save(screenshotDir + "/main_expand_preview.png")
        verify(Qt.colorEqual(shot.pixel(100, 10), Theme.bgBlack), "no title bar on the expanded preview")
        const slider = findChild(stackOf(w).currentItem, "seekSlider")
        const filled = slider.mapToItem(root, slider.leftPadding + 4, slider.height / 2)
        verify(Qt.colorEqual(shot.pixel(filled.x, filled.y), Theme.textPrimary), "the played part of the track")
    }

    Component {
        id: fakeHomeAndEditor
        QtObject {
            property var pending: []
            property var calls: []
            function consumePendingMediaPaths() { const p = pending; pending = []; return p }
            function importBatchToMainTrack(paths, ms) { calls = calls.concat([["batch", paths.length, ms]]) }
            function importVideoOrPhotoFileToTrack(path, track, ms, fromDrag) {
                calls = calls.concat([["one", path, track, ms, fromDrag]])
            }
            function save() { calls = calls.concat([["save"]]) }
        }
    }

    // Media dropped on the home page is imported once the editor stands:
    // several files as one batch, a single file as a drop on the main track.
    function test_pendingMediaDispatch_data() {
        return [
            { tag: "three files", pending: ["/a.mp4", "/b.mp4", "/c.jpg"], call: ["batch", 3, -1] },
            { tag: "one file", pending: ["/a.mp4"], call: ["one", "/a.mp4", "", -1, true] },
            { tag: "none", pending: [], call: null }
        ]
    }

    function test_pendingMediaDispatch(data) {
        const vm = createTemporaryObject(fakeHomeAndEditor, tc, { pending: data.pending })
        const w = makeMain({ homeVM: vm, editorVM: vm })
        go("editor")
        wait(0)
        compare(vm.calls.length, data.call ? 1 : 0)
        if (data.call)
            compare(vm.calls[0], data.call)
        compare(vm.pending.length, 0)
        go("home")
        go("editor")
        wait(0)
        compare(vm.calls.length, data.call ? 1 : 0, "a later visit imports nothing again")
    }

    function test_ctrlWSavesThroughTheToolbarAndGoesHome() {
        const toolbar = createTemporaryObject(fakeHomeAndEditor, tc)
        const w = makeMain({ toolbarVM: toolbar })
        go("editor")
        w.requestActivate()
        tryCompare(w, "active", true)
        const direct = EditorSession.saveCalls
        windowKeys.click(w, Qt.Key_W, Qt.ControlModifier)
        compare(toolbar.calls, [["save"]])
        compare(EditorSession.saveCalls, direct, "the toolbar's save, not a second one")
        compare(shell.currentPage, "home")
    }

    // Ctrl+W with the project's folder gone stays in the editor and asks
    // the editor what to do; its answer (saved elsewhere, or close without)
    // closes the project and goes home.
    function test_ctrlWWithTheProjectFolderGoneStaysAndAsks() {
        const w = makeMain({})
        go("editor")
        w.requestActivate()
        tryCompare(w, "active", true)
        const held = createTemporaryObject(bridgeSpy, tc, { target: w.editorBridge, signalName: "closeHeldForMissingFolder" })
        EditorSession.hasProject = true
        EditorSession.projectFolderMissing = true
        const saves = EditorSession.saveCalls
        windowKeys.click(w, Qt.Key_W, Qt.ControlModifier)
        compare(EditorSession.saveCalls, saves + 1, "the save is still tried")
        compare(held.count, 1)
        compare(shell.currentPage, "editor")

        EditorSession.log.clear()
        w.editorBridge.closeProjectRequested()
        compare(EditorSession.log.calls, ["closeProject"])
        tryCompare(shell, "currentPage", "home")
        EditorSession.projectFolderMissing = false
    }

    function test_ctrlSlashOpensTheShortcutsWindowAndGatesTheRest() {
        const w = makeMain({})
        go("editor")
        w.requestActivate()
        tryCompare(w, "active", true)
        windowKeys.click(w, Qt.Key_Slash, Qt.ControlModifier)
        const dialog = findChild(w, "shortcutsDialog")
        tryCompare(dialog, "visible", true)
        compare(EditorSession.hasModalDialogOpen, true)
        compare(findChild(w, "modalDim").visible, true)
        compare(findChild(w, "shortcutSave").enabled, false)
        dialog.close()
        tryCompare(EditorSession, "hasModalDialogOpen", false)
        compare(findChild(w, "shortcutSave").enabled, true)
    }

    // A maximised window offers no resize zone and shows the restore glyph.
    // The window reports its new visibility before it signals it, so the
    // waits are on what the chrome shows.
    function test_maximisedWindowHidesTheResizeZones() {
        const w = makeMain({})
        const bar = shellHeaderOf(w).item
        const edges = findChild(w.contentItem, "resizeEdges")
        w.showMaximized()
        tryCompare(edges, "visible", false)
        compare(w.visibility, Window.Maximized)
        compare(findChild(bar, "topResizeBand").visible, false)
        compare(findChild(bar, "maximizeButton").glyph, "restore.svg")
        w.showNormal()
        tryCompare(edges, "visible", true)
        compare(findChild(bar, "topResizeBand").visible, true)
        compare(findChild(bar, "maximizeButton").glyph, "maximize.svg")
    }
}
