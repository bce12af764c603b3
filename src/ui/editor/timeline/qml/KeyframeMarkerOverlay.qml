import QtQuick
import QtQuick.Window
import JX

// The keyframes of one timeline clip as markers along it. A click on a marker
// seeks to its keyframe and gives the clip trim focus; a horizontal drag
// retimes the keyframe through the keyframe controller, one edit at release.
// The overlay holds only a copy of the list it shows: it asks the session's
// keyframe controller for it, or, where the session has none, takes the
// list its clip delegate hands over in `keyframeTimes`.
Item {
    id: overlay

    property string clipId: ""
    property real clipStartMs: 0
    property real pxPerMs: 0
    property bool selected: false
    property bool expandedDisplay: true
    property bool dotWhenUnselected: false
    property bool mainTrackIconStyle: false
    property color accentColor: "#FFCC01"
    property real markerWidth: 16
    property real markerHeight: 20
    // Rows of {timeMs, isCurve, isBoundary}, used while the session offers no
    // keyframe controller.
    property var keyframeTimes: []

    // A keyframe controller to use in place of the session's.
    property var keyframeController: null
    property real _dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1.0

    z: 0.5
    clip: true

    KeyframeRowsModel {
        id: _keyframeTimesModel
        keyframeController: overlay.keyframeController
        onControllerChanged: overlay._refreshKeyframeTimes()
    }

    function _refreshKeyframeTimes() { _keyframeTimesModel.reload(clipId, keyframeTimes) }

    Component.onCompleted: _refreshKeyframeTimes()
    onClipIdChanged: _refreshKeyframeTimes()
    onKeyframeTimesChanged: _refreshKeyframeTimes()

    Connections {
        target: EditorSession
        ignoreUnknownSignals: true
        function onSliceTopologyChanged() { overlay._refreshKeyframeTimes() }
    }

    Repeater {
        id: markers
        model: _keyframeTimesModel

        delegate: KeyframeMarker {
            hostWidth: overlay.width
            hostHeight: overlay.height
            clipId: overlay.clipId
            clipStartMs: overlay.clipStartMs
            pxPerMs: overlay.pxPerMs
            controller: _keyframeTimesModel.controller
            accentColor: overlay.accentColor
            dpr: overlay._dpr
            selected: overlay.selected
            collapsed: !overlay.expandedDisplay
            dotWhenUnselected: overlay.dotWhenUnselected
            mainStyle: overlay.mainTrackIconStyle
            threeLayer: overlay.mainTrackIconStyle
            bigBoxWhenFilled: overlay.mainTrackIconStyle
            boxWidth: overlay.markerWidth
            boxHeight: overlay.markerHeight
        }
    }
}
