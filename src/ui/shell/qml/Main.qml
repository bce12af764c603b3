// No "ComponentBehavior: Bound" here: on Qt 6.4 the page stack and the header
// loader instantiate their components in contexts of their own, which bound
// components refuse.
import QtQuick
import QtQuick.Controls
import JX

// The main window: the only root object of the UI. The composition root hands
// it every view model once, as initial properties; it passes each on to the
// page that uses it, keeps the pages in one stack (home at the bottom for the
// whole run; editor and settings built per visit; the expanded preview pushed
// over the living editor), holds the window-wide shortcuts and dialogs, and
// draws the frameless chrome. It changes page only through shellVM.
ApplicationWindow {
    id: win

    // ---- Initial properties (set once by the composition root). Objects of
    // subsystems that are not built yet arrive as null.
    required property ShellViewModel shellVM
    required property var homeVM
    required property var accountVM
    required property var appPreferences
    required property var editorVM
    required property var previewVM
    required property var timelineVM
    required property var clipListModel
    required property var musicListModel
    required property var photoListModel
    required property var resourceVM
    required property var toolbarVM
    required property var controlBarVM
    required property var inspectorVM
    required property var fadePanelVM
    required property var recordPanelVM
    required property var transitionPanelVM
    required property var autoCaptionVM
    required property var trimPanelVM
    required property var replaceTrimVM
    required property var fxPanelVM
    required property var zoomPanelVM
    required property var cutoutPanelVM
    required property var asyncTaskListModel
    required property var elementColorPanelVM
    required property var cropVM

    // A bottom clip-toolbar panel is expanded: back, save, share, export and
    // the editor shortcuts stay out of reach in the middle of a panel edit.
    readonly property bool anyClipToolbarPanelOpen: _isOpen(trimPanelVM) || _isOpen(fadePanelVM)
        || _isOpen(fxPanelVM) || _isOpen(transitionPanelVM) || _isOpen(cutoutPanelVM)
        || (_session ? _session.maskPanelActive === true : false)

    // ---- Size preset: small when any one screen is below 1440 x 900 in both
    // dimensions.
    readonly property var _preset: presetFor(Qt.application.screens)
    readonly property bool _hasSmallScreen: _preset.small
    readonly property int _presetWidth: _preset.width
    readonly property int _presetHeight: _preset.height

    // The page actually built into the stack; differs from the current page
    // only under a sign-in overlay or during an editor re-entry.
    property string stackPage: "home"
    property bool _editorReenterPending: false

    readonly property var _session: EditorSession
    readonly property bool _noModal: !(_session && _session.hasModalDialogOpen)
    readonly property bool _editorShortcutsOn: shellVM.currentPage === "editor" && !anyClipToolbarPanelOpen

    // Carries actions between the header's title bar and the editor's root
    // layout, which owns the export dialog.
    readonly property QtObject editorBridge: QtObject {
        signal exportRequested()
        signal toggleAsyncTaskList()
        // The shell kept the project open on Ctrl+W because its folder is
        // gone; the editor asks where to save it (or to close without).
        signal closeHeldForMissingFolder()
        // The editor's answer: close the project as it is and go home.
        signal closeProjectRequested()
    }

    Connections {
        target: win.editorBridge
        function onCloseProjectRequested() {
            if (win._session)
                win._session.closeProject()
            win.shellVM.navigateTo("home")
        }
    }

    readonly property Home homePageItem: Home {
        homeVM: win.homeVM
    }

    // Announced just before the window system is asked to move or resize the
    // window (the requests themselves report nothing back).
    signal systemMoveRequested()
    signal systemResizeRequested(int edges)

    function presetFor(screens) {
        let small = false
        for (let i = 0; screens && i < screens.length; ++i) {
            const s = screens[i]
            if (s && s.width < 1440 && s.height < 900)
                small = true
        }
        return small ? { small: true, width: 1020, height: 683 } : { small: false, width: 1326, height: 818 }
    }

    function _isOpen(vm) {
        return !!vm && vm.isOpen === true
    }

    function _startSystemMove() {
        systemMoveRequested()
        win.startSystemMove()
    }

    function _startSystemResize(edges) {
        systemResizeRequested(edges)
        win.startSystemResize(edges)
    }

    function _minimize() {
        if (typeof WindowChrome !== "undefined" && WindowChrome)
            WindowChrome.minimize(win)
    }

    function _toggleMaximize() {
        if (typeof WindowChrome !== "undefined" && WindowChrome)
            WindowChrome.toggleMaximize(win)
    }

    function _save() {
        if (toolbarVM)
            toolbarVM.save()
        else if (_session)
            _session.saveProject()
    }

    function _stopPlayback() {
        if (_session && _session.playback)
            _session.playback.stop()
    }

    // Stop playback, save, go home; the editor page slides down.
    function saveAndNavigateHome() {
        _stopPlayback()
        _save()
        // Edits that could not be saved where the project was are not left
        // behind: the editor stays and asks where to save them.
        if (_session && _session.projectFolderMissing) {
            editorBridge.closeHeldForMissingFolder()
            return
        }
        shellVM.navigateTo("home")
    }

    // Media dropped on the home page waits in the home view model until the
    // new editor page has settled.
    function _dispatchPendingMedia() {
        Qt.callLater(function () {
            if (!win.homeVM || !win.editorVM)
                return
            const paths = win.homeVM.consumePendingMediaPaths()
            if (!paths || paths.length === 0)
                return
            if (paths.length > 1)
                win.editorVM.importBatchToMainTrack(paths, -1)
            else
                win.editorVM.importVideoOrPhotoFileToTrack(paths[0], "", -1, true)
        })
    }

    function _onPageChanged() {
        const p = shellVM.currentPage
        // An opacity drag must not outlive the editor it started in.
        if (p !== "editor" && inspectorVM && inspectorVM.endOpacityDrag)
            inspectorVM.endOpacityDrag()
        if (p === "account" || p === "signup")
            return
        if (p === stackPage)
            return
        if (p === "expandPreview" && stackPage === "editor") {
            stack.push(expandPreviewComp, {}, StackView.Immediate)
        } else if (p === "editor" && stackPage === "expandPreview") {
            stack.pop(StackView.Immediate)
        } else if (p === "home") {
            stack.pop(homePageItem, stackPage === "editor" ? StackView.PopTransition : StackView.Immediate)
        } else {
            stack.pop(homePageItem, StackView.Immediate)
            if (p === "editor")
                stack.push(editorPageComp, {}, StackView.Immediate)
            else if (p === "settings")
                stack.push(settingsPageComp, {}, StackView.Immediate)
        }
        stackPage = p
        if (p === "editor")
            _dispatchPendingMedia()
    }

    // A project opened while the editor is current: the old editor page
    // slides away and a new one is pushed once the slide has ended.
    function _reenterEditor() {
        _editorReenterPending = true
        stack.pop(homePageItem, StackView.PopTransition)
        // Without a transition to wait for (nothing was popped) finish now.
        if (!stack.busy)
            _finishEditorReentry()
    }

    function _finishEditorReentry() {
        if (stack.busy || !_editorReenterPending)
            return
        _editorReenterPending = false
        stack.push(editorPageComp, {}, StackView.Immediate)
        stackPage = "editor"
        _dispatchPendingMedia()
    }

    visible: true
    flags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowMinMaxButtonsHint | Qt.WindowCloseButtonHint
    title: Qt.application.name
    color: Theme.bgPrimary
    width: _presetWidth
    height: _presetHeight
    minimumWidth: _presetWidth
    minimumHeight: _presetHeight

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.1)
    }

    Component.onCompleted: {
        raise()
        requestActivate()
    }

    onClosing: close => console.info("[Main] onClosing accepted=" + close.accepted)

    Connections {
        target: win.shellVM
        function onCurrentPageChanged() {
            win._onPageChanged()
        }
        function onEditorReentered() {
            win._reenterEditor()
        }
    }

    Connections {
        target: stack
        function onBusyChanged() {
            win._finishEditorReentry()
        }
    }

    // ---- Header: no title bar on the expanded preview page. The editor's
    // own title bar joins here once it is built; until then every page shows
    // the shell bar.
    header: Loader {
        id: shellHeader
        objectName: "shellHeader"
        active: win.shellVM.currentPage !== "expandPreview"
        height: active ? Theme.titleBarHeight : 0
        sourceComponent: shellTitleBarComp
    }

    Component {
        id: shellTitleBarComp

        Rectangle {
            id: shellBar
            objectName: "shellBar"
            color: Theme.bgPanel

            MouseArea {
                id: dragArea
                objectName: "dragArea"
                property bool _moveStarted: false
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton
                // The move starts on the first movement, never on the press:
                // a move begun at the press swallows the release and breaks
                // the double-click that maximises.
                onPressed: _moveStarted = false
                onPositionChanged: {
                    if (pressed && !_moveStarted) {
                        _moveStarted = true
                        win._startSystemMove()
                    }
                }
                onReleased: _moveStarted = false
                onDoubleClicked: win._toggleMaximize()
            }

            WindowTopResizeBand {
                objectName: "topResizeBand"
                win: shellBar.Window.window
                onSystemResizeRequested: edges => win.systemResizeRequested(edges)
            }

            // Until the editor's own title bar lands, the shell bar carries
            // its Export command (the same request as Ctrl+E).
            Rectangle {
                id: shellExportButton
                objectName: "shellExportButton"
                visible: win.shellVM.currentPage === "editor"
                width: exportLabel.implicitWidth + 28
                height: 26
                radius: 4
                color: exportMouse.containsMouse ? Theme.accentHover : Theme.accent
                anchors.right: titleBarSeparator.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    id: exportLabel
                    anchors.centerIn: parent
                    text: i18n.tr("button.export")
                    color: "white"
                    font.pixelSize: 13
                }
                MouseArea {
                    id: exportMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: win.editorBridge.exportRequested()
                }
            }

            Rectangle {
                id: titleBarSeparator
                objectName: "titleBarSeparator"
                width: 1
                height: 18
                color: "#33FFFFFF"
                anchors.right: windowControls.left
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
            }

            Row {
                id: windowControls
                objectName: "windowControls"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter

                WindowControlButton {
                    objectName: "minimizeButton"
                    barHeight: shellBar.height
                    glyph: "minimize.svg"
                    onClicked: win._minimize()
                }
                WindowControlButton {
                    objectName: "maximizeButton"
                    barHeight: shellBar.height
                    glyph: win.visibility === Window.Maximized ? "restore.svg" : "maximize.svg"
                    onClicked: win._toggleMaximize()
                }
                WindowControlButton {
                    objectName: "closeButton"
                    barHeight: shellBar.height
                    glyph: "close.svg"
                    hoverColor: "#E81123"
                    onClicked: win.close()
                }
            }
        }
    }

    // ---- Pages
    StackView {
        id: stack
        objectName: "pageStack"
        anchors.fill: parent
        initialItem: win.homePageItem

        popEnter: Transition {}
        popExit: Transition {
            NumberAnimation {
                property: "y"
                from: 0
                to: stack.height
                duration: 200
                easing.type: Easing.InCubic
            }
        }
    }

    Component {
        id: editorPageComp

        EditorPage {
            shellVM: win.shellVM
            homeVM: win.homeVM
            editorVM: win.editorVM
            previewVM: win.previewVM
            timelineVM: win.timelineVM
            clipListModel: win.clipListModel
            musicListModel: win.musicListModel
            photoListModel: win.photoListModel
            resourceVM: win.resourceVM
            toolbarVM: win.toolbarVM
            controlBarVM: win.controlBarVM
            inspectorVM: win.inspectorVM
            fadePanelVM: win.fadePanelVM
            recordPanelVM: win.recordPanelVM
            transitionPanelVM: win.transitionPanelVM
            autoCaptionVM: win.autoCaptionVM
            trimPanelVM: win.trimPanelVM
            replaceTrimVM: win.replaceTrimVM
            fxPanelVM: win.fxPanelVM
            zoomPanelVM: win.zoomPanelVM
            cutoutPanelVM: win.cutoutPanelVM
            elementColorPanelVM: win.elementColorPanelVM
            cropVM: win.cropVM
            editorBridge: win.editorBridge
            asyncTaskListModel: win.asyncTaskListModel
        }
    }

    Component {
        id: settingsPageComp

        Settings {
            homeVM: win.homeVM
            appPreferences: win.appPreferences
        }
    }

    Component {
        id: expandPreviewComp

        ExpandPreview {
            previewVM: win.previewVM
            controlBarVM: win.controlBarVM
            shellVM: win.shellVM
        }
    }

    // ---- Window-wide layers over the stack
    // A press anywhere ends an inline text edit (focus moves to the content
    // item) and still reaches the item pressed.
    MouseArea {
        objectName: "focusRelease"
        anchors.fill: parent
        z: 500
        propagateComposedEvents: true
        onPressed: mouse => {
            // The page itself takes the focus: a field inside it loses it,
            // while a page that is a focus scope of its own (the expanded
            // preview) keeps answering its keys. The content item would not
            // do: it is a focus scope, and the field's focus would stay.
            (stack.currentItem || focusSink).forceActiveFocus()
            mouse.accepted = false
        }
    }

    Item {
        id: focusSink
        objectName: "focusSink"
    }

    // Invisible resize zones along the bottom and sides; the top edge lives in
    // the title bar's band.
    Item {
        id: resizeEdges
        objectName: "resizeEdges"
        readonly property int edgeThickness: 5
        readonly property int cornerSize: 10
        anchors.fill: parent
        z: 2000
        visible: win.visibility !== Window.Maximized

        MouseArea {
            objectName: "bottomEdge"
            x: resizeEdges.cornerSize
            y: resizeEdges.height - height
            width: Math.max(0, resizeEdges.width - 2 * resizeEdges.cornerSize)
            height: resizeEdges.edgeThickness
            cursorShape: Qt.SizeVerCursor
            onPressed: win._startSystemResize(Qt.BottomEdge)
        }
        MouseArea {
            objectName: "leftEdge"
            x: 0
            width: resizeEdges.edgeThickness
            height: Math.max(0, resizeEdges.height - resizeEdges.cornerSize)
            cursorShape: Qt.SizeHorCursor
            onPressed: win._startSystemResize(Qt.LeftEdge)
        }
        MouseArea {
            objectName: "rightEdge"
            x: resizeEdges.width - width
            width: resizeEdges.edgeThickness
            height: Math.max(0, resizeEdges.height - resizeEdges.cornerSize)
            cursorShape: Qt.SizeHorCursor
            onPressed: win._startSystemResize(Qt.RightEdge)
        }
        MouseArea {
            objectName: "bottomLeftCorner"
            x: 0
            y: resizeEdges.height - height
            width: resizeEdges.cornerSize
            height: resizeEdges.cornerSize
            cursorShape: Qt.SizeBDiagCursor
            onPressed: win._startSystemResize(Qt.BottomEdge | Qt.LeftEdge)
        }
        MouseArea {
            objectName: "bottomRightCorner"
            x: resizeEdges.width - width
            y: resizeEdges.height - height
            width: resizeEdges.cornerSize
            height: resizeEdges.cornerSize
            cursorShape: Qt.SizeFDiagCursor
            onPressed: win._startSystemResize(Qt.BottomEdge | Qt.RightEdge)
        }
    }

    // ---- Dialogs and shortcuts
    // Separate modal windows (crop, filter library, shortcuts) block input at
    // the window-system level but paint nothing here; this dims the window
    // and blocks in-scene input while any of them is shown.
    Popup {
        id: modalDim
        objectName: "modalDim"
        parent: Overlay.overlay
        modal: true
        dim: true
        closePolicy: Popup.NoAutoClose
        padding: 0
        background: null
        visible: !win._noModal
    }

    ShortcutsDialog {
        id: shortcutsDialog
        objectName: "shortcutsDialog"
        hostWindow: win
    }

    Shortcut {
        objectName: "shortcutSaveAndClose"
        sequence: "Ctrl+W"
        enabled: win._editorShortcutsOn && win._noModal
        onActivated: win.saveAndNavigateHome()
    }
    Shortcut {
        objectName: "shortcutSave"
        sequence: "Ctrl+S"
        enabled: win._editorShortcutsOn && win._noModal
        onActivated: win._save()
    }
    // The one shortcut without the modal condition; it needs a non-empty
    // project, as the export button does.
    Shortcut {
        objectName: "shortcutExport"
        sequence: "Ctrl+E"
        enabled: win._editorShortcutsOn && !!win._session && win._session.projectDurationMs > 0
        onActivated: win.editorBridge.exportRequested()
    }
    Shortcut {
        objectName: "shortcutShortcuts"
        sequence: "Ctrl+/"
        enabled: win._editorShortcutsOn && win._noModal
        onActivated: shortcutsDialog.open()
    }
}
