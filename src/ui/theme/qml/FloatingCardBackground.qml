import QtQuick
import Qt5Compat.GraphicalEffects

// The panel-coloured card of the progress dialogs with a soft shadow 4 px
// below it.
Item {
    id: root

    Rectangle {
        id: card
        anchors.fill: parent
        color: Theme.bgPanel
        radius: Theme.radiusMd
        layer.enabled: true
    }

    DropShadow {
        anchors.fill: card
        source: card
        z: -1
        color: Qt.rgba(0, 0, 0, 0.45)
        horizontalOffset: 0
        verticalOffset: 4
        radius: 19
        samples: 39
        transparentBorder: true
    }
}
