pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import JX

// The fade sheet: the audio fade-in and fade-out lengths of one clip (a video
// slice or a music item) over its waveform. The sheet keeps no edit state:
// every slider tick is a live write through the view model, a release plays
// the audition, and cancel, confirm and apply-to-all close it through the
// view model. The strip under the fixed playhead line follows the playhead;
// dragging it scrubs.
Rectangle {
    id: root

    required property FadePanelViewModel vm

    readonly property real pxPerSecond: 50
    readonly property real contentBandWidth: Math.min(820, width - 80) * 2 / 3
    readonly property real stripBandWidth: width
    readonly property real devicePixelRatio: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1.0
    readonly property real openPlayheadMs: root.vm.isOpen ? root.vm.clipStartMs : 0
    readonly property real elapsedSeconds: Math.max(0, (EditorSession.playheadMs - openPlayheadMs) / 1000)
    readonly property string playGlyph: EditorSession.playing ? "pause" : "play"

    // 0 while open, 1 while closed; the Behavior slides it, and skips the
    // value the sheet is created with, so a sheet made while open shows at once.
    property real _openOffset: root.vm.isOpen ? 0.0 : 1.0
    property bool _prevOpen: root.vm.isOpen

    // The clock text of a time in seconds: "s.cc" below a minute, else
    // "m:ss.cc". Whole centiseconds are taken first, so binary fractions
    // such as 0.29 do not print one hundredth low.
    function formatTime(secs) {
        const totalCs = Math.floor(Math.round(Math.max(0, secs) * 1000) / 10)
        const m = Math.floor(totalCs / 6000)
        const s = Math.floor(totalCs / 100) % 60
        const cs = totalCs % 100
        const decimals = "." + (cs < 10 ? "0" : "") + cs
        if (m > 0)
            return m + ":" + (s < 10 ? "0" : "") + s + decimals
        return s + decimals
    }

    objectName: "fadePanel"
    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    height: parent ? parent.height : 0
    y: _openOffset * height
    color: Theme.bgPanel
    enabled: root.vm.isOpen

    Behavior on _openOffset {
        NumberAnimation {
            id: slideAnim
            duration: 280
            easing.type: Easing.OutCubic
        }
    }

    Connections {
        target: root.vm
        function onStateChanged() {
            const o = root.vm.isOpen
            // A sheet reopened for another clip shows that clip's strip at
            // the current elapsed time.
            if (o !== root._prevOpen && o)
                flick.contentX = stripArea._contentXFromElapsed()
            root._prevOpen = o
        }
    }

    // Swallows presses and hovers on the sheet's empty parts.
    MouseArea {
        id: backdrop
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
    }

    Rectangle {
        id: topBorder
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: 1
        color: Theme.separator
    }

    Text {
        id: title
        anchors.top: topBorder.bottom
        anchors.topMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        text: i18n.tr("message.fade")
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: 14
        font.bold: true
    }

    Row {
        objectName: "fadeTimeReadout"
        anchors.top: topBorder.bottom
        anchors.topMargin: 13
        anchors.left: parent.left
        anchors.leftMargin: 16

        Text {
            objectName: "fadeElapsed"
            text: root.formatTime(Math.min(root.elapsedSeconds, root.vm.clipDurationSeconds))
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 10
        }
        Text {
            objectName: "fadeTotal"
            text: " / " + root.formatTime(root.vm.clipDurationSeconds)
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 10
        }
    }

    // ---- The strip band: the clip's waveform on an amber strip with its
    // fade envelope and a ruler, moving under a fixed playhead line.
    Item {
        id: stripArea
        objectName: "fadeStripArea"

        readonly property real centerX: width / 2
        property bool _scrubbing: false
        property bool _pressWasPlaying: false
        readonly property real stripHeight: 56
        readonly property real rulerHeight: 16
        readonly property real bundleGap: 2
        readonly property real bundleHeight: stripHeight + bundleGap + rulerHeight
        readonly property real bundleY: Math.max(0, (height - bundleHeight) / 2)

        function _contentXFromElapsed() {
            return root.elapsedSeconds * root.pxPerSecond
        }
        function _seekMsFromContentX(cx) {
            const sec = Math.max(0, Math.min(root.vm.clipDurationSeconds, cx / root.pxPerSecond))
            return Math.floor(root.openPlayheadMs + sec * 1000 + 0.5)
        }
        // Ends a gesture whose end the flick never reported (focus taken
        // away mid-drag): stops any glide and resumes what the drag paused.
        function _endInterruptedScrub() {
            if (!stripArea._scrubbing)
                return
            flick.cancelFlick()
            stripArea._scrubbing = false
            if (stripArea._pressWasPlaying)
                root.vm.resumeToClipEnd()
            stripArea._pressWasPlaying = false
        }

        anchors.top: title.bottom
        anchors.topMargin: 18
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.stripBandWidth
        height: 96
        clip: true

        // Placed by its own binding, snapped to physical pixels; no layer:
        // a long clip is wider than the largest texture the GPU takes.
        Item {
            id: stripGroup
            objectName: "fadeStripGroup"
            y: 0
            height: stripArea.height
            x: Math.floor((stripArea.centerX - flick.contentX) * root.devicePixelRatio + 0.5) / root.devicePixelRatio
            width: Math.max(1, Math.floor(root.vm.clipDurationSeconds * root.pxPerSecond + 0.5))

            Rectangle {
                id: yellowStrip
                objectName: "fadeYellowStrip"
                anchors.left: parent.left
                anchors.right: parent.right
                y: stripArea.bundleY
                height: stripArea.stripHeight
                radius: 2
                color: Theme.timelineWaveformSelectedBg

                WaveformStrip {
                    id: panelWaveform
                    objectName: "fadeWaveform"
                    anchors.fill: parent
                    anchors.margins: 1
                    assetPath: root.vm.assetPath
                    mediaBeginUs: root.vm.mediaBeginUs
                    mediaDurationUs: root.vm.mediaDurationUs
                    tint: Theme.timelineWaveformSelectedBar
                    visible: root.vm.assetPath !== "" && root.vm.mediaDurationUs > 0
                }
                FadeEnvelopeOverlay {
                    objectName: "fadeEnvelope"
                    anchors.fill: parent
                    anchors.margins: 1
                    z: 1
                    clipDurationUs: root.vm.clipDurationSeconds * 1000000
                    fadeInUs: root.vm.fadeInSeconds * 1000000
                    fadeOutUs: root.vm.fadeOutSeconds * 1000000
                    visible: panelWaveform.visible && (root.vm.fadeInSeconds > 0 || root.vm.fadeOutSeconds > 0)
                }
            }

            Repeater {
                objectName: "fadeRuler"
                model: Math.floor(root.vm.clipDurationSeconds) + 1

                Item {
                    required property int index
                    x: index * root.pxPerSecond
                    y: stripArea.bundleY + stripArea.stripHeight + stripArea.bundleGap
                    width: 1
                    height: stripArea.rulerHeight

                    Rectangle {
                        width: 1
                        height: 4
                        color: Theme.textPrimary
                        opacity: 0.55
                    }
                    Text {
                        y: 6
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: parent.index
                        color: Theme.textPrimary
                        opacity: 0.55
                        font.family: Theme.fontFamily
                        font.pixelSize: 9
                    }
                }
            }
        }

        Rectangle {
            id: playhead
            objectName: "fadePlayhead"
            x: stripArea.centerX - 1
            width: 2
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            color: "white"
        }

        // Carries nothing visible: only the dragged and gliding position.
        Flickable {
            id: flick
            objectName: "fadeStripFlick"
            anchors.fill: parent
            contentWidth: width + root.vm.clipDurationSeconds * root.pxPerSecond
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds

            Component.onCompleted: contentX = stripArea._contentXFromElapsed()

            onContentXChanged: {
                if (root.vm.clipDurationSeconds <= 0)
                    return
                const nextMs = stripArea._seekMsFromContentX(contentX)
                if (nextMs !== EditorSession.playheadMs)
                    EditorSession.playback.seek(nextMs)
            }
            onMovementStarted: {
                stripArea._scrubbing = true
                stripArea._pressWasPlaying = EditorSession.playing
                if (stripArea._pressWasPlaying)
                    EditorSession.playback.pause()
            }
            onMovementEnded: {
                stripArea._scrubbing = false
                // Through the view model, which lets playback run to the
                // clip's end rather than to an old audition stop.
                if (stripArea._pressWasPlaying)
                    root.vm.resumeToClipEnd()
                stripArea._pressWasPlaying = false
            }
        }

        Connections {
            target: EditorSession
            function onPlayheadMsChanged() {
                if (!root.vm.isOpen || stripArea._scrubbing)
                    return
                flick.contentX = stripArea._contentXFromElapsed()
            }
        }
        Connections {
            target: root.Window.window
            function onActiveChanged() {
                if (!root.Window.active)
                    stripArea._endInterruptedScrub()
            }
        }
    }

    ColumnLayout {
        id: rows
        anchors.top: stripArea.bottom
        anchors.topMargin: 22
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.contentBandWidth
        spacing: 12

        FadeRow {
            objectName: "fadeInRow"
            Layout.fillWidth: true
            label: i18n.tr("message.fade_in")
            value: root.vm.fadeInSeconds
            maxValue: root.vm.maxFadeSeconds
            onCommitted: seconds => root.vm.setFadeIn(seconds)
            onCommitFinal: root.vm.auditionFadeIn()
        }
        FadeRow {
            objectName: "fadeOutRow"
            Layout.fillWidth: true
            label: i18n.tr("message.fade_out")
            value: root.vm.fadeOutSeconds
            maxValue: root.vm.maxFadeSeconds
            onCommitted: seconds => root.vm.setFadeOut(seconds)
            onCommitFinal: root.vm.auditionFadeOut()
        }
    }

    Item {
        id: actionBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 48

        RowLayout {
            anchors.centerIn: parent
            spacing: 36

            GlyphButton {
                objectName: "fadeCancel"
                glyph: "x"
                onClicked: root.vm.cancel()
            }
            GlyphButton {
                objectName: "fadePlay"
                glyph: root.playGlyph
                onClicked: root.vm.togglePlay()
            }
            ApplyToAllButton {
                objectName: "fadeApplyAll"
                color: "transparent"
                onClicked: root.vm.applyToAll()
            }
            GlyphButton {
                objectName: "fadeConfirm"
                glyph: "check"
                onClicked: root.vm.confirm()
            }
        }
    }

    // One fade length: label, slider and the length in seconds. Each tick
    // of a drag is `committed`; the release is `commitFinal`, once per
    // gesture, with the value the pointer left.
    component FadeRow: Item {
        id: row

        property string label
        property real value
        property real maxValue: 0.0
        // The pointer's value in the running gesture; the release commits
        // this, not the model's value, which the binding below no longer shows.
        property real _dragValue: 0

        signal committed(real seconds)
        signal commitFinal(real seconds)

        implicitHeight: 22

        Text {
            id: rowLabel
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: 64
            text: row.label
            color: Theme.textPrimary
            opacity: 0.65
            font.family: Theme.fontFamily
            font.pixelSize: 11
        }

        Slider {
            id: slider
            objectName: row.objectName + "Slider"
            anchors.left: rowLabel.right
            anchors.right: timeLabel.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            implicitHeight: 18
            from: 0
            to: row.maxValue > 0 ? row.maxValue : 0.0001
            stepSize: 0.1

            background: Rectangle {
                x: slider.leftPadding
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                width: slider.availableWidth
                height: 2
                radius: 1
                color: Theme.separator

                Rectangle {
                    width: slider.visualPosition * parent.width
                    height: parent.height
                    radius: 1
                    color: "#E2A93A"
                }
            }
            handle: Rectangle {
                x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                implicitWidth: 10
                implicitHeight: 10
                radius: 5
                color: "white"
            }

            onMoved: {
                row._dragValue = slider.value
                row.committed(slider.value)
            }
            onPressedChanged: {
                if (slider.pressed)
                    row._dragValue = slider.value
                else
                    row.commitFinal(row._dragValue)
            }
        }

        // Follows the model while the handle is not held. RestoreNone: on
        // press the slider keeps its value instead of jumping to `from`.
        Binding {
            target: slider
            property: "value"
            when: !slider.pressed
            value: Math.min(row.value, Math.max(slider.to, 0.0001))
            restoreMode: Binding.RestoreNone
        }

        Text {
            id: timeLabel
            objectName: row.objectName + "Time"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 38
            horizontalAlignment: Text.AlignRight
            text: (slider.pressed ? slider.value : row.value).toFixed(1)
            color: Theme.textPrimary
            opacity: 0.85
            font.family: Theme.fontFamily
            font.pixelSize: 11
        }
    }

    // The sheet's footer button: a 28 px glyph drawn in white.
    component GlyphButton: Item {
        id: btn

        property string glyph

        signal clicked()

        implicitWidth: 28
        implicitHeight: 28
        onGlyphChanged: canvas.requestPaint()

        Canvas {
            id: canvas
            anchors.fill: parent
            antialiasing: true
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.strokeStyle = "white"
                ctx.fillStyle = "white"
                ctx.lineWidth = 1.6
                ctx.lineCap = "round"
                ctx.lineJoin = "round"
                const cx = width / 2
                const cy = height / 2
                if (btn.glyph === "x") {
                    ctx.beginPath()
                    ctx.moveTo(cx - 6, cy - 6)
                    ctx.lineTo(cx + 6, cy + 6)
                    ctx.moveTo(cx + 6, cy - 6)
                    ctx.lineTo(cx - 6, cy + 6)
                    ctx.stroke()
                } else if (btn.glyph === "play") {
                    ctx.beginPath()
                    ctx.moveTo(cx - 4, cy - 6)
                    ctx.lineTo(cx + 6, cy)
                    ctx.lineTo(cx - 4, cy + 6)
                    ctx.closePath()
                    ctx.fill()
                } else if (btn.glyph === "pause") {
                    ctx.fillRect(cx - 5, cy - 6, 3, 12)
                    ctx.fillRect(cx + 2, cy - 6, 3, 12)
                } else if (btn.glyph === "check") {
                    ctx.beginPath()
                    ctx.moveTo(cx - 6, cy)
                    ctx.lineTo(cx - 1, cy + 5)
                    ctx.lineTo(cx + 7, cy - 4)
                    ctx.stroke()
                }
            }
        }
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: btn.clicked()
        }
    }
}
