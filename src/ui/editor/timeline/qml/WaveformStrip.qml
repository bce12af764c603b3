import QtQuick
import QtQuick.Window
import JX

// The audio waveform of one media file over a range of source time: one
// bitmap from the "jxwave" provider, drawn at physical-pixel resolution over
// the visible part of the strip (widened to a 1024 px grid so small scrolls
// keep the same picture), mirrored for reversed clips. The file path travels
// percent-encoded, so names with '?', '#', '%' or '&' reach the provider whole.
Item {
    id: root

    required property string assetPath
    required property real mediaBeginUs
    required property real mediaDurationUs
    property bool reverse: false
    property color tint: "transparent"
    property color bgFill: "transparent"
    property int barWidthPx: 1
    property int barPitchPx: 1
    property real windowLeftPx: 0
    property real windowWidthPx: 0
    property real logicalWidthPx: 0

    property int _version: 0
    readonly property real _dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1.0
    readonly property real _mapWidth: logicalWidthPx > 0 ? logicalWidthPx : width
    readonly property bool _winActive: windowWidthPx > 0
    readonly property real _tilePx: 1024
    readonly property real _winL: _winActive ? Math.max(0, Math.floor(Math.max(0, windowLeftPx) / _tilePx) * _tilePx) : 0
    readonly property real _winR: _winActive
        ? Math.min(_mapWidth, Math.ceil((windowLeftPx + windowWidthPx) / _tilePx) * _tilePx) : _mapWidth
    readonly property real _winW: Math.max(0, _winR - _winL)
    readonly property real _f0: _mapWidth > 0 ? _winL / _mapWidth : 0.0
    readonly property real _f1: _mapWidth > 0 ? _winR / _mapWidth : 1.0
    readonly property real _subBeginUs: reverse ? mediaBeginUs + (1 - _f1) * mediaDurationUs
                                                : mediaBeginUs + _f0 * mediaDurationUs
    readonly property real _subDurUs: (_f1 - _f0) * mediaDurationUs
    readonly property int _imgW: Math.min(Math.max(1, Math.floor(_winW * _dpr + 0.5)), 8192)
    readonly property int _imgH: Math.max(1, Math.floor(height * _dpr + 0.5))
    // The pictogram cache's key: the path exactly as the session knows it.
    readonly property string _pictogramKey: assetPath
    readonly property string _assetPathForUrl: encodeURIComponent(assetPath).replace(/%2F/g, "/")
    readonly property string _tintQuery: Qt.colorEqual(tint, "transparent") ? ""
        : "&color=" + _hex2(tint.r) + _hex2(tint.g) + _hex2(tint.b) + _hex2(tint.a)
    readonly property bool _useWaveCache: assetPath !== "" && mediaDurationUs > 0 && width > 0 && height > 0
        && _winW > 0 && _subDurUs > 0
    readonly property string _url: _useWaveCache
        ? "image://jxwave/" + _assetPathForUrl + "?us=" + Math.floor(_subBeginUs) + "&dur=" + Math.floor(_subDurUs)
          + "&w=" + _imgW + "&h=" + _imgH + "&v=" + _version + "&barW=" + barWidthPx + "&pitch=" + barPitchPx
          + _tintQuery
        : ""

    function _hex2(n) {
        const v = Math.max(0, Math.min(255, Math.floor(n * 255 + 0.5)))
        return (v < 16 ? "0" : "") + v.toString(16)
    }

    function _ensurePictogram() {
        if (_useWaveCache)
            EditorSession.requestPictogram(_pictogramKey)
    }

    property bool _completed: false
    Component.onCompleted: {
        _completed = true
        _ensurePictogram()
    }
    onAssetPathChanged: {
        if (_completed)
            _ensurePictogram()
    }

    Connections {
        target: EditorSession
        ignoreUnknownSignals: true
        function onPictogramReady(absPath) {
            if (absPath === root._pictogramKey)
                root._version++
        }
    }

    Rectangle {
        anchors.fill: parent
        z: -1
        visible: !Qt.colorEqual(root.bgFill, "transparent")
        color: root.bgFill
    }

    Image {
        id: wave
        objectName: "waveImage"
        x: root._winL
        y: 0
        width: root._winW
        height: root.height
        fillMode: Image.Stretch
        asynchronous: false
        smooth: false
        cache: false
        sourceSize: Qt.size(root._imgW, root._imgH)
        visible: root._useWaveCache
        source: root._url
        transform: Scale {
            xScale: root.reverse ? -1 : 1
            origin.x: root._winW / 2
        }
    }
}
