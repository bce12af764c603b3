import QtQuick
import JX

// The floating bar of actions for the one clip in edit mode, in the menu
// colour of the clip's track family. It decides which cells show, how they
// look and which are usable, and emits one signal per action; the host
// (the timeline view) places it and calls the controllers.
//
// While it fades out its inputs are already gone (a delete clears the edit
// clip in the same frame), so the visuals read a frozen copy of the last
// valid inputs whenever `active` is false.
Item {
    id: bubble

    property int trackKind: 0
    property bool clipOnPipTrack: false
    property string clipId: ""
    property bool locked: false
    property bool subtitleAutoCaption: false
    property bool isSoundFx: false
    property bool isVoice: false
    property bool keyframeAtPlayhead: false
    property bool keyframeCurveEnabled: false
    property int currentCurveType: 0
    // Keyframe curve presets (`curveType`, `segments` of `fromPoint`,
    // `controlPoint1`, `controlPoint2`, `toPoint`) for the Curve glyph.
    property var presets: []
    property bool active: clipId !== "" && (locked || _cellIdsFor(trackKind, false).length > 0)

    signal lockClicked()
    signal duplicateClicked()
    signal deleteClicked()
    signal editClicked()
    signal mosaicEditClicked()
    signal magnifierEditClicked()
    signal keyframeClicked()
    signal keyframeCurveClicked()
    signal replaceClicked()

    property var frozen: ({ trackKind: 0, clipOnPipTrack: false, locked: false, subtitleAutoCaption: false,
                            isSoundFx: false, isVoice: false })
    readonly property int effectiveTrackKind: active ? trackKind : frozen.trackKind
    readonly property bool effectiveClipOnPipTrack: active ? clipOnPipTrack : frozen.clipOnPipTrack
    readonly property bool effectiveLocked: active ? locked : frozen.locked
    readonly property bool effectiveSubtitleAutoCaption: active ? subtitleAutoCaption : frozen.subtitleAutoCaption
    readonly property bool effectiveIsSoundFx: active ? isSoundFx : frozen.isSoundFx
    readonly property bool effectiveIsVoice: active ? isVoice : frozen.isVoice

    readonly property var _session: EditorSession
    readonly property var _clipEdit: _session ? _session.clipEdit : null
    // The two queries have no change signal: the topology revision is read
    // first so they are asked again after every add, remove or split.
    readonly property bool _canDelete: {
        const revision = _session ? _session.sliceTopologyRevision : 0
        return clipId === "" || !_clipEdit || typeof _clipEdit.isOnlyMainSlice !== "function"
               || !_clipEdit.isOnlyMainSlice(clipId)
    }
    readonly property bool _canDuplicate: {
        const revision = _session ? _session.sliceTopologyRevision : 0
        return clipId === "" || !_clipEdit || typeof _clipEdit.isBlankSlice !== "function"
               || !_clipEdit.isBlankSlice(clipId)
    }
    readonly property bool _textLocked: clipId !== "" && !!_clipEdit && typeof _clipEdit.isSubtitleTextLocked === "function"
                                        && _clipEdit.isSubtitleTextLocked(clipId)

    readonly property bool mainLaneLook: (effectiveTrackKind === 1 || effectiveTrackKind === 2) && !effectiveClipOnPipTrack
    readonly property color fillColor: {
        const k = effectiveTrackKind
        if (k === 3)
            return effectiveIsVoice ? Theme.trackVoiceMenu : effectiveIsSoundFx ? Theme.trackSoundFxMenu : Theme.trackBgmMenu
        if (k === 4)
            return effectiveSubtitleAutoCaption ? Theme.trackAutoCaptionMenu : Theme.trackTitleMenu
        if ((k === 1 || k === 2) && !effectiveClipOnPipTrack)
            return Theme.timelineClipSelected
        if (k === 1 || k === 2 || k === 5 || k === 6)
            return Theme.trackPipMenu
        return Theme.timelineClipSelected
    }
    readonly property color glyphColor: mainLaneLook ? Theme.bgBlack : Theme.textPrimary
    readonly property string iconFolder: "editor/trackbubble/" + (mainLaneLook ? "black" : "white")
    readonly property var cellIds: effectiveLocked ? ["unlock"] : _cellIdsFor(effectiveTrackKind, _textLocked)

    // The largest label line count over the cells: above 1 every cell takes
    // the two-line size. Labels are measured at the single-line width, so
    // the decision never feeds back on itself.
    property int _maxLines: 1
    readonly property real _lineHeight: fontMetrics.height
    readonly property real cellWidth: _maxLines > 1 ? 58 : 46
    readonly property real cellHeight: _maxLines > 1 ? 29 + Math.ceil(2 * _lineHeight) + (46 - 29 - Math.ceil(_lineHeight))
                                                     : 46

    function _cellIdsFor(kind, textLocked) {
        const base = ["keyframe", "keyframe_curve", "lock", "duplicate", "delete"]
        switch (kind) {
        case 1:
        case 2:
            return ["replace"].concat(base)
        case 3:
            return ["keyframe", "lock", "duplicate", "delete"]
        case 4:
            return textLocked ? base : ["edit_write"].concat(base)
        case 5:
            return ["mosaic_edit"].concat(base)
        case 6:
            return ["magnifier_edit"].concat(base)
        default:
            return []
        }
    }

    function _tr(key) {
        return typeof i18n !== "undefined" && i18n ? i18n.tr(key) : key
    }

    function cellFor(id) {
        switch (id) {
        case "replace": return { icon: "replace", label: _tr("message.replace"), enabled: true }
        case "keyframe": return { icon: keyframeAtPlayhead ? "keyframe_remove" : "keyframe_add",
                                  label: Theme.stripKeyHint(_tr("message.keyframe")), enabled: true }
        case "keyframe_curve": return { icon: "keyframe_curve", label: _tr("message.keyframe_curve"),
                                        enabled: keyframeCurveEnabled }
        case "lock": return { icon: "lock", label: _tr("message.lock"), enabled: true }
        case "unlock": return { icon: "lock", label: _tr("message.unlock"), enabled: true }
        case "duplicate": return { icon: "duplicate", label: Theme.stripKeyHint(_tr("message.duplicate")),
                                   enabled: _canDuplicate }
        case "delete": return { icon: "delete", label: _tr("message.delete"), enabled: _canDelete }
        default: return { icon: "edit", label: _tr("message.edit"), enabled: true }
        }
    }

    // Every cell's click goes through this one map.
    function dispatchAction(id) {
        const signals = { replace: replaceClicked, keyframe: keyframeClicked, keyframe_curve: keyframeCurveClicked,
                          lock: lockClicked, unlock: lockClicked, duplicate: duplicateClicked, delete: deleteClicked,
                          edit_write: editClicked, mosaic_edit: mosaicEditClicked,
                          magnifier_edit: magnifierEditClicked }
        const emitter = signals[id]
        if (emitter)
            emitter()
        else
            console.info("[TrackBubbleMenu] action", id, "is not implemented yet")
    }

    // One snapshot per event-loop turn, taken after the host's cascade of
    // input changes: the six values are then all valid or all cleared, and
    // a cleared set is never copied.
    function _requestSnapshot() {
        Qt.callLater(_snapshot)
    }

    function _snapshot() {
        if (trackKind <= 0)
            return
        frozen = { trackKind: trackKind, clipOnPipTrack: clipOnPipTrack, locked: locked,
                   subtitleAutoCaption: subtitleAutoCaption, isSoundFx: isSoundFx, isVoice: isVoice }
    }

    function _recountLines() {
        let most = 1
        for (let i = 0; i < cellRepeater.count; ++i) {
            const cell = cellRepeater.itemAt(i)
            if (cell && cell.lines > most)
                most = cell.lines
        }
        _maxLines = most
    }

    // A curve type of the other platform's numbering maps onto ours.
    function _presetForCurveType(type) {
        const normalised = type === 1 ? 101 : type === 2 ? 102 : type === 3 ? 100 : type
        const list = presets || []
        let linear = null
        for (let i = 0; i < list.length; ++i) {
            if (list[i].curveType === normalised)
                return list[i]
            if (list[i].curveType === 0 && !linear)
                linear = list[i]
        }
        return linear
    }

    onTrackKindChanged: _requestSnapshot()
    onClipOnPipTrackChanged: _requestSnapshot()
    onLockedChanged: _requestSnapshot()
    onSubtitleAutoCaptionChanged: _requestSnapshot()
    onIsSoundFxChanged: _requestSnapshot()
    onIsVoiceChanged: _requestSnapshot()
    onClipIdChanged: _requestSnapshot()
    Component.onCompleted: _requestSnapshot()

    implicitWidth: 2 * 7 + cellIds.length * cellWidth + Math.max(0, cellIds.length - 1) * 4
    implicitHeight: cellHeight
    width: implicitWidth
    height: implicitHeight

    opacity: active ? 1 : 0
    scale: active ? 1 : 0.85
    visible: opacity > 0.001
    transformOrigin: Item.Bottom

    Behavior on opacity {
        NumberAnimation { duration: 140; easing.type: Easing.OutCubic }
    }
    Behavior on scale {
        NumberAnimation { duration: 140; easing.type: Easing.OutBack }
    }

    FontMetrics {
        id: fontMetrics
        font.family: Theme.fontFamily
        font.pixelSize: 9
    }

    Rectangle {
        objectName: "bubbleFill"
        anchors.fill: parent
        radius: 8
        color: bubble.fillColor
    }

    Row {
        x: 7
        spacing: 4

        Repeater {
            id: cellRepeater
            model: bubble.cellIds

            delegate: Item {
                id: cell

                required property string modelData
                readonly property var spec: bubble.cellFor(modelData)
                readonly property bool usable: spec.enabled
                readonly property int lines: label.lineCount
                readonly property bool drawnGlyph: modelData === "keyframe" || modelData === "keyframe_curve"

                objectName: "cell_" + modelData
                width: bubble.cellWidth
                height: bubble.cellHeight
                opacity: usable ? 1 : 0.4

                onLinesChanged: bubble._recountLines()
                Component.onCompleted: bubble._recountLines()
                Component.onDestruction: Qt.callLater(bubble._recountLines)

                Image {
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 4
                    width: 24
                    height: 24
                    sourceSize: Qt.size(48, 48)
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    visible: !cell.drawnGlyph
                    source: visible ? Theme.iconBase + bubble.iconFolder + "/" + cell.spec.icon + ".svg" : ""
                }

                Canvas {
                    id: glyph
                    objectName: "glyph"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 0
                    width: 32
                    height: 32
                    antialiasing: true
                    visible: cell.drawnGlyph
                    onPaint: {
                        const ctx = getContext("2d")
                        ctx.reset()
                        if (cell.modelData === "keyframe")
                            bubble._paintKeyframe(ctx, width, height)
                        else if (cell.modelData === "keyframe_curve")
                            bubble._paintCurve(ctx, width, height)
                    }
                    Connections {
                        target: bubble
                        function onGlyphColorChanged() { glyph.requestPaint() }
                        function onCurrentCurveTypeChanged() { glyph.requestPaint() }
                        function onKeyframeAtPlayheadChanged() { glyph.requestPaint() }
                        function onPresetsChanged() { glyph.requestPaint() }
                    }
                    onWidthChanged: requestPaint()
                    onHeightChanged: requestPaint()
                }

                Text {
                    id: label
                    objectName: "label"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 29
                    width: 46
                    text: cell.spec.label
                    color: bubble.glyphColor
                    font.family: Theme.fontFamily
                    font.pixelSize: 9
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                }

                MouseArea {
                    objectName: "cellArea"
                    anchors.fill: parent
                    // No second operation on a clip that is already fading out.
                    enabled: cell.usable && bubble.active
                    hoverEnabled: enabled
                    cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: bubble.dispatchAction(cell.modelData)
                }
            }
        }
    }

    // A rounded diamond around the centre: with a plus to add, shaded with a
    // minus to remove (36-unit design square).
    function _paintKeyframe(ctx, w, h) {
        const sx = w / 36, sy = h / 36
        const P = (x, y) => [x * sx, y * sy]
        ctx.strokeStyle = glyphColor
        ctx.lineWidth = 1.2
        ctx.lineCap = "round"
        ctx.lineJoin = "round"
        ctx.beginPath()
        ctx.moveTo(...P(16.499, 10.374))
        ctx.bezierCurveTo(...P(17.0458, 9.58048), ...P(18.1697, 9.35579), ...P(19.0049, 9.89453))
        ctx.bezierCurveTo(...P(19.2025, 10.0221), ...P(19.3709, 10.1853), ...P(19.501, 10.374))
        ctx.lineTo(...P(24.1035, 17.0537))
        ctx.bezierCurveTo(...P(24.4989, 17.6279), ...P(24.4989, 18.3721), ...P(24.1035, 18.9463))
        ctx.lineTo(...P(19.501, 25.626))
        ctx.bezierCurveTo(...P(18.9542, 26.4195), ...P(17.8303, 26.6442), ...P(16.9951, 26.1055))
        ctx.bezierCurveTo(...P(16.7975, 25.9779), ...P(16.6291, 25.8147), ...P(16.499, 25.626))
        ctx.lineTo(...P(11.8965, 18.9463))
        ctx.bezierCurveTo(...P(11.5011, 18.3721), ...P(11.5011, 17.6279), ...P(11.8965, 17.0537))
        ctx.closePath()
        ctx.stroke()
        if (keyframeAtPlayhead) {
            ctx.save()
            ctx.globalAlpha = 0.5
            ctx.fillStyle = glyphColor
            ctx.beginPath()
            ctx.moveTo(...P(18.311, 10.9679))
            ctx.bezierCurveTo(...P(18.1625, 10.7453), ...P(17.8354, 10.7453), ...P(17.687, 10.968))
            ctx.lineTo(...P(13.4621, 17.3067))
            ctx.bezierCurveTo(...P(13.1823, 17.7266), ...P(13.1823, 18.2734), ...P(13.4621, 18.6933))
            ctx.lineTo(...P(17.6869, 25.0319))
            ctx.bezierCurveTo(...P(17.8353, 25.2546), ...P(18.1625, 25.2546), ...P(18.3109, 25.0319))
            ctx.lineTo(...P(22.5377, 18.6914))
            ctx.bezierCurveTo(...P(22.8176, 18.2714), ...P(22.8175, 17.7243), ...P(22.5375, 17.3044))
            ctx.closePath()
            ctx.fill()
            ctx.restore()
        }
        ctx.beginPath()
        ctx.moveTo(...P(15, 18))
        ctx.lineTo(...P(21, 18))
        if (!keyframeAtPlayhead) {
            ctx.moveTo(...P(18, 15))
            ctx.lineTo(...P(18, 21))
        }
        ctx.stroke()
    }

    // The preset's curve in a faint frame (32-unit design square, unit y up).
    function _paintCurve(ctx, w, h) {
        const sx = w / 32, sy = h / 32
        const X = v => (9.3333 + 13.3333 * v) * sx
        const Y = v => (22.6667 - 13.3333 * v) * sy
        ctx.strokeStyle = glyphColor
        ctx.fillStyle = glyphColor
        ctx.lineWidth = 1.5
        ctx.lineCap = "round"
        ctx.lineJoin = "round"
        // Frame: top-left and bottom-right corners rounded.
        const l = 8.8889 * sx, t = 8.8889 * sy, r = 23.1111 * sx, b = 23.1111 * sy, rad = 3.2 * sx
        ctx.save()
        ctx.globalAlpha = 0.3
        ctx.beginPath()
        ctx.moveTo(l + rad, t)
        ctx.lineTo(r, t)
        ctx.lineTo(r, b - rad)
        ctx.arcTo(r, b, r - rad, b, rad)
        ctx.lineTo(l, b)
        ctx.lineTo(l, t + rad)
        ctx.arcTo(l, t, l + rad, t, rad)
        ctx.closePath()
        ctx.stroke()
        ctx.restore()

        const preset = _presetForCurveType(currentCurveType)
        const segments = preset && preset.segments && preset.segments.length > 0 ? preset.segments : null
        const first = segments ? segments[0].fromPoint : { x: 0, y: 0 }
        const last = segments ? segments[segments.length - 1].toPoint : { x: 1, y: 1 }
        ctx.beginPath()
        ctx.moveTo(X(first.x), Y(first.y))
        if (segments) {
            for (const s of segments)
                ctx.bezierCurveTo(X(s.controlPoint1.x), Y(s.controlPoint1.y), X(s.controlPoint2.x),
                                  Y(s.controlPoint2.y), X(s.toPoint.x), Y(s.toPoint.y))
        } else {
            ctx.lineTo(X(1), Y(1))
        }
        ctx.stroke()
        const dot = 1.7778 * sx
        for (const p of [first, last]) {
            ctx.beginPath()
            ctx.arc(X(p.x), Y(p.y), dot, 0, 2 * Math.PI)
            ctx.fill()
        }
    }
}
