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
