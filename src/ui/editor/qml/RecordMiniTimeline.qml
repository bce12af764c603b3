import QtQuick
import JX

// The voice-over sheet's view of the project around the playhead: the main
// track's clips, the voice takes and a playhead line fixed at the centre.
// The window it shows is the view model's viewport, centred on the playhead
// (the view model only stores it); the wheel zooms it. It re-reads the lists
// only when the view model's revision counters say they changed.
Item {
    id: mini

    required property var vm

    // Window width when the sheet first opens: 20 s around the playhead.
    readonly property real _defaultSpanUs: 20000000
    readonly property real _minSpanUs: 2000000
    readonly property real _maxSpanUs: 600000000
    readonly property real _playheadUs: Number(EditorSession.playheadMs) * 1000
    readonly property real _spanUs: vm && vm.viewportDurationUs > 0 ? vm.viewportDurationUs : _defaultSpanUs
    readonly property real _pxPerUs: width > 0 ? width / _spanUs : 0
    property var _mainClips: []
    property var _voiceClips: []
    // A take's edge is being dragged: the list waits, or rebuilding the
    // delegates would take the handle away from under the pointer.
    property bool _trimming: false

    function _reloadMain() {
        _mainClips = vm ? vm.mainTrackThumbClips() : []
    }
    function _reloadVoices() {
        if (!_trimming)
            _voiceClips = vm ? vm.voiceClips() : []
    }
    function _x(us) {
        return width / 2 + (us - _playheadUs) * _pxPerUs
    }
    function _centre() {
        if (!vm)
            return
        if (vm.viewportDurationUs <= 0)
            vm.viewportDurationUs = _defaultSpanUs
        vm.viewportStartUs = Math.round(_playheadUs - vm.viewportDurationUs / 2)
    }

    clip: true
    Component.onCompleted: { _reloadMain(); _reloadVoices(); _centre() }
    on_PlayheadUsChanged: _centre()

    Connections {
        target: mini.vm
        function onMainTrackRevisionChanged() { mini._reloadMain() }
        function onVoiceClipsRevisionChanged() { mini._reloadVoices() }
    }

    // Zoom about the playhead.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: wheel => {
            if (!mini.vm)
                return
            const factor = wheel.angleDelta.y > 0 ? 0.8 : 1.25
            mini.vm.viewportDurationUs = Math.round(Math.max(mini._minSpanUs,
                                                             Math.min(mini._maxSpanUs, mini._spanUs * factor)))
            mini._centre()
            wheel.accepted = true
        }
    }

    // Main track.
    Repeater {
        model: mini._mainClips
        delegate: Rectangle {
            required property var modelData
            x: mini._x(Number(modelData.startTimeUs))
            width: Math.max(1, Number(modelData.durationUs) * mini._pxPerUs - 2)
            y: mini.height * 0.15
            height: mini.height * 0.4
            radius: 4
            color: modelData.isPhoto ? "#3A4A5C" : "#2E3A48"
            border.color: "#44FFFFFF"
            border.width: 1
        }
    }

    // Voice takes.
    Repeater {
        objectName: "recordVoiceClips"
        model: mini._voiceClips
        delegate: Rectangle {
            id: take
            required property var modelData
            objectName: "recordClipOverlay"
            x: mini._x(Number(modelData.startUs))
            width: Math.max(1, Number(modelData.durationUs) * mini._pxPerUs - 2)
            y: mini.height * 0.6
            height: mini.height * 0.25
            radius: 4
            color: "#F03A3E"
            opacity: modelData.locked ? 0.5 : 0.85

            // The edges trim the take through the timeline's drag
            // controller: begin, a step per move with the whole distance
            // dragged so far, then the end naming the edge.
            component TrimHandle: MouseArea {
                id: handle
                property bool leftEdge: true
                property real _pressX: 0
                width: 8
                height: parent.height
                enabled: !take.modelData.locked && !!mini.vm && mini.vm.state === 0
                cursorShape: Qt.SizeHorCursor
                preventStealing: true
                onPressed: mouse => {
                    _pressX = mapToItem(mini, mouse.x, 0).x
                    mini._trimming = true
                    mini.vm.beginTrim(take.modelData.uuid)
                }
                onPositionChanged: mouse => {
                    if (!pressed)
                        return
                    const pxPerMs = mini._pxPerUs * 1000
                    if (pxPerMs <= 0)
                        return
                    const dxMs = Math.round((mapToItem(mini, mouse.x, 0).x - _pressX) / pxPerMs)
                    if (leftEdge)
                        mini.vm.trimSliceLeft(dxMs, pxPerMs)
                    else
                        mini.vm.trimSliceRight(dxMs, pxPerMs)
                }
                onReleased: finish()
                onCanceled: finish()
                function finish() {
                    mini.vm.endTrim(false, leftEdge)
                    mini._trimming = false
                    Qt.callLater(mini._reloadVoices)
                }
            }
            TrimHandle {
                objectName: "recordTrimLeft"
                anchors.left: parent.left
                leftEdge: true
            }
            TrimHandle {
                objectName: "recordTrimRight"
                anchors.right: parent.right
                leftEdge: false
            }
        }
    }

    // The take being recorded grows from its start to the playhead.
    Rectangle {
        objectName: "recordLiveStrip"
        readonly property bool live: !!mini.vm && mini.vm.state === 2
        visible: live
        x: live ? mini._x(Number(mini.vm.recordStartUs())) : 0
        width: Math.max(0, mini.width / 2 - x)
        y: mini.height * 0.6
        height: mini.height * 0.25
        radius: 4
        color: "#F03A3E"
    }

    Rectangle {
        objectName: "recordMiniPlayhead"
        x: Math.round(mini.width / 2)
        width: 2
        height: mini.height
        color: Theme.textPrimary
    }
}
