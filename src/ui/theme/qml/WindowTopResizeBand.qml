import QtQuick

// The zones along a frameless window's top edge and its two top corners that
// hand a left press to the window system's resize. It sits above its siblings
// so the top 6 px (and the 10 px corner squares) resize even over title-bar
// buttons, and it is gone while the window is maximised.
Item {
    id: root

    required property Window win
    readonly property int cornerSize: 10

    // Emitted with the edges just before the window system is asked to resize.
    signal systemResizeRequested(int edges)

    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    anchors.top: parent ? parent.top : undefined
    height: 6
    z: 1
    visible: !!win && win.visibility !== Window.Maximized

    function _startResize(edges) {
        systemResizeRequested(edges)
        win.startSystemResize(edges)
    }

    MouseArea {
        objectName: "topEdge"
        x: root.cornerSize
        width: Math.max(0, root.width - 2 * root.cornerSize)
        height: 6
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.SizeVerCursor
        onPressed: root._startResize(Qt.TopEdge)
    }

    MouseArea {
        objectName: "topLeftCorner"
        x: 0
        width: root.cornerSize
        height: root.cornerSize
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.SizeFDiagCursor
        onPressed: root._startResize(Qt.TopEdge | Qt.LeftEdge)
    }

    MouseArea {
        objectName: "topRightCorner"
        x: root.width - root.cornerSize
        width: root.cornerSize
        height: root.cornerSize
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.SizeBDiagCursor
        onPressed: root._startResize(Qt.TopEdge | Qt.RightEdge)
    }
}
