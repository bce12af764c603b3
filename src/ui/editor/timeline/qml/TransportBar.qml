import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Qt5Compat.GraphicalEffects
import JX

// The strip above the track rows: history, transport, and the timeline's view
// switches and zoom. A pure view: each control shows a view model's or the
// session's state and makes one call. While a clip is in trim focus the whole
// bar is dimmed and inert; while a mask, mosaic or magnifier sheet holds the
// transport only Play remains (playing that clip's range), plus a keyframe
// diamond for the mask sheet.
Rectangle {
    id: bar

    required property var editorVM
    required property var controlBarVM
    required property var timelineVM
    required property var toolbarVM
    property bool suppressMaskKeyframeButton: false

    signal maskKeyframeAddRequested(string uuid)
    signal maskKeyframeRemoveRequested(string uuid)

    readonly property var _session: EditorSession
    readonly property var _playback: _session ? _session.playback : null
    readonly property bool _maskFocused: !!_session && _session.maskPanelActive === true
    // Mask focus wins: a trim target left over from an earlier gesture must
    // never dim or block the mask layout.
    readonly property bool _isTrimFocused: !_maskFocused && !!_session && !!_session.trimClipId
    property bool _maskPlayedFromPlayhead: false
    readonly property string _maskTarget: _session && _session.maskPanelTargetUuid ? _session.maskPanelTargetUuid : ""
    readonly property bool _hasContent: !!_session && _session.projectDurationMs > 0
    readonly property bool _projectPlaying: !!controlBarVM && controlBarVM.projectPlaying === true
    readonly property real _minScale: controlBarVM ? Number(controlBarVM.minScale) || 0 : 0
    readonly property real _maxScale: controlBarVM ? Number(controlBarVM.maxScale) || 0 : 0
    readonly property real _pxPerMs: timelineVM ? Number(timelineVM.pxPerMs) || 0 : 0
    readonly property string _icons: Theme.iconBase + "editor/transportbar/"

    // `isSegmentPlaying()` has no change signal: the session's `playing`
    // is read first so the binding re-evaluates when segment playback
    // starts or stops.
    readonly property bool _segmentPlaying: {
        const dependency = _session ? _session.playing : false
        return !!_playback && typeof _playback.isSegmentPlaying === "function" && _playback.isSegmentPlaying()
    }

    function _tr(key) {
        return typeof i18n !== "undefined" && i18n ? i18n.tr(key) : key
    }

    // Slider value (0 to 100) for a zoom, and the zoom for a slider value.
    function sliderValueFor(pxPerMs, minScale, maxScale) {
        const span = Math.max(1e-9, maxScale - minScale)
        return (pxPerMs - minScale) * 100 / span
    }

    function pxPerMsFor(value, minScale, maxScale) {
        return minScale + value / 100 * (maxScale - minScale)
    }

    // Play in the mask layout alternates between playing on from the
    // playhead and replaying the clip from its start; a click that stops
    // playback makes the next one play from the playhead again. Playback
    // stops 1 ms inside the clip, whose range is half-open.
    function playClicked() {
        if (!_maskFocused) {
            if (controlBarVM)
                controlBarVM.togglePlay()
            return
        }
        if (!_playback || typeof _playback.playSegmentMs !== "function")
            return
        if (_segmentPlaying) {
            _playback.stopSegmentPlay()
            _maskPlayedFromPlayhead = false
            return
        }
        const segStart = _session.sliceStartMsByUuid(_maskTarget)
        const segEnd = _session.sliceEndMsByUuid(_maskTarget)
        if (segEnd <= 0)
            return
        const stopMs = Math.max(segStart, segEnd - 1)
        if (!_maskPlayedFromPlayhead) {
            _maskPlayedFromPlayhead = true
            // A playhead outside the clip starts the play at the clip's
            // nearer edge: playing from elsewhere would leave the range the
            // sheet edits.
            _playback.playSegmentMs(Math.min(Math.max(_session.playheadMs, segStart), stopMs), stopMs)
        } else {
            _maskPlayedFromPlayhead = false
            _playback.playSegmentMs(segStart, stopMs)
        }
    }

    on_MaskFocusedChanged: {
        if (!_maskFocused)
            _maskPlayedFromPlayhead = false
    }

    height: Theme.transportBarHeight
    color: Theme.bgPanel
    opacity: _isTrimFocused ? 0.3 : 1
    enabled: !_isTrimFocused

    Behavior on opacity {
        NumberAnimation { duration: 120; easing.type: Easing.OutQuad }
    }
    Behavior on color {
        ColorAnimation { duration: 120; easing.type: Easing.OutQuad }
    }

    component TransportIconButton: TrackHeaderButton {
        iconSize: 16
        boxSize: 24
    }

    component TransportCenterButton: TrackHeaderButton {
        iconSize: 20
        boxSize: 28
    }

    component Separator: Rectangle {
        width: 1
        height: 16
        color: Theme.separator
    }

    component VisibilityRow: Rectangle {
        id: row

        property string label: ""
        property bool active: false
        signal toggled()

        width: parent ? parent.width : 160
        height: 30
        color: rowArea.containsMouse ? "#3D3F45" : "transparent"

        Image {
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            sourceSize: Qt.size(32, 32)
            source: Theme.iconBase + "editor/transportbar/check.svg"
            fillMode: Image.PreserveAspectFit
            smooth: true
            visible: row.active
        }
        Text {
            x: 32
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 12
            font.letterSpacing: -0.36
        }
        MouseArea {
            id: rowArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: row.toggled()
        }
    }

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.timelineDividerHairline
    }

    // ---- History
    Row {
        objectName: "leftGroup"
        anchors.left: parent.left
        anchors.leftMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        visible: !bar._maskFocused

        TransportIconButton {
            objectName: "undoButton"
            iconSource: bar._icons + "undo.svg"
            tooltip: bar._tr("message.undo_ctrl_z")
            enabled: !!bar.toolbarVM && bar.toolbarVM.canUndo === true
            onClicked: bar.toolbarVM.undo()
        }
        TransportIconButton {
            objectName: "redoButton"
            iconSource: bar._icons + "redo.svg"
            tooltip: bar._tr("message.redo_ctrl_y")
            enabled: !!bar.toolbarVM && bar.toolbarVM.canRedo === true
            onClicked: bar.toolbarVM.redo()
        }
    }

    // ---- Transport
    Row {
        objectName: "centerGroup"
        anchors.centerIn: parent
        spacing: 44

        TransportCenterButton {
            objectName: "prevEditButton"
            visible: !bar._maskFocused
            iconSource: bar._icons + "next.svg"
            mirror: true
            tooltip: bar._tr("message.previous_edit_shift")
            enabled: !!bar._session && bar._session.canJumpToPrevEdit === true
            onClicked: bar._playback.jumpToPrevEdit()
        }
        TransportCenterButton {
            objectName: "playButton"
            iconSource: bar._icons + ((bar._maskFocused ? bar._segmentPlaying : bar._projectPlaying) ? "pause.svg"
                                                                                                    : "play.svg")
            tooltip: bar._tr(bar._projectPlaying ? "message.pause_space" : "message.play_space")
            enabled: bar._maskFocused ? bar._maskTarget !== "" : (bar._projectPlaying || bar._hasContent)
            onClicked: bar.playClicked()
        }
        TransportCenterButton {
            objectName: "nextEditButton"
            visible: !bar._maskFocused
            iconSource: bar._icons + "next.svg"
            tooltip: bar._tr("message.next_edit_shift")
            enabled: !!bar._session && bar._session.canJumpToNextEdit === true
            onClicked: bar._playback.jumpToNextEdit()
        }
    }

    // ---- View switches and zoom, laid out from the right edge leftwards.
    Row {
        objectName: "rightGroup"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        layoutDirection: Qt.RightToLeft
        visible: !bar._maskFocused

        TransportIconButton {
            objectName: "foldButton"
            readonly property bool expanded: !!bar.timelineVM && bar.timelineVM.tracksExpanded === true
            iconSource: bar._icons + (expanded ? "unfold.svg" : "fold.svg")
            tooltip: bar._tr(expanded ? "ui_element.collapse_tracks" : "ui_element.expand_tracks")
            // The view model's flag is a writable property (it has no
            // invokable setter).
            onClicked: bar.timelineVM.tracksExpanded = !expanded
        }

        Row {
            objectName: "zoomGroup"
            spacing: 6
            layoutDirection: Qt.LeftToRight
            anchors.verticalCenter: parent.verticalCenter

            TransportIconButton {
                objectName: "zoomOutButton"
                iconSource: bar._icons + "scale_lessen.svg"
                tooltip: bar._tr("message.zoom_out_ctrl")
                enabled: bar._pxPerMs > bar._minScale
                onClicked: bar.controlBarVM.zoomOut()
            }

            Slider {
                id: zoomSlider
                objectName: "zoomSlider"
                anchors.verticalCenter: parent.verticalCenter
                width: 80
                implicitHeight: 16
                padding: 0
                from: 0
                to: 100
                stepSize: 1
                value: bar.sliderValueFor(bar._pxPerMs, bar._minScale, bar._maxScale)
                onMoved: {
                    if (bar.timelineVM)
                        bar.timelineVM.setPxPerMs(bar.pxPerMsFor(value, bar._minScale, bar._maxScale))
                }

                background: Rectangle {
                    x: zoomSlider.leftPadding
                    y: zoomSlider.topPadding + (zoomSlider.availableHeight - height) / 2
                    width: zoomSlider.availableWidth
                    height: 3
                    radius: 1.5
                    color: Theme.textPrimary
                    opacity: 0.15
                }
                handle: Rectangle {
                    x: zoomSlider.leftPadding + zoomSlider.visualPosition * (zoomSlider.availableWidth - width)
                    y: zoomSlider.topPadding + (zoomSlider.availableHeight - height) / 2
                    width: 3
                    height: 12
                    radius: 1.5
                    color: Theme.textPrimary
                }
            }

            TransportIconButton {
                objectName: "zoomInButton"
                iconSource: bar._icons + "scale_expand.svg"
                tooltip: bar._tr("message.zoom_in_ctrl")
                enabled: bar._pxPerMs < bar._maxScale
                onClicked: bar.controlBarVM.zoomIn()
            }
        }

        TransportIconButton {
            objectName: "fitButton"
            iconSource: bar._icons + "fit.svg"
            tooltip: bar._tr("message.zoom_to_fit")
            enabled: bar._maxScale > bar._minScale
            onClicked: bar.controlBarVM.fitScreen()
        }
        TransportIconButton {
            id: tracksBtn
            objectName: "tracksButton"
            iconSource: bar._icons + "track_summary_visible.svg"
            tooltip: bar._tr("ui_element.tracks")
            onClicked: {
                if (visibilityPopup.opened)
                    visibilityPopup.close()
                else
                    visibilityPopup.open()
            }
        }
        Separator { anchors.verticalCenter: parent.verticalCenter }
        TransportIconButton {
            objectName: "snapButton"
            readonly property bool on: !!bar.controlBarVM && bar.controlBarVM.snapGuidesEnabled === true
            iconSource: bar._icons + (on ? "snap_on.svg" : "snap_off.svg")
            checked: on
            tooltip: bar._tr("message.object_snapping")
            tooltipSubtitle: bar._tr("message.when_off_objects_snap_only_to_edges_or_center")
            onClicked: bar.controlBarVM.setSnapGuidesEnabled(!on)
        }
        TransportIconButton {
            objectName: "linkButton"
            readonly property bool on: !!bar.controlBarVM && bar.controlBarVM.linkEnabled === true
            iconSource: bar._icons + (on ? "link.svg" : "link_off.svg")
            checked: on
            tooltip: bar._tr("ui_element.track_linkage_ctrl_l")
            tooltipSubtitle: bar._tr(on
                ? "button.other_elements_move_with_or_are_deleted_together_with_main_track_clips"
                : "button.other_elements_won_t_move_with_or_be_deleted_together_with_main_track_clips")
            onClicked: bar.controlBarVM.toggleLink()
        }
        Separator { anchors.verticalCenter: parent.verticalCenter }
        TransportIconButton {
            objectName: "srtButton"
            iconSource: bar._icons + "srt.svg"
            tooltip: bar._tr("message.import_srt")
            onClicked: {
                importSubtitleDialog.nameFilters = bar.editorVM ? [bar.editorVM.subtitleFileFilter()] : []
                importSubtitleDialog.open()
            }
        }
        Separator { anchors.verticalCenter: parent.verticalCenter }
        TransportIconButton {
            objectName: "recordButton"
            iconSource: bar._icons + "mic.svg"
            tooltip: bar._tr("message.record_voiceover_ctrl_shift_r")
            enabled: bar._hasContent
            onClicked: bar.controlBarVM.recordVoiceover()
        }
    }

    // ---- Keyframe diamond of the mask layout.
    Item {
        id: maskKeyframeBtn
        objectName: "maskKeyframeBtn"

        // The playhead and the keyframe revision are read first: the
        // controller's query has no change signal of its own.
        readonly property bool _kfAtPlayhead: {
            if (!bar._session)
                return false
            const playhead = bar._session.playheadMs
            const revision = bar._session.sliceTopologyRevision
            const keyframes = bar._session.keyframes
            return bar._maskTarget !== "" && !!keyframes && keyframes.hasKeyframeAtPlayhead(bar._maskTarget)
        }

        width: 36
        height: 36
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        visible: bar._maskFocused && !bar.suppressMaskKeyframeButton && bar._maskTarget !== ""

        Rectangle {
            anchors.fill: parent
            radius: 4
            color: diamondArea.containsMouse ? "#1FFFFFFF" : "transparent"
        }
        Image {
            objectName: "diamondIcon"
            anchors.fill: parent
            sourceSize: Qt.size(36, 36)
            fillMode: Image.PreserveAspectFit
            opacity: 0.85
            source: Theme.iconBase + "editor/cliptoolbar/"
                    + (maskKeyframeBtn._kfAtPlayhead ? "keyframe_remove.svg" : "keyframe_add.svg")
        }
        MouseArea {
            id: diamondArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                const uuid = bar._maskTarget
                if (uuid === "")
                    return
                if (maskKeyframeBtn._kfAtPlayhead)
                    bar.maskKeyframeRemoveRequested(uuid)
                else
                    bar.maskKeyframeAddRequested(uuid)
            }
        }
    }

    // ---- Tracks popup: one flag per click, then it closes.
    Popup {
        id: visibilityPopup
        objectName: "visibilityPopup"
        parent: Overlay.overlay
        width: 160
        padding: 0
        topPadding: 6
        bottomPadding: 6
        // Modal without a dim: a press outside only closes it, so the press
        // on the Tracks button that closes it never becomes a click that
        // opens it again.
        modal: true
        dim: false
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

        onAboutToShow: {
            const p = tracksBtn.mapToItem(parent, 0, tracksBtn.height + 6)
            x = Math.round(p.x)
            y = Math.round(p.y)
        }

        background: Item {
            Rectangle {
                id: popupCard
                anchors.fill: parent
                color: "#26292F"
                radius: 12
                border.width: 1
                border.color: "#0F000000"
                layer.enabled: true
            }
            DropShadow {
                anchors.fill: popupCard
                source: popupCard
                z: -1
                color: "#2E000000"
                radius: 8
                samples: 17
                verticalOffset: 4
                horizontalOffset: 0
                transparentBorder: true
            }
        }

        contentItem: Column {
            width: visibilityPopup.availableWidth

            VisibilityRow {
                objectName: "musicRow"
                label: bar._tr("ui_element.music_track")
                active: !!bar.controlBarVM && bar.controlBarVM.musicTrackVisible === true
                onToggled: {
                    bar.controlBarVM.setMusicTrackVisible(!active)
                    visibilityPopup.close()
                }
            }
            VisibilityRow {
                objectName: "textRow"
                label: bar._tr("ui_element.text_track")
                active: !!bar.controlBarVM && bar.controlBarVM.textTrackVisible === true
                onToggled: {
                    bar.controlBarVM.setTextTrackVisible(!active)
                    visibilityPopup.close()
                }
            }
            VisibilityRow {
                objectName: "pipRow"
                label: bar._tr("ui_element.pip_track")
                active: !!bar.controlBarVM && bar.controlBarVM.photoTrackVisible === true
                onToggled: {
                    bar.controlBarVM.setPhotoTrackVisible(!active)
                    visibilityPopup.close()
                }
            }
        }
    }

    // A chosen subtitle file reaches the editor view model as a local path.
    function _onSubtitleFileChosen(url) {
        const path = PathUtils.urlToLocalPath(url)
        if (path && editorVM)
            editorVM.importSubtitleFile(path)
    }

    FilePickerDialog {
        id: importSubtitleDialog
        objectName: "importSubtitleDialog"
        title: typeof i18n !== "undefined" && i18n ? i18n.tr("file_dialog.title.import_subtitles") : ""
        kind: "subtitle"
        onAccepted: bar._onSubtitleFileChosen(selectedFile)
    }
}
