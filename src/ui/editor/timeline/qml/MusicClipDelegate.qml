import QtQuick
import JX

// A music, sound-effect or voice-over item on an audio track: the shared
// slice frame with a body in its kind's colours, the waveform of the part of
// the slice that is on screen, and the name and duration labels.
OverlaySliceFrame {
    id: music

    required property string assetPath
    required property real volume
    required property real fadeInMs
    required property real fadeOutMs
    required property string name
    required property real mediaBeginUs
    required property real mediaDurationUs
    required property int audioType

    readonly property bool _isVoice: audioType === 2
    readonly property bool _isSoundFx: audioType === 1
    readonly property color _bodyFill: _isVoice ? Theme.trackVoiceFill : _isSoundFx ? Theme.trackSoundFxFill : Theme.trackBgmFill
    readonly property color _titleColor: _isVoice ? Theme.trackVoiceTitle : _isSoundFx ? Theme.trackSoundFxTitle : Theme.trackBgmTitle
    readonly property color _selectionBorder: _isVoice ? Theme.trackVoiceBorder
                                              : _isSoundFx ? Theme.trackSoundFxBorder : Theme.trackBgmBorder
    readonly property bool _useWaveCache: assetPath !== "" && mediaDurationUs > 0

    // The on-screen span of the slice in slice-local pixels; an empty window
    // for a slice wholly off screen, which then asks for no waveform at all.
    // The window follows the slice's target width, not the animated one, so
    // the source span it asks for matches its pixels once the width settles.
    readonly property real _waveWindowLeftPx: Math.max(0, Math.min(_logicalWidthPx, _vpRelLeftPx))
    readonly property real _waveWindowWidthPx: timelineVM
        ? Math.max(0, Math.min(_logicalWidthPx, _vpRelLeftPx + Number(timelineVM.viewportWidthPx)) - _waveWindowLeftPx) : 0
    // A folded track of several lanes has no room for the waveform.
    readonly property bool _waveShown: _useWaveCache && (_expandedDisplay || _trackLaneCount === 1)

    sliceKind: "music"
    selectionColor: _selectionBorder
    body.color: _bodyFill

    Image {
        id: musicWaveform
        objectName: "musicWaveform"
        x: music._waveWindowLeftPx
        width: music._waveWindowWidthPx
        height: parent.height
        visible: music._waveShown && music._waveWindowWidthPx > 0
        cache: false
        source: {
            if (!visible || !(music._logicalWidthPx > 0))
                return ""
            const wDev = Math.min(8192, Math.round(width * music._dpr))
            const usPerPx = music.mediaDurationUs / music._logicalWidthPx
            const startUs = Math.round(music.mediaBeginUs + usPerPx * x)
            const durUs = Math.round(usPerPx * width)
            const c = music._titleColor
            const hex = v => ("0" + Math.round(v * 255).toString(16)).slice(-2)
            return "image://jxwave/" + encodeURIComponent(music.assetPath) + "?us=" + startUs + "&dur=" + durUs
                   + "&w=" + wDev + "&h=" + Math.round(height * music._dpr) + "&color=" + hex(c.r) + hex(c.g)
                   + hex(c.b) + "80"
        }
    }

    // The fade ramps shade the waveform and whatever label lies over them.
    FadeEnvelopeOverlay {
        id: fadeOverlay
        objectName: "fadeOverlay"
        anchors.fill: parent
        z: 1
        clipDurationUs: music.mediaDurationUs
        fadeInUs: music.fadeInMs * 1000
        fadeOutUs: music.fadeOutMs * 1000
        visible: music._waveShown && (music.fadeInMs > 0 || music.fadeOutMs > 0)
    }

    Rectangle {
        objectName: "placeholderStripe"
        visible: !music._useWaveCache && width > 0
        anchors.centerIn: parent
        width: parent.width - 16
        height: 1
        color: music._titleColor
        opacity: 0.25
    }

    Text {
        id: nameLabel
        objectName: "nameLabel"
        anchors.left: parent.left
        anchors.leftMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        text: music._isVoice ? i18n.tr("record.panel_title") : music.name
        color: music._titleColor
        font.family: Theme.fontFamily
        font.pixelSize: 9
    }

    Text {
        id: durationLabel
        objectName: "durationLabel"
        anchors.left: nameLabel.right
        anchors.leftMargin: 6
        anchors.verticalCenter: nameLabel.verticalCenter
        text: (music.durationMs / 1000).toFixed(2)
        color: Theme.clipDurationLabelColor
        font.family: Theme.fontFamily
        font.pixelSize: 8
        visible: music.body.width >= nameLabel.x + nameLabel.implicitWidth + 6 + implicitWidth + 6
    }
}
