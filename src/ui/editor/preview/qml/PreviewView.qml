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

    // A click selects the clip under the pointer, or clears the selection.
    MouseArea {
        anchors.fill: parent
        enabled: view.vm !== null
        onClicked: mouse => {
            if (!view.vm.selectClipAtPreviewPx(Qt.point(mouse.x, mouse.y)))
                view.vm.clearSelectionFromPreview()
        }
    }

    // The frame around the selected clip, where the renderer drew it.
    Rectangle {
        objectName: "previewSelectionFrame"
        readonly property rect area: view.vm ? view.vm.selectedOverlayRectPx : Qt.rect(0, 0, 0, 0)
        visible: view.vm !== null && view.vm.previewSelectionFrameVisible && area.width > 0
        x: area.x
        y: area.y
        width: area.width
        height: area.height
        color: "transparent"
        border.color: "white"
        border.width: 1

        // Dragging the frame moves the clip; one drag is one undo entry.
        MouseArea {
            id: moveArea
            anchors.fill: parent
            enabled: view.vm !== null && view.vm.selectionIsTransformable
            property point grab: Qt.point(0, 0)
            onPressed: mouse => {
                grab = Qt.point(mouse.x - width / 2, mouse.y - height / 2)
                view.vm.beginGesture("Move overlay")
            }
            onPositionChanged: mouse => {
                const p = mapToItem(view, mouse.x - grab.x, mouse.y - grab.y)
                view.vm.commitMoveByPreviewPxCenter(p)
            }
            onReleased: view.vm.endGesture()
            onCanceled: view.vm.endGesture()
        }
    }

    function reportSize() {
        if (view.vm)
            view.vm.previewItemSize = Qt.size(Math.round(fbo.width), Math.round(fbo.height))
    }

    onVmChanged: reportSize()
}
