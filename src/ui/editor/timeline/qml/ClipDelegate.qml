import QtQuick
import QtQuick.Window
import QtQuick.Controls
import JX

// One video slice of a video track: its place on the row (time-proportional,
// a 40 x 40 card while the main lane is reordered, folded or expanded
// sub-lanes on overlay tracks), its body with the filmstrip, its selection
// frame, and the press gesture that clicks, seeks, opens a seam's transition
// or moves the clip. Holds no project data: every edit is a call into
// timelineVM or the session.
Item {
    id: root

    // Model roles (the clip list model) and the creator's settings.
    required property int index
    // The row's roles; the slice uuid comes from the "id" role, a name QML
    // keeps for itself, so it is read through the model object.
    required property var model
    readonly property string clipId: model && model.id !== undefined ? String(model.id) : ""
    required property real startMs
    required property real durationMs
    required property string assetPath
    required property real mediaBeginUs
    required property real mediaEndUs
    required property bool isReverse
    required property bool selected
    required property bool trim
    required property int subLaneIndex
    required property string mediaType
    required property int concurrentCount
    // Optional roles, read through the model (only required roles are filled).
    readonly property real fxLocalStartMs: model && model.fxLocalStartMs !== undefined ? model.fxLocalStartMs : 0
    readonly property real fxLengthMs: model && model.fxLengthMs !== undefined ? model.fxLengthMs : 0
    readonly property real speed: model && model.speed !== undefined ? model.speed : 1.0
    readonly property int curveSpeedPresetType: model && model.curveSpeedPresetType !== undefined
        ? model.curveSpeedPresetType : 0
    readonly property bool curveMatchesFactoryDefault: model && model.curveMatchesFactoryDefault === true
    readonly property bool hasVoiceEffect: model && model.hasVoiceEffect === true
    required property var timelineVM
    property bool useMainTrackLayout: true

    // Mirrors of the view model, so bindings re-evaluate when they change.
    readonly property real _pxPerMs: timelineVM ? timelineVM.pxPerMs : 0
    readonly property real _viewportStartMs: timelineVM ? timelineVM.viewportStartMs : 0
    readonly property real _displayOriginMs: timelineVM ? timelineVM.mainTrackLeadingOffsetMs : 0
    readonly property real _viewportContentX: timelineVM ? timelineVM.viewportContentX : 0
    readonly property real _viewportWidthPx: timelineVM ? timelineVM.viewportWidthPx : 0

    // Derived state.
    readonly property bool _playheadInside: timelineVM
        ? (timelineVM.playheadOccupyingVideoClipIds, timelineVM.isVideoClipUnderPlayhead(clipId)) : false
    readonly property bool _playheadDrivesSelection: useMainTrackLayout && !!timelineVM
        && timelineVM.playheadOnMainLaneClip && _playheadInside
        && (EditorSession.selectedClipId === "" || EditorSession.selectedClipId === clipId)
    readonly property bool _locked: EditorSession.clipEdit
        ? (EditorSession.clipLockRevision, EditorSession.clipEdit.isClipLocked(clipId)) : false
    readonly property bool _onPipLane: clipId !== "" && EditorSession.sliceOnPipTrack(clipId)
    readonly property color _accentColor: _onPipLane ? Theme.timelineClipSelectedPhoto : Theme.timelineClipSelected
    readonly property bool _isDragSubject: timelineVM ? timelineVM.draggingSliceId === clipId && clipId !== "" : false
    readonly property real _dragDxPx: _isDragSubject ? timelineVM.draggingDxPx : 0
    readonly property int _itemCount: parent && parent.itemCount !== undefined ? parent.itemCount : 1
    readonly property int _laneCount: parent && parent.laneCount !== undefined ? parent.laneCount : 1
    readonly property bool _cardMode: useMainTrackLayout && !!timelineVM && timelineVM.draggingKind === "video"
    readonly property bool _isBlank: mediaType === "Blank"
    readonly property bool _isMosaic: mediaType === "Mosaic"
    readonly property bool _isMagnifier: mediaType === "Magnifier"
    readonly property bool _noRealMedia: _isBlank || _isMosaic || _isMagnifier
    readonly property bool _pipBodyMode: !useMainTrackLayout && !_cardMode
    readonly property string sliceState: _isDragSubject ? "dragging"
        : trim ? "trim"
        : (selected || _playheadDrivesSelection) ? "selected" : "inactive"
    readonly property bool _isBubbleState: sliceState === "selected" || sliceState === "trim"

    // Geometry, in the row's coordinates, snapped to physical pixels.
    readonly property real _dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1.0
    readonly property int _cardSlotIndex: {
        if (!timelineVM)
            return index
        startMs; timelineVM.draggingKind; timelineVM.draggingSliceId; timelineVM.mainLaneOrderRevision
        const slot = timelineVM.mainLaneCardIndex(clipId)
        return slot >= 0 ? slot : index
    }
    // Halves go up, also below zero (-2.5 gives -2).
    function _snap(v) { return Math.floor(v * _dpr + 0.5) / _dpr }
    readonly property real _baseX: _cardMode ? _cardSlotIndex * Theme.clipCardPitch
        : _snap((startMs - _viewportStartMs - _displayOriginMs) * _pxPerMs)
    readonly property bool _expandedDisplay: !useMainTrackLayout && !!parent && parent.expandedDisplay === true
    readonly property int _trackLaneCount: _laneCount
    readonly property real _expandedY: Math.max(0, _trackLaneCount - 1 - subLaneIndex) * Theme.trackLaneExpandedStep
    readonly property real _baseY: (_cardMode || useMainTrackLayout) ? 0
        : _expandedDisplay ? _expandedY : Theme.foldedSubLaneY(subLaneIndex, concurrentCount)
    readonly property real _logicalWidthPx: Math.max(1,
        _snap((startMs + durationMs - _viewportStartMs - _displayOriginMs) * _pxPerMs) - _baseX)
    readonly property real _targetHeight: _cardMode ? Theme.clipCardSize
        : useMainTrackLayout ? Theme.trackRowMain
        : _expandedDisplay ? Theme.trackRowThin : Theme.foldedSubLaneHeight(subLaneIndex, concurrentCount)
    readonly property real _bodyClipLeftPx: Math.min(width, Math.max(0, -x))
    readonly property real _bodyClipRightPx: parent && parent.width !== undefined
        ? Math.min(width - _bodyClipLeftPx, Math.max(0, x + width - parent.width)) : 0
    readonly property real _bodyClipWidth: Math.max(0, width - _bodyClipLeftPx - _bodyClipRightPx)
    readonly property real _pipThumbInset: _pipBodyMode ? 4 * height / 30 : 0
    readonly property real _pipThumbSize: Math.max(0, height - 2 * _pipThumbInset)
    // While an import copies the asset, the atlas is built from the source
    // file under a provisional key that the session records for the slice;
    // once the copy lands the key is the copy's content hash (its stem).
    function _pendingKeyOf(uuid) {
        return uuid !== "" ? String(EditorSession.pendingAssetHash(uuid) || "") : ""
    }
    // The session's record is asked again on its change signal for this
    // slice and whenever the asset path changes (the extra arguments are the
    // binding's triggers).
    property int _pendingAssetRevision: 0
    readonly property string _pendingAssetHash: _pendingKeyOf(clipId, assetPath, _pendingAssetRevision)
    readonly property string _assetHash: {
        if (_pendingAssetHash !== "")
            return _pendingAssetHash
        const name = assetPath.substring(assetPath.lastIndexOf("/") + 1)
        const dot = name.lastIndexOf(".")
        return dot > 0 ? name.substring(0, dot) : name
    }

    // --- Atlas and hero-frame readiness: a mirror of the registry, polled on
    // every key change and on its signals; the registry stays the truth.
    property int atlasState: 0
    property bool atlasReady: false
    property int _heroVersion: 0
    readonly property string _heroLookupHash: _assetHash
    readonly property bool _heroAvailable: _heroVersion > 0 && _heroLookupHash !== ""
    readonly property string _heroUrl: _heroAvailable
        ? "image://jxatlashero/" + _heroLookupHash + "?v=" + _heroVersion : ""
    readonly property var _registry: EditorSession.atlasRegistry ? EditorSession.atlasRegistry : null

    function _refreshAtlasState() {
        atlasState = _assetHash !== "" && _registry ? _registry.atlasStateOf(_assetHash) : 0
    }
    function _refreshAtlasReady() {
        const was = atlasReady
        atlasReady = _assetHash !== "" && !!_registry && _registry.isReady(_assetHash)
        if (!was && atlasReady)
            strip.requestUpdate()
    }
    function _seedHeroVersionIfNeeded() {
        if (_heroVersion === 0 && _assetHash !== "" && (atlasState === 1 || atlasState === 2))
            _heroVersion = 1
    }
    function _refreshAtlas() {
        _refreshAtlasState()
        _refreshAtlasReady()
        _seedHeroVersionIfNeeded()
    }
    Component.onCompleted: {
        _refreshAtlas()
        _refreshKeyframeTimes()
    }
    onAssetPathChanged: _refreshAtlas()
    on_AssetHashChanged: _refreshAtlas()
    Connections {
        target: EditorSession
        ignoreUnknownSignals: true
        function onPendingAssetHashChanged(uuid) {
            if (uuid !== root.clipId)
                return
            root._pendingAssetRevision++
            root._refreshAtlasState()
            root._refreshAtlasReady()
        }
        function onSliceTopologyChanged() { root._refreshKeyframeTimes() }
    }
    Connections {
        target: root._registry
        ignoreUnknownSignals: true
        function onAtlasStateChanged(hash, newState) {
            if (hash !== root._assetHash)
                return
            root.atlasState = newState
            root._refreshAtlasReady()
            root._seedHeroVersionIfNeeded()
        }
        function onFirstFrameReady(hash, image) {
            if (hash === root._heroLookupHash)
                root._heroVersion++
        }
    }

    x: _baseX + _dragDxPx
    y: _baseY + (_isDragSubject && !useMainTrackLayout ? dragArea._lastDyPx : 0)
    width: _cardMode ? Theme.clipCardSize : _logicalWidthPx
    height: _targetHeight
    visible: useMainTrackLayout || _expandedDisplay || subLaneIndex < Theme.foldedSubLaneMaxVisible
    z: sliceState === "dragging" ? 100 : sliceState === "trim" ? 50 : sliceState === "selected" ? 10
        : _cardMode ? 1 : 0
    opacity: sliceState === "dragging" ? 0.5 : 1.0

    readonly property bool _layoutAnimates: !_isDragSubject && !trim && !!timelineVM
        && timelineVM.draggingKind === "" && EditorSession.trimClipId === ""
    Behavior on x { enabled: root._layoutAnimates && !root.timelineVM.zooming
        NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
    Behavior on width { enabled: root._layoutAnimates && !root.timelineVM.zooming
        NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
    Behavior on height { enabled: root._layoutAnimates
        NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
    Behavior on y { enabled: root._layoutAnimates
        NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }

    // The edge handles hang 24 px past both ends; presses there belong to the clip.
    containmentMask: Item {
        x: -Theme.sliceHandleOverhang
        y: 0
        width: root.width + 2 * Theme.sliceHandleOverhang
        height: root.height
    }

    // --- Timeline flickable lookup and the drag viewport report ---------------
    property var _flickableCache: null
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
    function _reportDragViewport(cursorSceneX) {
        const flick = _findTimelineFlickable()
        if (!flick)
            return
        const corner = flick.mapToItem(null, 0, 0)
        timelineVM.setDragViewport(cursorSceneX - corner.x, flick.width)
    }

    // --- Body -----------------------------------------------------------------------
    component StickerTile: Image {
        readonly property real _iconSize: Math.min(20, tileHeight - 4) - (tileHeight >= Theme.trackRowThin ? 4 : 0)
        property real tileHeight: 0
        property real dpr: 1
        x: 4
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(4, _iconSize)
        height: Math.max(4, _iconSize)
        sourceSize: Qt.size(Math.round(width * dpr), Math.round(height * dpr))
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
    readonly property bool cutoutGenerating: model && model.cutoutGenerating === true
    Item {
        id: bodyClip
        objectName: "bodyClip"
        x: root._bodyClipLeftPx
        width: root._bodyClipWidth
        height: root.height
        clip: true
        // Another clip in trim mode dims this one.
        opacity: EditorSession.trimClipId !== "" && !root.trim ? 0.4 : 1.0
        Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }

        Rectangle {
            id: body
            objectName: "body"
            x: -bodyClip.x
            width: root.width
            height: root.height
            radius: 2
            clip: true
            color: root._isBlank ? Theme.timelineTrackBg
                : (root._isMosaic || root._isMagnifier || root._pipBodyMode) ? Theme.trackPipBgFilled : Theme.clipBg
            border.width: root._cardMode ? 2 : 0
            border.color: root._cardMode ? root._accentColor : "transparent"

            Canvas {
                id: blankCheckerboard
                objectName: "blankCheckerboard"
                readonly property int _cellSize: 9
                readonly property color _light: Theme.timelineTrackBg
                readonly property color _dark: Theme.clipBg
                anchors.fill: parent
                visible: root._isBlank
                antialiasing: false
                onWidthChanged: requestPaint()
                onHeightChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.fillStyle = _light
                    ctx.fillRect(0, 0, width, height)
                    ctx.fillStyle = _dark
                    const c = _cellSize, cols = Math.ceil(width / c), rows = Math.ceil(height / c)
                    for (let r = 0; r < rows; ++r)
                        for (let col = r % 2; col < cols; col += 2)
                            ctx.fillRect(col * c, r * c, c, c)
                }
            }

            StickerTile {
                id: mosaicIconTile
                objectName: "mosaicIconTile"
                visible: root._isMosaic
                tileHeight: root._targetHeight
                dpr: root._dpr
                source: Theme.iconBase + "editor/clip/mosaic_badge.svg"
            }
            StickerTile {
                id: magnifierIconTile
                objectName: "magnifierIconTile"
                visible: root._isMagnifier
                tileHeight: root._targetHeight
                dpr: root._dpr
                source: Theme.iconBase + "editor/clip/magnifier_badge.svg"
            }

            Image {
                id: hero
                objectName: "heroPlaceholder"
                // The first frame stands in while the filmstrip is missing or building
                // on the main lane, and is the overlay lanes' thumbnail.
                visible: !root._noRealMedia && root._heroAvailable && (root._pipBodyMode || root.atlasState <= 1)
                x: root._pipBodyMode ? root._pipThumbInset : 0
                y: root._pipBodyMode ? root._pipThumbInset : 0
                width: root._pipBodyMode ? root._pipThumbSize : body.width
                height: root._pipBodyMode ? root._pipThumbSize : body.height
                opacity: root._pipBodyMode ? 1.0 : 0.55
                mipmap: root._pipBodyMode
                asynchronous: true
                cache: false
                fillMode: Image.PreserveAspectFit
                horizontalAlignment: Image.AlignLeft
                verticalAlignment: Image.AlignVCenter
                sourceSize: Qt.size(80, 80)
                source: root._heroAvailable ? root._heroUrl : ""
            }

            TimelineThumbStrip {
                id: strip
                objectName: "thumbStrip"
                visible: !root._noRealMedia && !root._pipBodyMode && root.mediaEndUs > root.mediaBeginUs
                width: body.width
                height: body.height
                atlasId: root._assetHash
                mediaBeginUs: root.mediaBeginUs
                mediaEndUs: root.mediaEndUs
                isReverse: root.isReverse
                pixelsPerSecond: root._pxPerMs * 1000
                // The clip-local visible band; the whole clip as a card or while trimming.
                viewportLeftPx: (root._cardMode || EditorSession.trimClipId !== "")
                    ? 0 : Math.max(0, root._viewportContentX - root.x)
                viewportWidthPx: (root._cardMode || EditorSession.trimClipId !== "")
                    ? root.width : root._viewportWidthPx
                Component.onCompleted: {
                    if (EditorSession.atlasRegistry)
                        setRegistry(EditorSession.atlasRegistry)
                }
            }

            Rectangle {
                objectName: "atlasBusyOverlay"
                anchors.fill: parent
                color: "transparent"
                // Broken never spins: a failed build does not spin for ever.
                visible: (root.atlasState === 0 || root.atlasState === 1) && root._assetHash !== ""
                    && !root._pipBodyMode && !root._noRealMedia
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    running: parent.visible
                }
            }

            Rectangle {
                objectName: "cutoutGeneratingOverlay"
                anchors.fill: parent
                visible: root.cutoutGenerating
                radius: 2
                clip: true
                color: "transparent"
                opacity: 0.55
                Rectangle {
                    readonly property real side: 1.5 * Math.max(body.width, body.height)
                    width: side
                    height: side
                    anchors.centerIn: parent
                    rotation: 45
                    gradient: Gradient {
                        GradientStop { position: 0.0; color: Theme.cutoutGeneratingGradientA }
                        GradientStop { position: 0.5; color: Theme.cutoutGeneratingGradientB }
                        GradientStop { position: 1.0; color: Theme.cutoutGeneratingGradientC }
                    }
                }
            }

            Text {
                id: pipDurationLabel
                objectName: "pipDurationLabel"
                readonly property real _leadingEdge: root._isMosaic ? mosaicIconTile.x + mosaicIconTile.width
                    : root._isMagnifier ? magnifierIconTile.x + magnifierIconTile.width : hero.x + hero.width
                x: _leadingEdge + 4
                anchors.verticalCenter: parent.verticalCenter
                text: root._durationText(root.durationMs)
                color: Theme.clipDurationLabelColor
                font.family: Theme.fontFamily
                font.pixelSize: 8
                visible: root._pipBodyMode && !root._isBlank && body.width >= _leadingEdge + implicitWidth + 4
            }

            FxTag {
                objectName: "fxTag"
                active: root.useMainTrackLayout && !root._cardMode && !root._noRealMedia
                fxLocalStartMs: root.fxLocalStartMs
                fxLengthMs: root.fxLengthMs
                clipDurationMs: root.durationMs
                clipWidth: root.width
                rowHeight: root.height
            }
        }
    }

    // --- Badges along the bottom-left edge (main lane only) ----------------------------
    // Seconds with two decimals, "." whatever the language; halves round up.
    function _durationText(ms) { return (Math.floor(ms / 1000 * 100 + 0.5) / 100).toFixed(2) }
    function _speedText(v) {
        return (v % 1 === 0 ? String(v) : (Math.floor(v * 10 + 0.5) / 10).toFixed(1)) + "x"
    }
    readonly property real _badgeOpacity: EditorSession.trimClipId !== "" && !trim ? 0.4 : 1.0
    // The right edge of the nearest visible badge left of a slot, plus the 3 px gap.
    function _slotAfter(items) {
        for (let i = 0; i < items.length; ++i)
            if (items[i].visible)
                return items[i].x + items[i].width + 3
        return 0
    }

    component Badge: Rectangle {
        height: 11
        radius: 2
        color: Theme.clipBadgeBg
    }

    Badge {
        id: durationBadge
        objectName: "durationBadge"
        readonly property string badgeText: root._durationText(root.durationMs)
        x: 4
        y: root.height - 4 - height
        opacity: root._badgeOpacity
        width: durationText.implicitWidth + 10
        visible: root.useMainTrackLayout && !root._cardMode && !root._isBlank && 4 + width + 4 <= root.width
        Text {
            id: durationText
            anchors.centerIn: parent
            text: durationBadge.badgeText
            color: Theme.clipBadgeText
            font.family: Theme.fontFamily
            font.pixelSize: 8
            font.bold: true
        }
    }
    Badge {
        id: speedBadge
        objectName: "speedBadge"
        y: durationBadge.y
        opacity: root._badgeOpacity
        readonly property string speedBadgeText: root._speedText(root.speed)
        x: durationBadge.x + durationBadge.width + 3
        width: speedText.implicitWidth + 10
        visible: durationBadge.visible && root.speed !== 1.0 && root.curveSpeedPresetType === 0
            && x + width + 4 <= root.width
        Text {
            id: speedText
            anchors.centerIn: parent
            text: speedBadge.speedBadgeText
            color: Theme.clipBadgeText
            font.family: Theme.fontFamily
            font.pixelSize: 8
            font.bold: true
        }
    }
    Badge {
        id: curveSpeedTag
        objectName: "curveSpeedTag"
        y: durationBadge.y
        opacity: root._badgeOpacity
        x: durationBadge.x + durationBadge.width + 3
        width: 21
        visible: durationBadge.visible && root.curveSpeedPresetType !== 0
            && !(root.curveSpeedPresetType === 1 && root.curveMatchesFactoryDefault) && x + width + 4 <= root.width
        Image {
            anchors.centerIn: parent
            width: 11
            height: 5
            sourceSize.height: 20
            fillMode: Image.PreserveAspectFit
            smooth: true
            source: Theme.iconBase + "editor/propertytoolbar/speed/clip-curve-tag.svg"
        }
    }
    Badge {
        id: voiceEffectBadge
        objectName: "voiceEffectBadge"
        y: durationBadge.y
        opacity: root._badgeOpacity
        readonly property real _dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1.0
        function snap(v) { return Math.floor(v * _dpr + 0.5) / _dpr }
        x: root._slotAfter([curveSpeedTag, speedBadge, durationBadge])
        width: snap(10) + 10
        visible: durationBadge.visible && root.hasVoiceEffect && x + width + 4 <= root.width
        Image {
            anchors.centerIn: parent
            width: voiceEffectBadge.snap(10)
            height: voiceEffectBadge.snap(10)
            sourceSize.height: 80
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
            source: Theme.iconBase + "editor/timeline/voice_effect_tag.svg"
        }
    }
    Badge {
        id: reverseBadge
        objectName: "reverseBadge"
        y: durationBadge.y
        opacity: root._badgeOpacity
        x: root._slotAfter([voiceEffectBadge, curveSpeedTag, speedBadge, durationBadge])
        width: 13
        visible: durationBadge.visible && root.isReverse && x + width + 4 <= root.width
        Image {
            anchors.centerIn: parent
            width: 9
            height: 9
            sourceSize.height: 36
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
            source: Theme.iconBase + "editor/timeline/reverse_tag.svg"
        }
    }

    // --- Selection and trim chrome ---------------------------------------------------------
    readonly property bool _handleHovered: trimLeftHandle.trimHoverActive || trimRightHandle.trimHoverActive
    readonly property bool _mainTrimChrome: sliceState === "trim" && !_cardMode && useMainTrackLayout
    // Dark bars outside the clip (flush inside when locked: no pills stand beside it).
    Item {
        objectName: "outerTrimFrame"
        enabled: false
        visible: root._mainTrimChrome
        anchors.fill: parent
        anchors.margins: root._locked ? 0 : -5
        Rectangle { width: parent.width; height: 4; color: Theme.timelineClipSelOuter }
        Rectangle { y: parent.height - 4; width: parent.width; height: 4; color: Theme.timelineClipSelOuter }
    }
    Item {
        objectName: "innerTrimFrame"
        enabled: false
        visible: root._mainTrimChrome
        anchors.fill: parent
        Rectangle { width: parent.width; height: 2; color: root._accentColor }
        Rectangle { y: parent.height - 2; width: parent.width; height: 2; color: root._accentColor }
    }
    NonMainSelectionChrome {
        objectName: "pipTrimFrame"
        anchors.fill: parent
        borderColor: root._accentColor
        extendToHandles: !root._locked
        visible: root.sliceState === "trim" && !root._cardMode && !root.useMainTrackLayout && !root._handleHovered
    }
    Rectangle {
        objectName: "selectionFrame"
        enabled: false
        anchors.fill: parent
        visible: (root.sliceState === "selected" || root.sliceState === "dragging") && !root._cardMode
            && root.useMainTrackLayout
        color: "transparent"
        radius: 2
        border.width: 2
        border.color: root._accentColor
    }
    NonMainSelectionChrome {
        objectName: "pipSelectionFrame"
        anchors.fill: parent
        borderColor: root._accentColor
        extendToHandles: root.sliceState === "selected" && !root._locked
        visible: (root.sliceState === "selected" || root.sliceState === "dragging") && !root._cardMode
            && !root.useMainTrackLayout && !root._handleHovered
    }
    // --- Press gesture: click, seam click, hold-to-move ---------------------------------
    MouseArea {
        id: dragArea
        objectName: "dragArea"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        hoverEnabled: true
        preventStealing: _isDragging
        cursorShape: (root.useMainTrackLayout || root._cardMode) ? Qt.ArrowCursor
            : (_isDragging || root._isBubbleState) ? Qt.ClosedHandCursor : Qt.ArrowCursor

        property real _pressSceneX: 0
        property real _pressSceneY: 0
        property real _pressLocalX: 0
        property real _lastDyPx: 0
        property bool _isDragging: false
        readonly property real _dragSlop: 4

        Timer {
            id: holdTimer
            interval: 200
            repeat: false
            onTriggered: {
                if (!root.useMainTrackLayout && !root._isBubbleState)
                    return
                dragArea._beginMove()
            }
        }

        Connections {
            target: root.timelineVM ? root.timelineVM : null
            enabled: dragArea._isDragging
            ignoreUnknownSignals: true
            function onAutoScrollPulsed(deltaPx) { dragArea._pressSceneX -= deltaPx }
        }

        function _beginMove() {
            if (EditorSession.trimClipId !== "")
                EditorSession.trimClipId = ""
            // A main-lane move turns the lane into cards: the viewport holds
            // the picked card under the pointer, so the pointer's travel in
            // card pitches is the slot travel the drop commits.
            const flick = root.useMainTrackLayout ? root._findTimelineFlickable() : null
            if (flick && typeof flick.holdCardUnderPointer === "function")
                flick.holdCardUnderPointer(_pressSceneX)
            root.timelineVM.beginMoveSlice(root.clipId, root.subLaneIndex)
            _isDragging = root.timelineVM.draggingSliceId === root.clipId
        }

        function _pxPerLane() {
            const row = root.parent
            return Theme.draggingPxPerLane(row ? row.expandedDisplay === true : false, root._laneCount)
        }

        onPressed: function (mouse) {
            const scene = mapToItem(null, mouse.x, mouse.y)
            _pressSceneX = scene.x
            _pressSceneY = scene.y
            _pressLocalX = mouse.x
            _lastDyPx = 0
            _isDragging = false
            if (root._locked && root._onPipLane)
                return
            holdTimer.start()
        }

        onPositionChanged: function (mouse) {
            if (!pressed)
                return
            const scene = mapToItem(null, mouse.x, mouse.y)
            const dx = scene.x - _pressSceneX
            const dy = scene.y - _pressSceneY
            if (!_isDragging && holdTimer.running && !root.useMainTrackLayout && root._isBubbleState
                    && Math.abs(dx) > _dragSlop) {
                holdTimer.stop()
                _beginMove()
            }
            if (_isDragging) {
                const row = root.parent
                if (root._cardMode) {
                    root.timelineVM.updateMoveSlice(Theme.clampCardDragDx(root._baseX, dx,
                        row && row._laneClipCount !== undefined ? row._laneClipCount : root._itemCount), 0)
                } else if (root.useMainTrackLayout) {
                    root.timelineVM.updateMoveSlice(
                        Theme.clampTimelineSliceDragDx(row, root._baseX, root.width, dx), 0)
                } else {
                    const maxLane = Math.max(0, root._laneCount)
                    const cdy = Theme.clampTimelineSliceDragDy(root.subLaneIndex, _pxPerLane(), maxLane, dy,
                                                               root._itemCount > 1)
                    const cdx = Theme.clampTimelineSliceDragDx(row, root._baseX, root.width, dx, false)
                    _lastDyPx = cdy
                    root.timelineVM.updateMoveSlice(cdx, cdy)
                    root._reportDragViewport(scene.x)
                }
            } else if (Math.abs(dx) > _dragSlop) {
                holdTimer.stop()
            }
        }

        onReleased: {
            holdTimer.stop()
            if (_isDragging) {
                _isDragging = false
                if (root._cardMode) {
                    const dxRows = Math.floor(root.timelineVM.draggingDxPx / Theme.clipCardPitch + 0.5)
                    root.timelineVM.endMoveSlice(true, Math.max(0, root._cardSlotIndex + dxRows))
                } else if (!root.useMainTrackLayout) {
                    const row = root.parent
                    if (!row) {
                        _lastDyPx = 0
                        root.timelineVM.endMoveSlice(false)
                        return
                    }
                    const pxPerLane = _pxPerLane()
                    const lane = root.timelineVM.resolveDragTargetLane(row.trackUuid, root.clipId, root.subLaneIndex,
                        root.durationMs, root._itemCount, root._laneCount, pxPerLane)
                    const mode = root.timelineVM.resolveDragDropMode(row.trackUuid, root.clipId, root.subLaneIndex,
                        root.durationMs, root._itemCount, root._laneCount, pxPerLane)
                    _lastDyPx = 0
                    root.timelineVM.endMoveSlice(true, -1, lane, mode)
                } else {
                    root.timelineVM.endMoveSlice(true)
                }
                return
            }
            _click()
        }

        // A lost grab ends a running move exactly once and never counts as a click.
        onCanceled: {
            holdTimer.stop()
            if (!_isDragging)
                return
            _isDragging = false
            _lastDyPx = 0
            root.timelineVM.endMoveSlice(false)
        }

        function _click() {
            const vm = root.timelineVM
            if (root.useMainTrackLayout && root.sliceState !== "trim") {
                const h = Theme.sliceMainHandleIconSize / 2
                if (_pressLocalX >= root.width - h) {
                    const u = vm.junctionRightSliceUuid(root.clipId, false)
                    if (u !== "")
                        vm.requestTransitionAt(u)
                    else if (vm.isLastMainTrackSlice(root.clipId))
                        vm.requestTailTransition()
                    else
                        vm.requestAddSliceAt(Math.round(root.startMs + root.durationMs))
                    return
                }
                if (_pressLocalX < h) {
                    const u = vm.junctionRightSliceUuid(root.clipId, true)
                    if (u !== "")
                        vm.requestTransitionAt(u)
                    else if (vm.isFirstMainTrackSlice(root.clipId))
                        vm.requestHeadTransition()
                    else
                        vm.requestAddSliceAt(Math.round(root.startMs))
                    return
                }
            }
            const clickMs = root._pxPerMs > 0 ? Math.max(0, root.startMs + _pressLocalX / root._pxPerMs)
                                              : root.startMs
            vm.selectClipAt(root.clipId, clickMs)
        }
    }

    // --- Keyframe markers ------------------------------------------------------------------
    // Drawn straight into the delegate (which is unclipped, so its handles can
    // overhang): dots on a folded overlay row and on a main-lane clip that is
    // neither selected nor in trim, icons otherwise; a filled marker is never
    // a dot. None as a card or on a blank section; the rows stay current.
    KeyframeRowsModel {
        id: _keyframeTimesModel
        onControllerChanged: root._refreshKeyframeTimes()
    }
    readonly property var _modelKeyframes: model && model.keyframes !== undefined ? model.keyframes : []
    on_ModelKeyframesChanged: _refreshKeyframeTimes()
    function _refreshKeyframeTimes() { _keyframeTimesModel.reload(clipId, _modelKeyframes) }

    Repeater {
        id: keyframeMarkers
        objectName: "keyframeMarkers"
        model: root._cardMode || root._isBlank ? [] : _keyframeTimesModel
        delegate: KeyframeMarker {
            z: 0.5
            hostWidth: root.width
            hostHeight: root.height
            clipId: root.clipId
            clipStartMs: root.startMs
            pxPerMs: root._pxPerMs
            controller: _keyframeTimesModel.controller
            accentColor: root._accentColor
            dpr: root._dpr
            selected: root.selected || root.trim
            collapsed: !root.useMainTrackLayout && !root._expandedDisplay
            dotWhenUnselected: root.useMainTrackLayout
            mainStyle: root.useMainTrackLayout
            filledNeverDot: true
            threeLayer: true
            bigBoxWhenFilled: root.useMainTrackLayout
            boxWidth: root.useMainTrackLayout ? 20 : 16
            boxHeight: root.useMainTrackLayout ? 24 : 20
            iconYOffset: root.useMainTrackLayout ? 1 : 0
            leftAlignAtZeroScale: true
            opacity: EditorSession.trimClipId !== "" && !root.trim ? 0.4 : 1.0
            Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
        }
    }

    // --- Edge handles ---------------------------------------------------------------------
    // "+" handles that sit on an edge of the clip in trim mode give way to its pills.
    readonly property bool _leftHandleAdjToTrim: useMainTrackLayout && sliceState !== "trim"
        && EditorSession.trimClipId !== "" && !!timelineVM && timelineVM.isInsertionAtMainTrimEdge(Math.round(startMs))
    readonly property bool _rightHandleAdjToTrim: useMainTrackLayout && sliceState !== "trim"
        && EditorSession.trimClipId !== "" && !!timelineVM
        && timelineVM.isInsertionAtMainTrimEdge(Math.round(startMs + durationMs))
    property alias mainTrimLeftHandle: trimLeftHandle
    property alias mainTrimRightHandle: trimRightHandle

    SliceSideHandle {
        id: trimLeftHandle
        objectName: "trimLeftHandle"
        useMainTrackLayout: root.useMainTrackLayout
        clipId: root.clipId
        insertionMs: root.startMs
        isLeft: true
        sliceState: root.useMainTrackLayout ? root.sliceState : "trim"
        pillColor: root._accentColor
        timelineVM: root.timelineVM
        anchors.right: root.left
        visible: !root._cardMode && !root._locked && !dragArea._isDragging
            && (root.useMainTrackLayout || root._isBubbleState)
            && (root.useMainTrackLayout || !trimRightHandle.trimHoverActive)
            && !root._leftHandleAdjToTrim
    }
    SliceSideHandle {
        id: trimRightHandle
        objectName: "trimRightHandle"
        useMainTrackLayout: root.useMainTrackLayout
        clipId: root.clipId
        insertionMs: root.startMs + root.durationMs
        isLeft: false
        sliceState: root.useMainTrackLayout ? root.sliceState : "trim"
        pillColor: root._accentColor
        timelineVM: root.timelineVM
        anchors.left: root.right
        visible: !root._cardMode && !root._locked && !dragArea._isDragging
            && (root.useMainTrackLayout || root._isBubbleState)
            && (root.useMainTrackLayout || !trimLeftHandle.trimHoverActive)
            && !root._rightHandleAdjToTrim
    }

    // A delegate destroyed mid-move leaves no move behind.
    Component.onDestruction: {
        if (dragArea._isDragging && timelineVM)
            timelineVM.endMoveSlice(false)
    }
}
