import QtQuick
import QtQuick.Shapes

// A thin circular progress ring. With a percentage it fills an arc clockwise
// from 12 o'clock; with a negative percentage a quarter-circle wedge sweeps
// around the ring while it is visible.
Item {
    id: root

    property int percent: -1
    property color trackColor: Qt.rgba(1, 1, 1, 0.18)
    property color progressColor: "#FFC455"
    property real thickness: 2.5
    property real spin: 0

    readonly property bool indeterminate: percent < 0
    // Arc geometry in degrees, exposed for the screens that test or mirror it.
    readonly property real startAngle: indeterminate ? spin - 90 : -90
    readonly property real sweepAngle: indeterminate ? 90 : Math.max(0.001, Math.min(360, percent * 3.6))

    readonly property real _cx: width / 2
    readonly property real _cy: height / 2
    readonly property real _r: Math.min(width, height) / 2 - thickness / 2
    readonly property real _endAngle: startAngle + sweepAngle
    // A full sweep would start and end on the same point and draw nothing;
    // stop a hair short, as the track does.
    readonly property real _drawEnd: sweepAngle >= 360 ? _endAngle - 0.01 : _endAngle

    implicitWidth: 24
    implicitHeight: 24

    NumberAnimation on spin {
        from: 0
        to: 360
        duration: 1100
        loops: Animation.Infinite
        running: root.indeterminate && root.visible
    }

    Shape {
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4

        ShapePath {
            objectName: "trackPath"
            strokeColor: root.trackColor
            strokeWidth: root.thickness
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            startX: root.width / 2
            startY: root.thickness / 2
            PathArc {
                x: root.width / 2 - 0.01
                y: root.thickness / 2
                radiusX: root.width / 2 - root.thickness / 2
                radiusY: root.height / 2 - root.thickness / 2
                useLargeArc: true
                direction: PathArc.Clockwise
            }
        }

        ShapePath {
            objectName: "progressPath"
            strokeColor: root.progressColor
            strokeWidth: root.thickness
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            startX: root._cx + root._r * Math.cos(root.startAngle * Math.PI / 180)
            startY: root._cy + root._r * Math.sin(root.startAngle * Math.PI / 180)
            PathArc {
                x: root._cx + root._r * Math.cos(root._drawEnd * Math.PI / 180)
                y: root._cy + root._r * Math.sin(root._drawEnd * Math.PI / 180)
                radiusX: root._r
                radiusY: root._r
                useLargeArc: root.sweepAngle > 180
                direction: PathArc.Clockwise
            }
        }
    }
}
