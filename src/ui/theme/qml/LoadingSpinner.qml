import QtQuick

// Busy indicator for waits of unknown length: eight capsules around the
// centre that jump 45 degrees every 100 ms, the brightest leading clockwise.
Item {
    id: root

    property bool running: false
    property color color: Theme.textTertiary
    readonly property int lineCount: 8
    property real angle: 0

    readonly property real _size: Math.min(width, height)
    readonly property real outerRadius: (_size - 4) * 0.5
    readonly property real innerRadius: outerRadius * 0.42
    readonly property real capsuleHeight: outerRadius - innerRadius
    readonly property real capsuleWidth: capsuleHeight * (_size > 32 ? 0.32 : 0.4)

    implicitWidth: 32
    implicitHeight: 32
    visible: running

    Timer {
        interval: 100
        repeat: true
        running: root.running
        onTriggered: root.angle = (root.angle + 45) % 360
    }

    Repeater {
        model: root.lineCount
        delegate: Item {
            required property int index
            x: root.width / 2
            y: root.height / 2
            width: 0
            height: 0
            rotation: root.angle - index * (360 / root.lineCount)

            Rectangle {
                x: -width / 2
                y: -(root.innerRadius + root.capsuleHeight)
                width: root.capsuleWidth
                height: root.capsuleHeight
                radius: width / 2
                color: root.color
                opacity: 1 - index / root.lineCount
                antialiasing: true
            }
        }
    }
}
