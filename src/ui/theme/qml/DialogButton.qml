import QtQuick

// The one look of dialog buttons: 28 high, at least 72 wide, the label 12 px
// bold. A primary button is filled with the accent; a secondary one is
// transparent and tints on hover. With `active` false the button dims to
// 40 %, keeps its rest look and takes no clicks.
Rectangle {
    id: button

    property string text: ""
    property bool primary: false
    property bool active: true
    property color hoverFill: primary ? Theme.accentHover : Theme.textOverlayBg
    property color restFill: primary ? Theme.accent : "transparent"
    property int labelPixelSize: 12
    readonly property bool hovered: mouse.containsMouse

    signal clicked()

    implicitWidth: Math.max(72, label.implicitWidth + 24)
    implicitHeight: 28
    radius: Theme.radiusSm
    color: hovered ? hoverFill : restFill
    opacity: active ? 1.0 : 0.4
    border.width: 0

    Text {
        id: label
        anchors.centerIn: parent
        text: button.text
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: button.labelPixelSize
        font.bold: true
        renderType: Text.QtRendering
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: button.active
        hoverEnabled: button.active
        cursorShape: button.active ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: button.clicked()
    }
}
