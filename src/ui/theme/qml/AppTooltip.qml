import QtQuick
import QtQuick.Controls

// The hover-tooltip chip of the whole application: look and show delay in one
// place. The consumer binds `visible`, the texts and the position.
ToolTip {
    id: root

    property string subtitle: ""
    property real maxTextWidth: 0

    delay: 400
    padding: 0
    leftPadding: 8
    rightPadding: 8
    topPadding: subtitle !== "" ? 6 : 3
    bottomPadding: subtitle !== "" ? 6 : 3

    contentItem: Column {
        spacing: 2

        Text {
            objectName: "mainLine"
            width: root.maxTextWidth > 0 ? root.maxTextWidth : implicitWidth
            text: root.text
            color: "#d9ffffff"
            font.family: Theme.fontFamily
            font.pixelSize: 11
            font.weight: Font.Medium
            wrapMode: root.maxTextWidth > 0 ? Text.Wrap : Text.NoWrap
            renderType: Text.QtRendering
        }

        Text {
            objectName: "subtitleLine"
            visible: root.subtitle !== ""
            width: root.maxTextWidth > 0 ? root.maxTextWidth : implicitWidth
            text: root.subtitle
            color: "#99ffffff"
            font.family: Theme.fontFamily
            font.pixelSize: 10
            wrapMode: root.maxTextWidth > 0 ? Text.Wrap : Text.NoWrap
            renderType: Text.QtRendering
        }
    }

    background: Rectangle {
        color: Theme.homePopupBg
        radius: Theme.radiusSm
    }
}
