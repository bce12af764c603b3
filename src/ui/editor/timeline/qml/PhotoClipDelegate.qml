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
    // The model hands a ready file URL with the thumbnail version as its query.
    readonly property url _thumbUrl: thumbPath

    sliceKind: "photo"
    _trimFlag: trim
    _rowIndex: index
    // A main-lane photo selects in the colour of the video slices beside it.
    readonly property color _accentColor: useMainTrackLayout ? Theme.timelineClipSelected : Theme.timelineClipSelectedPhoto
    // The row-level trim hit layer finds a main-lane photo's pills under these names.
    readonly property Item mainTrimLeftHandle: trimLeftHandle
    readonly property Item mainTrimRightHandle: trimRightHandle
    selectionColor: _accentColor
    body.color: _pipBodyMode ? Theme.trackPipBgFilled : _tiledStripActive ? Theme.clipBg : Theme.clipNormal

    readonly property int _cellPitch: Theme.clipFrameWidth
    readonly property int _cellQuad: Theme.clipFrameWidth - 1
    readonly property real _pipThumbInset: _pipBodyMode ? 4 * height / 30 : 0
    readonly property real _pipThumbSize: Math.max(0, height - 2 * _pipThumbInset)

    // Overlay row: one square at the left end, the duration beside it; as a
    // card the picture fills the body.
    Image {
        id: photoThumb
        objectName: "photoThumb"
        x: photo._pipThumbInset
        y: photo._pipThumbInset
        width: photo._pipBodyMode ? photo._pipThumbSize : photo.body.width
        height: photo._pipBodyMode ? photo._pipThumbSize : photo.body.height
        visible: !photo._tiledStripActive && photo.thumbPath !== "" && status === Image.Ready
        fillMode: photo._pipBodyMode ? Image.PreserveAspectFit : Image.PreserveAspectCrop
        asynchronous: true
        mipmap: true
        sourceSize: Qt.size(256, 256)
        source: photo._tiledStripActive ? "" : photo._thumbUrl
    }

    Text {
        id: pipDurationLabel
        objectName: "pipDurationLabel"
        x: photoThumb.x + photoThumb.width + 4
        anchors.verticalCenter: parent.verticalCenter
        visible: photo._pipBodyMode && photo.body.width >= photoThumb.x + photoThumb.width + implicitWidth + 4
        text: (photo.durationMs / 1000).toFixed(2)
        color: Theme.clipDurationLabelColor
        font.family: Theme.fontFamily
        font.pixelSize: 8
    }

    // Main lane: 40 px cells on a 41 px pitch from the slice's left edge and
    // a trailing part-cell. Only the cells that can be on screen are made: a
    // long photo at a close zoom would otherwise make thousands of images.
    Item {
        id: tiledStrip
        objectName: "tiledStrip"
        visible: photo._tiledStripActive
        width: photo.body.width
        height: photo.body.height

        readonly property int _stripWidth: Math.max(0, Math.floor(width))
        readonly property int _fullCount: Math.max(0, Math.floor(_stripWidth / photo._cellPitch))
        readonly property int _residual: _stripWidth - _fullCount * photo._cellPitch
        readonly property int _seamPx: photo._cellPitch - photo._cellQuad
        readonly property int _trailingWidth: _residual > _seamPx ? Math.min(_residual, photo._cellQuad) : 0
        readonly property real _cellY: Math.max(0, (height - photo._cellQuad) / 2)
        readonly property real _winLeft: Math.max(0, photo._vpRelLeftPx)
        readonly property real _winRight: photo.timelineVM
            ? Math.min(_stripWidth, photo._vpRelLeftPx + Number(photo.timelineVM.viewportWidthPx)) : _stripWidth
        readonly property int firstCell: Math.min(_fullCount, Math.max(0, Math.floor(_winLeft / photo._cellPitch)))
        readonly property int cellCount: visible && _winRight > _winLeft
            ? Math.max(0, Math.min(_fullCount, Math.ceil(_winRight / photo._cellPitch)) - firstCell) : 0

        Repeater {
            model: tiledStrip.cellCount
            delegate: Image {
                required property int index
                objectName: "stripCell"
                x: (tiledStrip.firstCell + index) * photo._cellPitch
                y: tiledStrip._cellY
                width: photo._cellQuad
                height: photo._cellQuad
                visible: status === Image.Ready
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                mipmap: true
                sourceSize: Qt.size(256, 256)
                source: photo._thumbUrl
            }
        }

        // The trailing part-cell shows the left columns of the picture.
        Item {
            objectName: "trailingCell"
            x: tiledStrip._fullCount * photo._cellPitch
            y: tiledStrip._cellY
            width: tiledStrip._trailingWidth
            height: photo._cellQuad
            clip: true
            visible: width > 0
            Image {
                width: photo._cellQuad
                height: photo._cellQuad
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                sourceSize: Qt.size(256, 256)
                source: parent.visible && tiledStrip.visible ? photo._thumbUrl : ""
            }
        }
    }

    FxTag {
        objectName: "fxTag"
        active: photo.useMainTrackLayout && !photo._cardMode
        fxLocalStartMs: photo.fxLocalStartMs
        fxLengthMs: photo.fxLengthMs
        clipDurationMs: photo.durationMs
        clipWidth: photo.width
        rowHeight: photo.height
    }

    // On the slice itself, outside the body: neither cut to the row nor
    // faded with the body; it dims at once while another clip has trim focus.
    Rectangle {
        id: photoDurationBadge
        objectName: "photoDurationBadge"
        parent: photo
        visible: photo._tiledStripActive && 4 + width + 4 <= photo.width
        opacity: photo._trimClipId !== "" && !photo.trim ? 0.4 : 1.0
        x: 4
        y: photo.height - height - 4
        width: photoDurationText.implicitWidth + 10
        height: 11
        radius: 2
        color: Theme.clipBadgeBg
        Text {
            id: photoDurationText
            objectName: "photoDurationText"
            anchors.centerIn: parent
            text: (photo.durationMs / 1000).toFixed(2)
            color: Theme.clipBadgeText
            font.family: Theme.fontFamily
            font.pixelSize: 8
            font.bold: true
        }
    }
}
