import QtQuick

// One cell of the minimise / maximise-or-restore / close cluster of a
// frameless window's title bar. It only draws and reports the click; the
// owning bar decides what happens to the window.
Rectangle {
    id: root

    property string glyph: ""
    property real barHeight: 0
    property color hoverColor: "#2A2A2D"
    readonly property bool hovered: mouse.containsMouse

    signal clicked()

    width: 36
    height: barHeight
    color: hovered ? hoverColor : "transparent"

    Image {
        anchors.centerIn: parent
        width: 12
        height: 12
        sourceSize: Qt.size(24, 24)
        fillMode: Image.PreserveAspectFit
        smooth: true
        source: root.glyph !== "" ? Theme.iconBase + "titlebar/" + root.glyph : ""
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        onClicked: root.clicked()
    }
}
