import QtQuick
import JX

// The timeline's general icon button: a square box with a hover highlight,
// an icon that dims when disabled, and a tooltip chip below (or above) it.
// `checked` draws nothing by itself: callers show it through their icon.
Item {
    id: root

    property url iconSource: ""
    property int iconSize: 24
    property int boxSize: 24
    property bool mirror: false
    property bool checked: false
    property real baseOpacity: 0.75
    // Inset of the hit and hover area: negative makes it larger than the box.
    property int hoverMargin: -3
    property string tooltip: ""
    property string tooltipSubtitle: ""
    property bool tooltipAbove: false
    readonly property alias hovered: area.containsMouse

    signal clicked()

    width: boxSize
    height: boxSize

    Rectangle {
        anchors.fill: area
        radius: Theme.radiusSm
        color: area.containsMouse ? "#1FFFFFFF" : "transparent"
        visible: root.enabled && (area.containsMouse || root.checked)
    }

    Image {
        objectName: "icon"
        anchors.centerIn: parent
        width: root.iconSize
        height: root.iconSize
        sourceSize: Qt.size(root.iconSize * 2, root.iconSize * 2)
        source: root.iconSource
        fillMode: Image.PreserveAspectFit
        smooth: true
        mirror: root.mirror
        opacity: !root.enabled ? 0.3 : area.containsMouse ? 1.0 : root.baseOpacity
    }

    MouseArea {
        id: area
        objectName: "hitArea"
        anchors.fill: parent
        anchors.margins: root.hoverMargin
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }

    AppTooltip {
        objectName: "tooltip"
        text: root.tooltip
        subtitle: root.tooltipSubtitle
        visible: root.enabled && area.containsMouse && root.tooltip !== ""
        x: Math.round((root.width - width) / 2)
        y: root.tooltipAbove ? -height - 6 : root.height + 6
    }
}
