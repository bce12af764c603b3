import QtQuick
import JX

// One track of the timeline: the clip delegates of its list model (and of an
// optional second model drawn into the same strip), the track background, a
// click on the empty area, and the drop area that takes files and library
// tiles dropped on this row. Row-local x is track x: x = (t - origin) * pxPerMs.
Rectangle {
    id: row

    property var model: null
    property var timelineVM: null
    property Component delegateComponent: null
    property var secondaryModel: null
    property Component secondaryDelegateComponent: null
    property string rowKind: ""
    property string trackUuid: ""
    property var editorVM: null
    property var textVM: null
    property var elementsVM: null
    property bool expandedDisplay: false
    property int laneCount: 1
    property color accentColor: Theme.timelineClipSelected
    property bool emptyTrack: false
    // The placeholder overlay row hands its file drops to its creator, which
    // has to create the track first.
    property bool interceptInsideDrop: false
    // The view that serialises imports (`_runImport(job)`); without one a
    // drop imports at once.
    property var importSink: null

    signal emptyAreaClicked()
    signal dropInsideRow(var urls, real x)

    readonly property bool _cardMode: !!timelineVM && timelineVM.draggingKind === "video"
    readonly property bool _activeRowDrag: !!timelineVM && !!timelineVM.draggingSliceId
                                           && timelineVM.draggingTrackUuid === trackUuid
    readonly property int itemCount: (primaryRepeater.model ? primaryRepeater.count : 0)
                                     + (secondaryRepeater.model ? secondaryRepeater.count : 0)

    // ---- Ripple-insert preview of a main-lane reorder: a tile in the slot
    // the moved card came from and a caret on the boundary where it lands.
    // Both follow the view model's drag state alone, with the slot arithmetic
    // the clip delegate commits with, so the caret shows where the drop goes.
    readonly property bool _mainLaneRow: rowKind === DropRouter.kindVideo && trackUuid === ""
    readonly property int _laneClipCount: _mainLaneRow && timelineVM ? (timelineVM.mainLaneOrderRevision, itemCount,
                                                                        timelineVM.mainLaneClipCount())
                                                                     : itemCount
    readonly property int _dragSourceCardSlot: {
        if (!_cardMode || !timelineVM)
            return -1
        timelineVM.mainLaneOrderRevision
        const id = timelineVM.draggingSliceId
        if (!id)
            return -1
        const m = timelineVM.mainLaneCardIndex(id)
        return m >= 0 ? m : Number(timelineVM.draggingSourceRow)
    }
    readonly property int _previewTargetRow: {
        const pitch = Theme.clipCardPitch
        const n = _laneClipCount
        const src = _dragSourceCardSlot
        if (n <= 0 || pitch <= 0 || src < 0)
            return 0
        const dxRows = Math.floor(Number(timelineVM.draggingDxPx) / pitch + 0.5)
        return Math.max(0, Math.min(n - 1, src + dxRows))
    }
    readonly property int _previewBoundarySlot: _previewTargetRow > _dragSourceCardSlot ? _previewTargetRow + 1
                                                                                          : _previewTargetRow
    readonly property bool _rowMatchesDrag: _cardMode && !!timelineVM
                                            && (timelineVM.draggingSliceId,
                                                timelineVM.videoTrackRowMatchesActiveDrag(trackUuid))
    readonly property bool _showRippleInsertCaret: _cardMode && _laneClipCount > 1 && _dragSourceCardSlot >= 0
                                                   && _previewTargetRow !== _dragSourceCardSlot && _rowMatchesDrag
    readonly property int _srcCardSlotIndex: !_cardMode || !timelineVM ? -1 : _dragSourceCardSlot
    readonly property bool _showSourcePlaceholder: _cardMode && _srcCardSlotIndex >= 0 && _rowMatchesDrag
    property alias dropArea: dropArea

    color: (_cardMode || emptyTrack) ? "transparent"
                                     : (EditorSession.trimClipId ? "#801E2128" : Theme.timelineTrackBg)
    z: _activeRowDrag ? 200 : 0
    clip: false
    Behavior on color { ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }

    function _runImport(job) {
        if (importSink)
            importSink._runImport(job)
        else
            job()
    }

    // The main lane's slot boundary for a drop at row x: the start of the
    // first clip whose middle lies right of x, else the end of the last clip.
    function mainLaneInsertionMsForX(x) {
        const vm = timelineVM
        if (vm && typeof vm.mainLaneInsertionMsForX === "function")
            return vm.mainLaneInsertionMsForX(x)
        const clips = []
        for (const rep of [primaryRepeater, secondaryRepeater]) {
            for (let i = 0; i < rep.count; ++i) {
                const it = rep.itemAt(i)
                if (it && it.model)
                    clips.push({ start: Number(it.model.startMs), dur: Number(it.model.durationMs) })
            }
        }
        if (clips.length === 0 || !vm || !(vm.pxPerMs > 0))
            return 0
        clips.sort((a, b) => a.start - b.start)
        const origin = Number(vm.mainTrackLeadingOffsetMs)
        for (const c of clips) {
            if ((c.start + c.dur / 2 - origin) * vm.pxPerMs > x)
                return c.start
        }
        const last = clips[clips.length - 1]
        return last.start + last.dur
    }

    MouseArea {
        anchors.fill: parent
        z: -1
        enabled: !row._cardMode
        onClicked: row.emptyAreaClicked()
        onPressAndHold: row.emptyAreaClicked()
    }

    Repeater {
        id: primaryRepeater
        model: row.model
        delegate: row.delegateComponent
    }

    Repeater {
        id: secondaryRepeater
        model: row.secondaryModel
        delegate: row.secondaryDelegateComponent
    }

    Rectangle {
        id: sourceSlotPlaceholder
        objectName: "sourceSlotPlaceholder"
        x: row._srcCardSlotIndex * Theme.clipCardPitch
        y: 0
        z: 0
        width: Theme.clipCardSize
        height: Theme.clipCardSize
        color: Theme.timelineWaveformSelectedBg
        border.width: 2
        border.color: Theme.timelineClipSelected
        radius: 2
        opacity: row._showSourcePlaceholder ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
    }

    // A white I-beam centred on the gutter in front of the boundary's slot,
    // reaching half a row above and below the row.
    Item {
        id: insertCaret
        objectName: "insertCaret"
        readonly property real _barW: 1
        readonly property real _capW: 8
        readonly property real _capH: 2
        width: Theme.clipCardSize / 4
        height: 2 * row.height
        y: -0.5 * row.height
        x: row._previewBoundarySlot * Theme.clipCardPitch - 0.5 - width / 2
        z: 1000
        visible: row._showRippleInsertCaret
        Rectangle { width: insertCaret._barW; height: parent.height; color: "#FFFFFF"
                    anchors.horizontalCenter: parent.horizontalCenter }
        Rectangle { width: insertCaret._capW; height: insertCaret._capH; color: "#FFFFFF"
                    anchors.horizontalCenter: parent.horizontalCenter }
        Rectangle { width: insertCaret._capW; height: insertCaret._capH; color: "#FFFFFF"; anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter }
    }

    DropArea {
        id: dropArea

        property real dragX: 0
        property bool dragAccepted: false
        readonly property bool mainTrackImportDrop: row.rowKind === DropRouter.kindVideo && row.trackUuid === ""
                                                    && !!row.timelineVM

        anchors.fill: parent
        keys: row.rowKind === DropRouter.kindText ? ["text/uri-list", DropRouter.titleTemplateMimeType]
            : row.rowKind === DropRouter.kindPip ? ["text/uri-list", DropRouter.elementTileMimeType]
            : ["text/uri-list"]
        enabled: row.rowKind !== "" && !!row.editorVM && !row.emptyTrack

        function _pointerMs(x) {
            return Math.max(0, Number(row.timelineVM.pxToMs(x)))
        }

        onEntered: (drag) => {
            if (DropRouter.acceptsDrag(drag, row.rowKind)) {
                drag.accepted = true
                dragAccepted = true
                dragX = drag.x
            } else {
                drag.accepted = false
                dragAccepted = false
            }
        }
        onPositionChanged: (drag) => {
            dragX = drag.x
            if (dragAccepted)
                drag.accept(Qt.CopyAction)
        }
        onExited: dragAccepted = false
        onDropped: (drop) => {
            if (!DropRouter.acceptsDrag(drop, row.rowKind))
                return
            const vm = row.timelineVM
            let insertionMs = 0
            if (mainTrackImportDrop)
                insertionMs = row.mainLaneInsertionMsForX(drop.x)
            else if (vm && (row.rowKind === DropRouter.kindMusic
                            || (row.rowKind === DropRouter.kindPip && row.trackUuid !== "")
                            || (row.rowKind === DropRouter.kindText && DropRouter.isTitleTemplateDrag(drop))))
                insertionMs = _pointerMs(drop.x)

            if (row.rowKind === DropRouter.kindPip && DropRouter.isElementDrag(drop)) {
                const itemId = DropRouter.elementItemId(drop)
                if (itemId === "" || !row.elementsVM || !vm)
                    return
                row.elementsVM.insertItemToTrackAtTime(itemId, row.trackUuid, _pointerMs(drop.x))
                drop.accept(Qt.CopyAction)
                return
            }
            if (row.interceptInsideDrop) {
                row.dropInsideRow(DropRouter.dragUrls(drop).map(u => String(u)), drop.x)
                drop.accept(Qt.CopyAction)
                return
            }
            // A default-text tile needs the text panel; without it nothing is
            // inserted and the drop is not reported as done.
            if (DropRouter.isTitleTemplateDrag(drop) && DropRouter.titleTemplateKey(drop).startsWith("default:")
                    && !row.textVM)
                return
            const copy = DropRouter.snapshot(drop)
            const kind = row.rowKind, track = row.trackUuid, editor = row.editorVM, text = row.textVM
            row._runImport(function() {
                const inserted = DropRouter.routeDrop(copy, kind, track, editor, insertionMs, text)
                if (inserted !== "" && row.timelineVM)
                    row.timelineVM.expandTrackForInsertedClip(inserted)
            })
            drop.accept(Qt.CopyAction)
        }

        Item {
            id: insertCursor
            objectName: "rowInsertCursor"
            width: 8
            height: row.height
            x: Math.max(0, Math.min(dropArea.dragX - 4, row.width - 8))
            visible: dropArea.containsDrag && dropArea.dragAccepted && !row._cardMode
            z: 1000
            Rectangle { width: 8; height: 2; color: "#FFFFFF"; anchors.horizontalCenter: parent.horizontalCenter }
            Rectangle { width: 1; height: parent.height; color: "#FFFFFF"; anchors.horizontalCenter: parent.horizontalCenter }
            Rectangle { width: 8; height: 2; color: "#FFFFFF"; anchors.bottom: parent.bottom; anchors.horizontalCenter: parent.horizontalCenter }
        }
    }
}
