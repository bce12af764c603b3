pragma ComponentBehavior: Bound
import QtQuick
import JX

// A horizontally scrolling strip of 28 px tiles, one per transition; the
// selected one carries a blue border, and a fade covers the right end.
// Controlled: a click reports the transition's id only.
Item {
    id: root

    required property var items
    required property string selectedId

    signal transitionSelected(string id)

    implicitWidth: 320
    implicitHeight: 28
    clip: true

    ListView {
        id: list
        objectName: "transitionList"
        anchors.fill: parent
        orientation: ListView.Horizontal
        spacing: 7
        boundsBehavior: Flickable.StopAtBounds
        model: root.items

        delegate: Rectangle {
            id: tile

            required property var modelData

            objectName: "tile_" + modelData.id
            width: 28
            height: 28
            radius: 3
            color: Theme.settingsControlBg
            border.color: Theme.homeAccentBlue
            border.width: modelData.id === root.selectedId ? 2 : 0

            Text {
                anchors.centerIn: parent
                text: tile.modelData.glyph !== undefined ? tile.modelData.glyph : ""
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton
                cursorShape: Qt.PointingHandCursor
                onClicked: root.transitionSelected(tile.modelData.id)
            }
        }
    }

    Rectangle {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 40
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Qt.rgba(0.09, 0.098, 0.114, 0.0) }
            GradientStop { position: 1.0; color: Theme.bgPanel }
        }
    }
}
