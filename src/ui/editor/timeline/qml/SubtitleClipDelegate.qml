import QtQuick
import JX

// A text or subtitle item on a text track: the shared slice frame with a body
// in the text or the automatic-caption colours, the first line of the text,
// the duration of a typed text, and a one-device-pixel seam at its right end
// so that two abutting cues read as two. A right click opens its menu.
OverlaySliceFrame {
    id: subtitle

    required property string content
    required property bool autoCaptionGenerated

    readonly property color _bodyColor: autoCaptionGenerated ? Theme.trackSubtitleAutoCaptionBg : Theme.trackTextBg
    readonly property color _selectedBorderColor: autoCaptionGenerated ? Theme.trackSubtitleAutoCaptionBorder
                                                                       : Theme.timelineClipSelectedText
    readonly property real _bodySeamPx: Math.round(Theme.clipBodySeamPx * _dpr) / _dpr

    sliceKind: "subtitle"
    selectionColor: _selectedBorderColor
    body.color: _bodyColor
    body.width: Math.max(1, width - _bodySeamPx)

    Text {
        id: textLabel
        objectName: "textLabel"
        anchors.left: parent.left
        anchors.leftMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        text: subtitle.content === "" ? i18n.tr("message.text") : String(subtitle.content).split("\n")[0]
        color: subtitle.autoCaptionGenerated ? Theme.trackSubtitleAutoCaptionBorder : Theme.trackTextTitle
        font.family: Theme.fontFamily
        font.pixelSize: 8
        font.bold: true
    }

    // A right click opens the caption's menu; left presses pass on to the
    // frame's move and click gesture.
    MouseArea {
        objectName: "captionMenuArea"
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: (event) => captionMenu.openAt(event.x, event.y)
    }

    CaptionClipMenu {
        id: captionMenu
        clipId: subtitle.id
        playheadInside: {
            const ms = Number(EditorSession.playheadMs)
            return subtitle.startMs < ms && ms < subtitle.startMs + subtitle.durationMs
        }
    }

    Text {
        id: durationLabel
        objectName: "durationLabel"
        anchors.left: textLabel.right
        anchors.leftMargin: 6
        anchors.verticalCenter: textLabel.verticalCenter
        text: (subtitle.durationMs / 1000).toFixed(2)
        color: Theme.clipDurationLabelColor
        font.family: Theme.fontFamily
        font.pixelSize: 8
        visible: !subtitle.autoCaptionGenerated
                 && subtitle.body.width >= textLabel.x + textLabel.implicitWidth + 6 + implicitWidth + 6
    }
}
