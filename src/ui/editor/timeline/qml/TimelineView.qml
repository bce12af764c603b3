import QtQuick
import QtQuick.Window
import QtQuick.Dialogs
import JX

// The timeline area of the editor page: the transport bar on top and, below
// it, a horizontally scrolling viewport with the stack of track rows (music,
// text and overlay rows above the main video row and its audio strip), the
// ruler under the stack and the playhead at the viewport centre. Pointer,
// wheel, keyboard and drop input become calls on the view models; the view
// owns no project data.
//
// The playhead coupling runs both ways: the session's playhead positions the
// content under the pinned needle, and content moved by the user scrubs the
// playhead. The guards that keep the two from feeding each other live on
// `flick` (userScrubbing, _contentPanScrubActive, _mirrorReentry).
Item {
    id: root

    required property var editorVM
    required property var timelineVM
    required property var controlBarVM
    required property var toolbarVM
    required property var clipListModel
    required property var photoListModel
    // Accepted with the others; the music rows take their models per track.
    required property var musicListModel
    required property var replaceTrimVM
    property var textVM: null
    property var elementsVM: null
    property bool mosaicPanelOwnsTransport: false
    property real sessionPlayheadMs: 0

    signal backgroundClicked()
    signal addMusicRequested()
    signal addTextRequested(string trackUuid)
    signal setCoverRequested()
    signal editTextRequested()
    signal mosaicEditRequested(string clipId)
    signal magnifierEditRequested(string clipId)
    signal keyframeCurveRequested(string clipId)
    signal maskKeyframeAddRequested(string uuid)
    signal maskKeyframeRemoveRequested(string uuid)
    property bool suppressMaskKeyframeButton: false

    // ---- Derived state
    readonly property bool _projectEmpty: Number(EditorSession.projectDurationMs) === 0
    readonly property string _draggingSliceId: timelineVM && timelineVM.draggingSliceId
                                               ? String(timelineVM.draggingSliceId) : ""
    readonly property bool isReordering: _draggingSliceId !== ""
    readonly property bool _videoDragActive: isReordering && timelineVM.draggingKind === "video"
    on_VideoDragActiveChanged: {
        if (!_videoDragActive)
            flick.cardDragAnchorX = -1
    }
    readonly property bool isScrolling: flick.movingHorizontally
    readonly property bool previewHoverScrubEnabled: !EditorSession.playing
    // The screen's ratio; tests set it to check the snapping at other ratios.
    property real devicePixelRatio: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1.0
    readonly property real _pxPerMs: timelineVM ? Number(timelineVM.pxPerMs) : 0
    readonly property real _originMs: timelineVM ? Number(timelineVM.mainTrackLeadingOffsetMs) : 0

    readonly property bool _showMusic: !!controlBarVM && controlBarVM.musicTrackVisible === true
    readonly property bool _showText: !!controlBarVM && controlBarVM.textTrackVisible === true
    readonly property bool _showPip: !!controlBarVM && controlBarVM.photoTrackVisible === true

    // ---- Height model: the stack is measured from the bottom.
    readonly property real _bottomReserve: Theme.trackRowGap + Theme.rulerHeight
    readonly property real contentHeight: transport.height + tracks.height + _bottomReserve
    readonly property int _collapsedRowCount: (_showPip ? pipRepeater._displayCount : 0)
                                              + (_showMusic && timelineVM ? timelineVM.audioTrackCount : 0)
                                              + (_showText && timelineVM ? timelineVM.subtitleTrackCount : 0)
    readonly property real _collapsedTracksHeight: Theme.trackRowMain + Theme.trackRowThin
                                                   + _collapsedRowCount * (Theme.trackRowThin + Theme.trackRowGap)
                                                   + Theme.trackRowGap
    readonly property real collapsedContentHeight: transport.height + _collapsedTracksHeight + _bottomReserve

    // ---- State owned by the view
    property real playheadMs: 0
    property bool _hoverScrubFrozen: false
    property int pendingInsertionMs: -1
    property string pendingTrackUuid: ""
    property string pendingReplaceClipId: ""
    // Imports asked for while another import runs wait here, in order, so
    // two imports never interleave their undo entries.
    property var _importQueue: []

    Component.onCompleted: playheadMs = sessionPlayheadMs

    // The session's playhead, unless the viewport is scrubbing it itself.
    onSessionPlayheadMsChanged: {
        if (flick._pinPlayhead && (flick.userScrubbing || flick._contentPanScrubActive || flick._mirrorReentry))
            return
        flick._programmaticRevealActive = false
        playheadMs = sessionPlayheadMs
    }

    // ---- Snapping, seeking and scrubbing
    function _snap(px) {
        const dpr = devicePixelRatio > 0 ? devicePixelRatio : 1
        return Math.floor(px * dpr + 0.5) / dpr
    }

    function _seek(ms) {
        const playback = EditorSession.playback
        if (playback && typeof playback.seek === "function") {
            playback.seek(ms)
            return
        }
        if (controlBarVM && typeof controlBarVM.seekToDisplayedMs === "function")
            controlBarVM.seekToDisplayedMs(ms - _originMs)
    }

    function _scrubBegin() {
        if (timelineVM && typeof timelineVM.beginScrub === "function")
            timelineVM.beginScrub()
        else if (controlBarVM && typeof controlBarVM.pauseIfPlaying === "function")
            controlBarVM.pauseIfPlaying()
    }

    function _scrubTo(ms) {
        if (timelineVM && typeof timelineVM.scrubTo === "function")
            timelineVM.scrubTo(ms)
        else
            _seek(ms)
    }

    function _scrubEnd() {
        if (timelineVM && typeof timelineVM.endScrub === "function")
            timelineVM.endScrub()
    }

    // ---- Imports
    function _importBusy() {
        const progress = EditorSession.importProgress
        return !!progress && progress.active === true
    }

    function _runImport(job) {
        if (_importBusy() || _importQueue.length > 0) {
            _importQueue.push(job)
            return
        }
        job()
    }

    function _flushImports() {
        while (_importQueue.length > 0 && !_importBusy()) {
            const job = _importQueue.shift()
            job()
        }
    }

    function _openImportVideoDialog(insertionMs, trackUuid) {
        pendingInsertionMs = insertionMs
        pendingTrackUuid = trackUuid === undefined ? "" : trackUuid
        importVideoDialog.open()
    }

    function _openReplaceClipDialog(clipId) {
        pendingReplaceClipId = clipId
        replaceClipDialog.open()
    }

    function _acceptImport(urls) {
        const paths = PathUtils.urlsToLocalPaths(urls)
        if (paths.length === 0 || !editorVM)
            return
        const track = pendingTrackUuid, at = pendingInsertionMs, editor = editorVM
        _runImport(function() {
            if (track === "" && paths.length >= 2) {
                editor.importBatchToMainTrack(paths, at)
                return
            }
            for (const p of paths)
                editor.importVideoOrPhotoFileToTrack(p, track, at)
        })
    }

    function _dialogTitle(key) {
        return typeof i18n !== "undefined" && i18n ? i18n.tr(key) : key
    }

    function _nameFilters() {
        const vm = editorVM
        return vm && typeof vm.videoAndImageFileFilter === "function" ? [vm.videoAndImageFileFilter()] : []
    }

    function _acceptReplace(urls) {
        const paths = PathUtils.urlsToLocalPaths(urls)
        if (paths.length === 0 || pendingReplaceClipId === "" || !replaceTrimVM)
            return
        replaceTrimVM.requestReplace(pendingReplaceClipId, paths[0])
    }

    function _showMismatch(title, message) {
        typeMismatchDialog.titleText = title
        typeMismatchDialog.messageText = message
        typeMismatchDialog.open()
    }

    // A file drop aimed at an overlay row by zone; an empty reference makes
    // the first overlay track.
    function _routePipFileDrop(urls, referenceUuid, zone, dropX) {
        const x = dropX === undefined ? 0 : dropX
        const list = urls.map(u => String(u))
        const editor = editorVM, vm = timelineVM
        if (!vm || !list.some(u => DropRouter._allowsForKind(u, DropRouter.kindPip))) {
            _showMismatch(DropRouter.mismatchTitle, DropRouter.mismatchMessage(DropRouter.kindPip))
            return
        }
        _runImport(function() {
            const target = referenceUuid !== "" ? referenceUuid : String(vm.addVideoTrack() || "")
            if (target === "")
                return
            DropRouter.routeUrls(list, DropRouter.kindPip, target, editor, Math.max(0, Number(vm.pxToMs(x))))
        })
    }

    Connections {
        target: EditorSession.importProgress
        ignoreUnknownSignals: true
        function onChanged() { root._flushImports() }
        function onActiveChanged() { root._flushImports() }
    }

    Connections {
        target: root.editorVM
        ignoreUnknownSignals: true
        function onImportTypeMismatch(title, message) { root._showMismatch(title, message) }
    }

    Connections {
        target: root.timelineVM
        ignoreUnknownSignals: true
        function onAddSliceRequested(insertionMs, trackUuid) { root._openImportVideoDialog(insertionMs, trackUuid) }
        function onAutoScrollPulsed(deltaPx) { flick._applyAutoScroll(deltaPx) }
        function onClickSeekArmed() { flick._armClickGlide() }
        function onRevealTimelineRangeRequested(startMs, endMs) {
            Qt.callLater(flick._revealTimelineRange, startMs, endMs)
        }
    }

    Connections {
        target: EditorSession
        ignoreUnknownSignals: true
        function onSeekCompleted() { flick._smoothSuppressed = true; smoothSuppressTimer.restart() }
    }

    // The jump that follows a seek snaps instead of sliding.
    Timer {
        id: smoothSuppressTimer
        interval: Theme.timelineSeekSnapWindowMs
        onTriggered: flick._smoothSuppressed = false
    }

    // ---- Document navigation
    Shortcut {
        sequence: StandardKey.MoveToStartOfDocument
        enabled: EditorSession.hasProject === true
        onActivated: root._seek(0)
    }
    Shortcut {
        sequence: StandardKey.MoveToEndOfDocument
        enabled: EditorSession.hasProject === true
        // The seek holds a time at the end to the project's last millisecond.
        onActivated: root._seek(Number(EditorSession.projectDurationMs))
    }

    Rectangle {
        anchors.fill: parent
        z: -1
        color: Theme.bgPanel
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }

    TransportBar {
        id: transport
        objectName: "transportBar"
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: Theme.transportBarHeight
        editorVM: root.editorVM
        controlBarVM: root.controlBarVM
        timelineVM: root.timelineVM
        toolbarVM: root.toolbarVM
        suppressMaskKeyframeButton: root.suppressMaskKeyframeButton
        onMaskKeyframeAddRequested: uuid => root.maskKeyframeAddRequested(uuid)
        onMaskKeyframeRemoveRequested: uuid => root.maskKeyframeRemoveRequested(uuid)
    }

    Item {
        id: body
        objectName: "timelineBody"
        anchors { top: transport.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }

        readonly property real _leftPadPx: flick.width > 0 ? flick.width / 2 : 0
        readonly property real _rightPadPx: flick.width > 0 ? flick.width / 2 : 0
        readonly property real _leftTrimVisualOffsetPx: root.timelineVM
                                                        && root.timelineVM.activeLeftTrimVisualOffsetPx !== undefined
                                                        ? Number(root.timelineVM.activeLeftTrimVisualOffsetPx) : 0
        readonly property real _kEmptyProjectMs: 3000
        readonly property real _durationMs: Number(EditorSession.projectDurationMs)
        readonly property real _projectMs: _durationMs > 0
                                           ? Math.max(_durationMs, Number(EditorSession.playheadMs || 0))
                                           : _kEmptyProjectMs
        readonly property real _projectPx: Math.max(0, _projectMs - root._originMs) * root._pxPerMs
        readonly property real _visualProjectMs: _durationMs > 0 ? _durationMs : _kEmptyProjectMs
        readonly property real _visualProjectPx: Math.max(0, _visualProjectMs - root._originMs) * root._pxPerMs
        readonly property real _nonMainRowPx: _visualProjectPx

        // Takes what no row takes: drops in gaps, over the audio strip or the
        // ruler, and every drop while the project is empty.
        DropArea {
            id: bodyDropArea
            objectName: "bodyDropArea"
            anchors.fill: parent
            z: 0
            keys: ["text/uri-list"]

            property string _hitKind: ""
            property string _hitTrackUuid: ""
            property real _hitRowY: 0
            property real _hitRowH: Theme.trackRowMain
            property real _dragX: 0
            property bool _dragAccepted: false
            // The hovered row takes at least one of the dragged files.
            property bool _dragFits: false
            readonly property real _contentLeftViewportX: body._leftPadPx + body._leftTrimVisualOffsetPx - flick.contentX
            readonly property real _indicatorViewportX: Math.max(_contentLeftViewportX,
                                                                 Math.min(_dragX, _contentLeftViewportX + body._nonMainRowPx))
            readonly property real _mainRowTopViewport: flick.height - root._bottomReserve - mainVideoAudioRow.height
                                                        - Theme.trackRowGap - mainVideoRow.height

            // Bands of the shown rows, at their real heights: an expanded
            // row's lower lanes belong to it, not to the row beneath.
            function _rowCandidates(mainTop) {
                const out = [{ kind: DropRouter.kindVideo, uuid: "", top: mainTop, height: mainVideoRow.height }]
                const reps = [[audioRowsRepeater, DropRouter.kindMusic], [subtitleRowsRepeater, DropRouter.kindText],
                              [pipRepeater, DropRouter.kindPip]]
                for (const [rep, kind] of reps) {
                    for (let i = 0; i < rep.count; ++i) {
                        const r = rep.itemAt(i)
                        if (r)
                            out.push({ kind: kind, uuid: r.trackUuid, top: tracks.y + r.y, height: r.height })
                    }
                }
                return out
            }

            function _hitRow(y) {
                const stripTop = flick.height - root._bottomReserve - mainVideoAudioRow.height
                if (y >= stripTop && y < stripTop + mainVideoAudioRow.height)
                    return null
                const bands = _rowCandidates(stripTop - Theme.trackRowGap - mainVideoRow.height)
                for (const b of bands) {
                    if (b.top <= y && y < b.top + b.height)
                        return b
                }
                let best = bands[0], bestDist = Infinity
                for (const b of bands) {
                    const d = Math.abs(b.top + b.height / 2 - y)
                    if (d < bestDist) {
                        best = b
                        bestDist = d
                    }
                }
                return best
            }

            function _applyHit(hit) {
                _hitKind = hit ? hit.kind : DropRouter.kindVideo
                _hitTrackUuid = hit ? hit.uuid : ""
                _hitRowY = hit ? hit.top : _mainRowTopViewport
                _hitRowH = hit ? hit.height : mainVideoRow.height
                return _hitKind
            }

            // Any drag with a file is taken, so that a drop the hovered row
            // refuses can say why; the marker shows only where it fits.
            function _update(x, y, drag) {
                _dragX = x
                let kind = DropRouter.kindVideo
                if (root._projectEmpty) {
                    _hitKind = kind
                    _hitTrackUuid = ""
                    _hitRowY = 0
                    _hitRowH = mainVideoRow.height
                } else {
                    kind = _applyHit(_hitRow(y))
                }
                _dragAccepted = DropRouter.dragUrls(drag).length > 0
                _dragFits = _dragAccepted && DropRouter.acceptsDrag(drag, kind)
                if (_dragAccepted)
                    drag.accept(Qt.CopyAction)
                else
                    drag.accepted = false
            }

            onEntered: (drag) => _update(drag.x, drag.y, drag)
            onPositionChanged: (drag) => _update(drag.x, drag.y, drag)
            onExited: _dragAccepted = false
            onDropped: (drop) => {
                const copy = DropRouter.snapshot(drop)
                drop.accept(Qt.CopyAction)
                root._routeBodyDrop(copy, drop.x, drop.y)
            }
        }

        Flickable {
            id: flick
            objectName: "timelineFlick"
            anchors.fill: parent
            clip: !root.isReordering
            flickableDirection: Flickable.HorizontalFlick
            interactive: !root._projectEmpty
            pressDelay: 0
            boundsBehavior: Flickable.StopAtBounds
            maximumFlickVelocity: 4000
            contentWidth: body._leftPadPx + Math.max(0, body._leftTrimVisualOffsetPx) + body._projectPx
                          + body._rightPadPx
            contentHeight: height

            readonly property bool _pinPlayhead: !root.timelineVM
                                                 || root.timelineVM.scrollPolicy === TimelineViewModel.PinPlayhead
            property bool _programmaticRevealActive: false
            readonly property bool _viewportPinnedToPlayhead: _pinPlayhead && !_programmaticRevealActive
            readonly property bool userScrubbing: dragging || flicking
            property bool _trimHandleDragging: false
            property bool _contentPanScrubActive: false
            property bool _mirrorReentry: false
            property bool _userSeekAnimationArmed: false
            readonly property bool _projectPlaying: !!root.controlBarVM && root.controlBarVM.projectPlaying === true
            readonly property bool _userSeekAnimating: _userSeekAnimationArmed && _viewportPinnedToPlayhead
                                                       && !userScrubbing && !_projectPlaying
            property bool _smoothSuppressed: false
            readonly property bool _smoothActive: Theme.timelineSmoothMs > 0 && _viewportPinnedToPlayhead
                                                  && !userScrubbing && _projectPlaying && !_smoothSuppressed
            property real _pinchPrevScale: 1.0

            readonly property int _dragSourceCardSlot: {
                if (!root._videoDragActive)
                    return -1
                const vm = root.timelineVM
                vm.mainLaneOrderRevision
                const id = root._draggingSliceId
                if (id === "")
                    return -1
                const slot = typeof vm.mainLaneCardIndex === "function" ? vm.mainLaneCardIndex(id) : -1
                return slot >= 0 ? slot : Number(vm.draggingSourceRow)
            }

            // Where in the viewport the dragged card is held: under the
            // pointer that picked it up (set by the clip delegate when the
            // move begins), so the card and every slot boundary stand where
            // the pointer's travel takes them; the viewport centre without one.
            property real cardDragAnchorX: -1
            // Called by a main-lane clip as its move begins, with the scene x
            // of the press that picked it up.
            function holdCardUnderPointer(sceneX) {
                cardDragAnchorX = sceneX - mapToItem(null, 0, 0).x
            }
            readonly property real _cardAnchorX: cardDragAnchorX >= 0 && cardDragAnchorX <= width ? cardDragAnchorX
                                                                                                  : width / 2

            readonly property real _rawDesiredContentX: {
                if (root._videoDragActive && _dragSourceCardSlot >= 0)
                    return body._leftPadPx + _dragSourceCardSlot * Theme.clipCardPitch + Theme.clipCardSize / 2
                           - _cardAnchorX
                if (_pinPlayhead && root.timelineVM) {
                    // Dependencies the view model's answer rests on.
                    root._pxPerMs; root._originMs; EditorSession.playheadMs
                    return root.timelineVM.desiredContentXForPlayhead(root.playheadMs, width, contentWidth,
                                                                      body._leftPadPx)
                }
                return contentX
            }
            readonly property real _desiredContentX: root._snap(_rawDesiredContentX)

            // Holds the playhead's time (or the dragged card) under the centre.
            Binding {
                target: flick
                property: "contentX"
                value: flick._desiredContentX
                when: (flick._viewportPinnedToPlayhead && !flick.userScrubbing && !flick._trimHandleDragging)
                      || root._videoDragActive
                restoreMode: Binding.RestoreNone
            }

            Behavior on contentX {
                enabled: flick._smoothActive || flick._userSeekAnimating
                NumberAnimation {
                    duration: flick._userSeekAnimating ? Theme.timelineClickSeekSmoothMs : Theme.timelineSmoothMs
                    easing.type: flick._userSeekAnimating ? Easing.OutCubic : Easing.Linear
                }
            }

            function _maxContentX() {
                return Math.max(0, contentWidth - width)
            }

            function _zoomAt(anchorViewportX, factor) {
                const vm = root.timelineVM
                if (!vm || !(factor > 0) || !isFinite(factor))
                    return
                const cur = Number(vm.pxPerMs)
                if (!(cur > 0))
                    return
                const cb = root.controlBarVM
                const lo = cb && cb.minScale > 0 ? cb.minScale : 0.000001
                const hi = cb && cb.maxScale > 0 ? cb.maxScale : 50
                const target = Math.max(lo, Math.min(hi, cur * factor))
                if (Math.abs(target - cur) < 1e-12)
                    return
                _programmaticRevealActive = false
                vm.setPxPerMs(target)
            }

            // A pulse lands on a whole device pixel, like every other write.
            function _applyAutoScroll(deltaPx) {
                contentX = Math.max(0, Math.min(root._snap(contentX + deltaPx), root._snap(_maxContentX())))
            }

            function _timelineContentX(ms) {
                return body._leftPadPx + body._leftTrimVisualOffsetPx + root.timelineVM.msToPx(ms)
            }

            function _revealTimelineRange(startMs, endMs) {
                if (!(width > 0) || !(contentWidth > 0) || !(root._pxPerMs > 0))
                    return
                const lo = Math.min(startMs, endMs), hi = Math.max(startMs, endMs)
                if (!isFinite(lo) || !isFinite(hi))
                    return
                const boundary = Math.abs(root.playheadMs - lo) <= Math.abs(root.playheadMs - hi) ? lo : hi
                const target = _timelineContentX(boundary) - width / 2
                _programmaticRevealActive = true
                contentX = Math.max(0, Math.min(root._snap(target), root._snap(_maxContentX())))
            }

            function _armClickGlide() {
                _programmaticRevealActive = false
                _userSeekAnimationArmed = true
                userSeekAnimEndTimer.restart()
            }

            function projectMsFromContentX() {
                const rawMs = (contentX - body._leftTrimVisualOffsetPx) / root._pxPerMs + root._originMs
                const limit = body._projectMs
                if (Math.abs(rawMs - root.playheadMs) < 1)
                    return Math.max(0, Math.min(root.playheadMs, limit))
                return Math.max(0, Math.min(Math.floor(rawMs + 0.5), limit))
            }

            function scrubToContentX() {
                const nextMs = projectMsFromContentX()
                root.playheadMs = nextMs
                root._scrubTo(nextMs)
            }

            function shouldMirrorContentXToPlayhead() {
                const vm = root.timelineVM
                if (!_pinPlayhead || !(root._pxPerMs > 0))
                    return false
                if (_programmaticRevealActive || _trimHandleDragging)
                    return false
                if (root.isReordering || root._videoDragActive)
                    return false
                if (dragging)
                    return true
                if (flicking)
                    return false
                if (_projectPlaying || _userSeekAnimating)
                    return false
                if (vm && vm.isScaleSettling())
                    return false
                return Math.abs(contentX - _desiredContentX) > 0.5
            }

            onWidthChanged: {
                if (root.timelineVM && width > 0)
                    root.timelineVM.viewportWidthPx = width
            }

            onContentXChanged: {
                if (root.timelineVM)
                    root.timelineVM.viewportContentX = Math.max(0, contentX - body._leftPadPx
                                                                - body._leftTrimVisualOffsetPx)
                if (_mirrorReentry)
                    return
                if (_pinPlayhead && flicking && !dragging) {
                    scrubToContentX()
                    return
                }
                if (!shouldMirrorContentXToPlayhead())
                    return
                _mirrorReentry = true
                if (!userScrubbing && !_contentPanScrubActive) {
                    _contentPanScrubActive = true
                    root._scrubBegin()
                }
                scrubToContentX()
                if (_contentPanScrubActive && !userScrubbing)
                    contentPanEndTimer.restart()
                Qt.callLater(flick._clearMirrorReentry)
            }

            function _clearMirrorReentry() {
                _mirrorReentry = false
            }

            onUserScrubbingChanged: {
                if (!_pinPlayhead || _trimHandleDragging)
                    return
                if (userScrubbing)
                    root._scrubBegin()
                else if (!_contentPanScrubActive)
                    root._scrubEnd()
            }

            onMovementStarted: {
                if (_trimHandleDragging)
                    return
                _programmaticRevealActive = false
                if (_pinPlayhead)
                    root._scrubBegin()
            }

            onMovementEnded: {
                if (!_pinPlayhead || _trimHandleDragging || !(root._pxPerMs > 0))
                    return
                contentPanEndTimer.stop()
                _contentPanScrubActive = false
                scrubToContentX()
                root._scrubEnd()
            }

            Timer {
                id: contentPanEndTimer
                interval: 150
                onTriggered: {
                    if (!flick._contentPanScrubActive || flick.userScrubbing)
                        return
                    flick._contentPanScrubActive = false
                    flick.scrubToContentX()
                    root._scrubEnd()
                }
            }

            Timer {
                id: userSeekAnimEndTimer
                interval: Theme.timelineClickSeekSmoothMs + Theme.timelineClickSeekGateGraceMs
                onTriggered: flick._userSeekAnimationArmed = false
            }

            PinchHandler {
                id: pinchZoom
                target: null
                acceptedDevices: PointerDevice.TouchPad | PointerDevice.TouchScreen
                minimumPointCount: 2
                maximumPointCount: 2
                onActiveChanged: if (active) flick._pinchPrevScale = activeScale
                onActiveScaleChanged: {
                    if (!active)
                        return
                    if (flick._pinchPrevScale <= 0) {
                        flick._pinchPrevScale = activeScale
                        return
                    }
                    const delta = activeScale / flick._pinchPrevScale
                    flick._pinchPrevScale = activeScale
                    if (!isFinite(delta) || delta <= 0)
                        return
                    flick._zoomAt(centroid.position.x, delta)
                }
            }

            // One notch forward scales by the square root of two.
            WheelHandler {
                id: ctrlWheelZoom
                target: null
                acceptedModifiers: Qt.ControlModifier
                acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
                onWheel: (event) => {
                    const notch = event.angleDelta.y / 120
                    if (notch === 0)
                        return
                    flick._zoomAt(point.position.x, Math.pow(Math.SQRT2, notch))
                    event.accepted = true
                }
            }

            Column {
                id: tracks
                objectName: "timelineTracks"
                x: body._leftPadPx + body._leftTrimVisualOffsetPx
                width: body._visualProjectPx
                anchors.bottom: parent.bottom
                anchors.bottomMargin: root._bottomReserve
                spacing: Theme.trackRowGap

                Repeater {
                    id: audioRowsRepeater
                    model: root._showMusic && root.timelineVM ? root.timelineVM.audioTrackCount : 0
                    delegate: TrackRow {
                        id: audioRow
                        required property int index
                        readonly property string _trackUuid: root.timelineVM.audioTrackUuidAt(index)
                        objectName: "audioRow"
                        width: body._nonMainRowPx
                        height: root._foldableHeight(laneCount, expandedDisplay)
                        model: root.timelineVM.musicModelForAudioTrack(index)
                        laneCount: root._laneCountOf(model, null)
                        expandedDisplay: root._isExpanded(_trackUuid)
                        timelineVM: root.timelineVM
                        delegateComponent: musicDelegate
                        rowKind: DropRouter.kindMusic
                        trackUuid: _trackUuid
                        editorVM: root.editorVM
                        importSink: root
                        emptyTrack: root._projectEmpty
                        accentColor: Theme.timelineClipSelectedMusic
                        opacity: root._videoDragActive ? 0 : 1
                        enabled: !root._videoDragActive
                        onEmptyAreaClicked: root._clearSelection()
                        Behavior on height { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
                    }
                }

                Repeater {
                    id: subtitleRowsRepeater
                    model: root._showText && root.timelineVM ? root.timelineVM.subtitleTrackCount : 0
                    delegate: TrackRow {
                        id: subtitleRow
                        required property int index
                        readonly property string _trackUuid: root.timelineVM.subtitleTrackUuidAt(index)
                        objectName: "subtitleRow"
                        width: body._nonMainRowPx
                        height: root._foldableHeight(laneCount, expandedDisplay)
                        model: root.timelineVM.subtitleModelForTrack(index)
                        laneCount: root._laneCountOf(model, null)
                        expandedDisplay: root._isExpanded(_trackUuid)
                        timelineVM: root.timelineVM
                        delegateComponent: subtitleDelegate
                        rowKind: DropRouter.kindText
                        trackUuid: _trackUuid
                        editorVM: root.editorVM
                        textVM: root.textVM
                        importSink: root
                        emptyTrack: root._projectEmpty
                        accentColor: Theme.timelineClipSelectedText
                        opacity: root._videoDragActive ? 0 : 1
                        enabled: !root._videoDragActive
                        onEmptyAreaClicked: root._clearSelection()
                        Behavior on height { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
                    }
                }

                Repeater {
                    id: pipRepeater
                    // Overlay tracks are every video track but the main one;
                    // with none, one placeholder row takes their drops.
                    readonly property int _count: root.timelineVM ? Math.max(0, root.timelineVM.videoTrackCount - 1) : 0
                    readonly property int _displayCount: Math.max(1, _count)
                    model: root._showPip ? _displayCount : 0
                    delegate: TrackRow {
                        id: pipRow
                        required property int index
                        readonly property bool _isPlaceholder: pipRepeater._count === 0
                        // Reversed: the lowest overlay track sits next to the main row.
                        readonly property int trackIndex: _isPlaceholder ? 0 : pipRepeater._count - index
                        readonly property string _trackUuid: _isPlaceholder || !root.timelineVM ? ""
                                                             : root.timelineVM.videoTrackUuidAt(trackIndex)
                        objectName: "pipRow"
                        width: body._nonMainRowPx
                        height: root._foldableHeight(laneCount, expandedDisplay)
                        model: _isPlaceholder ? null : root.timelineVM.clipModelForVideoTrack(trackIndex)
                        secondaryModel: _isPlaceholder ? null : root.timelineVM.photoModelForPhotoTrack(trackIndex - 1)
                        laneCount: _isPlaceholder ? 1 : root._laneCountOf(model, secondaryModel)
                        expandedDisplay: !_isPlaceholder && root._isExpanded(_trackUuid)
                        timelineVM: root.timelineVM
                        delegateComponent: pipVideoDelegate
                        secondaryDelegateComponent: photoDelegate
                        rowKind: DropRouter.kindPip
                        trackUuid: _trackUuid
                        editorVM: root.editorVM
                        elementsVM: root.elementsVM
                        importSink: root
                        interceptInsideDrop: _isPlaceholder
                        emptyTrack: root._projectEmpty
                        accentColor: Theme.timelineClipSelectedPip
                        opacity: root._videoDragActive ? 0 : 1
                        enabled: !root._videoDragActive
                        onEmptyAreaClicked: root._clearSelection()
                        onDropInsideRow: (urls, x) => root._routePipFileDrop(urls, "", "inside", x)
                        Behavior on height { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
                    }
                }

                TrackRow {
                    id: mainVideoRow
                    objectName: "mainVideoRow"
                    width: body._visualProjectPx
                    height: Theme.trackRowMain
                    model: root.clipListModel
                    secondaryModel: root.photoListModel
                    delegateComponent: videoDelegate
                    secondaryDelegateComponent: mainPhotoDelegate
                    timelineVM: root.timelineVM
                    rowKind: DropRouter.kindVideo
                    editorVM: root.editorVM
                    importSink: root
                    emptyTrack: root._projectEmpty
                    onEmptyAreaClicked: root._clearSelection()
                }

                // The main clips' own sound, one thin bar under each clip.
                MainVideoAudioStripRow {
                    id: mainVideoAudioRow
                    objectName: "mainVideoAudioRow"
                    width: body._visualProjectPx
                    height: Theme.trackRowThin
                    clipListModel: root.clipListModel
                    photoListModel: root.photoListModel
                    timelineVM: root.timelineVM
                    emptyProject: root._projectEmpty
                    // Faded, never hidden: it keeps its slot in the column so
                    // the timeline's height (and the page above it) stays put
                    // while the main lane is reordered.
                    opacity: root._videoDragActive ? 0 : EditorSession.trimClipId !== "" ? 0.15 : 1
                    enabled: !root._videoDragActive
                }
            }

            // The ruler's slot, under the stack.
            Item {
                id: rulerItem
                objectName: "timelineRuler"
                x: tracks.x
                width: tracks.width
                anchors.top: tracks.bottom
                anchors.topMargin: Theme.trackRowGap
                height: Theme.rulerHeight
            }

            Playhead {
                id: playhead
                parent: flick
                z: 1000
                y: 0
                height: flick.height
                viewportWidth: flick.width
                pinned: flick._pinPlayhead
                contentX: flick.contentX
                centreContentX: body._leftPadPx + body._leftTrimVisualOffsetPx
                                + (root.playheadMs - root._originMs) * root._pxPerMs
                devicePixelRatio: root.devicePixelRatio
            }

            // Drop markers, fixed in the viewport.
            Item {
                id: bodyDropMarker
                objectName: "bodyDropMarker"
                parent: flick
                z: 999
                width: 8
                visible: bodyDropArea.containsDrag && bodyDropArea._dragAccepted && bodyDropArea._dragFits
                x: (root._projectEmpty ? flick.width / 2 : bodyDropArea._indicatorViewportX) - 4
                y: root._projectEmpty || bodyDropArea._hitKind === DropRouter.kindVideo
                   ? bodyDropArea._mainRowTopViewport : bodyDropArea._hitRowY
                height: root._projectEmpty || bodyDropArea._hitKind === DropRouter.kindVideo
                        ? mainVideoRow.height : bodyDropArea._hitRowH
                Rectangle { width: 8; height: 2; color: "#FFFFFF" }
                Rectangle { x: 3.5; width: 1; height: parent.height; color: "#FFFFFF" }
                Rectangle { y: parent.height - 2; width: 8; height: 2; color: "#FFFFFF" }
            }
        }
    }

    // A drop that reached the body: onto the main track at 0 while the
    // project is empty, else onto the row nearest the pointer. A drop that
    // row cannot take says so and imports nothing.
    function _routeBodyDrop(copy, dropX, dropY) {
        const area = bodyDropArea
        if (_projectEmpty) {
            if (!DropRouter.acceptsDrag(copy, DropRouter.kindVideo)) {
                _showMismatch(DropRouter.mismatchTitle, DropRouter.mismatchMessage(DropRouter.kindVideo))
                return
            }
            const editor = editorVM
            _runImport(function() { DropRouter.routeDrop(copy, DropRouter.kindVideo, "", editor, 0) })
            return
        }
        const hit = area._hitRow(dropY)
        const kind = hit ? hit.kind : DropRouter.kindVideo
        const trackUuid = hit ? hit.uuid : ""
        if (!DropRouter.acceptsDrag(copy, kind)) {
            _showMismatch(DropRouter.mismatchTitle, DropRouter.mismatchMessage(kind))
            return
        }
        const rowX = dropX + flick.contentX - body._leftPadPx - body._leftTrimVisualOffsetPx
        const snappedX = Math.max(0, Math.min(rowX, body._nonMainRowPx))
        if (kind === DropRouter.kindPip && trackUuid === "") {
            _routePipFileDrop(DropRouter.dragUrls(copy), "", "inside", snappedX)
            return
        }
        const insertMs = kind === DropRouter.kindVideo ? mainVideoRow.mainLaneInsertionMsForX(rowX <= 0 ? 0 : rowX)
                                                       : Math.max(0, Number(timelineVM.pxToMs(snappedX)))
        const editor = editorVM
        _runImport(function() { DropRouter.routeDrop(copy, kind, trackUuid, editor, insertMs) })
    }

    function _foldableHeight(laneCount, expanded) {
        return expanded ? laneCount * Theme.trackLaneExpandedStep - Theme.trackLaneGap : Theme.trackRowThin
    }

    function _laneCountOf(model, secondary) {
        const a = model ? Math.max(1, Number(model.subLaneCount)) : 1
        const b = secondary ? Math.max(1, Number(secondary.subLaneCount)) : 1
        return Math.max(a, b)
    }

    function _isExpanded(trackUuid) {
        if (!timelineVM)
            return false
        return timelineVM.tracksExpanded === true || (trackUuid !== "" && trackUuid === timelineVM.expandedTrackUuid)
    }

    function _clearSelection() {
        if (timelineVM && typeof timelineVM.clearSelection === "function")
            timelineVM.clearSelection()
        else if (timelineVM)
            timelineVM.setExpandedTrack("")
    }

    // Re-centre once a clip drag ends: an auto-scroll pulse may have left the
    // content off the playhead while the pin stayed active.
    onIsReorderingChanged: {
        if (!isReordering && flick._viewportPinnedToPlayhead && !flick.userScrubbing && !flick._trimHandleDragging)
            flick.contentX = flick._desiredContentX
    }

    // The icon band left of the rows, level with them: each row's entry point
    // (import into that kind of track, remove an added lane, mute the main
    // clips' own sound). It covers the viewport's left edge, over the
    // leading padding of the tracks.
    Rectangle {
        id: trackHeaderBand
        objectName: "trackHeaderBand"
        anchors { left: body.left; top: body.top; bottom: body.bottom }
        width: Theme.trackHeaderColumnWidth
        color: Theme.bgPanel

        TrackHeaderColumn {
            id: trackHeaders
            objectName: "trackHeaderColumn"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: root._bottomReserve
            controlBarVM: root.controlBarVM
            timelineVM: root.timelineVM
            audioRowsRepeater: audioRowsRepeater
            subtitleRowsRepeater: subtitleRowsRepeater
            pipRowsRepeater: pipRepeater
            mainVideoRowItem: mainVideoRow
            mainVideoAudioRowItem: mainVideoAudioRow
            onAddMusicClicked: root.addMusicRequested()
            onAddTextClicked: trackUuid => root.addTextRequested(trackUuid)
            onAddVideoClicked: root._openImportVideoDialog(-1, "")
            onAddPhotoClicked: trackUuid => {
                root.pendingTrackUuid = trackUuid
                importOverlayDialog.open()
            }
            onRemoveAudioTrackRequested: trackUuid => {
                if (root.timelineVM)
                    root.timelineVM.removeAudioTrack(trackUuid)
            }
            onRemoveSubtitleTrackRequested: trackUuid => {
                if (root.timelineVM)
                    root.timelineVM.removeSubtitleTrack(trackUuid)
            }
        }
    }

    // Overlay files from the header's picture-in-picture cell land at the
    // playhead on its lane, or on a new lane when there is none yet.
    function _acceptOverlayImport(urls) {
        const list = Array.from(urls).map(u => String(u))
        const editor = editorVM, vm = timelineVM, lane = pendingTrackUuid
        if (!vm || !editor || list.length === 0)
            return
        if (!list.some(u => DropRouter._allowsForKind(u, DropRouter.kindPip))) {
            _showMismatch(DropRouter.mismatchTitle, DropRouter.mismatchMessage(DropRouter.kindPip))
            return
        }
        const at = Math.max(0, Number(EditorSession.playheadMs) || 0)
        _runImport(function() {
            const target = lane !== "" ? lane : String(vm.addVideoTrack() || "")
            if (target !== "")
                DropRouter.routeUrls(list, DropRouter.kindPip, target, editor, at)
        })
    }

    FilePickerDialog {
        id: importOverlayDialog
        objectName: "importOverlayDialog"
        title: root._dialogTitle("file_dialog.title.import_overlay")
        kind: "video"
        multiple: true
        nameFilters: root._nameFilters()
        onAccepted: root._acceptOverlayImport(selectedFiles)
    }

    FilePickerDialog {
        id: importVideoDialog
        objectName: "importVideoDialog"
        title: root._dialogTitle("file_dialog.title.import_media")
        kind: "video"
        multiple: true
        nameFilters: root._nameFilters()
        onAccepted: root._acceptImport(selectedFiles)
    }

    FilePickerDialog {
        id: replaceClipDialog
        objectName: "replaceClipDialog"
        title: root._dialogTitle("file_dialog.title.replace_clip")
        kind: "video"
        nameFilters: root._nameFilters()
        onAccepted: root._acceptReplace(selectedFiles)
    }

    AlertDialog {
        id: typeMismatchDialog
        objectName: "typeMismatchDialog"
    }

    // ---- Clip delegates
    Component {
        id: videoDelegate
        ClipDelegate { timelineVM: root.timelineVM; useMainTrackLayout: true }
    }
    Component {
        id: mainPhotoDelegate
        PhotoClipDelegate { timelineVM: root.timelineVM; useMainTrackLayout: true }
    }
    Component {
        id: pipVideoDelegate
        ClipDelegate { timelineVM: root.timelineVM; useMainTrackLayout: false }
    }
    Component {
        id: photoDelegate
        PhotoClipDelegate { timelineVM: root.timelineVM; useMainTrackLayout: false }
    }
    Component {
        id: musicDelegate
        MusicClipDelegate { timelineVM: root.timelineVM }
    }
    Component {
        id: subtitleDelegate
        SubtitleClipDelegate { timelineVM: root.timelineVM }
    }
}
