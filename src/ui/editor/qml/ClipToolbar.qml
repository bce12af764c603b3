import QtQuick
import QtQuick.Window
import JX

// The per-clip action strip under the timeline: one row of icon buttons taken
// from the tables of ClipToolbarLayouts, with single cells hidden or disabled
// by the state of the clip, placed so that Split sits on the timeline's
// centre line. It edits nothing: every click becomes one signal that the
// editor page routes to the view models.
Item {
    id: root
    objectName: "clipToolbar"

    // ---- Written by the host.
    // 0 none, 1 video, 2 photo, 3 audio, 4 text, 5 mosaic, 6 magnifier.
    property int inspectorKind: 0
    property bool clipOnPipTrack: false
    property bool clipIsBlank: false
    property bool clipReverse: false
    property bool clipAudioMuted: false
    property bool clipHasAudioStream: true
    property bool clipCanFade: true
    property bool selectedSliceIsFit: false
    // "#RRGGBB" colours of a recolourable sticker, in palette order.
    property var elementColors: []
    property bool keyframeAtPlayhead: false
    property bool keyframeCurveEnabled: false
    property bool emptyProject: false
    property bool isOnlyMainSlice: false
    // Any change re-evaluates the two cutout gates (the host counts clip changes).
    property int cutoutRev: 0

    signal trimClicked()
    signal fxClicked()
    signal extractAudioClicked()
    signal restoreAudioClicked()
    signal autoCaptionClicked()
    signal ttsClicked()
    signal fadeClicked()
    signal duplicateClicked()
    signal splitClicked()
    signal deleteClicked()
    signal cropClicked()
    signal rotateClicked()
    signal mirrorClicked()
    signal flipClicked()
    signal fillClicked()
    signal reverseClicked()
    signal freezeClicked()
    signal pipClicked()
    signal maskClicked()
    signal mosaicClicked()
    signal magnifierClicked()
    signal mainTrackClicked()
    signal cutoutClicked()
    signal photoCutoutClicked()
    signal keyframeClicked()
    signal keyframeCurveClicked()
    signal elementColorClicked(int index)

    implicitHeight: Theme.clipActionBarHeight

    readonly property var _session: EditorSession
    readonly property real _dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1.0

    // The Fill/Fit cell offers the action a click performs.
    readonly property string _fillSlotIcon: selectedSliceIsFit ? "cliptoolbar/fill.svg" : "cliptoolbar/fit.svg"
    readonly property string _fillSlotTooltip: selectedSliceIsFit ? _tr("message.fill") : _tr("message.fit")
    readonly property string _keyframeSlotIcon: keyframeAtPlayhead ? "cliptoolbar/keyframe_remove.svg"
                                                                   : "cliptoolbar/keyframe_add.svg"
    readonly property string _keyframeSlotTooltip: _tr("message.keyframe")

    // Background removal on a video slice and on a photo slice are separate
    // gates. The reads of `cutoutRev` and `inspectorKind` only register them
    // as triggers: the answers come from invokables.
    readonly property bool cutoutAllowed: {
        void cutoutRev
        void inspectorKind
        const s = _session
        if (!s || !s.effects)
            return false
        return s.effects.canCutoutVideo(s.selectedClipId) === true
    }
    readonly property bool photoCutoutAllowed: {
        void cutoutRev
        void inspectorKind
        const s = _session
        if (!s || !s.cutout)
            return false
        return s.cutout.canCutout(s.selectedClipId) === true
    }

    readonly property var _baseLayout: emptyProject
                                       ? ClipToolbarLayouts.emptyProject
                                       : ClipToolbarLayouts.pickLayout(inspectorKind, clipOnPipTrack, clipReverse, clipIsBlank)
    readonly property var _layout: emptyProject
                                   ? _baseLayout
                                   : ClipToolbarLayouts.withSwatches(_baseLayout, elementColors ? elementColors.length : 0)
    readonly property int _sepSlotWidth: 24
    readonly property int _spacing: 6

    // One walk over the cells gives both the row's width and Split's centre,
    // so the placement and the Row always agree on which cells take room.
    readonly property var _metrics: {
        let cursor = 0
        let splitCentre = -1
        let shown = 0
        for (const cell of _layout) {
            if (_isHidden(cell))
                continue
            const w = _cellWidth(cell)
            if (splitCentre < 0 && cell.ty === "act" && cell.actionId === "split")
                splitCentre = cursor + w / 2
            cursor += w + _spacing
            ++shown
        }
        return { width: shown > 0 ? cursor - _spacing : 0, splitCentre: splitCentre }
    }
    readonly property real _rowWidth: _metrics.width
    readonly property real _splitCentreInRow: _metrics.splitCentre
    // Split on the centre line while the row fits; a wider row is centred and
    // overhangs both edges (no scrolling, no clipping).
    readonly property real _rowX: {
        const maxX = width - _rowWidth
        if (_splitCentreInRow >= 0 && maxX > 0)
            return snap(Math.max(0, Math.min(width / 2 - _splitCentreInRow, maxX)))
        return snap(maxX / 2)
    }

    function _tr(key) {
        return typeof i18n !== "undefined" && i18n ? i18n.tr(key) : key
    }

    // Pixel snapping: one-pixel lines stay sharp at fractional scale factors.
    function snap(v) {
        return Math.round(v * _dpr) / _dpr
    }

    function _isHidden(cell) {
        if (cell.ty !== "act")
            return false
        // The last slice of the main track cannot be deleted; a photo that
        // cannot be cut out shows no button rather than a disabled one.
        return (cell.actionId === "delete" && isOnlyMainSlice)
                || (cell.actionId === "photo_cutout" && !photoCutoutAllowed)
    }

    function _cellWidth(cell) {
        return cell.ty === "sep" ? _sepSlotWidth : cell.w
    }

    function _iconFor(cell) {
        if (cell.actionId === "fill")
            return _fillSlotIcon
        if (cell.actionId === "keyframe")
            return _keyframeSlotIcon
        return cell.icon
    }

    function _tooltipFor(cell) {
        if (cell.actionId === "fill")
            return _fillSlotTooltip
        if (cell.actionId === "keyframe")
            return _keyframeSlotTooltip
        if (cell.actionId === "extract_audio" && clipAudioMuted)
            return _tr("message.restore_audio")
        return cell.lab
    }

    function isCellEnabled(actionId) {
        if (emptyProject)
            return false
        if (actionId === "extract_audio" || actionId === "auto_caption")
            return clipHasAudioStream
        if (actionId === "fade")
            return clipCanFade
        if (actionId === "keyframe_curve")
            return keyframeCurveEnabled
        if (actionId === "cutout")
            return cutoutAllowed
        return true
    }

    readonly property var _signalOf: ({
        "trim": "trimClicked", "fx": "fxClicked", "auto_caption": "autoCaptionClicked", "tts": "ttsClicked",
        "fade": "fadeClicked", "duplicate": "duplicateClicked", "split": "splitClicked",
        "delete": "deleteClicked", "crop": "cropClicked", "rotate": "rotateClicked", "mirror": "mirrorClicked",
        "flip": "flipClicked", "fill": "fillClicked", "reverse": "reverseClicked", "freeze": "freezeClicked",
        "pip": "pipClicked", "mask": "maskClicked", "mosaic": "mosaicClicked", "magnifier": "magnifierClicked",
        "main_track": "mainTrackClicked", "cutout": "cutoutClicked", "photo_cutout": "photoCutoutClicked",
        "keyframe": "keyframeClicked", "keyframe_curve": "keyframeCurveClicked"
    })

    // Emits the signal of an action id; a muted clip's Extract Audio cell
    // restores the audio instead.
    function dispatchAction(ident) {
        if (ident === "extract_audio") {
            if (clipAudioMuted)
                restoreAudioClicked()
            else
                extractAudioClicked()
            return
        }
        const name = _signalOf.hasOwnProperty(ident) ? _signalOf[ident] : ""
        if (name === "") {
            console.warn("ClipToolbar: unhandled action " + ident)
            return
        }
        root[name]()
    }

    // ---- Controls.
    component IconButton: Item {
        id: button
        property string iconRelativePath: ""
        property string tooltipText: ""
        property int slotWidth: 32
        property string actionId: ""
        property real iconInset: 0
        signal clicked()

        width: slotWidth
        height: 32

        Rectangle {
            objectName: "hoverPlate"
            anchors.fill: parent
            radius: Theme.radiusSm
            color: "#1FFFFFFF"
            visible: button.enabled && area.containsMouse
        }
        Image {
            objectName: "icon"
            readonly property real side: 32 - 2 * button.iconInset
            anchors.centerIn: parent
            width: side
            height: side
            sourceSize: Qt.size(side, side)
            source: button.iconRelativePath !== "" ? Theme.iconBase + "editor/" + button.iconRelativePath : ""
            fillMode: Image.PreserveAspectFit
            smooth: false
            mipmap: false
            opacity: !button.enabled ? 0.35 : area.containsMouse ? 1.0 : 0.8
        }
        MouseArea {
            id: area
            objectName: "mouseArea"
            anchors.fill: parent
            enabled: button.enabled
            hoverEnabled: button.enabled
            cursorShape: button.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: button.clicked()
        }
        AppTooltip {
            objectName: "tooltip"
            text: button.tooltipText
            visible: button.enabled && area.containsMouse && button.tooltipText !== ""
            x: Math.round((button.width - width) / 2)
            y: button.height + 6
        }
    }

    component ColorSwatchButton: Item {
        id: swatchButton
        property color swatchColor: "transparent"
        signal clicked()

        width: 32
        height: 32

        Rectangle {
            anchors.fill: parent
            radius: Theme.radiusSm
            color: "#1FFFFFFF"
            visible: swatchArea.containsMouse
        }
        Rectangle {
            objectName: "chip"
            anchors.centerIn: parent
            width: root.snap(20)
            height: root.snap(20)
            radius: root.snap(3)
            color: swatchButton.swatchColor
            border.width: root.snap(1)
            border.color: "#26FFFFFF"
        }
        MouseArea {
            id: swatchArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: swatchButton.clicked()
        }
        AppTooltip {
            text: root._tr("message.color")
            visible: swatchArea.containsMouse
            x: Math.round((swatchButton.width - width) / 2)
            y: swatchButton.height + 6
        }
    }

    component Separator: Item {
        width: 24
        height: 32
        Rectangle {
            anchors.centerIn: parent
            width: root.snap(1)
            height: root.snap(30)
            color: Theme.separator
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.bgPanel
        Behavior on color {
            ColorAnimation { duration: 120; easing.type: Easing.OutQuad }
        }
    }

    Row {
        id: row
        objectName: "clipToolbarRow"
        x: root._rowX
        anchors.verticalCenter: parent.verticalCenter
        spacing: root._spacing

        Repeater {
            model: root._layout
            delegate: Item {
                id: cellItem
                required property var modelData
                readonly property var cell: modelData
                readonly property bool hiddenCell: root._isHidden(cell)
                objectName: cell.ty === "act" ? "cell_" + cell.actionId
                          : cell.ty === "swatch" ? "cell_swatch" + cell.idx : "cell_" + cell.ty
                visible: !hiddenCell
                width: hiddenCell ? 0 : root._cellWidth(cell)
                height: 32

                IconButton {
                    objectName: "button"
                    visible: cellItem.cell.ty === "act"
                    actionId: cellItem.cell.ty === "act" ? cellItem.cell.actionId : ""
                    slotWidth: cellItem.cell.ty === "act" ? cellItem.cell.w : 32
                    iconInset: cellItem.cell.ins ? cellItem.cell.ins : 0
                    iconRelativePath: cellItem.cell.ty === "act" ? root._iconFor(cellItem.cell) : ""
                    tooltipText: cellItem.cell.ty === "act" ? root._tooltipFor(cellItem.cell) : ""
                    enabled: cellItem.cell.ty === "act" && root.isCellEnabled(actionId)
                    onClicked: root.dispatchAction(actionId)
                }
                ColorSwatchButton {
                    objectName: "swatch"
                    visible: cellItem.cell.ty === "swatch"
                    readonly property int idx: cellItem.cell.ty === "swatch" ? cellItem.cell.idx : -1
                    swatchColor: idx >= 0 && root.elementColors && idx < root.elementColors.length
                                 ? root.elementColors[idx] : "transparent"
                    onClicked: root.elementColorClicked(idx)
                }
                Separator {
                    visible: cellItem.cell.ty === "sep"
                }
            }
        }
    }
}
