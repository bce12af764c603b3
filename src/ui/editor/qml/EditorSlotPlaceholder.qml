import QtQuick
import JX

// Stands in a slot of the editor page until the component that belongs there
// is mounted: a plain panel with the slot's name, so the layout can be seen
// and measured without it.
Rectangle {
    id: root

    property string label: ""
    // The visible card may sit inside the item by a margin (the preview's item
    // is wider than its card by the chrome overhang on every side).
    property real inset: 0

    color: "transparent"

    Rectangle {
        objectName: "placeholderCard"
        anchors.fill: parent
        anchors.margins: root.inset
        radius: 6
        color: Theme.bgPanel

        Text {
            anchors.centerIn: parent
            text: root.label
            color: Theme.textTertiary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
        }
    }
}
