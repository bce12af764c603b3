pragma ComponentBehavior: Bound
import QtQuick
import JX

// The editor page: built anew on every entry into the editor (and on every
// re-entry), so no transient state of one editor visit reaches the next. It
// passes the view models on, unchanged, to the editor's root layout and
// turns that layout's request for a full-window preview into navigation.
// Until the root layout is built the page is an empty area.
Item {
    id: root

    required property ShellViewModel shellVM
    required property var homeVM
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
    required property var elementColorPanelVM
    required property var cropVM
    required property QtObject editorBridge
    required property var asyncTaskListModel

    // The root layout raises this from the preview's expand button and when a
    // library item is opened for full-window preview.
    function requestExpand() {
        root.shellVM.navigateTo("expandPreview")
    }

    // The window's export request (the title bar's Export command, Ctrl+E)
    // opens the export dialog, with playback paused first.
    function openExportDialog() {
        if (root.controlBarVM)
            root.controlBarVM.pauseIfPlaying()
        exportDialog.open()
    }

    Connections {
        target: root.editorBridge
        function onExportRequested() {
            root.openExportDialog()
        }
    }

    ExportDialog {
        id: exportDialog
        objectName: "exportDialog"
        previewVM: root.previewVM
    }
}
