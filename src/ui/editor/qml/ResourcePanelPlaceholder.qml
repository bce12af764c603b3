import QtQuick
import JX

// Stands in for the resource panel until the library panel is mounted. It
// offers the panel's docking interface: a resize handle on the edge that faces
// the preview, `resizing` while the handle is held, and a width step per
// pointer move (positive when the panel should get wider).
EditorSlotPlaceholder {
    id: root

    property var resourceVM: null
    property bool dockedOnRight: false
    readonly property bool resizing: handle.pressed

    signal widthDragRequested(real deltaPx)
    signal expandPreviewRequested()

    label: "Resources"

    MouseArea {
        id: handle
        objectName: "resizeHandle"

        property real _lastX: 0

        width: 8
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        x: root.dockedOnRight ? -width / 2 : root.width - width / 2
        cursorShape: Qt.SplitHCursor
        preventStealing: true
        onPressed: mouse => _lastX = mapToItem(null, mouse.x, 0).x
        onPositionChanged: mouse => {
            const sceneX = mapToItem(null, mouse.x, 0).x
            const dx = sceneX - _lastX
            _lastX = sceneX
            if (dx !== 0)
                root.widthDragRequested(root.dockedOnRight ? -dx : dx)
        }
    }
}
