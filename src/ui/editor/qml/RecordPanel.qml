import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import JX

// The voice-over sheet: records voice takes at the playhead and reworks them.
// From top to bottom a hairline, a header with the title and the time
// readout, a mini-timeline around the playhead, the action row (the record
// button with its hint, or Split and Delete while the playhead rests on a
// take of this visit) and a bottom bar with Cancel, Play and Apply. It follows
// `vm` and never writes the project itself.
Rectangle {
    id: root
    objectName: "recordPanel"

    property var vm: null

    readonly property int _idle: 0
    readonly property int _preparing: 1
    readonly property int _recording: 2
    readonly property int _generating: 3
    readonly property color _recordRed: "#F03A3E"
    readonly property var _session: EditorSession
    readonly property real _dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1.0
    // Parked below the host until the view model says the sheet is open.
    property real _openOffset: 1.0
    property bool _prevOpen: false

    // A length moved onto whole physical pixels.
    function snap(v) {
        return Math.round(v * _dpr) / _dpr
    }

    function _tr(key) {
        return typeof i18n !== "undefined" && i18n ? i18n.tr(key) : key
    }

    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    height: parent ? parent.height : 0
    y: _openOffset * height
    color: Theme.bgPanel
    enabled: !!vm && vm.isOpen

    NumberAnimation {
        id: slideAnim
        target: root
        property: "_openOffset"
        duration: 280
        easing.type: Easing.OutCubic
    }

    // Presses, hover and wheel on empty parts of the sheet never reach the
    // timeline beneath; a press takes the keyboard focus.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
        onPressed: root.forceActiveFocus()
    }

    // Slides on the open edges only: the view model reports a state change on
    // every playhead move, so anything else costs one comparison.
    function _followOpen() {
        const o = !!vm && vm.isOpen
        if (o !== _prevOpen) {
            slideAnim.stop()
            slideAnim.to = o ? 0.0 : 1.0
            slideAnim.start()
        }
        _prevOpen = o
    }

    onVmChanged: _followOpen()

    Connections {
        target: root.vm
        function onStateChanged() { root._followOpen() }
    }

    Rectangle {
        id: topBorder
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: root.snap(1)
        color: Theme.separator
    }

    Item {
        id: titleBar
        anchors.top: topBorder.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(600, root.width)
        height: 46

        Text {
            objectName: "recordTitle"
            anchors.centerIn: parent
            text: root._tr("record.panel_title")
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 14
        }
        Text {
            objectName: "recordTimecode"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: root.vm ? root.vm.timecodeText : ""
            color: Theme.textPrimary
            opacity: 0.75
            font.family: Theme.fontFamily
            font.pixelSize: 12
        }
    }

    RecordMiniTimeline {
        id: miniTimelineSlot
        objectName: "recordMiniTimeline"
        anchors.top: titleBar.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(1271, root.width)
        height: Math.max(0, root.height - titleBar.height - topBorder.height - group3Row.height - controlBar.height)
        vm: root.vm
    }

    Item {
        id: group3Row
        objectName: "recordActionRow"

        readonly property int _buttonAreaHeight: 64
        readonly property int _hintTextHeight: 16
        readonly property bool editMode: !!root.vm && root.vm.editClipUuid !== ""
        readonly property bool idleEmpty: !editMode && !!root.vm && root.vm.state === root._idle
        readonly property bool generating: !!root.vm && root.vm.state === root._generating

        anchors.bottom: controlBar.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: 166
        height: _buttonAreaHeight + 4 + _hintTextHeight

        RowLayout {
            objectName: "recordEditRow"
            anchors.centerIn: parent
            spacing: 26
            visible: group3Row.editMode

            RecordIconButton {
                objectName: "recordSplitButton"
                iconSource: Theme.iconBase + "editor/recordpanel/ic_split.svg"
                tooltip: root._tr("record.tooltip_split")
                enabled: !group3Row.generating
                onClicked: {
                    // Selected first, so the split cuts the take and not
                    // whatever was selected before.
                    root._session.setSelectedClipIdFromUserClick(root.vm.editClipUuid)
                    root._session.clipEdit.splitAtPlayhead()
                }
            }
            RecordIconButton {
                objectName: "recordDeleteButton"
                iconSource: Theme.iconBase + "editor/recordpanel/ic_delete.svg"
                tooltip: root._tr("record.tooltip_delete")
                enabled: !group3Row.generating
                onClicked: root.vm.deleteEditClip(root.vm.editClipUuid)
            }
        }

        RecordButton {
            id: idleRecordButton
            objectName: "idleRecordButton"
            anchors.centerIn: parent
            visible: !group3Row.editMode
            vm: root.vm
        }

        Text {
            objectName: "recordHint"
            anchors.top: idleRecordButton.bottom
            anchors.topMargin: 4
            anchors.horizontalCenter: parent.horizontalCenter
            visible: group3Row.idleEmpty
            text: root._tr("record.hint_position_playhead")
            color: Theme.textPrimary
            opacity: 0.55
            font.family: Theme.fontFamily
            font.pixelSize: 11
        }
    }

    Item {
        id: controlBar
        objectName: "recordControlBar"

        readonly property bool generating: !!root.vm && root.vm.state === root._generating
        readonly property bool recording: !!root.vm && root.vm.state === root._recording
        readonly property bool preparing: !!root.vm && root.vm.state === root._preparing
        readonly property bool playing: !!root._session && root._session.playing === true

        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(600, root.width)
        height: 46

        // Hidden, not only disabled, while a take is counted in or captured:
        // no transport control is reachable mid-capture.
        RowLayout {
            anchors.fill: parent
            visible: !controlBar.recording && !controlBar.preparing

            RecordGlyphButton {
                objectName: "recordCancelButton"
                glyph: "x"
                tooltip: root._tr("record.tooltip_cancel")
                enabled: !controlBar.generating
                onClicked: root.vm.requestCancel()
            }
            Item { Layout.fillWidth: true }
            RecordGlyphButton {
                objectName: "recordPlayButton"
                glyph: controlBar.playing ? "pause" : "play"
                tooltip: root._tr("record.tooltip_play")
                enabled: !controlBar.generating
                onClicked: {
                    const playback = root._session ? root._session.playback : null
                    if (!playback)
                        return
                    if (controlBar.playing)
                        playback.pause()
                    else
                        playback.play()
                }
            }
            Item { Layout.fillWidth: true }
            RecordGlyphButton {
                objectName: "recordApplyButton"
                glyph: "check"
                tooltip: root._tr("record.tooltip_apply")
                enabled: !controlBar.generating
                onClicked: root.vm.requestApply()
            }
        }
    }

    // ---- Parts of the sheet.

    // A white line glyph ("x", "play", "pause", "check") in a 36 px box.
    component RecordGlyphButton: Item {
        id: glyphButton

        property string glyph
        property string tooltip: ""
        signal clicked()

        implicitWidth: 36
        implicitHeight: 36
        opacity: enabled ? 1.0 : 0.3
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
                const cx = width / 2, cy = height / 2
                ctx.beginPath()
                if (glyphButton.glyph === "x") {
                    ctx.moveTo(cx - 6, cy - 6); ctx.lineTo(cx + 6, cy + 6)
                    ctx.moveTo(cx + 6, cy - 6); ctx.lineTo(cx - 6, cy + 6)
                    ctx.stroke()
                } else if (glyphButton.glyph === "play") {
                    ctx.moveTo(cx - 4, cy - 7); ctx.lineTo(cx + 7, cy); ctx.lineTo(cx - 4, cy + 7)
                    ctx.closePath()
                    ctx.fill()
                } else if (glyphButton.glyph === "pause") {
                    ctx.moveTo(cx - 4, cy - 7); ctx.lineTo(cx - 4, cy + 7)
                    ctx.moveTo(cx + 4, cy - 7); ctx.lineTo(cx + 4, cy + 7)
                    ctx.stroke()
                } else if (glyphButton.glyph === "check") {
                    ctx.moveTo(cx - 7, cy); ctx.lineTo(cx - 2, cy + 5); ctx.lineTo(cx + 7, cy - 6)
                    ctx.stroke()
                }
            }
        }
        AppTooltip {
            text: glyphButton.tooltip
            visible: glyphButton.enabled && hoverArea.containsMouse && glyphButton.tooltip !== ""
            x: Math.round((glyphButton.width - width) / 2)
            y: glyphButton.height + 6
        }
        MouseArea {
            id: hoverArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            enabled: glyphButton.enabled
            onClicked: glyphButton.clicked()
        }
    }

    // An icon of the action row in a 44 px hit box.
    component RecordIconButton: Item {
        id: iconButton

        required property url iconSource
        property string tooltip: ""
        signal clicked()

        implicitWidth: 44
        implicitHeight: 44

        Image {
            anchors.centerIn: parent
            width: 30
            height: 30
            sourceSize: Qt.size(60, 60)
            source: iconButton.iconSource
            fillMode: Image.PreserveAspectFit
            smooth: true
            opacity: iconButton.enabled ? 1.0 : 0.3
        }
        AppTooltip {
            text: iconButton.tooltip
            visible: iconButton.enabled && iconMa.containsMouse && iconButton.tooltip !== ""
            x: Math.round((44 - width) / 2)
            y: 44 + 6
        }
        MouseArea {
            id: iconMa
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            enabled: iconButton.enabled
            onClicked: iconButton.clicked()
        }
    }

    // The round record button: its look follows the recording state and a
    // press (not a release) starts a take, cancels its countdown or stops it.
    component RecordButton: Item {
        id: recordButton

        required property var vm
        readonly property int buttonSize: 50
        readonly property int recordState: vm ? vm.state : 0
        readonly property bool isIdle: recordState === root._idle
        readonly property bool isPreparing: recordState === root._preparing
        readonly property bool isRecording: recordState === root._recording
        readonly property bool isGenerating: recordState === root._generating

        width: buttonSize
        height: buttonSize

        Rectangle {
            id: ring
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.width: recordButton.isRecording ? root.snap(4) : root.snap(3)
            border.color: recordButton.isRecording ? root._recordRed : Theme.textPrimary
        }
        Rectangle {
            id: fill
            objectName: "recordDisc"
            anchors.fill: parent
            anchors.margins: ring.border.width + root.snap(2)
            radius: width / 2
            color: root._recordRed
            opacity: recordButton.isIdle && !(recordButton.vm && recordButton.vm.canStartRecord) ? 0.35 : 1.0
            visible: !recordButton.isRecording

            Rectangle {
                id: fillClip
                property real _progress: 0
                anchors.fill: parent
                radius: parent.radius
                color: "white"
                opacity: 0.25
                clip: true
                visible: recordButton.isGenerating
                Rectangle {
                    anchors.left: parent.left
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    width: fillClip.width * fillClip._progress
                    color: "white"
                }
                NumberAnimation on _progress {
                    from: 0
                    to: 1
                    duration: 150
                    easing.type: Easing.OutQuad
                    running: recordButton.isGenerating
                }
            }
        }
        Rectangle {
            objectName: "recordStopSquare"
            anchors.centerIn: parent
            width: root.snap(20)
            height: root.snap(20)
            radius: root.snap(3)
            color: root._recordRed
            visible: recordButton.isRecording
        }
        Text {
            objectName: "recordCountdown"
            anchors.centerIn: parent
            visible: recordButton.isPreparing
            text: recordButton.vm ? String(recordButton.vm.countdownSeconds) : ""
            color: "white"
            font.family: Theme.fontFamily
            font.pixelSize: 24
            font.bold: true
        }
        MouseArea {
            objectName: "recordButtonArea"
            anchors.fill: parent
            enabled: !recordButton.isGenerating
                     && (!recordButton.isIdle || (!!recordButton.vm && recordButton.vm.canStartRecord))
            cursorShape: Qt.PointingHandCursor
            onPressed: recordButton.vm.requestStart()
        }
    }
}
