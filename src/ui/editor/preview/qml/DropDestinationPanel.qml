import QtQuick
import JX

// Covers the preview canvas while media files are dragged over a project
// with content: six cells, one per place the files can land relative to the
// target clip. The cell under the pointer turns blue when that destination
// is allowed and red when it is not. The panel only answers geometry; its
// host feeds it the drag position, hands in which destinations are allowed
// and carries the drop out or refuses it.
Item {
    id: panel

    // The ids cross into the editor view model's canvas-drop dispatch, so
    // their values are fixed.
    readonly property int destNone: 0
    readonly property int destBefore: 1
    readonly property int destAfter: 2
    readonly property int destAtCursor: 3
    readonly property int destOver: 4
    readonly property int destReplace: 5
    readonly property int destReplaceFromCursor: 6

    // Six flags: before, after, at cursor, over, replace, replace from cursor.
    required property var availability
    // The hovered cell; only the host sets it back to destNone.
    property int destination: destNone

    readonly property real _gap: 2
    readonly property real _sideW: width * 0.22
    readonly property real _midX: _sideW
    readonly property real _midW: width - 2 * _sideW
    readonly property real _bandH: height * 0.30
    readonly property real _midBandH: height - 2 * _bandH

    // Edge bits of _gapInset: the edges that border a neighbouring cell.
    readonly property int _edgeLeft: 1
    readonly property int _edgeRight: 2
    readonly property int _edgeTop: 4
    readonly property int _edgeBottom: 8

    readonly property rect _beforeRect: _gapInset(Qt.rect(0, 0, _sideW, height), _edgeRight)
    readonly property rect _afterRect: _gapInset(Qt.rect(width - _sideW, 0, _sideW, height), _edgeLeft)
    readonly property rect _overRect: _gapInset(Qt.rect(_midX, 0, _midW, _bandH),
                                                _edgeLeft | _edgeRight | _edgeBottom)
    readonly property rect _atCursorRect: _gapInset(Qt.rect(_midX, _bandH, _midW, _midBandH),
                                                    _edgeLeft | _edgeRight | _edgeTop | _edgeBottom)
    readonly property rect _replaceRect: _gapInset(Qt.rect(_midX, height - _bandH, _midW / 2, _bandH),
                                                   _edgeLeft | _edgeRight | _edgeTop)
    readonly property rect _replaceFromCursorRect: _gapInset(Qt.rect(_midX + _midW / 2, height - _bandH, _midW / 2,
                                                                     _bandH),
                                                             _edgeLeft | _edgeRight | _edgeTop)

    // Moves each flagged edge inward by half the gap, so neighbours end the
    // full gap apart while the outer edges stay flush with the host.
    function _gapInset(r, edges) {
        const half = _gap / 2
        const l = (edges & _edgeLeft) ? half : 0
        const rt = (edges & _edgeRight) ? half : 0
        const t = (edges & _edgeTop) ? half : 0
        const b = (edges & _edgeBottom) ? half : 0
        return Qt.rect(r.x + l, r.y + t, r.width - l - rt, r.height - t - b)
    }

    // Left and top edges inside, right and bottom outside; a cell with no
    // width or height left contains nothing.
    function _rectHit(r, x, y) {
        return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height
    }

    // Over comes ahead of AtCursor here, unlike the id order.
    function updateWithPoint(x, y) {
        const cells = [[_beforeRect, destBefore], [_afterRect, destAfter], [_overRect, destOver],
                       [_atCursorRect, destAtCursor], [_replaceRect, destReplace],
                       [_replaceFromCursorRect, destReplaceFromCursor]]
        for (const [r, id] of cells) {
            if (_rectHit(r, x, y)) {
                destination = id
                return
            }
        }
    }

    // A flag the list lacks counts as unavailable, and so does every id
    // outside 1 to 6.
    function _availableFor(dest) {
        if (dest < destBefore || dest > destReplaceFromCursor || !availability)
            return false
        return !!availability[dest - 1]
    }

    function _cellColor(dest) {
        if (dest !== destination)
            return Theme.dropDestNormalBg
        return _availableFor(dest) ? Theme.dropDestActiveBg : Theme.dropDestDisabledBg
    }

    function _label(key, english) {
        return typeof i18n !== "undefined" && i18n ? i18n.tr(key, english) : english
    }

    component DestCell: Rectangle {
        id: cell
        required property rect cellRect
        required property int destId
        required property string label
        x: cellRect.x
        y: cellRect.y
        width: cellRect.width
        height: cellRect.height
        color: panel._cellColor(destId)

        Text {
            anchors.centerIn: parent
            width: cell.width - 8
            text: cell.label
            font.family: Theme.fontFamily
            font.pixelSize: 11
            color: Theme.textPrimary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
    }

    DestCell {
        objectName: "dropDestBefore"
        cellRect: panel._beforeRect
        destId: panel.destBefore
        label: panel._label("preview.dropDest.before", "Insert before this item")
    }
    DestCell {
        objectName: "dropDestAfter"
        cellRect: panel._afterRect
        destId: panel.destAfter
        label: panel._label("preview.dropDest.after", "Insert after this item")
    }
    DestCell {
        objectName: "dropDestOver"
        cellRect: panel._overRect
        destId: panel.destOver
        label: panel._label("preview.dropDest.overlay", "Overlay")
    }
    DestCell {
        objectName: "dropDestAtCursor"
        cellRect: panel._atCursorRect
        destId: panel.destAtCursor
        label: panel._label("preview.dropDest.insert", "Insert")
    }
    DestCell {
        objectName: "dropDestReplace"
        cellRect: panel._replaceRect
        destId: panel.destReplace
        label: panel._label("preview.dropDest.replace", "Replace")
    }
    DestCell {
        objectName: "dropDestReplaceFromCursor"
        cellRect: panel._replaceFromCursorRect
        destId: panel.destReplaceFromCursor
        label: panel._label("preview.dropDest.cover", "Cover")
    }
}
