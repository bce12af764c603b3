import QtQuick
import JX

// The clip toolbar as the editor page mounts it: its clip state read from the
// inspector, toolbar and element-colour view models and from the session.
// The page's root layout connects the toolbar's signals.
ClipToolbar {
    id: bar

    property var inspectorVM: null
    property var toolbarVM: null
    property var elementColorPanelVM: null

    // Bumped on every clip change so that applying or undoing a cutout, which
    // moves neither the selection nor the playhead, refreshes the cutout cells.
    property int _clipChangeCount: 0
    property int _topologyCount: 0

    inspectorKind: inspectorVM && typeof inspectorVM.kind === "number" ? inspectorVM.kind : 0
    clipOnPipTrack: !!inspectorVM && inspectorVM.clipOnPipTrack === true
    clipIsBlank: !!inspectorVM && inspectorVM.clipIsBlank === true
    clipReverse: !!inspectorVM && inspectorVM.clipReverse === true
    clipAudioMuted: !!inspectorVM && inspectorVM.clipAudioMuted === true
    clipHasAudioStream: !inspectorVM || inspectorVM.clipHasAudioStream !== false
    clipCanFade: !inspectorVM || inspectorVM.clipCanFade !== false
    selectedSliceIsFit: !!toolbarVM && toolbarVM.selectedSliceIsFit === true
    elementColors: elementColorPanelVM && elementColorPanelVM.displayColors ? elementColorPanelVM.displayColors : []
    emptyProject: !!_session && _session.projectDurationMs === 0
    cutoutRev: _clipChangeCount
    isOnlyMainSlice: {
        const s = _session
        if (!s)
            return false
        void s.sliceTopologyRevision
        return !!s.clipEdit && s.clipEdit.isOnlyMainSlice(s.selectedClipId) === true
    }
    keyframeAtPlayhead: _keyframeQuery((keyframes, target) => keyframes.hasKeyframeAtPlayhead(target))
    keyframeCurveEnabled: _keyframeQuery((keyframes, target) => keyframes.keyframeCurveEnabled(target))

    // The keyframe cells act on the selection, else the main-track slice under
    // the playhead; they re-ask when the playhead, the selection or the slices move.
    function _keyframeQuery(ask) {
        const s = _session
        if (!s)
            return false
        void s.playheadMs
        void _topologyCount
        const selected = s.selectedClipId
        const target = selected ? selected : s.playingVideoSliceUuid()
        const keyframes = s.keyframes
        if (!target || !keyframes)
            return false
        return ask(keyframes, target) === true
    }

    Connections {
        target: bar._session
        ignoreUnknownSignals: true
        function onClipChanged() { bar._clipChangeCount += 1 }
        function onSliceTopologyChanged() { bar._topologyCount += 1 }
    }
}
