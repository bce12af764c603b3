import QtQuick
import JX

// The icon band left of the track rows: one cell per visible row, level with
// it, each the row's entry point (import into that kind of track, remove an
// added lane, mute the main video's own sound). Actions leave as signals;
// the column itself only pauses playback and toggles the main track's sound.
Column {
    id: column

    required property var controlBarVM
    required property var timelineVM
    property var audioRowsRepeater: null
    property var subtitleRowsRepeater: null
    property var pipRowsRepeater: null
    property Item mainVideoRowItem: null
    property Item mainVideoAudioRowItem: null

    readonly property var _session: EditorSession
    readonly property bool _isTrimFocused: !!_session && !!_session.trimClipId
    readonly property bool _isMainTrackEmpty: !_session || !(_session.projectDurationMs > 0)
    readonly property int _pipLaneCount: timelineVM ? Math.max(0, timelineVM.videoTrackCount - 1) : 0

    signal addMusicClicked()
    signal addTextClicked(string trackUuid)
    signal addPhotoClicked(string trackUuid)
    signal addVideoClicked()
    signal removeAudioTrackRequested(string trackUuid)
    signal removeSubtitleTrackRequested(string trackUuid)
    // Declared for other surfaces that offer these actions; the column itself
    // never emits them.
    signal addAudioClicked()
    signal addSubtitleTrackClicked()
    signal addPhotoTrackClicked()
    signal removeVideoTrackRequested(string trackUuid)
    signal removePhotoTrackRequested(string trackUuid)

    function _tr(key) {
        return typeof i18n !== "undefined" && i18n ? i18n.tr(key) : key
    }

    // The height of the host's row at `index`, or `fallback` without one.
    function _rowHeight(repeater, index, fallback) {
        if (!repeater)
            return fallback
        const count = repeater.count
        const row = index < count ? repeater.itemAt(index) : null
        return row ? row.height : fallback
    }

    function _pauseFirst() {
        if (_session && _session.playing && _session.playback)
            _session.playback.pause()
    }

    // An added lane's cell removes the lane with everything on it: it says so
    // with its own icon and tooltip and asks before it does.
    function _confirmRemoval(kind, trackUuid) {
        if (!trackUuid)
            return
        removeConfirm.kind = kind
        removeConfirm.trackUuid = trackUuid
        removeConfirm.open()
    }

    function _removeConfirmed() {
        if (removeConfirm.kind === "audio")
            removeAudioTrackRequested(removeConfirm.trackUuid)
        else
            removeSubtitleTrackRequested(removeConfirm.trackUuid)
    }

    width: Theme.trackHeaderColumnWidth
    spacing: Theme.trackRowGap
    enabled: !_isTrimFocused
    opacity: _isTrimFocused ? 0.3 : 1

    Behavior on opacity {
        NumberAnimation { duration: 120; easing.type: Easing.OutQuad }
    }

    component TrackHeaderCell: Item {
        id: cell

        property int rowHeight: Theme.trackRowThin
        property string iconFile: ""
        property int iconSize: 20
        property int boxSize: 20
        property string tooltip: ""
        signal clicked()

        width: column.width
        height: rowHeight

        TrackHeaderButton {
            objectName: "button"
            anchors.centerIn: parent
            iconSource: Theme.iconBase + cell.iconFile
            iconSize: cell.iconSize
            boxSize: cell.boxSize
            tooltip: cell.tooltip
            tooltipAbove: true
            enabled: cell.enabled
            onClicked: cell.clicked()
        }
    }

    Repeater {
        objectName: "audioCells"
        model: column.controlBarVM && column.controlBarVM.musicTrackVisible && column.timelineVM
               ? column.timelineVM.audioTrackCount : 0
        delegate: TrackHeaderCell {
            required property int index
            objectName: "audioCell" + index
            rowHeight: column._rowHeight(column.audioRowsRepeater, index, Theme.trackRowThin)
            iconFile: index === 0 ? "editor/trackheader/music.svg" : "editor/trackheader/remove_track.svg"
            tooltip: column._tr(index === 0 ? "message.add_audio_clips" : "message.remove_track")
            enabled: !column._isMainTrackEmpty
            onClicked: {
                column._pauseFirst()
                if (index === 0)
                    column.addMusicClicked()
                else
                    column._confirmRemoval("audio", column.timelineVM.audioTrackUuidAt(index))
            }
        }
    }

    Repeater {
        objectName: "textCells"
        model: column.controlBarVM && column.controlBarVM.textTrackVisible && column.timelineVM
               ? column.timelineVM.subtitleTrackCount : 0
        delegate: TrackHeaderCell {
            required property int index
            objectName: "textCell" + index
            rowHeight: column._rowHeight(column.subtitleRowsRepeater, index, Theme.trackRowThin)
            iconFile: index === 0 ? "editor/trackheader/text.svg" : "editor/trackheader/remove_track.svg"
            tooltip: column._tr(index === 0 ? "message.add_text_clips" : "message.remove_track")
            enabled: !column._isMainTrackEmpty
            onClicked: {
                column._pauseFirst()
                if (index === 0)
                    column.addTextClicked("")
                else
                    column._confirmRemoval("text", column.timelineVM.subtitleTrackUuidAt(index))
            }
        }
    }

    // The newest lane at the top; with no lane one placeholder cell.
    Repeater {
        objectName: "pipCells"
        model: column.controlBarVM && column.controlBarVM.photoTrackVisible ? Math.max(1, column._pipLaneCount) : 0
        delegate: TrackHeaderCell {
            required property int index
            objectName: "pipCell" + index
            rowHeight: column._rowHeight(column.pipRowsRepeater, index, Theme.trackRowThin)
            iconFile: "editor/trackheader/photo.svg"
            tooltip: column._tr("message.add_pip_clips")
            enabled: !column._isMainTrackEmpty
            onClicked: {
                column._pauseFirst()
                const lanes = column._pipLaneCount
                column.addPhotoClicked(lanes === 0 ? "" : column.timelineVM.videoTrackUuidAt(lanes - index))
            }
        }
    }

    TrackHeaderCell {
        objectName: "videoCell"
        rowHeight: column.mainVideoRowItem ? column.mainVideoRowItem.height : Theme.trackRowMain
        iconFile: "editor/trackheader/video.svg"
        tooltip: column._tr("message.add_main_clips")
        onClicked: {
            column._pauseFirst()
            column.addVideoClicked()
        }
    }

    TrackHeaderCell {
        objectName: "soundCell"
        readonly property bool muted: !!column._session && column._session.mainVideoEmbeddedAudioMuted === true
        visible: !!column.controlBarVM && column.controlBarVM.musicTrackVisible === true
        rowHeight: column.mainVideoAudioRowItem ? column.mainVideoAudioRowItem.height : Theme.trackRowThin
        iconFile: muted ? "editor/trackheader/audio_off.svg" : "editor/trackheader/audio.svg"
        iconSize: 24
        boxSize: 24
        tooltip: column._tr(muted ? "message.unmute" : "message.mute")
        onClicked: {
            column._pauseFirst()
            if (column._session)
                column._session.toggleMainVideoEmbeddedAudioMuted()
        }
    }

    AlertDialog {
        id: removeConfirm
        objectName: "removeTrackConfirm"

        property string kind: ""
        property string trackUuid: ""

        titleText: column._tr("message.remove_track_title")
        messageText: column._tr("message.remove_track_message")
        okText: column._tr("button.delete")
        cancelText: column._tr("button.cancel")
        onAccepted: column._removeConfirmed()
    }
}
