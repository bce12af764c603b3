import QtQuick
import QtQuick.Window
import JX

// The frame shared by the music, subtitle and photo slices of the timeline:
// the slice's snapped place and size in its track row, its sub-lane folded or
// expanded, the settle animations, the widened hit area, the body window cut
// to the row, the slice state, and the move and click gesture. The gesture
// edits nothing itself: it brackets a move on the timeline view model and
// sends clicks to its click router; the frame places the slice from the
// move the view model publishes. Children declared by a delegate go into
// `body`, which keeps the slice's own coordinates.
Item {
    id: slice

    required property string id
    required property real startMs
    required property real durationMs
    required property bool selected
    required property int subLaneIndex
    required property int concurrentCount
    required property var timelineVM

    // "music", "subtitle" or "photo"; set by each delegate.
    property string sliceKind: "music"
    // Photos only: the main video lane's regime, the model's trim flag and row.
    property bool useMainTrackLayout: false
    property bool _trimFlag: false
    property int _rowIndex: 0
    // Written by a side handle while its right-edge trim runs.
    property bool _rightTrimHandleDragging: false
    // Either trim pill is hovered or pressed.
    readonly property bool _trimHoverActive: leftHandle.trimHoverActive || rightHandle.trimHoverActive
    // The item's keyframes as the list model hands them: {timeMs, isCurve, isBoundary}.
    required property var keyframes
    property alias trimLeftHandle: leftHandle
    property alias trimRightHandle: rightHandle
    property alias keyframeOverlay: keyframeOverlay

    default property alias bodyData: body.data
    property alias body: body
    property alias bodyClip: bodyClip
    property alias dragArea: dragArea
    property color selectionColor: Theme.timelineClipSelected

    readonly property bool _isPhoto: sliceKind === "photo"
    readonly property bool _mainLane: _isPhoto && useMainTrackLayout
    readonly property real _pxPerMs: timelineVM ? Number(timelineVM.pxPerMs) : 0
    readonly property real _viewportStartMs: timelineVM ? Number(timelineVM.viewportStartMs) : 0
    readonly property real _displayOriginMs: timelineVM ? Number(timelineVM.mainTrackLeadingOffsetMs) : 0
    property real _dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1.0
    readonly property bool _isDragSubject: !!timelineVM && timelineVM.draggingSliceId === id && id !== ""
    readonly property real _dragDxPx: _isDragSubject ? Number(timelineVM.draggingDxPx) : 0
    readonly property string _draggingKind: timelineVM && timelineVM.draggingKind ? String(timelineVM.draggingKind) : ""
    readonly property bool _cardMode: _isPhoto && _draggingKind === "video"
    readonly property int _cardSlotIndex: {
        if (!_mainLane || !timelineVM)
            return _rowIndex
        startMs; timelineVM.draggingKind; timelineVM.draggingSliceId; timelineVM.mainLaneOrderRevision
        const slot = typeof timelineVM.mainLaneCardIndex === "function" ? timelineVM.mainLaneCardIndex(id) : -1
        return slot >= 0 ? slot : _rowIndex
    }

    function _snapTime(t) {
        return Math.round((t - _viewportStartMs - _displayOriginMs) * _pxPerMs * _dpr) / _dpr
    }

    readonly property real _baseX: (_mainLane && _cardMode) ? _cardSlotIndex * Theme.clipCardPitch : _snapTime(startMs)
    readonly property real _logicalWidthPx: (_mainLane && _cardMode) ? Theme.clipCardSize
                                            : Math.max(1, _snapTime(startMs + durationMs) - _baseX)
    readonly property bool _expandedDisplay: !_mainLane && !!parent && parent.expandedDisplay === true
    readonly property int _trackLaneCount: parent && parent.laneCount !== undefined ? parent.laneCount : 1
    readonly property int _itemCount: parent && parent.itemCount !== undefined ? parent.itemCount : 1
    readonly property int _laneCount: _trackLaneCount
    readonly property real _baseY: {
        if (_mainLane || _cardMode)
            return 0
        if (_expandedDisplay)
            return Math.max(0, _trackLaneCount - 1 - subLaneIndex) * Theme.trackLaneExpandedStep
        return Theme.foldedSubLaneY(subLaneIndex, concurrentCount)
    }
    readonly property real _vpRelLeftPx: timelineVM ? Number(timelineVM.viewportContentX) - x : 0
    readonly property bool _withinViewport: !timelineVM
                                            || (_vpRelLeftPx <= width + Theme.sliceSideTrimHitHalfWidth
                                                && _vpRelLeftPx >= -Number(timelineVM.viewportWidthPx)
                                                                   - Theme.sliceSideTrimHitHalfWidth)
    readonly property real _bodyClipLeftPx: Math.min(width, Math.max(0, -x))
    readonly property real _bodyClipRightPx: {
        const row = parent
        return row ? Math.min(width - _bodyClipLeftPx, Math.max(0, x + width - row.width)) : 0
    }
    readonly property real _bodyClipWidth: Math.max(0, width - _bodyClipLeftPx - _bodyClipRightPx)

    readonly property bool _locked: {
        EditorSession.clipLockRevision
        const edit = EditorSession.clipEdit
        return !!edit && typeof edit.isClipLocked === "function" && edit.isClipLocked(id) === true
    }
    readonly property string _trimClipId: EditorSession.trimClipId ? String(EditorSession.trimClipId) : ""
    // Another clip holds trim focus (a photo knows its own from the model).
    readonly property bool _dimmed: _trimClipId !== "" && (_isPhoto ? !_trimFlag : _trimClipId !== id)
    readonly property bool _playheadDrivesSelection: {
        if (!_mainLane || !timelineVM)
            return false
        timelineVM.playheadOccupyingVideoClipIds
        const inside = typeof timelineVM.isVideoClipUnderPlayhead === "function" && timelineVM.isVideoClipUnderPlayhead(id)
        const sel = EditorSession.selectedClipId ? String(EditorSession.selectedClipId) : ""
        return timelineVM.playheadOnMainLaneClip === true && inside && (sel === "" || sel === id)
    }
    readonly property string sliceState: _isDragSubject ? "dragging"
                                       : (_isPhoto && _trimFlag) ? "trim"
                                       : (selected || _playheadDrivesSelection) ? "selected" : "inactive"
    readonly property bool _isBubbleState: sliceState === "selected" || (_isPhoto && sliceState === "trim")
    readonly property bool _settleBlocked: _draggingKind !== "" || _trimClipId !== "" || (_isPhoto && _trimFlag)

    x: _baseX + _dragDxPx
    y: (_isDragSubject && !_mainLane) ? _baseY + dragArea._lastDyPx : _baseY
    width: _logicalWidthPx
    height: _mainLane ? (_cardMode ? Theme.clipCardSize : Theme.trackRowMain)
                      : (_expandedDisplay ? Theme.trackRowThin : Theme.foldedSubLaneHeight(subLaneIndex, concurrentCount))
    // A dragged slice is never hidden: it has to follow the pointer whatever
    // lane or place it started from.
    visible: {
        if (_isDragSubject)
            return true
        if (_isPhoto)
            return _mainLane || (!_cardMode && (_expandedDisplay || subLaneIndex < Theme.foldedSubLaneMaxVisible))
        const laneShown = _expandedDisplay || subLaneIndex < Theme.foldedSubLaneMaxVisible
        if (sliceKind === "subtitle")
            return laneShown && (_withinViewport || selected)
        return laneShown
    }
    enabled: {
        if (_isPhoto) {
            if (_trimClipId === "" || _trimFlag)
                return true
            return EditorSession.trimClipIsPip === true && EditorSession.sliceOnPipTrack(id) === true
        }
        if (!_dimmed)
            return true
        if (sliceKind === "music")
            return EditorSession.trimClipIsMusic === true
        return EditorSession.trimClipIsText === true && !(timelineVM && timelineVM.trimHandleDragging)
    }
    z: sliceState === "dragging" ? 100 : sliceState === "trim" ? 50 : sliceState === "selected" ? 10
       : (_cardMode && _mainLane) ? 1 : 0
    opacity: sliceState === "dragging" ? 0.5 : 1.0
    containmentMask: hitMask

    Behavior on x {
        enabled: !slice._isDragSubject && !(slice.timelineVM && slice.timelineVM.zooming) && !slice._settleBlocked
        NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
    }
    Behavior on width {
        enabled: !slice._isDragSubject && !(slice.timelineVM && slice.timelineVM.zooming) && !slice._settleBlocked
        NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
    }
    Behavior on y {
        enabled: !slice._isDragSubject && !slice._settleBlocked
        NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
    }
    Behavior on height {
        enabled: !slice._settleBlocked && !(slice._isPhoto && slice._isDragSubject)
        NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
    }

    // Widens the hit area by the handles' overhang on both sides.
    Item {
        id: hitMask
        visible: false
        x: -Theme.sliceHandleOverhang
        width: slice.width + 2 * Theme.sliceHandleOverhang
        height: slice.height
    }

    Item {
        id: bodyClip
        objectName: "bodyClip"
        x: slice._bodyClipLeftPx
        width: slice._bodyClipWidth
        height: slice.height
        clip: true
        opacity: slice._dimmed ? 0.4 : 1.0
        Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }

        Rectangle {
            id: body
            objectName: "sliceBody"
            x: -bodyClip.x
            width: slice.width
            height: slice.height
            radius: 2
            clip: true
        }
    }

    // Keyframes of the item. Music and text slices fade them with the body;
    // a photo counts trim focus as selection, keeps them at full strength and
    // hides them while the main lane stands as cards.
    KeyframeMarkerOverlay {
        id: keyframeOverlay
        objectName: "keyframeOverlay"
        anchors.fill: parent
        clipId: slice.id
        clipStartMs: slice.startMs
        pxPerMs: slice._pxPerMs
        keyframeTimes: slice.keyframes
        selected: slice.selected || (slice._isPhoto && slice._trimFlag)
        expandedDisplay: slice._mainLane || slice._expandedDisplay
        dotWhenUnselected: slice._mainLane
        mainTrackIconStyle: slice._mainLane
        accentColor: slice.selectionColor
        markerWidth: slice._mainLane ? 20 : 16
        markerHeight: slice._mainLane ? 24 : 20
        visible: !slice._cardMode
        opacity: !slice._isPhoto && slice._dimmed ? 0.4 : 1.0
        Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }

    // Main lane, trim focus: dark bars 5 px past the slice (flush when locked,
    // with no pills to fill the overhang) under accent bars on its top and
    // bottom edges; the two pills close the frame at the sides.
    Item {
        id: outerTrimFrame
        objectName: "outerTrimFrame"
        enabled: false
        visible: slice._mainLane && !slice._cardMode && slice.sliceState === "trim"
        anchors.fill: parent
        anchors.margins: slice._locked ? 0 : -5
        Rectangle { width: parent.width; height: 4; color: Theme.timelineClipSelOuter }
        Rectangle { y: parent.height - 4; width: parent.width; height: 4; color: Theme.timelineClipSelOuter }
    }
    Item {
        id: innerTrimFrame
        objectName: "innerTrimFrame"
        enabled: false
        visible: outerTrimFrame.visible
        anchors.fill: parent
        Rectangle { width: parent.width; height: 2; color: slice.selectionColor }
        Rectangle { y: parent.height - 2; width: parent.width; height: 2; color: slice.selectionColor }
    }

    // The trim border of an overlay-row photo with trim focus.
    NonMainSelectionChrome {
        id: trimBorder
        objectName: "trimBorder"
        anchors.fill: parent
        borderColor: slice.selectionColor
        extendToHandles: !slice._locked
        visible: slice._isPhoto && !slice._mainLane && !slice._cardMode && !slice._trimHoverActive
                 && slice.sliceState === "trim"
    }

    // The border of a selected or moved main-lane photo.
    Rectangle {
        id: mainLaneBorder
        objectName: "mainLaneBorder"
        enabled: false
        anchors.fill: parent
        color: "transparent"
        radius: 2
        border.width: 2
        border.color: slice.selectionColor
        visible: slice._mainLane && !slice._cardMode
                 && (slice.sliceState === "selected" || slice.sliceState === "dragging")
    }

    // Selected: a border that reaches into the pills (flush when locked, with
    // no pills); it gives way while a pill is hovered or pressed. An overlay
    // photo keeps it, flush, while it is moved.
    NonMainSelectionChrome {
        id: selectionBorder
        objectName: "selectionBorder"
        anchors.fill: parent
        borderColor: slice.selectionColor
        extendToHandles: !slice._locked && slice.sliceState === "selected"
        visible: !slice._mainLane && !slice._cardMode && !slice._trimHoverActive
                 && (slice.sliceState === "selected" || (slice._isPhoto && slice.sliceState === "dragging"))
    }

    // Moved: a flush border (music and text; the handles are hidden meanwhile).
    NonMainSelectionChrome {
        id: dragBorder
        objectName: "dragBorder"
        anchors.fill: parent
        borderColor: slice.selectionColor
        extendToHandles: false
        visible: !slice._isPhoto && slice.sliceState === "dragging"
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
    property var _flickableCache: null

    function _reportDragViewport(cursorSceneX) {
        const flick = _findTimelineFlickable()
        if (!flick)
            return
        const corner = flick.mapToItem(null, 0, 0)
        timelineVM.setDragViewport(cursorSceneX - corner.x, flick.width)
    }

    function _endTrimFocusForMove() {
        if (_isPhoto && _trimClipId !== "")
            EditorSession.trimClipId = ""
    }

    function _beginMove() {
        _endTrimFocusForMove()
        // A main-lane photo becomes a card held under the pointer, like the videos beside it.
        const flick = _mainLane ? _findTimelineFlickable() : null
        if (flick && typeof flick.holdCardUnderPointer === "function")
            flick.holdCardUnderPointer(dragArea._pressSceneX)
        timelineVM.beginMoveSlice(id, subLaneIndex)
        dragArea._isDragging = timelineVM.draggingSliceId === id
    }

    // Ends a live move without committing it, once.
    function _cancelMove() {
        if (!dragArea._isDragging)
            return
        dragArea._isDragging = false
        dragArea._lastDyPx = 0
        timelineVM.endMoveSlice(false)
    }

    function _commitLane() {
        const row = parent
        if (!row) {
            _cancelMove()
            return
        }
        const pxPerLane = Theme.draggingPxPerLane(row.expandedDisplay === true, _laneCount)
        const args = [row.trackUuid, id, subLaneIndex, durationMs, _itemCount, _laneCount, pxPerLane]
        const targetLane = timelineVM.resolveDragTargetLane(...args)
        const dropMode = timelineVM.resolveDragDropMode(...args)
        if (_isPhoto) {
            dragArea._isDragging = false
            console.log("[PhotoClipDelegate] drag-commit:", "id=" + String(id).substring(0, 6),
                        "useMainTrackLayout=" + useMainTrackLayout, "trackUuid=" + String(row.trackUuid).substring(0, 6),
                        "origLane=" + subLaneIndex, "laneCount=" + _laneCount, "itemCount=" + _itemCount,
                        "expandedDisplay=" + (row.expandedDisplay === true), "pxPerLane=" + pxPerLane.toFixed(2),
                        "draggingDyPx=" + Number(timelineVM.draggingDyPx).toFixed(1),
                        "draggingDxPx=" + Number(timelineVM.draggingDxPx).toFixed(1),
                        "-> targetLane=" + targetLane, "dropMode=" + dropMode)
        }
        dragArea._isDragging = false
        dragArea._lastDyPx = 0
        timelineVM.endMoveSlice(true, -1, targetLane, dropMode)
    }

    // The card a main-lane drag lands on, held to the cards that exist.
    function _commitCard() {
        dragArea._isDragging = false
        const cards = Math.round(Number(timelineVM.draggingDxPx) / Theme.clipCardPitch)
        const count = typeof timelineVM.mainLaneClipCount === "function" ? timelineVM.mainLaneClipCount() : -1
        let slot = Math.max(0, _cardSlotIndex + cards)
        if (count > 0)
            slot = Math.min(slot, count - 1)
        timelineVM.endMoveSlice(true, slot)
    }

    // A click at the inner half of a seam's junction glyph acts on the seam.
    function _junctionClick(localX) {
        const h = Theme.sliceMainHandleIconSize / 2
        if (localX >= width - h) {
            const u = String(timelineVM.junctionRightSliceUuid(id, false) || "")
            if (u !== "")
                timelineVM.requestTransitionAt(u)
            else if (timelineVM.isLastMainTrackSlice(id))
                timelineVM.requestTailTransition()
            else
                timelineVM.requestAddSliceAt(Math.round(startMs + durationMs))
            return true
        }
        if (localX < h) {
            const u = String(timelineVM.junctionRightSliceUuid(id, true) || "")
            if (u !== "")
                timelineVM.requestTransitionAt(u)
            else if (timelineVM.isFirstMainTrackSlice(id))
                timelineVM.requestHeadTransition()
            else
                timelineVM.requestAddSliceAt(Math.round(startMs))
            return true
        }
        return false
    }

    MouseArea {
        id: dragArea
        objectName: "dragArea"

        property real _pressSceneX: 0
        property real _pressSceneY: 0
        property real _pressLocalX: 0
        property real _lastDyPx: 0
        property bool _isDragging: false
        readonly property real _dragSlop: 4
        readonly property real _bodyHandInset: Math.min(Theme.sliceSideTrimHitHalfWidth,
                                                        Math.max(0, slice.width - _clipMinWidth - 1) / 2)
        // The narrowest clip body the timeline draws with both handles.
        readonly property real _clipMinWidth: 16
        readonly property bool _handAllowed: !slice._isPhoto || (!slice.useMainTrackLayout && !slice._cardMode)

        anchors.fill: parent
        preventStealing: _isDragging
        hoverEnabled: true
        cursorShape: {
            if (_isDragging)
                return Qt.ClosedHandCursor
            if (slice._isBubbleState && _handAllowed && containsMouse && mouseX >= _bodyHandInset
                    && mouseX <= slice.width - _bodyHandInset)
                return slice._trimHoverActive ? Qt.ArrowCursor : Qt.ClosedHandCursor
            return Qt.ArrowCursor
        }

        Timer {
            id: holdTimer
            interval: 200
            onTriggered: {
                if (slice._mainLane || slice._isBubbleState)
                    slice._beginMove()
            }
        }

        Connections {
            target: slice.timelineVM
            enabled: dragArea._isDragging
            ignoreUnknownSignals: true
            function onAutoScrollPulsed(deltaPx) { dragArea._pressSceneX -= deltaPx }
        }

        onPressed: (event) => {
            const sp = mapToItem(null, event.x, event.y)
            _pressSceneX = sp.x
            _pressSceneY = sp.y
            _pressLocalX = event.x
            _lastDyPx = 0
            _isDragging = false
            if (slice._locked)
                return
            holdTimer.restart()
        }

        onPositionChanged: (event) => {
            if (!pressed)
                return
            const sp = mapToItem(null, event.x, event.y)
            const dx = sp.x - _pressSceneX
            const dy = sp.y - _pressSceneY
            if (!_isDragging && holdTimer.running && slice._isBubbleState && Math.abs(dx) > _dragSlop
                    && !slice._mainLane) {
                holdTimer.stop()
                slice._beginMove()
            }
            if (_isDragging) {
                const row = slice.parent
                // A slice whose row went away cannot place a move any more.
                if (!row) {
                    slice._cancelMove()
                    return
                }
                if (slice._mainLane) {
                    const cdx = slice._cardMode
                        ? Theme.clampCardDragDx(slice._baseX, dx,
                                                row._laneClipCount !== undefined ? row._laneClipCount : slice._itemCount)
                        : Theme.clampTimelineSliceDragDx(row, slice._baseX, slice.width, dx)
                    _lastDyPx = 0
                    slice.timelineVM.updateMoveSlice(cdx, 0)
                } else {
                    const pxPerLane = Theme.draggingPxPerLane(row.expandedDisplay === true, slice._laneCount)
                    const cdy = Theme.clampTimelineSliceDragDy(slice.subLaneIndex, pxPerLane, Math.max(0, slice._laneCount),
                                                               dy, slice._itemCount > 1)
                    const cdx = Theme.clampTimelineSliceDragDx(row, slice._baseX, slice.width, dx, false)
                    _lastDyPx = cdy
                    slice.timelineVM.updateMoveSlice(cdx, cdy)
                }
                slice._reportDragViewport(sp.x)
            } else if (Math.abs(dx) > _dragSlop) {
                holdTimer.stop()
            }
        }

        onReleased: {
            holdTimer.stop()
            if (_isDragging) {
                if (slice._cardMode && slice._mainLane)
                    slice._commitCard()
                else
                    slice._commitLane()
                return
            }
            if (slice._mainLane && slice.sliceState !== "trim" && slice._junctionClick(_pressLocalX))
                return
            const ppm = slice._pxPerMs
            const clickMs = ppm > 0 ? Math.max(0, slice.startMs + _pressLocalX / ppm) : slice.startMs
            slice.timelineVM.selectClipAt(slice.id, clickMs)
        }

        onCanceled: {
            holdTimer.stop()
            slice._cancelMove()
        }

        onDoubleClicked: {
            if (slice.sliceKind !== "subtitle")
                return
            holdTimer.stop()
            _isDragging = false
            slice.timelineVM.selectClipAt(slice.id, -1)
        }
    }

    // A main-lane photo's button hides on the side where it touches the
    // main-lane slice with trim focus, whose pill stands there. Times go to
    // the view model in whole ms: two fractional times that meet could
    // otherwise truncate to different milliseconds.
    readonly property bool _leftHandleAdjToTrim: _mainLane && sliceState !== "trim" && _trimClipId !== ""
        && !!timelineVM && timelineVM.isInsertionAtMainTrimEdge(Math.round(startMs)) === true
    readonly property bool _rightHandleAdjToTrim: _mainLane && sliceState !== "trim" && _trimClipId !== ""
        && !!timelineVM && timelineVM.isInsertionAtMainTrimEdge(Math.round(startMs + durationMs)) === true

    // The edges: trim pills on a selected overlay slice (and an overlay photo
    // with trim focus); on the main lane the photo's junction buttons, pills
    // while it has trim focus.
    SliceSideHandle {
        id: leftHandle
        objectName: "trimLeftHandle"
        useMainTrackLayout: slice._mainLane
        clipId: slice.id
        insertionMs: slice.startMs
        isLeft: true
        sliceState: slice._mainLane ? slice.sliceState : "trim"
        pillColor: slice.selectionColor
        timelineVM: slice.timelineVM
        anchors.right: parent.left
        visible: !slice._locked && !slice._cardMode && !dragArea._isDragging
                 && (slice._mainLane || (slice._isBubbleState && !rightHandle.trimHoverActive))
                 && !slice._leftHandleAdjToTrim
    }
    SliceSideHandle {
        id: rightHandle
        objectName: "trimRightHandle"
        useMainTrackLayout: slice._mainLane
        clipId: slice.id
        insertionMs: slice.startMs + slice.durationMs
        isLeft: false
        sliceState: slice._mainLane ? slice.sliceState : "trim"
        pillColor: slice.selectionColor
        timelineVM: slice.timelineVM
        anchors.left: parent.right
        visible: !slice._locked && !slice._cardMode && !dragArea._isDragging
                 && (slice._mainLane || (slice._isBubbleState && !leftHandle.trimHoverActive))
                 && !slice._rightHandleAdjToTrim
    }

    // A slice destroyed mid-move (its model row reset under it) ends the move
    // it started, so the timeline does not stay in a move nobody finishes.
    Component.onDestruction: {
        if (dragArea._isDragging && timelineVM)
            timelineVM.endMoveSlice(false)
    }
}
