import QtQuick
import Qt5Compat.GraphicalEffects
import JX

// One edge of a clip. In the "trim" state a pill that drags that edge live
// through the view model, with the timeline scrolling after the pointer and
// one commit at release; in every other state the junction handle: a "+" or
// the transition glyph on the edge, whose click opens the junction's
// transition panel or asks for a new slice there.
Item {
    id: handle

    required property string clipId
    required property real insertionMs
    required property bool isLeft
    required property string sliceState
    required property color pillColor
    required property var timelineVM
    property bool useMainTrackLayout: false
    property real chevronWidth: 6
    property real chevronHeight: 10

    readonly property bool _isDragger: sliceState === "trim"
    readonly property real _trimHitWidth: 2 * Theme.sliceSideTrimHitHalfWidth
    readonly property bool _handleActive: visible && enabled
    readonly property bool trimPointerActive: _isDragger && (trimMa.containsMouse || trimMa.pressed || _rowLevelTrimHit)
    readonly property bool trimPointerPressed: _isDragger && (trimMa.pressed || _rowLevelTrimHit)
    readonly property bool _hoverIndicator: _handleActive && _isDragger
        && (useMainTrackLayout ? trimPointerActive && !trimPointerPressed && !_pressLatched : trimPointerActive)
    readonly property bool trimHoverActive: _handleActive && _isDragger && trimPointerActive
    readonly property bool _showDraggerPill: _isDragger && !_hoverIndicator

    property var _flickableCache: null
    property bool _rowLevelTrimHit: false
    property real _trimPressSceneX: 0
    property real _trimLastSceneX: 0
    property bool _pressLatched: false
    // A trim gesture is open from its press to its release or cancel; it is
    // closed exactly once, whichever comes first (or the handle's destruction).
    property bool _trimOpen: false
    readonly property real _edgePadPx: 80
    readonly property real _edgeTickMaxPx: 24
    readonly property real _minTrimHitHeight: 18
    readonly property int _iconSize: useMainTrackLayout ? 16 : 24

    width: _isDragger ? _trimHitWidth : 24
    height: _isDragger ? Math.max(_minTrimHitHeight, parent ? parent.height : 0) : 24
    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    z: _isDragger ? 1000 : 1

    // --- Trim dragger visuals ---------------------------------------------------------
    Item {
        id: draggerCap
        objectName: "draggerCap"
        visible: handle._showDraggerPill
        width: handle._trimHitWidth
        height: handle.parent ? handle.parent.height : handle.height
        anchors.verticalCenter: parent.verticalCenter
        clip: true
        // Rounded on the outer side only: a wider rounded rectangle cut flush at the clip edge.
        Rectangle {
            x: handle.isLeft ? 0 : -4
            width: parent.width + 4
            height: parent.height
            radius: 3
            color: handle.pillColor
        }
    }
    Item {
        visible: handle._showDraggerPill
        width: handle.chevronWidth
        height: handle.chevronHeight
        anchors.centerIn: parent
        Image {
            anchors.centerIn: parent
            width: handle.chevronWidth
            height: handle.chevronHeight
            sourceSize: Qt.size(handle.chevronWidth * 2, handle.chevronHeight * 2)
            fillMode: Image.PreserveAspectFit
            smooth: true
            source: Theme.iconBase + "editor/clip/" + (handle.isLeft ? "dragger_arrow_left.svg" : "dragger_arrow_right.svg")
        }
    }
    Rectangle {
        objectName: "hoverLine"
        parent: handle.parent
        visible: handle._hoverIndicator
        width: 2
        height: parent ? parent.height : 0
        radius: 1
        z: 1
        x: handle.isLeft ? -1 : (parent ? parent.width - 1 : 0)
        color: handle.pillColor
    }

    // --- Junction handle visuals -------------------------------------------------------
    Item {
        id: handleIconHost
        objectName: "handleIconHost"
        property int _iconTick: 0
        readonly property string _trackBasename: {
            EditorSession.transitionRevision; _iconTick
            if (handle.timelineVM)
                handle.timelineVM.playheadOccupyingVideoClipIds
            if (!handle.useMainTrackLayout || !handle.timelineVM || handle.timelineVM.mainTrackHandleIconBasename === undefined)
                return ""
            return handle.timelineVM.mainTrackHandleIconBasename(handle.clipId, handle.isLeft)
        }
        readonly property bool _showTransition: _trackBasename !== ""
        visible: !handle._isDragger
        width: handle._iconSize
        height: handle._iconSize
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: handle.isLeft ? handle.width / 2 : -handle.width / 2
        opacity: _greyed ? 0.5 : 1.0
        Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
        // While any clip is in trim mode the icon is drawn flat grey: the
        // host renders as a layer through a colour overlay (no fade on it).
        readonly property bool _greyed: EditorSession.trimClipId !== ""
        layer.enabled: _greyed
        layer.effect: ColorOverlay { color: "#7f7f7f" }

        Rectangle {
            anchors.fill: parent
            visible: handleIconHost._showTransition
            color: "#FFFFFF"
            radius: 3
            antialiasing: true
            Image {
                objectName: "transitionImage"
                anchors.fill: parent
                sourceSize: Qt.size(handle._iconSize * 2, handle._iconSize * 2)
                fillMode: Image.PreserveAspectFit
                smooth: true
                asynchronous: true
                source: handleIconHost._showTransition
                    ? Theme.iconBase + "editor/transition/track/" + handleIconHost._trackBasename : ""
            }
        }
        Image {
            objectName: "plusImage"
            anchors.fill: parent
            visible: !handleIconHost._showTransition
            sourceSize: Qt.size(handle._iconSize * 2, handle._iconSize * 2)
            fillMode: Image.PreserveAspectFit
            smooth: true
            asynchronous: true
            source: Theme.iconBase + "editor/clip/" + (handle.useMainTrackLayout ? "add_slice_main.svg" : "add_slice.svg")
        }
    }

    Connections {
        target: EditorSession
        ignoreUnknownSignals: true
        function onSliceTransitionChanged(uuid) {
            if (handle.useMainTrackLayout && handle.timelineVM
                    && handle.timelineVM.junctionRightSliceUuid(handle.clipId, handle.isLeft) === uuid)
                handleIconHost._iconTick++
        }
        function onHeadTransitionChanged() { handleIconHost._iconTick++ }
        function onTailTransitionChanged() { handleIconHost._iconTick++ }
        function onUndoStateChanged() { handleIconHost._iconTick++ }
    }

    // --- Pointer areas --------------------------------------------------------------------
    MouseArea {
        id: trimMa
        objectName: "trimMa"
        anchors.fill: parent
        z: 10001
        enabled: handle._isDragger && handle._handleActive
        acceptedButtons: Qt.LeftButton
        hoverEnabled: true
        preventStealing: true
        cursorShape: Qt.SizeHorCursor
        onPressed: function (mouse) {
            mouse.accepted = true
            handle.trimPressFromScene(mapToItem(null, mouse.x, mouse.y).x)
        }
        onPositionChanged: function (mouse) {
            if (pressed)
                handle.trimMoveFromScene(mapToItem(null, mouse.x, mouse.y).x, true)
        }
        onReleased: handle.trimReleaseFromScene()
        onExited: {
            if (!pressed)
                handle._pressLatched = false
        }
        onCanceled: handle.trimCancelFromScene()
    }

    MouseArea {
        id: ma
        objectName: "junctionMa"
        anchors.fill: parent
        z: 10000
        enabled: !handle._isDragger && handle._handleActive
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.PointingHandCursor
        onClicked: handle._junctionClick()
    }

    function _junctionClick() {
        const vm = timelineVM
        if (useMainTrackLayout) {
            const right = vm.junctionRightSliceUuid(clipId, isLeft)
            if (right !== "") {
                vm.requestTransitionAt(right)
                return
            }
            if (isLeft && vm.isFirstMainTrackSlice(clipId)) {
                vm.requestHeadTransition()
                return
            }
            if (!isLeft && vm.isLastMainTrackSlice(clipId)) {
                vm.requestTailTransition()
                return
            }
        }
        // Rounded, not truncated: an edge at start + duration can sum to a
        // hair under the whole millisecond it stands on.
        vm.requestAddSliceAt(Math.round(insertionMs))
    }

    // --- Trim drag ------------------------------------------------------------------------
    Timer {
        id: edgeFollowTimer
        interval: 16
        repeat: true
        onTriggered: {
            if (!trimMa.pressed && !handle._rowLevelTrimHit) {
                stop()
                return
            }
            handle._applyTrimAtSceneX(handle._trimLastSceneX, false, handle._edgeTickMaxPx)
        }
    }

    function _findTimelineFlickable() {
        if (_flickableCache)
            return _flickableCache
        for (let p = parent; p; p = p.parent) {
            if (p.objectName === "timelineFlick") {
                _flickableCache = p
                return p
            }
        }
        return null
    }

    function _setTrimHandleDragging(on) {
        const flick = _findTimelineFlickable()
        if (flick && flick._trimHandleDragging !== undefined)
            flick._trimHandleDragging = on
        if (timelineVM)
            timelineVM.setTrimHandleDragging(on)
    }

    function _followDraggedEdge(cursorSceneX, maxAbsDeltaPx) {
        const flick = _findTimelineFlickable()
        if (!flick || !(flick.width > 0))
            return 0
        let vp
        if (cursorSceneX !== undefined && isFinite(cursorSceneX))
            vp = cursorSceneX - flick.mapToItem(null, 0, 0).x
        else
            vp = handle.mapToItem(flick, handle.width / 2, 0).x
        const leftBand = _edgePadPx
        const rightBand = isLeft ? flick.width - _edgePadPx : flick.width - handle.width / 2
        let target
        if (vp < leftBand)
            target = flick.contentX + (vp - leftBand)
        else if (vp > rightBand)
            target = flick.contentX + (vp - rightBand)
        else
            return 0
        if (maxAbsDeltaPx !== undefined && isFinite(maxAbsDeltaPx) && maxAbsDeltaPx > 0) {
            const d = Math.max(-maxAbsDeltaPx, Math.min(maxAbsDeltaPx, target - flick.contentX))
            target = flick.contentX + d
        }
        target = Math.max(0, Math.min(target, Math.max(0, flick.contentWidth - flick.width)))
        const delta = target - flick.contentX
        flick.contentX = target
        return delta
    }

    function _applyTrimAtSceneX(sceneX, forceTrim, maxScrollPx) {
        const delta = _followDraggedEdge(sceneX, maxScrollPx)
        if (delta !== 0)
            _trimPressSceneX -= delta
        if (!forceTrim && delta === 0)
            return
        if (!(timelineVM && timelineVM.pxPerMs > 0))
            return
        const dxMs = Math.trunc((sceneX - _trimPressSceneX) / timelineVM.pxPerMs)
        if (isLeft)
            timelineVM.trimSliceLeft(dxMs)
        else
            timelineVM.trimSliceRight(dxMs)
    }

    // The clip reads whether its right edge is being trimmed.
    function _markRightTrim(on) {
        if (parent && parent._rightTrimHandleDragging !== undefined)
            parent._rightTrimHandleDragging = on && !isLeft
    }

    function trimPressFromScene(sceneX) {
        _pressLatched = true
        _markRightTrim(true)
        _setTrimHandleDragging(true)
        _trimPressSceneX = sceneX
        _trimLastSceneX = sceneX
        _trimOpen = true
        timelineVM.beginTrim(clipId)
        edgeFollowTimer.start()
    }

    function trimMoveFromScene(sceneX, forceTrim) {
        if (!_trimOpen)
            return
        _trimLastSceneX = sceneX
        _applyTrimAtSceneX(sceneX, forceTrim, forceTrim ? undefined : _edgeTickMaxPx)
    }

    function trimReleaseFromScene() {
        edgeFollowTimer.stop()
        if (_trimOpen) {
            _trimOpen = false
            timelineVM.endTrim(true, isLeft)
            if (timelineVM.scrollPolicy !== undefined && timelineVM.scrollPolicy !== TimelineViewModel.PinPlayhead)
                _scrollClipIntoView()
        }
        _setTrimHandleDragging(false)
        _markRightTrim(false)
        _rowLevelTrimHit = false
        if (!trimMa.containsMouse)
            _pressLatched = false
    }

    // A lost grab keeps the edge where the last step left it and records it as
    // one edit (without the playhead snap), so the model never holds a live
    // range that no undo entry covers.
    function trimCancelFromScene() {
        edgeFollowTimer.stop()
        if (_trimOpen) {
            _trimOpen = false
            timelineVM.endTrim(false, isLeft)
        }
        _setTrimHandleDragging(false)
        _markRightTrim(false)
        _rowLevelTrimHit = false
    }

    function _scrollClipIntoView() {
        const flick = _findTimelineFlickable()
        const clip = handle.parent
        if (!flick || !(flick.width > 0) || !clip)
            return
        const left = clip.mapToItem(flick, 0, 0).x
        const right = left + clip.width
        if (left >= 0 && right <= flick.width)
            return
        flick.contentX = Math.max(0, Math.min(flick.contentX + left - _edgePadPx,
                                               Math.max(0, flick.contentWidth - flick.width)))
    }

    // A handle that goes away (or stops being a dragger) mid-trim still closes
    // the gesture and clears the dragging flags, so pinning and scrubbing come back.
    on_IsDraggerChanged: {
        if (!_isDragger && _trimOpen)
            trimCancelFromScene()
    }
    Component.onDestruction: {
        if (_trimOpen)
            trimCancelFromScene()
    }
}
