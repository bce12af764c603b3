import QtQuick
import QtQuick.Controls

// A blocking "Importing..." card with a spinner, shown exactly while the
// owner's `busy` is true; nobody opens or closes it by hand.
Popup {
    id: root

    required property bool busy

    parent: Overlay.overlay
    anchors.centerIn: Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.NoAutoClose
    leftPadding: 32
    rightPadding: 32
    topPadding: 24
    bottomPadding: 24
    visible: busy

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.5) }

    background: FloatingCardBackground {}

    contentItem: Column {
        spacing: 16

        LoadingSpinner {
            anchors.horizontalCenter: parent.horizontalCenter
            running: root.busy
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: i18n.tr("message.importing")
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 13
            renderType: Text.QtRendering
        }
    }
}
