import QtQuick
import JX

// The keyframe-curve sheet of the timeline block. It has no view model: the
// host holds the clip, the open state and the audition, which plays the
// keyframe interval once after each preset is tried.
Item {
    id: host

    property Component sheet: null
    property string _uuid: ""
    property int _auditionStartMs: 0
    property int _auditionEndMs: 0
    property bool _auditionActive: false
    // The motion-style panel is told with `isOpen`; the placeholder with `open`.
    readonly property bool open: !!loader.item && (loader.item.isOpen === true || loader.item.open === true)

    function _setOpen(value) {
        if (!loader.item)
            return
        if ("isOpen" in loader.item)
            loader.item.isOpen = value
        else
            loader.item.open = value
    }
    readonly property var _session: EditorSession
    // The keyframe controller when it offers curve previews; null otherwise.
    readonly property var _keyframes: _session && _session.keyframes
                                      && typeof _session.keyframes.beginKeyframeCurvePreview === "function"
                                      ? _session.keyframes : null

    clip: true

    function openForUuid(uuid) {
        _uuid = uuid ? uuid : ""
        if (_keyframes && _uuid !== "") {
            _keyframes.beginKeyframeCurvePreview(_uuid)
            const curve = _keyframes.currentKeyframeInterpolateType(_uuid)
            if (loader.item && loader.item.presetIndexForCurveType) {
                const index = loader.item.presetIndexForCurveType(curve)
                loader.item.initialIndex = index
                loader.item.resetSelection(index)
            }
        }
        _setOpen(true)
    }

    function startAudition(uuid) {
        const range = _keyframes ? _keyframes.keyframeCurvePreviewRange(uuid) : null
        if (!range || !range.valid) {
            _auditionActive = false
            return
        }
        _auditionStartMs = Math.max(0, Math.round(range.startMs))
        _auditionEndMs = Math.max(_auditionStartMs + 80, Math.round(range.endMs))
        _auditionActive = true
        const playback = _session ? _session.playback : null
        if (playback) {
            playback.seek(_auditionStartMs)
            playback.play()
        }
    }

    function stopAudition() {
        if (!_auditionActive)
            return
        _auditionActive = false
        if (_session && _session.playback)
            _session.playback.pause()
    }

    function _finish(commit) {
        if (_keyframes && _uuid !== "") {
            if (commit)
                _keyframes.commitKeyframeCurvePreview(_uuid)
            else
                _keyframes.cancelKeyframeCurvePreview(_uuid)
        }
        stopAudition()
        _setOpen(false)
    }

    // Closes the sheet the way its ✕ does (used when the project changes).
    function close() {
        if (open)
            _finish(false)
    }

    Timer {
        interval: 60
        repeat: true
        running: host._auditionActive
        onTriggered: {
            if (!host.open || (host._session && host._session.playheadMs >= host._auditionEndMs - 30))
                host.stopAudition()
        }
    }

    Loader {
        id: loader
        anchors.left: parent.left
        anchors.right: parent.right
        height: host.height
        sourceComponent: host.sheet
    }

    Connections {
        target: loader.item
        ignoreUnknownSignals: true
        function onPreviewed(curveTypeRaw) {
            if (host._uuid === "" || !host._keyframes)
                return
            host._keyframes.previewKeyframeInterpolateType(host._uuid, curveTypeRaw)
            host.startAudition(host._uuid)
        }
        function onAccepted() {
            host._finish(true)
        }
        function onCancelled() {
            host._finish(false)
        }
    }
}
