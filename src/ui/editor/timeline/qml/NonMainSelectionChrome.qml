import QtQuick
import JX

// The selection border of a clip off the main lane. Its users fill it to
// their clip; with extendToHandles it reaches 7 px past both ends, so its
// side lines meet the trim pills standing there.
Rectangle {
    id: chrome

    required property color borderColor
    property real borderWidth: 2
    property bool extendToHandles: true

    enabled: false
    color: "transparent"
    radius: 2
    border.color: borderColor
    border.width: borderWidth
    anchors.leftMargin: extendToHandles ? -Theme.sliceSideTrimHitHalfWidth : 0
    anchors.rightMargin: extendToHandles ? -Theme.sliceSideTrimHitHalfWidth : 0
    anchors.topMargin: 0
    anchors.bottomMargin: 0
}
