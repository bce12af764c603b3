import QtQuick
import JX

// The transform handles on the selection frame. A clip of the main lane gets
// three icons on its corners (delete, scale about the centre, rotate); an
// overlay clip or a text gets a dot on each corner (scale about the opposite
// corner), a rotate handle below its bottom edge, side pills for a text's
// wrapping width and edge pills for a mosaic. The item fills the frame and
// turns with it; every drag maps the pointer into the unrotated space and
// does its arithmetic there, and each drag is one undo entry.
Item {
    id: handles

    required property Item view    // the PreviewView root
    required property Item frame   // the selection frame (selRect)
    required property Item space   // the unrotated layer the frame lives in

    readonly property var vm: view.previewVM
    readonly property int handleSize: 18
    readonly property int dotSize: 10
    readonly property bool _locked: frame.isSelectedClipLocked
    readonly property bool _inert: _locked || view.maskHandleActive
    readonly property bool _mosaic: !!vm && vm.isSelectedSliceMosaic
    readonly property bool _text: !!vm && vm.selectedSliceKindInt === 3

    // Read by the rotation badge.
    readonly property bool rotating: rotateArea.dragging || bottomRotateArea.dragging
    readonly property real rotatingDeg: rotateArea.dragging ? rotateArea.liveDragDeg : bottomRotateArea.liveDragDeg

    // The lock gate: a handle that vanishes under the pointer gives its hover cursor back.
    function releaseRotateCursors() {
        rotateArea.popRotateCursor()
        bottomRotateArea.popRotateCursor()
    }

    function _centre() {
        return Qt.point(frame.x + frame.width / 2, frame.y + frame.height / 2)
    }

    // ---- main lane: close, scale, rotate ---------------------------------

    Image {
        id: closeHandle
        objectName: "closeHandle"
        x: -handles.handleSize / 2
        y: -handles.handleSize / 2
        width: handles.handleSize
        height: handles.handleSize
        source: Theme.iconBase + "editor/preview/handle_close.svg"
        sourceSize: Qt.size(36, 36)
        fillMode: Image.PreserveAspectFit
        smooth: true
        visible: handles.frame._selectedSliceUsesVideoOverlay && !handles._locked
        opacity: handles.frame._handleOpacity()
        MouseArea {
            anchors.fill: parent
            enabled: !handles._inert
            cursorShape: handles._inert ? Qt.ArrowCursor : Qt.PointingHandCursor
            onClicked: {
                const id = EditorSession.selectedClipId
                if (id !== "")
                    EditorSession.clipEdit.removeClip(id)
            }
        }
    }

    Image {
        id: scaleHandle
        objectName: "scaleHandle"
        x: handles.frame.width - handles.handleSize / 2
        y: handles.frame.height - handles.handleSize / 2
        width: handles.handleSize
        height: handles.handleSize
        source: Theme.iconBase + "editor/preview/handle_scale.svg"
        sourceSize: Qt.size(36, 36)
        fillMode: Image.PreserveAspectFit
        smooth: true
        visible: handles.frame._selectedSliceUsesVideoOverlay && !handles._locked
        opacity: handles.frame._handleOpacity()
        // Uniform scale about the clip's centre: only the pointer's distance from it counts.
        ScaleArea {
            id: scaleArea
            objectName: "scaleArea"
            anchors.fill: parent
            cursor: Qt.SizeFDiagCursor
        }
    }

    Image {
        id: rotateHandle
        objectName: "rotateHandle"
        x: -handles.handleSize / 2
        y: handles.frame.height - handles.handleSize / 2
        width: handles.handleSize
        height: handles.handleSize
        source: handles.frame._rotateCursorSource
        sourceSize: Qt.size(36, 36)
        fillMode: Image.PreserveAspectFit
        smooth: true
        visible: handles.frame._selectedSliceUsesVideoOverlay && !handles._locked
        opacity: handles.frame._handleOpacity()
        RotateArea {
            id: rotateArea
            objectName: "rotateArea"
            anchors.fill: parent
        }
    }

    // ---- overlay clips and texts: corner dots, pills, bottom rotate ----------

    Repeater {
        id: cornerDots
        model: [
            { anchorX: "left", anchorY: "top" }, { anchorX: "right", anchorY: "top" },
            { anchorX: "left", anchorY: "bottom" }, { anchorX: "right", anchorY: "bottom" }
        ]
        delegate: Rectangle {
            required property var modelData
            readonly property bool _left: modelData.anchorX === "left"
            readonly property bool _top: modelData.anchorY === "top"
            objectName: "cornerDot_" + modelData.anchorX + "_" + modelData.anchorY
            width: handles.dotSize
            height: handles.dotSize
            radius: handles.dotSize / 2
            color: "white"
            x: (_left ? 0 : handles.frame.width) - width / 2
            y: (_top ? 0 : handles.frame.height) - height / 2
            visible: handles.frame._photoOrText && !handles.view.isEditingSelectedText
            opacity: handles.frame._handleOpacity()
            // Scales about the opposite corner as it is drawn, turned with the clip.
            ScaleArea {
                anchors.fill: parent
                cursor: parent._left === parent._top ? Qt.SizeFDiagCursor : Qt.SizeBDiagCursor
                function fixedPoint() {
                    const f = handles.frame
                    const c = handles._centre()
                    const dx = (parent._left ? f.x + f.width : f.x) - c.x
                    const dy = (parent._top ? f.y + f.height : f.y) - c.y
                    const a = f.rotation * Math.PI / 180
                    return Qt.point(c.x + dx * Math.cos(a) - dy * Math.sin(a), c.y + dx * Math.sin(a) + dy * Math.cos(a))
                }
            }
        }
    }

    Repeater {
        id: mosaicEdgeDots
        model: ["left", "right", "top", "bottom"]
        delegate: Rectangle {
            required property string modelData
            readonly property bool _horizontal: modelData === "left" || modelData === "right"
            objectName: "mosaicEdgeDot_" + modelData
            width: _horizontal ? 3 : 12
            height: _horizontal ? 12 : 3
            radius: 1
            color: "white"
            x: (modelData === "left" ? 0.5 : modelData === "right" ? handles.frame.width - 0.5
                                                                  : handles.frame.width / 2) - width / 2
            y: (modelData === "top" ? 0.5 : modelData === "bottom" ? handles.frame.height - 0.5
                                                                   : handles.frame.height / 2) - height / 2
            visible: handles._mosaic && !handles._locked
            opacity: handles.frame._handleOpacity()
            EdgeArea {
                x: parent._horizontal ? -10 : -3
                y: parent._horizontal ? -3 : -10
                width: parent.width + (parent._horizontal ? 20 : 6)
                height: parent.height + (parent._horizontal ? 6 : 20)
                edge: parent.modelData
                macroText: "Resize mosaic"
                minSize: 8
            }
        }
    }

    Repeater {
        id: sideDots
        model: ["left", "right"]
        delegate: Rectangle {
            required property string modelData
            objectName: "sideDot_" + modelData
            width: 3
            height: 12
            radius: 1
            color: "white"
            x: (modelData === "left" ? 0.5 : handles.frame.width - 0.5) - width / 2
            y: handles.frame.height / 2 - height / 2
            visible: handles._text && !handles.view.isEditingSelectedText && !handles._locked
            opacity: handles.frame._handleOpacity()
            EdgeArea {
                x: -10
                y: -3
                width: parent.width + 20
                height: parent.height + 6
                edge: parent.modelData
                macroText: "Resize subtitle"
                minSize: 20
            }
        }
    }

    Image {
        id: bottomRotateHandle
        objectName: "bottomRotateHandle"
        x: (handles.frame.width - handles.handleSize) / 2
        y: handles.frame.height + 10
        width: handles.handleSize
        height: handles.handleSize
        source: handles.frame._rotateCursorSource
        sourceSize: Qt.size(36, 36)
        fillMode: Image.PreserveAspectFit
        smooth: true
        visible: handles.frame._photoOrText && !handles.view.isEditingSelectedText && !handles._locked
                 && !handles._mosaic
        opacity: handles.frame._handleOpacity()
        RotateArea {
            id: bottomRotateArea
            objectName: "bottomRotateArea"
            anchors.fill: parent
            blocked: handles._mosaic
        }
    }

    // ---- drags -----------------------------------------------------------

    // A handle drag: the frame's handle state, the sizes measured from the
    // press, an override cursor and the undo macro, all given back at the end.
    component HandleDrag: PreviewDragArea {
        id: drag
        vm: handles.vm
        handleFrame: handles.frame
        measuresFromPress: true
        enabled: !handles._inert
        function pointer(mouse) { return drag.mapToItem(handles.space, mouse.x, mouse.y) }
    }

    // Uniform scale about fixedPoint(): the frame grows with the pointer's
    // distance from it, and the centre slides along the line through it, so
    // the fixed point stays put at any rotation.
    component ScaleArea: HandleDrag {
        property int cursor: Qt.SizeFDiagCursor
        property point anchor: Qt.point(0, 0)
        property point startCentre: Qt.point(0, 0)
        property real startDist: 1
        property real startRectW: 0
        property real startRectH: 0
        function fixedPoint() { return handles._centre() }

        cursorShape: handles._inert ? Qt.ArrowCursor : cursor
        onPressed: mouse => {
            anchor = fixedPoint()
            startCentre = handles._centre()
            const p = pointer(mouse)
            startDist = Math.max(1, Math.hypot(p.x - anchor.x, p.y - anchor.y))
            startRectW = handles.frame.width
            startRectH = handles.frame.height
            beginDrag("Scale overlay", cursor)
        }
        onPositionChanged: mouse => {
            if (!dragging || !handles.vm)
                return
            const p = pointer(mouse)
            const k = Math.max(1, Math.hypot(p.x - anchor.x, p.y - anchor.y)) / startDist
            const w = Math.max(8, startRectW * k), h = Math.max(8, startRectH * k)
            const cx = anchor.x + k * (startCentre.x - anchor.x), cy = anchor.y + k * (startCentre.y - anchor.y)
            handles.vm.commitResizeToPreviewPxRect(Qt.rect(cx - w / 2, cy - h / 2, w, h), true)
        }
        onReleased: endDrag()
    }

    // One edge dragged along its axis; the opposite edge stays.
    component EdgeArea: HandleDrag {
        property string edge: "left"
        property string macroText: ""
        property real minSize: 8
        readonly property bool _horizontal: edge === "left" || edge === "right"
        property point press: Qt.point(0, 0)
        property rect pressRect: Qt.rect(0, 0, 0, 0)

        cursorShape: _horizontal ? Qt.SizeHorCursor : Qt.SizeVerCursor
        onPressed: mouse => {
            press = pointer(mouse)
            pressRect = Qt.rect(handles.frame.x, handles.frame.y, handles.frame.width, handles.frame.height)
            beginDrag(macroText, -1)
        }
        onPositionChanged: mouse => {
            if (!dragging || !handles.vm)
                return
            const p = pointer(mouse)
            let l = pressRect.x, t = pressRect.y, r = pressRect.x + pressRect.width, b = pressRect.y + pressRect.height
            if (edge === "left")
                l = Math.min(l + p.x - press.x, r - minSize)
            else if (edge === "right")
                r = Math.max(r + p.x - press.x, l + minSize)
            else if (edge === "top")
                t = Math.min(t + p.y - press.y, b - minSize)
            else
                b = Math.max(b + p.y - press.y, t + minSize)
            handles.vm.commitResizeToPreviewPxRect(Qt.rect(l, t, r - l, b - t), false)
        }
        onReleased: endDrag()
    }

    // Turns the clip about its centre, through any number of turns, snapping
    // to multiples of 45 degrees. Its image cursor is an override pushed on
    // hover, so it stays while the pointer crosses other items.
    component RotateArea: HandleDrag {
        property bool blocked: false
        property bool rotateCursorPushed: false
        property point centre: Qt.point(0, 0)
        property real startAngleDeg: 0
        property real startRotationDeg: 0
        property real liveDragDeg: 0
        property bool _rotSnapped: false
        property real _lastRawAngleDeg: 0
        property real _unwrappedTurns: 0

        function pushRotateCursor() {
            if (!handles.vm || rotateCursorPushed)
                return
            handles.vm.pushOverrideCursorImage(handles.frame._rotateCursorSource, 10, 10)
            rotateCursorPushed = true
        }
        function popRotateCursor() {
            if (!handles.vm || !rotateCursorPushed)
                return
            handles.vm.popOverrideCursor()
            rotateCursorPushed = false
        }
        function _angle(p) { return Math.atan2(p.y - centre.y, p.x - centre.x) * 180 / Math.PI }

        enabled: !handles._inert && !blocked
        hoverEnabled: true
        cursorShape: (handles._inert || blocked) ? Qt.ArrowCursor : handles.frame._rotateHoverCursor
        onEntered: pushRotateCursor()
        onExited: if (!dragging) popRotateCursor()
        onPressed: mouse => {
            pushRotateCursor()
            _rotSnapped = false
            centre = handles._centre()
            startAngleDeg = _angle(pointer(mouse))
            startRotationDeg = handles.vm ? handles.vm.selectedSliceRotationDeg : 0
            liveDragDeg = startRotationDeg
            _lastRawAngleDeg = startAngleDeg
            _unwrappedTurns = 0
            beginDrag("Rotate overlay", -1)
        }
        onPositionChanged: mouse => {
            if (!dragging || !handles.vm)
                return
            const raw = _angle(pointer(mouse))
            const d = raw - _lastRawAngleDeg
            // One tick never turns near half a turn about the centre: a jump
            // that large is atan2's seam.
            if (d > 180)
                _unwrappedTurns -= 1
            else if (d < -180)
                _unwrappedTurns += 1
            _lastRawAngleDeg = raw
            const s = handles.view._snapRotationDeg(startRotationDeg + (raw + _unwrappedTurns * 360 - startAngleDeg),
                                                    _rotSnapped)
            _rotSnapped = s.snapped
            liveDragDeg = s.deg
            handles.vm.commitRotationDeg(s.deg)
        }
        onReleased: mouse => {
            if (!endDrag())
                return
            // Released over the handle, the cursor stays as its hover cursor.
            if (!contains(Qt.point(mouse.x, mouse.y)))
                popRotateCursor()
        }
        function dragGone() { popRotateCursor() }
    }
}
