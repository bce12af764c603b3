import QtQuick
import JX

// The editor's preview area: the composed frame of the timeline at the
// preview time, letterboxed in the item. The view model learns the item's
// size, which its coordinate mappings use.
Item {
    id: view

    property var vm: null
    // Keeps the project frame while a modal window auditions a library asset.
    property bool freezeDuringForeignPreview: true

    PreviewFboItem {
        id: fbo
        objectName: "previewFbo"
        anchors.fill: parent
        vm: view.vm
        freezeDuringForeignPreview: view.freezeDuringForeignPreview
        onWidthChanged: view.reportSize()
        onHeightChanged: view.reportSize()
    }

    function reportSize() {
        if (view.vm)
            view.vm.previewItemSize = Qt.size(Math.round(fbo.width), Math.round(fbo.height))
    }

    onVmChanged: reportSize()
}
