import QtQuick

// A 16 x 16 icon button that brightens under the pointer and emits `tapped()`
// on a left click. The icon is a bare file name under `iconDir`.
Item {
    id: root

    required property string iconName
    property string iconDir: "editor/library/"
    property real restOpacity: 1.0

    signal tapped()

    implicitWidth: 16
    implicitHeight: 16
    opacity: hover.hovered ? 1.0 : restOpacity

    Image {
        anchors.fill: parent
        sourceSize: Qt.size(16, 16)
        fillMode: Image.PreserveAspectFit
        source: root.iconName !== "" ? Theme.iconBase + root.iconDir + root.iconName : ""
    }

    HoverHandler {
        id: hover
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onClicked: root.tapped()
    }
}
