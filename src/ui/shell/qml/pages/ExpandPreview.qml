pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import JX

// Full-window preview reached from the editor: the canvas with a slim
// control bar (play/pause, times, a live seek slider, exit) and a back button.
// A new page is built on every entry and destroyed when left; leaving ends a
// library-asset preview so every surface returns to the project's frames.
// Until the preview renderer lands, the canvas area is the black backdrop.
FocusScope {
    id: root

    required property var previewVM
    required property var controlBarVM
    required property ShellViewModel shellVM

    readonly property int displayedPlayheadMs: controlBarVM
        ? Math.max(0, controlBarVM.playheadMs - controlBarVM.mainTrackLeadingOffsetMs) : 0
    readonly property int displayedDurationMs: controlBarVM
        ? Math.max(0, controlBarVM.durationMs - controlBarVM.mainTrackLeadingOffsetMs) : 0

    focus: true

    function _clock(ms) {
        if (controlBarVM)
            return controlBarVM.formatClock(ms)
        const total = Math.floor(Math.max(0, ms) / 1000)
        const s = total % 60
        return Math.floor(total / 60) + ":" + (s < 10 ? "0" : "") + s
    }

    function _backToEditor() {
        shellVM.navigateTo("editor")
    }

    Component.onCompleted: forceActiveFocus()
    Component.onDestruction: {
        if (EditorSession.playback)
            EditorSession.playback.stopForeignPreview()
    }

    Keys.onEscapePressed: event => {
        root._backToEditor()
        event.accepted = true
    }

    component TransportButton: Item {
        id: btn

        property string iconSource: ""
        signal clicked()

        implicitWidth: 24
        implicitHeight: 24

        Image {
            anchors.fill: parent
            source: btn.iconSource
            sourceSize: Qt.size(48, 48)
            fillMode: Image.PreserveAspectFit
            smooth: true
            opacity: btnMouse.containsMouse ? 1.0 : 0.75
        }

        MouseArea {
            id: btnMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: btn.clicked()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.bgBlack
    }

    Item {
        id: topBar
        objectName: "topBar"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 44

        TransportButton {
            objectName: "backButton"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            iconSource: Theme.iconBase + "titlebar/back.svg"
            onClicked: root._backToEditor()
        }
    }

    Item {
        id: previewArea
        objectName: "previewArea"
        anchors { left: parent.left; right: parent.right; top: topBar.bottom; bottom: controlBar.top }
    }

    Rectangle {
        id: controlBar
        objectName: "controlBar"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        color: Theme.bgBlack
        visible: root.controlBarVM ? root.controlBarVM.durationMs > 0 : false
        height: visible ? 56 : 0

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            spacing: 16

            TransportButton {
                objectName: "playButton"
                Layout.alignment: Qt.AlignVCenter
                iconSource: Theme.iconBase + (root.controlBarVM && root.controlBarVM.playing
                                              ? "editor/transportbar/pause.svg" : "editor/transportbar/play.svg")
                onClicked: if (root.controlBarVM) root.controlBarVM.togglePlay()
            }

            Text {
                objectName: "currentTime"
                Layout.alignment: Qt.AlignVCenter
                text: root._clock(root.displayedPlayheadMs)
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }

            Slider {
                id: seekSlider
                objectName: "seekSlider"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                from: 0
                to: Math.max(1, root.displayedDurationMs)
                live: true
                Component.onCompleted: value = root.displayedPlayheadMs
                onMoved: if (root.controlBarVM) root.controlBarVM.seekToDisplayedMs(Math.round(value))

                background: Rectangle {
                    x: seekSlider.leftPadding
                    y: seekSlider.topPadding + (seekSlider.availableHeight - height) / 2
                    width: seekSlider.availableWidth
                    height: 4
                    radius: 2
                    color: Theme.sliderTrackBg

                    Rectangle {
                        width: seekSlider.visualPosition * parent.width
                        height: parent.height
                        radius: 2
                        color: Theme.textPrimary
                    }
                }
                handle: Rectangle {
                    x: seekSlider.leftPadding + seekSlider.visualPosition * (seekSlider.availableWidth - width)
                    y: seekSlider.topPadding + (seekSlider.availableHeight - height) / 2
                    width: 12
                    height: 12
                    radius: 6
                    color: Theme.textPrimary
                }
            }

            Text {
                objectName: "totalTime"
                Layout.alignment: Qt.AlignVCenter
                text: root._clock(root.displayedDurationMs)
                color: Theme.textQuaternary
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }

            TransportButton {
                objectName: "exitButton"
                Layout.alignment: Qt.AlignVCenter
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
                iconSource: Theme.iconBase + "editor/controlbar/fullscreen_off.svg"
                onClicked: root._backToEditor()
            }
        }
    }

    // The handle follows the playhead except while the user holds it.
    Connections {
        target: root.controlBarVM
        ignoreUnknownSignals: true
        function onPlayheadMsChanged() {
            if (!seekSlider.pressed)
                seekSlider.value = root.displayedPlayheadMs
        }
    }
}
