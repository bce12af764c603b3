import QtQuick
import JX

// The time window of a clip's effect: a translucent green bar with an FX
// icon over the top third of the clip, placed by the window's share of the
// clip's duration. Passive: no input, no text, no animation.
Rectangle {
    id: fxTag

    property real fxLocalStartMs: 0
    property real fxLengthMs: 0
    property real clipDurationMs: 0
    property real clipWidth: 0
    property real rowHeight: 0
    property bool active: true

    visible: active && fxLengthMs > 0 && clipDurationMs > 0
    x: clipDurationMs > 0 ? fxLocalStartMs / clipDurationMs * clipWidth : 0
    y: 4
    width: clipDurationMs > 0 ? Math.max(1, fxLengthMs / clipDurationMs * clipWidth) : 1
    height: rowHeight / 3 - 2
    radius: 2
    // The translucency lives in the fill, so the icon stays opaque.
    color: "#b30d5133"
    clip: true

    Image {
        readonly property real _side: Math.max(1, fxTag.height - 4)
        x: 2
        y: 2
        width: _side
        height: _side
        fillMode: Image.PreserveAspectFit
        sourceSize: Qt.size(Math.round(2 * _side), Math.round(2 * _side))
        asynchronous: true
        smooth: true
        mipmap: true
        source: Theme.iconBase + "editor/timeline/fx_tag_icon.png"
    }
}
