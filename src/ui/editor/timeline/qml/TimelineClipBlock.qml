import QtQuick
import JX

// The plain clip body a track row shows until a kind's own clip delegate
// takes its place: a rounded block at the item's time and sub-lane, labelled
// with the item's name or text. Rows instantiate it through the view's
// delegate components, so swapping it out touches only those components.
Rectangle {
    id: block

    required property var model
    property var timelineVM: null
    property bool useMainTrackLayout: false
    property color fillColor: Theme.trackPipFill

    readonly property var _row: parent
    readonly property real _pxPerMs: timelineVM ? timelineVM.pxPerMs : 0
    readonly property real _originMs: timelineVM ? Number(timelineVM.mainTrackLeadingOffsetMs) : 0
    readonly property real _startMs: Number(model.startMs)
    readonly property real _durationMs: Number(model.durationMs)
    readonly property int _subLane: model.subLaneIndex === undefined ? 0 : model.subLaneIndex
    readonly property int _laneCount: _row && _row.laneCount ? _row.laneCount : 1
    readonly property bool _expanded: _row ? _row.expandedDisplay === true : false

    objectName: "clipBlock"
    x: (_startMs - _originMs) * _pxPerMs
    width: Math.max(1, _durationMs * _pxPerMs - Theme.clipBodySeamPx)
    // Lane 0 at the bottom; folded lanes peek out of the shared strip.
    y: {
        if (useMainTrackLayout || !_row)
            return 0
        if (_expanded)
            return _row.height - Theme.trackRowThin - Theme.laneY(_subLane, true)
        return Theme.foldedSubLaneY(_subLane, _laneCount)
    }
    height: {
        if (useMainTrackLayout || !_row)
            return _row ? _row.height : Theme.trackRowThin
        return _expanded ? Theme.trackRowThin : Theme.foldedSubLaneHeight(_subLane, _laneCount)
    }
    visible: height > 0
    radius: 3
    color: fillColor
    clip: true

    Text {
        anchors.fill: parent
        anchors.leftMargin: 4
        verticalAlignment: Text.AlignVCenter
        visible: block.height >= 12
        elide: Text.ElideRight
        color: Theme.clipBadgeText
        font.pixelSize: 10
        text: {
            const m = block.model
            if (m.name !== undefined && String(m.name) !== "")
                return String(m.name)
            if (m.content !== undefined)
                return String(m.content)
            if (m.assetPath !== undefined)
                return String(m.assetPath).replace(/^.*[\\/]/, "")
            return ""
        }
    }
}
