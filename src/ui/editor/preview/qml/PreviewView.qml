import QtQuick
import QtQuick.Shapes
import QtQuick.Window
import JX

// The editor's interactive preview: the composed frame letterboxed in a
// framed box, and over it the chrome of the clip in edit mode. A click on the
// canvas selects the clip under the pointer and enters edit mode, a click on
// an empty spot leaves it; the selected clip is moved by dragging its frame,
// snapping to the canvas and to the other layers, as one undo entry.
// Everything is converted and committed through the preview view model.
Item {
    id: root
    clip: true

    required property var previewVM
    property var controlBarVM: null
    property var inspectorVM: null
    property var editorVM: null
    property var clipListModel: null
    property var textVM: null
    property var elementsVM: null
    property var replaceTrimVM: null
    // In-place text editing; the views here only ever clear it.
    property bool isEditingSelectedText: false

    // Tool-handle inputs, bound by the editor page from the inspector panels.
    property bool blurCenterEditingActive: false
    property string blurCenterTargetUuid: ""
    property real blurCenterX: 0.5
    property real blurCenterY: 0.5
    property bool chromaPickerActive: false
    property string chromaPickerTargetUuid: ""
    property real chromaPickerX: 0.5
    property real chromaPickerY: 0.5
    property color chromaPickedColor: "#00000000"
    property bool maskHandleActive: false
    property string maskHandleTargetUuid: ""
    property real maskCenterX: 0.5
    property real maskCenterY: 0.5
    property real maskRadius: 0.4
    property real maskRotation: 0.0
    property real maskSpread: 0.0
    property int maskType: 0
    property real maskAreaWidth: 0.5
    property real maskAreaHeight: 0.5
    property real maskCornerRadius: 0.0

    signal expandRequested()
    signal editTextRequested()
    signal editTextFieldRequested(int fieldIndex)
    signal blurCenterCommitRequested(real cx, real cy)
    signal chromaPickCommitRequested(real cx, real cy)
    signal maskCenterCommitRequested(real cx, real cy)
    signal maskRadiusCommitRequested(real radius)
    signal maskRotationCommitRequested(real rotation)
    signal maskSpreadCommitRequested(real spread)
    signal maskAreaSizeCommitRequested(real w, real h)
    signal maskAreaWidthCommitRequested(real w)
    signal maskAreaHeightCommitRequested(real h)
    signal maskCornerRadiusCommitRequested(real cr)
    signal maskEditFinished()

    readonly property int _destReplace: 5
    // Magnetic snap distance in canvas pixels, so it does not depend on how
    // large the canvas is shown.
    readonly property real kSnapThresholdCanvasPx: 6.0
    readonly property color _snapGuideColor: "#FF2EFF"
    readonly property QtObject canvasGeom: canvasGeomObject
    readonly property QtObject dragSnapState: dragSnapStateObject
    // Preview pixels per canvas pixel; the fit is uniform.
    readonly property real _canvasToPreviewScale: {
        if (!root.previewVM || !canvasGeomObject.valid)
            return 1
        const ch = root.previewVM.canvasSize.height
        return ch > 0 ? canvasGeomObject.height / ch : 1
    }
    // Raised by the playhead and clip notifications: bindings that call view
    // model conversions (which carry no notification) read it.
    property int _playheadTick: 0

    Connections {
        target: EditorSession
        function onPlayheadMsChanged() { root._playheadTick++ }
        function onCompositionSnapshotRebuilt() { root._playheadTick++ }
        function onClipChanged() { root._playheadTick++ }
    }

    PreviewSnapMath { id: snapMath }

    // ---- frame ----------------------------------------------------------

    Item {
        id: topBar
        x: Theme.previewChromeOverhang
        y: Theme.previewChromeOverhang
        width: Math.max(0, root.width - 2 * Theme.previewChromeOverhang)
        height: Theme.previewTopInset
    }

    Rectangle {
        id: frameBackground
        x: Theme.previewChromeOverhang
        y: Theme.previewChromeOverhang
        width: Math.max(0, root.width - 2 * Theme.previewChromeOverhang)
        height: Math.max(0, root.height - 2 * Theme.previewChromeOverhang)
        radius: 6
        color: Theme.bgPanel
    }

    PreviewFboItem {
        id: fbo
        objectName: "previewFbo"
        x: Theme.previewChromeOverhang + Theme.previewSideInset
        y: Theme.previewChromeOverhang + Theme.previewTopInset
        width: Math.max(0, root.width - 2 * (Theme.previewChromeOverhang + Theme.previewSideInset))
        height: Math.max(0, root.height - 3 * Theme.previewChromeOverhang - Theme.previewTopInset
                         - Theme.controlBarHeight)
        vm: root.previewVM
        // The editor's canvas keeps the project frame while a modal window
        // auditions a foreign file.
        freezeDuringForeignPreview: true
        onWidthChanged: publishItemSizeTimer.restart()
        onHeightChanged: publishItemSizeTimer.restart()
    }

    // A layout settles through several sizes within one pass of the event
    // loop; publishing on the next pass writes only the final one.
    Timer {
        id: publishItemSizeTimer
        interval: 0
        repeat: false
        onTriggered: root._publishItemSize()
    }

    function _publishItemSize() {
        if (root.previewVM)
            root.previewVM.previewItemSize = Qt.size(Math.round(fbo.width), Math.round(fbo.height))
    }

    // ---- drops on the canvas --------------------------------------------

    // Title-template tiles of the text library, placed at the drop point.
    DropArea {
        id: templateDropArea
        objectName: "templateDropArea"
        x: fbo.x
        y: fbo.y
        width: fbo.width
        height: fbo.height
        keys: [DropRouter.titleTemplateMimeType]
        onPositionChanged: drag => drag.accept(Qt.CopyAction)
        onDropped: drop => root._handleTemplateDrop(drop)
    }

    // Sticker tiles of the sticker library, placed at the drop point.
    DropArea {
        id: elementDropArea
        objectName: "elementDropArea"
        x: fbo.x
        y: fbo.y
        width: fbo.width
        height: fbo.height
        keys: [DropRouter.elementTileMimeType]
        onPositionChanged: drag => drag.accept(Qt.CopyAction)
        onDropped: drop => root._handleElementDrop(drop)
    }

    // Media files (from the system or the media library's tiles): imported
    // straight onto the main track of an empty project; on a project with
    // content the destination panel picks where they land relative to a
    // target clip. Declared above the tile areas: a drop area that refuses a
    // drag's keys but lies on top takes the drag over on every move, which
    // would make this one leave and re-enter (resolving the target and
    // probing the files again) at each step.
    DropArea {
        id: canvasDropArea
        objectName: "canvasDropArea"
        x: fbo.x
        y: fbo.y
        width: fbo.width
        height: fbo.height
        keys: ["text/uri-list"]
        enabled: !!root.editorVM && !!root.clipListModel

        readonly property bool projectEmpty: EditorSession.projectDurationMs === 0
        property string activeDragTargetUuid: ""
        property int _lastKnownMediaCount: 0
        // Kept when the drag leaves: the platform may report the leave
        // before the drop when the button is released.
        property int _lastDropDest: dropDestPanel.destNone
        property string _lastDropTargetUuid: ""
        property bool _dragAccepted: false
        readonly property bool _panelInPlay: !projectEmpty && !!root.editorVM && activeDragTargetUuid !== ""

        onEntered: drag => root._canvasDragEntered(drag)
        onPositionChanged: drag => root._canvasDragMoved(drag)
        onExited: root._canvasDragExited()
        onDropped: drop => root._canvasDropped(drop)

        Rectangle {
            objectName: "canvasDropHighlight"
            anchors.fill: parent
            visible: canvasDropArea.containsDrag && canvasDropArea._dragAccepted && !canvasDropArea._panelInPlay
            color: Qt.rgba(1, 1, 1, 0.08)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.3)
        }

        DropDestinationPanel {
            id: dropDestPanel
            objectName: "dropDestPanel"
            anchors.fill: parent
            availability: [false, false, false, false, false, false]
            visible: canvasDropArea.containsDrag && canvasDropArea._dragAccepted && canvasDropArea._panelInPlay
        }
    }

    function _isAudioLibraryDrag(drag) {
        if (!drag || !drag.keys)
            return false
        const prefix = DropRouter.audioClipNameMimeType
        for (let i = 0; i < drag.keys.length; ++i) {
            const k = drag.keys[i]
            if (typeof k === "string" && k.startsWith(prefix))
                return true
        }
        return false
    }

    function _isMediaUrl(url) {
        return DropRouter.acceptsDrag({ urls: [url] }, DropRouter.kindVideo)
    }

    function _hasMediaUrl(urls) {
        return !!urls && urls.some(u => root._isMediaUrl(u))
    }

    // The drag-time availability query and the drop both read this, so the
    // two never disagree on which files count.
    function _mediaPathsFromUrls(urls) {
        if (!urls)
            return []
        return urls.filter(u => root._isMediaUrl(u)).map(u => PathUtils.urlToLocalPath(u))
    }

    function _queryDropAvailability(paths) {
        const flags = root.editorVM.dropDestinationAvailability(canvasDropArea.activeDragTargetUuid, paths)
        dropDestPanel.availability = flags ? flags : [false, false, false, false, false, false]
    }

    function _trackDragPoint(drag) {
        dropDestPanel.updateWithPoint(drag.x, drag.y)
        canvasDropArea._lastDropDest = dropDestPanel.destination
    }

    function _canvasDragEntered(drag) {
        const area = canvasDropArea
        const urls = DropRouter.dragUrls(drag)
        area._dragAccepted = urls.length > 0 && !root._isAudioLibraryDrag(drag) && root._hasMediaUrl(urls)
        area.activeDragTargetUuid = ""
        area._lastKnownMediaCount = 0
        if (!area._dragAccepted) {
            drag.accepted = false
            return
        }
        drag.accept(Qt.CopyAction)
        if (area.projectEmpty || !root.editorVM)
            return
        // Resolved afresh at every entry, so a clip deleted since the last
        // drag is never the target.
        const target = root.editorVM.resolveDropTargetClipUuid() || ""
        area.activeDragTargetUuid = target
        area._lastDropTargetUuid = target
        if (target === "")
            return
        const paths = root._mediaPathsFromUrls(urls)
        area._lastKnownMediaCount = paths.length
        root._queryDropAvailability(paths)
        root._trackDragPoint(drag)
    }

    function _canvasDragMoved(drag) {
        const area = canvasDropArea
        if (!area._dragAccepted)
            return
        // Every move must be accepted again, or the drag counts as refused
        // from here on and the drop never arrives.
        drag.accept(Qt.CopyAction)
        if (area.projectEmpty || area.activeDragTargetUuid === "" || !root.editorVM)
            return
        // The platform may fill a multi-file list in lazily: Replace and
        // Cover must turn unavailable as soon as a second file shows up.
        const paths = root._mediaPathsFromUrls(DropRouter.dragUrls(drag))
        if (paths.length !== area._lastKnownMediaCount) {
            area._lastKnownMediaCount = paths.length
            root._queryDropAvailability(paths)
        }
        root._trackDragPoint(drag)
    }

    function _canvasDragExited() {
        dropDestPanel.destination = dropDestPanel.destNone
        canvasDropArea.activeDragTargetUuid = ""
        canvasDropArea._lastKnownMediaCount = 0
        canvasDropArea._dragAccepted = false
    }

    function _resetCanvasDrop() {
        dropDestPanel.destination = dropDestPanel.destNone
        canvasDropArea._lastDropDest = dropDestPanel.destNone
        canvasDropArea._lastDropTargetUuid = ""
    }

    function _canvasDropped(drop) {
        const area = canvasDropArea
        // The platform has delivered drops after a refused entry.
        if (root._isAudioLibraryDrag(drop) || !root.editorVM) {
            drop.accepted = false
            return
        }
        const paths = root._mediaPathsFromUrls(DropRouter.dragUrls(drop))
        const dest = area._lastDropDest
        // Taken once: the first import makes the project non-empty, and
        // every file of the drop must follow the same path.
        const wasEmpty = area.projectEmpty
        let targetUuid = area.activeDragTargetUuid !== "" ? area.activeDragTargetUuid : area._lastDropTargetUuid
        area._dragAccepted = false
        area.activeDragTargetUuid = ""
        area._lastKnownMediaCount = 0
        if (paths.length === 0) {
            drop.accepted = false
            root._resetCanvasDrop()
            return
        }
        if (targetUuid === "" && !wasEmpty)
            targetUuid = root.editorVM.resolveDropTargetClipUuid() || ""
        if (wasEmpty) {
            drop.accept(Qt.CopyAction)
            if (paths.length === 1)
                root._dispatchCanvasDrop(paths[0], wasEmpty, targetUuid, dest)
            else
                root._dispatchCanvasDropBatch(paths, wasEmpty, targetUuid, dest)
            // The imports after the first may move the playhead; the user
            // starts at the beginning of the new timeline.
            if (paths.length > 1 && EditorSession.playback)
                EditorSession.playback.seek(0)
            root._resetCanvasDrop()
            return
        }
        const replacing = dest === root._destReplace || dest === dropDestPanel.destReplaceFromCursor
        if (replacing && paths.length > 1) {
            console.log("[Preview] multi-file drop on Replace/Cover rejected (" + paths.length + " files)")
            drop.accepted = false
            root._resetCanvasDrop()
            return
        }
        if (targetUuid === "" || !dropDestPanel._availableFor(dest)) {
            console.log("[Preview] drop rejected: destination " + dest + " is unavailable")
            if (dest === root._destReplace && paths.length === 1 && targetUuid !== "" && root.replaceTrimVM)
                root.replaceTrimVM.notifyReplaceRejectedIfTooShort(targetUuid, paths[0])
            drop.accepted = false
            root._resetCanvasDrop()
            return
        }
        drop.accept(Qt.CopyAction)
        root._dispatchCanvasDropBatch(paths, wasEmpty, targetUuid, dest)
        root._resetCanvasDrop()
    }

    // Both dispatchers take the drop's snapshot as arguments rather than the
    // live state, so earlier imports of one drop cannot change the path of
    // later ones.
    function _dispatchCanvasDrop(path, wasEmpty, targetUuid, dest) {
        if (wasEmpty) {
            root.editorVM.importVideoOrPhotoFileToTrack(path, "", -1, true)
            return
        }
        root._dispatchCanvasDropBatch([path], wasEmpty, targetUuid, dest)
    }

    function _dispatchCanvasDropBatch(paths, wasEmpty, targetUuid, dest) {
        const vm = root.editorVM
        if (paths.length === 0)
            return
        if (wasEmpty) {
            vm.importBatchToMainTrack(paths, -1)
            return
        }
        if (dest === dropDestPanel.destAtCursor) {
            vm.dispatchCanvasDropBatch(targetUuid, paths, dest)
        } else if (dest === dropDestPanel.destBefore || dest === dropDestPanel.destAfter) {
            // Each insert pushes the earlier ones away from the insertion
            // point, so the reversed list ends up in the order of the drop.
            vm.dispatchCanvasDropBatch(targetUuid, paths.slice().reverse(), dest)
        } else if (dest === root._destReplace && paths.length === 1 && root.replaceTrimVM) {
            // The replace-and-trim view model decides between its window and
            // an immediate replacement; view models do not call one another.
            root.replaceTrimVM.requestReplace(targetUuid, paths[0])
        } else {
            vm.dispatchCanvasDropBatch(targetUuid, paths, dest)
        }
    }

    // The canvas-normalised drop point and the tile's payload key, or null
    // when the drop cannot be placed. The point is not clamped: a drop on a
    // letterbox bar lands outside 0 to 1.
    function _tileDropPlacement(drop, targetVM, insertName, payloadKey) {
        if (!targetVM || typeof targetVM[insertName] !== "function" || !root.previewVM)
            return null
        const key = payloadKey(drop)
        if (!key)
            return null
        return { key: key, norm: root.previewVM.previewPxToCanvasNorm(Qt.point(drop.x, drop.y)) }
    }

    function _handleTemplateDrop(drop) {
        root._answerTileDrop(drop, root._insertTemplateAtDrop(drop))
    }

    function _answerTileDrop(drop, taken) {
        if (taken)
            drop.accept(Qt.CopyAction)
        else
            drop.accepted = false
    }

    function _handleElementDrop(drop) {
        const p = root._tileDropPlacement(drop, root.elementsVM, "insertItemAt", d => DropRouter.elementItemId(d))
        if (p)
            root.elementsVM.insertItemAt(p.key, p.norm.x, p.norm.y)
        root._answerTileDrop(drop, !!p)
    }

    // True when the tile was handed to the text panel's view model.
    function _insertTemplateAtDrop(drop) {
        const p = root._tileDropPlacement(drop, root.textVM, "insertTemplateAt", d => DropRouter.titleTemplateKey(d))
        if (!p)
            return false
        const prefix = "default:"
        if (!p.key.startsWith(prefix)) {
            root.textVM.insertTemplateAt(p.key, p.norm.x, p.norm.y)
            return true
        }
        const typeText = p.key.substring(prefix.length)
        // A style type that is not a plain decimal number names no style;
        // read as a number it would silently become style 0.
        if (!/^[0-9]+$/.test(typeText) || typeof root.textVM.insertDefaultStyleAt !== "function") {
            console.log("[Preview] template drop ignored: bad style type '" + typeText + "'")
            return false
        }
        root.textVM.insertDefaultStyleAt(parseInt(typeText, 10), p.norm.x, p.norm.y)
        return true
    }

    // ---- radial blur centre ---------------------------------------------

    // The aim dot on the radial blur's centre (layer UV of the target clip):
    // dragging it moves the centre live, one undo entry per drag. The blur
    // panel stores the centre; the dot follows what it stored.
    Item {
        id: blurCenterLayer
        objectName: "blurCenterLayer"
        x: fbo.x
        y: fbo.y
        width: fbo.width
        height: fbo.height
        z: 60
        visible: root.blurCenterEditingActive && !!root.previewVM && root.blurCenterTargetUuid !== ""

        readonly property point dotPx: {
            const vm = root.previewVM
            void root._playheadTick
            if (!vm || vm.previewItemSize.width <= 0 || vm.canvasSize.width <= 0)
                return Qt.point(0, 0)
            return vm.sliceUvToPreviewPx(root.blurCenterTargetUuid, Qt.point(root.blurCenterX, root.blurCenterY))
        }

        Item {
            id: aimDot
            objectName: "aimDot"
            readonly property int sizePx: 28
            width: sizePx
            height: sizePx
            x: blurCenterLayer.dotPx.x - sizePx / 2
            y: blurCenterLayer.dotPx.y - sizePx / 2

            // A white crosshair ring: a circle, four ticks and a centre dot.
            Rectangle {
                anchors.centerIn: parent
                width: 18
                height: 18
                radius: 9
                color: "transparent"
                border.width: 2
                border.color: "white"
            }
            CrossTicks { anchors.fill: parent; reach: 11.5; tickLength: 5 }
            Rectangle {
                anchors.centerIn: parent
                width: 4
                height: 4
                radius: 2
                color: "white"
            }

            PreviewDragArea {
                id: aimArea
                objectName: "aimArea"
                vm: root.previewVM
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton
                hoverEnabled: true
                cursorShape: Qt.SizeAllCursor
                onPressed: {
                    if (root.previewVM)
                        beginDrag("Move blur center", Qt.SizeAllCursor)
                }
                // The pointer itself becomes the centre, clamped to the clip.
                onPositionChanged: mouse => {
                    if (!dragging || !root.previewVM)
                        return
                    const p = aimArea.mapToItem(fbo, mouse.x, mouse.y)
                    const uv = root.previewVM.previewPxToSliceUv(root.blurCenterTargetUuid, p)
                    root.blurCenterCommitRequested(uv.x, uv.y)
                }
                onReleased: endDrag()
            }
        }
    }

    // ---- chroma eyedropper ----------------------------------------------

    // The key colour's disc over the keyed clip: it sits on the stored spot
    // (content coordinates, so it rides along when the clip turns or mirrors);
    // a press picks the colour under the pointer and a drag keeps picking,
    // all in one undo entry. The chroma panel samples and stores the colour.
    Item {
        id: chromaPickerLayer
        objectName: "chromaPickerLayer"
        x: fbo.x
        y: fbo.y
        width: fbo.width
        height: fbo.height
        z: 61
        visible: root.chromaPickerActive && !!root.previewVM && root.chromaPickerTargetUuid !== ""

        readonly property real _dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1.0
        function snap(v) { return Math.round(v * _dpr) / _dpr }
        readonly property point discPx: {
            const vm = root.previewVM
            void root._playheadTick
            if (!vm || vm.previewItemSize.width <= 0 || vm.canvasSize.width <= 0)
                return Qt.point(0, 0)
            return vm.sliceContentUvToPreviewPx(root.chromaPickerTargetUuid,
                                                Qt.point(root.chromaPickerX, root.chromaPickerY))
        }

        Item {
            id: pickerDisc
            objectName: "pickerDisc"
            readonly property int sizePx: 60
            width: sizePx
            height: sizePx
            x: chromaPickerLayer.discPx.x - sizePx / 2
            y: chromaPickerLayer.discPx.y - sizePx / 2

            Rectangle {
                id: ringBand
                objectName: "ringBand"
                anchors.fill: parent
                radius: width / 2
                color: "transparent"
                border.width: chromaPickerLayer.snap(11)
                border.color: root.chromaPickedColor.a > 0 ? root.chromaPickedColor : "white"
            }
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: "transparent"
                border.width: chromaPickerLayer.snap(1)
                border.color: "white"
            }
            Rectangle {
                objectName: "innerOutline"
                anchors.centerIn: parent
                width: parent.width - 2 * ringBand.border.width
                height: width
                radius: width / 2
                color: "transparent"
                border.width: chromaPickerLayer.snap(1)
                border.color: "white"
            }
            // Four short strokes around an empty centre: the sampled pixels stay visible.
            CrossTicks { anchors.fill: parent; reach: 12; tickLength: 9 }

            PreviewDragArea {
                id: pickerArea
                objectName: "pickerArea"
                vm: root.previewVM
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton
                hoverEnabled: true
                cursorShape: Qt.CrossCursor

                function _pick(mouse) {
                    const p = pickerArea.mapToItem(fbo, mouse.x, mouse.y)
                    const uv = root.previewVM.previewPxToSliceContentUv(root.chromaPickerTargetUuid, p)
                    root.chromaPickCommitRequested(uv.x, uv.y)
                }
                onPressed: mouse => {
                    if (!root.previewVM)
                        return
                    beginDrag("Pick chroma color", Qt.CrossCursor)
                    _pick(mouse)
                }
                onPositionChanged: mouse => {
                    if (dragging && root.previewVM)
                        _pick(mouse)
                }
                onReleased: endDrag()
            }
        }
    }

    // ---- library hover frame -------------------------------------------

    // While a library tile is hovered the whole preview turns black and the
    // tile's frame shows in the canvas rectangle, over every chrome layer.
    Rectangle {
        id: hoverPreviewBackdrop
        objectName: "hoverPreviewBackdrop"
        x: fbo.x
        y: fbo.y
        width: fbo.width
        height: fbo.height
        z: 69
        color: Theme.bgBlack
        visible: EditorSession.mediaHoverPreviewActive
    }

    Image {
        id: hoverPreviewOverlay
        objectName: "hoverPreviewOverlay"
        x: fbo.x + canvasGeomObject.x
        y: fbo.y + canvasGeomObject.y
        width: canvasGeomObject.width
        height: canvasGeomObject.height
        z: 70
        fillMode: Image.PreserveAspectFit
        asynchronous: false
        cache: false
        visible: EditorSession.mediaHoverPreviewActive
        source: ""

        Connections {
            target: EditorSession
            // The frame on show stays until its successor arrives.
            function onMediaHoverPreviewChanged() {
                if (!EditorSession.mediaHoverPreviewActive || !root.previewVM) {
                    hoverPreviewOverlay.source = ""
                    return
                }
                root.previewVM.requestForeignAssetFrame(EditorSession.mediaHoverPreviewPath(),
                                                        EditorSession.mediaHoverPreviewType(),
                                                        EditorSession.mediaHoverPreviewUs())
            }
        }
        Connections {
            target: root.previewVM
            ignoreUnknownSignals: true
            // A frame that arrives after the hover ended never shows.
            function onForeignAssetFrameReady(url) {
                if (EditorSession.mediaHoverPreviewActive && url.toString() !== "")
                    hoverPreviewOverlay.source = url
            }
        }
    }

    Rectangle {
        id: frameBorder
        objectName: "previewFrameBorder"
        x: Theme.previewChromeOverhang
        y: Theme.previewChromeOverhang
        width: frameBackground.width
        height: frameBackground.height
        z: 1000
        radius: 6
        color: "transparent"
        border.width: 1
        border.color: "#12F9FAFA"
    }

    // ---- clicks on the canvas ------------------------------------------

    // Presses that no layer above takes: a click or a long press selects the
    // clip under the pointer, or leaves edit mode on an empty spot.
    MouseArea {
        id: clickArea
        objectName: "previewClickArea"
        x: fbo.x
        y: fbo.y
        width: fbo.width
        height: fbo.height
        z: -1
        acceptedButtons: Qt.LeftButton
        hoverEnabled: false
        propagateComposedEvents: false
        onClicked: mouse => root._handleEmptyAreaOrHit(mouse.x, mouse.y)
        onPressAndHold: mouse => root._handleEmptyAreaOrHit(mouse.x, mouse.y)
    }

    function _handleEmptyAreaOrHit(x, y) {
        if (!root.previewVM)
            return
        if (root.isEditingSelectedText) {
            root._endTextEditing()
            return
        }
        const pt = Qt.point(x, y)
        if (root.previewVM.clipIdAtPreviewPx(pt) !== "")
            root.previewVM.selectClipAtPreviewPxAndOpenEditor(pt)
        else
            root.previewVM.clearSelectionFromPreview()
    }

    function _titleFieldIndexAtPoint(mx, my) {
        return snapMath.titleFieldIndexAt(root.previewVM.titleFieldRectsNorm(), selRect.width, selRect.height,
                                          mx, my)
    }

    // ---- canvas rectangle ----------------------------------------------

    QtObject {
        id: canvasGeomObject
        readonly property size canvasSize: root.previewVM ? root.previewVM.canvasSize : Qt.size(0, 0)
        // The projection is an invokable: the size reads make the binding
        // follow the published item size and the canvas size.
        readonly property point _tl: {
            const vm = root.previewVM
            if (!vm)
                return Qt.point(0, 0)
            void vm.previewItemSize
            void vm.canvasSize
            return vm.canvasNormToPreviewPx(Qt.point(0, 0))
        }
        readonly property point _br: {
            const vm = root.previewVM
            if (!vm)
                return Qt.point(0, 0)
            void vm.previewItemSize
            void vm.canvasSize
            return vm.canvasNormToPreviewPx(Qt.point(1, 1))
        }
        readonly property real x: _tl.x
        readonly property real y: _tl.y
        readonly property real width: Math.max(0, _br.x - _tl.x)
        readonly property real height: Math.max(0, _br.y - _tl.y)
        readonly property bool valid: width > 1 && height > 1
    }

    // ---- snapping ------------------------------------------------------

    QtObject {
        id: dragSnapStateObject
        property bool dragging: false
        property bool snappedX: false
        property bool snappedY: false
        property real snapXCanvasPx: 0
        property real snapYCanvasPx: 0
        property var capturedTargets: []
    }

    // The snapped centre (preview pixels) of the dragged layer whose raw
    // centre is centerPreviewPx; writes the guide state.
    function _applySnapToPreviewCenter(centerPreviewPx) {
        const vm = root.previewVM
        if (!vm)
            return centerPreviewPx
        const cs = canvasGeomObject.canvasSize
        if (cs.width <= 0 || cs.height <= 0)
            return centerPreviewPx
        const n = vm.previewPxToCanvasNorm(centerPreviewPx)
        const sel = vm.selectedOverlayRectCanvasPx
        const useLayers = !!root.controlBarVM && root.controlBarVM.snapGuidesEnabled === true
        const s = snapMath.snapCenter(n.x * cs.width, n.y * cs.height, sel.width / 2, sel.height / 2,
                                      cs.width, cs.height, dragSnapStateObject.capturedTargets, useLayers,
                                      root.kSnapThresholdCanvasPx)
        dragSnapStateObject.snappedX = s.snappedX
        dragSnapStateObject.snappedY = s.snappedY
        if (s.snappedX)
            dragSnapStateObject.snapXCanvasPx = s.targetX
        if (s.snappedY)
            dragSnapStateObject.snapYCanvasPx = s.targetY
        return vm.canvasNormToPreviewPx(Qt.point(s.x / cs.width, s.y / cs.height))
    }

    function _snapRotationDeg(rawDeg, wasSnapped) {
        return snapMath.snapRotationDeg(rawDeg, wasSnapped)
    }

    Item {
        id: snapGuideLayer
        objectName: "snapGuideLayer"
        x: fbo.x
        y: fbo.y
        width: fbo.width
        height: fbo.height
        visible: dragSnapStateObject.dragging && canvasGeomObject.valid

        Rectangle {
            id: snapGuideX
            objectName: "snapGuideX"
            visible: dragSnapStateObject.snappedX
            color: root._snapGuideColor
            width: 1
            x: canvasGeomObject.x + canvasGeomObject.width / Math.max(1, canvasGeomObject.canvasSize.width)
               * dragSnapStateObject.snapXCanvasPx
            y: canvasGeomObject.y
            height: canvasGeomObject.height
        }
        Rectangle {
            id: snapGuideY
            objectName: "snapGuideY"
            visible: dragSnapStateObject.snappedY
            color: root._snapGuideColor
            height: 1
            y: canvasGeomObject.y + canvasGeomObject.height / Math.max(1, canvasGeomObject.canvasSize.height)
               * dragSnapStateObject.snapYCanvasPx
            x: canvasGeomObject.x
            width: canvasGeomObject.width
        }
    }

    // ---- selection -----------------------------------------------------

    Item {
        id: selectionLayer
        objectName: "selectionLayer"
        x: fbo.x
        y: fbo.y
        width: fbo.width
        height: fbo.height

        Rectangle {
            id: selRect
            objectName: "previewSelectionFrame"
            color: "transparent"
            border.width: 0

            readonly property string _selectedId: root.previewVM ? root.previewVM.selectedClipId : ""
            readonly property int _kind: root.previewVM ? root.previewVM.selectedSliceKindInt : -1
            readonly property bool _selectedSliceUsesVideoOverlay: !!root.previewVM
                && (_kind === 0 || _kind === 1) && !root.previewVM.sliceOnPipTrack(_selectedId)
            readonly property bool _photoOrText: !!root.previewVM && !_selectedSliceUsesVideoOverlay
                && (_kind === 0 || _kind === 1 || _kind === 3)
            readonly property int _rotateHoverCursor: Qt.OpenHandCursor
            readonly property string _rotateCursorSource: Theme.iconBase + "editor/preview/handle_rotate.svg"
            property bool _handleDragActive: false
            property bool _cornerDragRect: false
            property real _cornerDragX: 0
            property real _cornerDragY: 0
            property real _cornerDragW: 0
            property real _cornerDragH: 0
            readonly property bool isSelectedClipLocked: {
                void EditorSession.clipLockRevision
                return !!root.previewVM && root.previewVM.isClipLocked(_selectedId)
            }
            readonly property color _selectionBorderColor: {
                if (root.isEditingSelectedText)
                    return "transparent"
                if (_handleDragActive)
                    return _kind === 3 ? "white" : "transparent"
                if (_selectedSliceUsesVideoOverlay)
                    return Theme.timelineClipSelected
                return "white"
            }
            readonly property color _titleFieldActiveColor: "#30D158"
            readonly property rect _area: root.previewVM ? root.previewVM.selectedOverlayRectPx : Qt.rect(0, 0, 0, 0)
            // The chrome belongs to edit mode, and to the time shown.
            readonly property bool _inEditMode: EditorSession.trimClipId !== ""
                && EditorSession.trimClipId === _selectedId
            readonly property bool _timeShownOnClip: !EditorSession.hasPreviewOverride
                || EditorSession.previewOverrideIsOnTrimClip

            visible: !!root.previewVM && root.previewVM.previewSelectionFrameVisible
                     && root.previewVM.selectionIsTransformable && _inEditMode && _timeShownOnClip
                     && width > 0 && height > 0
            x: _cornerDragRect ? _cornerDragX : Math.round(_area.x)
            y: _cornerDragRect ? _cornerDragY : Math.round(_area.y)
            width: _cornerDragRect ? _cornerDragW : Math.round(_area.width)
            height: _cornerDragRect ? _cornerDragH : Math.round(_area.height)
            transformOrigin: Item.Center
            rotation: root.previewVM ? root.previewVM.selectedSliceRotationDeg : 0

            // A handle hidden under the pointer by a lock gives its hover cursor back.
            onIsSelectedClipLockedChanged: if (isSelectedClipLocked) transformHandles.releaseRotateCursors()

            function _beginHandleDrag() { _handleDragActive = true }
            function _endHandleDrag() { _handleDragActive = false }
            function _handleOpacity() {
                return (_handleDragActive || root.isEditingSelectedText || root.maskHandleActive) ? 0.0 : 1.0
            }

            Rectangle {
                id: chromeBorders
                objectName: "selectionBorder"
                anchors.fill: parent
                color: "transparent"
                antialiasing: true
                border.width: 1
                border.color: selRect._selectionBorderColor
                visible: !root.isEditingSelectedText && !root.maskHandleActive
            }

            DashedBox {
                objectName: "selectionDashedBorder"
                anchors.fill: parent
                visible: !root.isEditingSelectedText && root.maskHandleActive
                strokeColor: selRect._selectionBorderColor
            }

            Repeater {
                id: fieldBoxes
                model: {
                    void root._playheadTick
                    const ivm = root.inspectorVM
                    if (!root.previewVM || selRect._kind !== 3 || !ivm || ivm.isTitleTemplate !== true
                            || !(ivm.titleTemplateCount >= 1))
                        return []
                    return root.previewVM.titleFieldRectsNorm()
                }
                delegate: DashedBox {
                    required property var modelData
                    objectName: "fieldBox"
                    x: modelData.nx * selRect.width
                    y: modelData.ny * selRect.height
                    width: modelData.nw * selRect.width
                    height: modelData.nh * selRect.height
                    visible: !root.isEditingSelectedText
                    strokeColor: root.inspectorVM && modelData.index === root.inspectorVM.activeTitleField
                                 ? selRect._titleFieldActiveColor : "white"
                }
            }

            // The dragging area of the selection: a drag moves the clip (one undo
            // entry), a click picks a title field, switches clips, leaves edit mode or
            // asks for the text panel.
            PreviewDragArea {
                id: moveArea
                vm: root.previewVM
                objectName: "previewMoveArea"
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton
                hoverEnabled: false
                enabled: !selRect.isSelectedClipLocked && !root.maskHandleActive
                cursorShape: enabled ? Qt.ClosedHandCursor : Qt.ArrowCursor

                property real anchorOffsetX: 0
                property real anchorOffsetY: 0
                property real _pressX: 0
                property real _pressY: 0
                property bool _movedSignificantly: false
                readonly property real _clickSlopPx: 3
                property string _dragClipId: ""

                onPressed: mouse => {
                    const p = moveArea.mapToItem(selectionLayer, mouse.x, mouse.y)
                    _pressX = p.x
                    _pressY = p.y
                    _movedSignificantly = false
                    anchorOffsetX = p.x - (selRect.x + selRect.width / 2)
                    anchorOffsetY = p.y - (selRect.y + selRect.height / 2)
                    const vm = root.previewVM
                    _dragClipId = vm ? vm.selectedClipId : ""
                    // The other layers as they are at the press: the dragged clip never
                    // becomes its own target, and a move makes no such query.
                    dragSnapStateObject.capturedTargets = vm ? vm.activeOverlayRectsCanvasPx() : []
                    dragSnapStateObject.dragging = true
                    dragSnapStateObject.snappedX = false
                    dragSnapStateObject.snappedY = false
                    beginDrag("Move overlay", Qt.ClosedHandCursor)
                }
                onPositionChanged: mouse => {
                    if (!dragging)
                        return
                    const vm = root.previewVM
                    // The clip went away or another one was selected under the drag:
                    // end it here rather than move whatever is selected now.
                    if (vm && (vm.selectedClipId !== _dragClipId || !vm.selectionIsTransformable)) {
                        _finish()
                        return
                    }
                    const p = moveArea.mapToItem(selectionLayer, mouse.x, mouse.y)
                    if (!_movedSignificantly && (Math.abs(p.x - _pressX) > _clickSlopPx || Math.abs(p.y - _pressY) > _clickSlopPx))
                        _movedSignificantly = true
                    let c = Qt.point(p.x - anchorOffsetX, p.y - anchorOffsetY)
                    if (vm) {
                        c = root._applySnapToPreviewCenter(c)
                        vm.commitMoveByPreviewPxCenter(c)
                    } else {
                        dragSnapStateObject.snappedX = false
                        dragSnapStateObject.snappedY = false
                    }
                }
                onReleased: mouse => {
                    if (!_finish() || _movedSignificantly || !root.previewVM)
                        return
                    root._selectionClick(moveArea, mouse.x, mouse.y)
                }
                function dragGone() { _finish() }

                // Ends a running drag (cursor popped, macro closed: only the one this
                // drag opened) and turns the guides off. False when no drag was running.
                function _finish() {
                    const wasDragging = endDrag()
                    dragSnapStateObject.dragging = false
                    dragSnapStateObject.snappedX = false
                    dragSnapStateObject.snappedY = false
                    return wasDragging
                }
            }

            PreviewTransformHandles {
                id: transformHandles
                anchors.fill: parent
                view: root
                frame: selRect
                space: selectionLayer
            }

            // In-place text editor; dormant until a way in raises the flag.
            TextEdit {
                id: canvasTextEditor
                objectName: "canvasTextEditor"
                anchors.fill: parent
                readonly property var ivm: root.inspectorVM
                visible: !!root.previewVM && selRect._kind === 3 && !!ivm && root.isEditingSelectedText
                text: ivm ? (ivm.textContent || "") : ""
                textFormat: TextEdit.PlainText
                color: ivm && ivm.fillColor !== undefined ? ivm.fillColor : "white"
                selectedTextColor: color
                selectionColor: Theme.textInputSelection
                cursorVisible: activeFocus
                renderType: root.previewVM && root.previewVM.selectedSliceRotationDeg !== 0 ? Text.QtRendering
                                                                                          : Text.NativeRendering
                font.family: ivm && ivm.fontFamily ? ivm.fontFamily : Theme.fontFamily
                font.bold: !!ivm && ivm.bold === true
                font.italic: !!ivm && ivm.italic === true
                font.underline: !!ivm && ivm.underline === true
                font.pixelSize: {
                    if (!ivm)
                        return 16
                    const pt = ivm.fontPointSize || 0
                    const scaledPt = root.previewVM ? root.previewVM.scaledRasterFontPt(pt) : pt
                    return Math.max(1, Math.floor(scaledPt * 4 / 3 * root._canvasToPreviewScale))
                }
                font.letterSpacing: ivm ? (ivm.letterSpacing || 0) * root._canvasToPreviewScale : 0
                horizontalAlignment: !ivm ? TextEdit.AlignHCenter
                                          : ivm.alignment === 0 ? TextEdit.AlignLeft
                                                                : ivm.alignment === 2 ? TextEdit.AlignRight
                                                                                      : TextEdit.AlignHCenter
                wrapMode: ivm && ivm.widthBehavior === 1 ? TextEdit.Wrap : TextEdit.NoWrap
                leftPadding: _halo("X", -1) * root._canvasToPreviewScale
                rightPadding: _halo("X", 1) * root._canvasToPreviewScale
                topPadding: _halo("Y", -1) * root._canvasToPreviewScale
                bottomPadding: _halo("Y", 1) * root._canvasToPreviewScale
                focus: false

                readonly property bool _isBubblePreset: !!ivm && (ivm.titleType === 22 || ivm.titleType === 23)
                readonly property real _bubbleMaxTextWidthPx: font.pixelSize * 174 / 18

                function _halo(axis, sign) {
                    if (!ivm)
                        return 4
                    return snapMath.textHalo(ivm.strokeWidth || 0, ivm.shadowEnabled === true, ivm.shadowBlur || 0,
                                             ivm.backgroundEnabled === true,
                                             ivm["backgroundPadding" + axis] || 0,
                                             ivm["backgroundOffset" + axis] || 0, sign)
                }

                TextMetrics {
                    id: bubbleTextMetrics
                    font: canvasTextEditor.font
                }

                onTextChanged: {
                    if (!ivm || text === ivm.textContent)
                        return
                    bubbleTextMetrics.text = text
                    const old = ivm.textContent || ""
                    if (_isBubblePreset && bubbleTextMetrics.width > _bubbleMaxTextWidthPx && text.length > old.length) {
                        // The bubble picture has a fixed text area: the caption stops once it is full.
                        const revertPos = Math.max(0, cursorPosition - (text.length - old.length))
                        text = old
                        cursorPosition = Math.min(revertPos, text.length)
                        return
                    }
                    ivm.textContent = text
                }
                onActiveFocusChanged: {
                    if (!activeFocus && root.isEditingSelectedText)
                        root._endTextEditing()
                }
                Keys.onEscapePressed: event => {
                    event.accepted = true
                    root._endTextEditing()
                }
                Connections {
                    target: canvasTextEditor.ivm
                    ignoreUnknownSignals: true
                    function onTextContentChanged() {
                        const t = canvasTextEditor.ivm.textContent || ""
                        if (canvasTextEditor.text !== t)
                            canvasTextEditor.text = t
                    }
                }
            }
        }

        // The angle of a running rotate drag, upright at the top of the preview.
        Rectangle {
            id: rotationBadge
            objectName: "rotationBadge"
            // Keyframed rotation interpolates stored values, so turns would count
            // there; keyframes are not offered yet, so the angle folds into one turn.
            readonly property bool _hasAnyKeyframe: false
            readonly property string _rotAngleText: snapMath.rotationBadgeText(transformHandles.rotatingDeg,
                                                                               _hasAnyKeyframe)
            visible: transformHandles.rotating
            color: "#CC000000"
            radius: 4
            width: badgeText.implicitWidth + 12
            height: badgeText.implicitHeight + 6
            x: (selectionLayer.width - width) / 2
            y: 10
            Text {
                id: badgeText
                anchors.centerIn: parent
                text: rotationBadge._rotAngleText
                color: "white"
                font.family: Theme.fontFamily
                font.pixelSize: 12
            }
        }
    }

    // Starts typing into the selected text on the canvas: refused unless an
    // unlocked text is selected.
    function beginTextEditing() {
        const vm = root.previewVM
        if (!vm || vm.selectedSliceKindInt !== 3 || !root.inspectorVM || root.inspectorVM.isTextLocked === true)
            return false
        vm.setEditingTextSliceUuid(vm.selectedClipId)
        root.isEditingSelectedText = true
        canvasTextEditor.forceActiveFocus()
        canvasTextEditor.cursorPosition = canvasTextEditor.length
        return true
    }

    function _endTextEditing() {
        root.isEditingSelectedText = false
        canvasTextEditor.focus = false
        if (root.previewVM)
            root.previewVM.setEditingTextSliceUuid("")
    }

    // A click on the selected clip (x, y in the selection rectangle).
    function _selectionClick(area, x, y) {
        const vm = root.previewVM
        const ivm = root.inspectorVM
        if (vm.selectedSliceKindInt === 3 && ivm && ivm.isTitleTemplate === true && ivm.titleTemplateCount >= 1) {
            const i = root._titleFieldIndexAtPoint(x, y)
            if (i >= 0) {
                ivm.activeTitleField = i
                root.editTextFieldRequested(i)
                return
            }
        }
        const p = moveArea.mapToItem(fbo, x, y)
        const hit = vm.clipIdAtPreviewPx(p)
        if (!hit) {
            EditorSession.onEmptyAreaClicked()
            return
        }
        if (hit !== vm.selectedClipId) {
            vm.selectClipAtPreviewPxAndOpenEditor(p)
            return
        }
        if (vm.selectedSliceKindInt !== 3)
            return
        if (ivm && ivm.isTextLocked === true)
            return
        root.editTextRequested()
    }

    // Four short white strokes around an empty centre, `reach` from it.
    component CrossTicks: Item {
        id: ticks
        property real reach: 12
        property real tickLength: 9
        Repeater {
            model: [[0, -1], [0, 1], [-1, 0], [1, 0]]
            delegate: Rectangle {
                required property var modelData
                readonly property bool _vertical: modelData[0] === 0
                width: _vertical ? 2 : ticks.tickLength
                height: _vertical ? ticks.tickLength : 2
                color: "white"
                x: ticks.width / 2 + modelData[0] * ticks.reach - width / 2
                y: ticks.height / 2 + modelData[1] * ticks.reach - height / 2
            }
        }
    }

    // A dashed rectangle outline, smoothed by a multisampled layer.
    component DashedBox: Shape {
        id: box
        property color strokeColor: "white"
        antialiasing: true
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: box.strokeColor
            strokeWidth: 1
            fillColor: "transparent"
            strokeStyle: ShapePath.DashLine
            dashPattern: [4, 3]
            startX: 0
            startY: 0
            PathLine { x: box.width; y: 0 }
            PathLine { x: box.width; y: box.height }
            PathLine { x: 0; y: box.height }
            PathLine { x: 0; y: 0 }
        }
    }

    Component.onCompleted: root._publishItemSize()
}
