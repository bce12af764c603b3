import QtQuick
import QtQuick.Window
import JX

// The thin row under the main track: under every main-track item a cell at
// the item's place showing the clip's own audio as a waveform with its fade
// envelope, or a one-pixel line for items without sound, Blanks and photos.
// A derived view: it follows the selection, the playhead and the mute flags,
// and edits nothing.
Item {
    id: root

    required property var clipListModel
    required property var photoListModel
    required property var timelineVM
    property bool emptyProject: false
    // The row interface the view's drop routing and layout read from every
    // row: this strip belongs to no track and takes no drops.
    readonly property string trackUuid: ""
    readonly property string rowKind: ""

    readonly property real _pxPerMs: timelineVM ? timelineVM.pxPerMs : 0
    readonly property real _viewportStartMs: timelineVM ? timelineVM.viewportStartMs : 0
    readonly property real _dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1.0
    readonly property real _displayOriginMs: timelineVM ? timelineVM.mainTrackLeadingOffsetMs : 0
    readonly property string _selectedClipId: EditorSession.selectedClipId
    readonly property var _playheadOccupyingIds: timelineVM ? timelineVM.playheadOccupyingVideoClipIds : []

    function _snap(ms) {
        return Math.floor((ms - _viewportStartMs - _displayOriginMs) * _pxPerMs * _dpr + 0.5) / _dpr
    }

    clip: true
    opacity: EditorSession.trimClipId !== "" ? 0.4 : 1.0
    Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }

    component NoAudioPlaceholder: Item {
        property bool focused: false
        Rectangle {
            anchors.fill: parent
            color: parent.focused ? Theme.timelineWaveformSelectedBg : "transparent"
        }
        Rectangle {
            objectName: "placeholderLine"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: parent.focused ? Theme.timelineWaveformSelectedBar : Theme.timelineWaveformIdle
        }
    }

    Rectangle {
        anchors.fill: parent
        color: root.emptyProject ? "transparent" : Theme.timelineTrackBg
        Behavior on color { ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }
    }

    Repeater {
        id: videoCells
        model: root.clipListModel
        delegate: Item {
            id: cell
            objectName: "audioCell"
            required property var model
            required property real startMs
            required property real durationMs
            required property string assetPath
            required property real mediaBeginUs
            required property real mediaEndUs
            required property bool audioMuted
            required property bool isBlank
            required property bool hasAudio
            required property bool isReverse
            required property int curveSpeedPresetType
            required property real fadeInUs
            required property real fadeOutUs
            readonly property string clipId: model && model.id !== undefined ? String(model.id) : ""

            readonly property real _baseX: root._snap(startMs)
            x: _baseX
            width: Math.max(1, root._snap(startMs + durationMs) - _baseX - 1)
            height: root.height

            // The overlap of the cell with the viewport, in cell pixels.
            readonly property real _vpRelLeftPx: (root.timelineVM ? root.timelineVM.viewportContentX : 0) - _baseX
            readonly property real _waveWindowLeftPx: Math.max(0, _vpRelLeftPx)
            readonly property real _waveWindowWidthPx: Math.max(0, Math.min(width,
                _vpRelLeftPx + (root.timelineVM ? root.timelineVM.viewportWidthPx : 0)) - _waveWindowLeftPx)
            readonly property real _trimDurUs: Math.max(0, mediaEndUs - mediaBeginUs)
            readonly property bool _hasCurve: curveSpeedPresetType !== 0 && !isReverse
            readonly property real _waveF0: width > 0 ? _waveWindowLeftPx / width : 0
            readonly property real _waveF1: width > 0 ? (_waveWindowLeftPx + _waveWindowWidthPx) / width : 1
            readonly property real _curveBeginUs: _hasCurve && root.clipListModel
                ? root.clipListModel.sourceUsAtDisplayFraction(clipId, _waveF0) : 0
            readonly property real _curveEndUs: _hasCurve && root.clipListModel
                ? root.clipListModel.sourceUsAtDisplayFraction(clipId, _waveF1) : 0
            readonly property real _curveLocalDurUs: _hasCurve && _waveF1 > _waveF0
                ? (_curveEndUs - _curveBeginUs) / (_waveF1 - _waveF0) : _trimDurUs
            readonly property real _waveMediaBeginUs: _hasCurve ? _curveBeginUs - _waveF0 * _curveLocalDurUs : mediaBeginUs
            readonly property real _waveMediaDurationUs: _hasCurve ? _curveLocalDurUs : _trimDurUs
            readonly property bool _isFocused: clipId === root._selectedClipId
                || (root._selectedClipId === "" && root._playheadOccupyingIds.indexOf(clipId) >= 0)
            readonly property bool _hasWave: hasAudio && assetPath !== "" && _trimDurUs > 0

            WaveformStrip {
                id: cellStrip
                objectName: "cellStrip"
                readonly property bool _effectiveMuted: cell.audioMuted || EditorSession.mainVideoEmbeddedAudioMuted
                anchors.fill: parent
                assetPath: cell.assetPath
                mediaBeginUs: cell._waveMediaBeginUs
                mediaDurationUs: cell._waveMediaDurationUs
                windowLeftPx: cell._waveWindowLeftPx
                windowWidthPx: cell._waveWindowWidthPx
                reverse: cell.isReverse
                tint: cell._isFocused && !_effectiveMuted ? Theme.timelineWaveformSelectedBar : Theme.timelineWaveformIdle
                bgFill: cell._isFocused && !_effectiveMuted ? Theme.timelineWaveformSelectedBg : "transparent"
                opacity: _effectiveMuted ? 0.35 : 1.0
                // A cell outside the viewport draws nothing: an empty window
                // would otherwise ask for the whole clip's bitmap.
                visible: cell._hasWave && cell._waveWindowWidthPx > 0
            }
            NoAudioPlaceholder {
                objectName: "videoPlaceholder"
                anchors.fill: parent
                focused: cell._isFocused
                visible: !cell._hasWave || cell.isBlank
            }
            FadeEnvelopeOverlay {
                objectName: "fadeEnvelope"
                anchors.fill: cellStrip
                z: cellStrip.z + 1
                clipDurationUs: cell._trimDurUs
                fadeInUs: cell.fadeInUs
                fadeOutUs: cell.fadeOutUs
                visible: cellStrip.visible && (cell.fadeInUs > 0 || cell.fadeOutUs > 0)
            }
        }
    }

    Repeater {
        model: root.photoListModel
        delegate: NoAudioPlaceholder {
            required property real startMs
            required property real durationMs
            required property bool selected
            readonly property real _baseX: root._snap(startMs)
            objectName: "photoCell"
            x: _baseX
            width: Math.max(1, root._snap(startMs + durationMs) - _baseX)
            height: root.height
            focused: selected
        }
    }

    // In trim mode a click on the row is swallowed, so it does not end trim
    // mode the way a click on empty timeline would; drags still scroll.
    MouseArea {
        anchors.fill: parent
        z: 10
        enabled: EditorSession.trimClipId !== ""
        onClicked: function (mouse) { mouse.accepted = true }
    }
}
