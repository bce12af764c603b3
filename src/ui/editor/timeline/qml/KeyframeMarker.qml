import QtQuick
import JX

// One keyframe of a timeline clip: a 3 px accent dot or an icon box centred
// on the keyframe's time. A click seeks to the keyframe and gives the clip
// trim focus; a horizontal drag past 4 px retimes it through the keyframe
// controller (a live preview while dragging, one edit at release). The host
// (a marker overlay or a clip delegate) sets the look through the flags.
Item {
    id: marker
    objectName: "keyframeMarker"

    // Row roles.
    required property int index
    required property real timeMs
    required property bool isCurve

    // The host's geometry: marker positions are in its coordinates, where x 0
    // is the clip's start; the icon paints only inside hostWidth.
    property real hostWidth: 0
    property real hostHeight: 0
    property string clipId: ""
    property real clipStartMs: 0
    property real pxPerMs: 0
    // The keyframe controller; without one a drag never starts.
    property var controller: null
    // The playhead counts as on a keyframe within 8 screen pixels, never
    // closer than 40 ms nor further than 500 ms.
    readonly property real toleranceMs: controller && typeof controller.snapToleranceMs === "function"
        ? Number(controller.snapToleranceMs()) : Math.max(40, Math.min(500, pxPerMs > 0 ? 8 / pxPerMs : 500))
    property color accentColor: "#FFCC01"
    property real dpr: 1
    // The clip counts as active: the marker under the playhead fills.
    property bool selected: false
    // A folded row: every marker is a dot.
    property bool collapsed: false
    // While not selected, markers may be dots (all of them in the main style,
    // else all but the one under the playhead).
    property bool dotWhenUnselected: false
    property bool mainStyle: false
    // A filled marker keeps its icon even where it would be a dot.
    property bool filledNeverDot: false
    property bool threeLayer: false
    // A filled marker paints in the 25-unit box around its icon box.
    property bool bigBoxWhenFilled: false
    property real boxWidth: 16
    property real boxHeight: 20
    // Extra downward shift of a centred icon.
    property real iconYOffset: 0
    // With no scale the marker's left edge, not its centre, sits on x 0.
    property bool leftAlignAtZeroScale: false

    function snap(v) { return Math.floor(v * dpr + 0.5) / dpr }

    property real _dragPreviewTimeMs: NaN
    readonly property real _displayTimeMs: isNaN(_dragPreviewTimeMs) ? timeMs : _dragPreviewTimeMs
    readonly property real _centerX: _displayTimeMs * pxPerMs
    // The extra arguments re-ask after every topology change and zoom.
    function _within(playheadMs, keyframeMs, tolerance) { return Math.abs(playheadMs - keyframeMs) <= tolerance }
    readonly property bool _playheadOnMarker: _within(Number(EditorSession.playheadMs), clipStartMs + timeMs, toleranceMs,
                                                      EditorSession.sliceTopologyRevision, pxPerMs)
    readonly property bool _dragActive: markerMa.pressed
    readonly property bool _filled: (selected && _playheadOnMarker) || _dragActive
    readonly property bool _isCurve: isCurve
    readonly property bool _showDot: (collapsed || (dotWhenUnselected && !selected && (mainStyle || !_playheadOnMarker)))
                                     && !(filledNeverDot && _filled)
    readonly property real _dotD: snap(3)

    width: _showDot ? _dotD : snap(boxWidth)
    height: _showDot ? _dotD : snap(boxHeight)
    x: leftAlignAtZeroScale && !(pxPerMs > 0) ? 0 : snap(_centerX - width / 2)
    y: _showDot ? snap(Math.max(0, hostHeight - height - 1)) : snap((hostHeight - height) / 2 + iconYOffset)
    visible: x >= -width && x <= hostWidth

    Rectangle {
        objectName: "keyframeDot"
        anchors.fill: parent
        visible: marker._showDot
        radius: marker.snap(width / 2)
        color: marker.accentColor
        opacity: 0.9
    }

    KeyframeMarkerCanvas {
        objectName: "markerCanvas"
        visible: !marker._showDot
        filled: marker._filled
        curve: marker._isCurve
        accent: marker.accentColor
        threeLayer: marker.threeLayer
        dpr: marker.dpr
        readonly property bool _bigBox: marker._filled && marker.bigBoxWhenFilled
        x: _bigBox ? marker.snap(-2.5) : 0
        y: _bigBox ? marker.snap(marker._isCurve ? -0.5 : -1.5) : 0
        width: _bigBox ? marker.snap(25) : marker.width
        height: _bigBox ? marker.snap(marker._isCurve ? 29 : 31) : marker.height
        canvasAbsX: marker.x + x
        overlayWidth: marker.hostWidth
    }

    MouseArea {
        id: markerMa
        objectName: "markerMa"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.PointingHandCursor
        preventStealing: true

        readonly property real _dragSlop: 4
        property bool _dragArmed: false
        property bool _dragging: false
        property bool _didDrag: false
        property real _pressSceneX: 0
        property real _pressTimeMs: 0
        property real _lastDragTimeMs: 0

        // Scene positions: the marker itself moves during a drag.
        onPressed: (mouse) => {
            _didDrag = false
            _dragging = false
            _dragArmed = false
            if (!(marker.pxPerMs > 0))
                return
            _pressSceneX = mapToItem(null, mouse.x, mouse.y).x
            _pressTimeMs = marker.timeMs
            _dragArmed = true
        }
        onPositionChanged: (mouse) => {
            if (!pressed || !_dragArmed)
                return
            const sx = mapToItem(null, mouse.x, mouse.y).x
            const ctl = marker.controller
            if (!_dragging) {
                // Vertical movement never starts a drag.
                if (Math.abs(sx - _pressSceneX) < _dragSlop)
                    return
                _dragging = !!ctl && typeof ctl.beginKeyframeDrag === "function"
                            && ctl.beginKeyframeDrag(marker.clipId, _pressTimeMs) === true
                if (!_dragging) {
                    _dragArmed = false
                    return
                }
                _didDrag = true
            }
            const candidate = _pressTimeMs + (sx - _pressSceneX) / marker.pxPerMs
            _lastDragTimeMs = Number(ctl.previewKeyframeDragTimeMs(marker.clipId, candidate))
            marker._dragPreviewTimeMs = _lastDragTimeMs
        }
        onReleased: {
            // The commit refreshes the rows before the preview is cleared, so
            // the marker does not jump back for a frame.
            if (_dragging)
                marker.controller.endKeyframeDrag(marker.clipId, _lastDragTimeMs)
            _dragArmed = false
            _dragging = false
            marker._dragPreviewTimeMs = NaN
        }
        onCanceled: {
            _dragArmed = false
            _dragging = false
            marker._dragPreviewTimeMs = NaN
        }
        onClicked: {
            if (_didDrag)
                return
            const playback = EditorSession.playback
            if (playback && typeof playback.seek === "function")
                playback.seek(Math.floor(Math.max(0, marker.clipStartMs + marker.timeMs)))
            EditorSession.trimClipId = marker.clipId
        }
    }
}
