import QtQuick
import QtQuick.Shapes

// A clip's audio fades over its waveform: a translucent dark mask above the
// fade-in curve at the head and above the fade-out curve at the tail (the
// mixer's curve: a cubic from silence to full with control points at 0.30
// and 0.70). The tail never overlaps the head. No layer: the overlay may be
// far wider than any texture.
Item {
    id: root

    required property real clipDurationUs
    required property real fadeInUs
    required property real fadeOutUs

    readonly property real _kP1x: 0.30
    readonly property real _kP2x: 0.70
    readonly property color _envelopeColor: Qt.rgba(0, 0, 0, 0.30)
    readonly property real _fadeInPx: clipDurationUs > 0 ? Math.max(0, Math.min(width, fadeInUs / clipDurationUs * width)) : 0
    readonly property real _fadeOutPx: clipDurationUs > 0 ? Math.max(0, Math.min(width, fadeOutUs / clipDurationUs * width)) : 0
    readonly property real _inSpan: Math.min(_fadeInPx, width)
    readonly property real _outSpan: Math.min(_fadeOutPx, width - _inSpan)

    Shape {
        anchors.fill: parent
        antialiasing: true

        ShapePath {
            objectName: "headPath"
            fillColor: root._envelopeColor
            // -1: no outline at all (a width of 0 still draws a cosmetic line).
            strokeWidth: -1
            strokeColor: "transparent"
            startX: 0
            startY: 0
            PathLine { x: root._inSpan; y: 0 }
            PathCubic {
                x: 0
                y: root.height
                control1X: root._inSpan * (1 - root._kP1x)
                control1Y: 0
                control2X: root._inSpan * (1 - root._kP2x)
                control2Y: root.height
            }
            PathLine { x: 0; y: 0 }
        }

        ShapePath {
            objectName: "tailPath"
            fillColor: root._envelopeColor
            strokeWidth: -1
            strokeColor: "transparent"
            startX: root.width - root._outSpan
            startY: 0
            PathLine { x: root.width; y: 0 }
            PathLine { x: root.width; y: root.height }
            PathCubic {
                x: root.width - root._outSpan
                y: 0
                control1X: root.width - root._outSpan * (1 - root._kP2x)
                control1Y: root.height
                control2X: root.width - root._outSpan * (1 - root._kP1x)
                control2Y: 0
            }
        }
    }
}
