import QtQuick
import JX

// A photo on an overlay row (a flat strip with a small thumbnail and its
// duration) or on the main video lane (a strip of 40 px thumbnail cells, a
// square card while the main lane is reordered). Shares the slice frame and
// gesture with the music and text slices; on the main lane a move starts
// only after the hold and a click near either edge acts on the junction.
OverlaySliceFrame {
    id: photo

    required property int index
    required property string assetPath
    required property string thumbPath
    required property bool trim
    required property real fxLocalStartMs
    required property real fxLengthMs
    required property int thumbVersion

    readonly property bool _pipBodyMode: !useMainTrackLayout && !_cardMode
    readonly property bool _tiledStripActive: useMainTrackLayout && !_cardMode
    // The thumbnail as a file URL with its version, whatever the file name holds.
    readonly property url _thumbUrl: thumbPath === "" ? "" : PathUtils.fileUrlWithQuery(thumbPath, "v=" + thumbVersion)

    sliceKind: "photo"
    _trimFlag: trim
    _rowIndex: index
    selectionColor: useMainTrackLayout ? Theme.timelineClipSelected : Theme.timelineClipSelectedPhoto
    body.color: _pipBodyMode ? Theme.trackPipBgFilled : _tiledStripActive ? Theme.clipBg : Theme.clipNormal
    body.opacity: _dimmed ? 0.4 : 1.0

    // Overlay row: one square at the left end, the duration beside it.
    Image {
        id: photoThumb
        objectName: "photoThumb"
        visible: photo._pipBodyMode || photo._cardMode
        readonly property real side: photo._cardMode ? photo.height : photo.height * 2 / 3
        x: photo._cardMode ? 0 : (photo.height - side) / 2
        y: photo._cardMode ? 0 : (photo.height - side) / 2
        width: side
        height: side
        fillMode: photo._cardMode ? Image.PreserveAspectCrop : Image.PreserveAspectFit
        asynchronous: true
        sourceSize: Qt.size(256, 256)
        source: visible ? photo._thumbUrl : ""
    }

    Text {
        id: pipDurationLabel
        objectName: "pipDurationLabel"
        visible: photo._pipBodyMode
        x: photoThumb.x + photoThumb.width + 4
        anchors.verticalCenter: parent.verticalCenter
        text: (photo.durationMs / 1000).toFixed(2)
        color: Theme.clipDurationLabelColor
        font.family: Theme.fontFamily
        font.pixelSize: 8
    }

    // Main lane: 40 px cells on a 41 px pitch from the slice's left edge,
    // made only for the part of the slice that can be on screen.
    Item {
        id: tiledStrip
        objectName: "tiledStrip"
        visible: photo._tiledStripActive
        width: Math.max(0, Math.floor(photo.width))
        height: photo.height
        readonly property int pitch: 41
        readonly property real _winLeft: Math.max(0, photo._vpRelLeftPx)
        readonly property real _winRight: photo.timelineVM
            ? Math.min(width, photo._vpRelLeftPx + Number(photo.timelineVM.viewportWidthPx)) : width
        readonly property int firstCell: Math.max(0, Math.floor(_winLeft / pitch))
        readonly property int cellCount: visible && _winRight > _winLeft
                                         ? Math.max(0, Math.ceil(_winRight / pitch) - firstCell) : 0
        Repeater {
            model: tiledStrip.cellCount
            delegate: Image {
                required property int index
                readonly property int cell: tiledStrip.firstCell + index
                x: cell * tiledStrip.pitch
                width: Math.min(40, tiledStrip.width - x)
                height: 40
                visible: width > 0
                fillMode: Image.PreserveAspectCrop
                horizontalAlignment: Image.AlignLeft
                asynchronous: true
                sourceSize: Qt.size(256, 256)
                source: photo._thumbUrl
            }
        }
    }

    Rectangle {
        id: photoDurationBadge
        objectName: "photoDurationBadge"
        visible: photo._tiledStripActive && photo.width >= width + 8
        x: 4
        y: photo.height - height - 4
        width: photoDurationText.implicitWidth + 6
        height: 11
        radius: 2
        color: Theme.clipBadgeBg
        Text {
            id: photoDurationText
            anchors.centerIn: parent
            text: (photo.durationMs / 1000).toFixed(2)
            color: Theme.clipBadgeText
            font.family: Theme.fontFamily
            font.pixelSize: 8
            font.bold: true
        }
    }
}
