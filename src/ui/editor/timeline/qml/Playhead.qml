import QtQuick
import JX

// The playhead needle, fixed in the viewport. While the content is pinned
// under it, it stands at the viewport centre; with the tracks pinned instead
// it stands at the playhead's content position. Its x lands on a whole device
// pixel, so the needle never straddles two physical pixels.
Item {
    id: needle

    property real viewportWidth: 0
    property real centreContentX: 0
    property bool pinned: true
    property real contentX: 0
    property real devicePixelRatio: 1
    property color color: "#FFFFFF"

    readonly property real lineX: {
        const raw = pinned ? viewportWidth / 2 : centreContentX - contentX
        const dpr = devicePixelRatio > 0 ? devicePixelRatio : 1
        return Math.floor(raw * dpr + 0.5) / dpr
    }

    objectName: "timelinePlayhead"
    width: 9
    // The line's left edge is lineX.
    x: lineX - 4

    Rectangle {
        objectName: "playheadLine"
        x: 4
        width: 1
        height: needle.height
        color: needle.color
    }
    Rectangle {
        x: 0
        y: 0
        width: needle.width
        height: 6
        radius: 2
        color: needle.color
    }
}
