import QtQuick
import JX
import QtQuick.Controls

// The modal progress card of an import batch. It watches the session's import
// progress tracker and shows itself from that alone: at once for a batch of
// several files, 200 ms late for a single file (so quick imports never flash
// it), and hides as soon as the batch is no longer active.
Popup {
    id: root

    readonly property var _tracker: EditorSession.importProgress
    readonly property bool _active: _tracker ? _tracker.active : false
    readonly property int _total: _tracker ? _tracker.totalCount : 0
    readonly property int _done: _tracker ? _tracker.doneCount : 0
    readonly property real _fraction: _tracker ? _tracker.fraction : 0
    property bool _pastShowDelay: false
    property bool _suppressFillBehavior: true

    parent: Overlay.overlay
    anchors.centerIn: Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    width: 360
    visible: _active && _pastShowDelay

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.5) }

    Timer {
        id: showDelayTimer
        interval: 200
        repeat: false
        onTriggered: root._pastShowDelay = true
    }

    on_ActiveChanged: {
        if (_active) {
            // `_total` hangs on the same tracker signal as `_active` and may
            // not be re-read yet; the tracker itself already has the count.
            const total = _tracker ? _tracker.totalCount : 0
            if (total > 1) {
                _pastShowDelay = true
                showDelayTimer.stop()
            } else {
                _pastShowDelay = false
                showDelayTimer.restart()
            }
            _suppressFillBehavior = true
            Qt.callLater(() => { root._suppressFillBehavior = false })
        } else {
            showDelayTimer.stop()
            _pastShowDelay = false
        }
    }

    function _cancel() {
        if (_tracker)
            _tracker.cancel()
    }

    background: FloatingCardBackground {}

    contentItem: Column {
        id: content
        readonly property real dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1.0
        function snap(v) { return Math.round(v * dpr) / dpr }
        width: root.width
        padding: 20
        spacing: 16

        Item {
            width: root.width - 40
            height: 20

            Text {
                anchors.centerIn: parent
                text: i18n.tr("message.imported_media")
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.bold: true
                renderType: Text.QtRendering
            }

            Image {
                objectName: "closeCross"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                sourceSize: Qt.size(32, 32)
                fillMode: Image.PreserveAspectFit
                smooth: true
                source: Theme.iconBase + "editor/dialog/close.svg"

                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root._cancel()
                }
            }
        }

        Text {
            objectName: "countLabel"
            width: root.width - 40
            text: i18n.tr("message.importing_materials").arg(root._done).arg(root._total)
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 12
            horizontalAlignment: Text.AlignLeft
            renderType: Text.QtRendering
        }

        Rectangle {
            id: track
            objectName: "barTrack"
            width: root.width - 40
            height: 4
            radius: content.snap(2)
            color: "#2A2D33"

            Rectangle {
                objectName: "barFill"
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                radius: content.snap(2)
                color: Theme.accent
                width: Math.max(0, Math.min(track.width, track.width * root._fraction))

                Behavior on width {
                    enabled: !root._suppressFillBehavior
                    NumberAnimation { duration: 150; easing.type: Easing.OutQuad }
                }
            }
        }

        Item {
            width: root.width - 40
            height: 28

            DialogButton {
                objectName: "cancelButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                border.width: 1
                border.color: Theme.textSecondary
                text: i18n.tr("button.cancel")
                onClicked: root._cancel()
            }
        }
    }
}
