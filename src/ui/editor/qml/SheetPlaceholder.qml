import QtQuick
import JX

// Stands in for a bottom sheet until its panel is mounted: it slides up from
// below its host while `open` holds, as every sheet does, and takes no input
// while closed.
EditorSlotPlaceholder {
    id: root

    property bool open: false
    property int slideMs: 280
    property real _offset: open ? 0 : 1

    Behavior on _offset {
        NumberAnimation {
            duration: root.slideMs
            easing.type: Easing.OutCubic
        }
    }

    y: parent ? parent.height - height + height * _offset : 0
    enabled: open

    // Presses on the sheet's body stay on the sheet.
    MouseArea {
        anchors.fill: parent
        z: -1
    }
}
