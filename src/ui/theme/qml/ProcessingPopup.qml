import QtQuick
import QtQuick.Controls

// The shared modal card of long jobs: a progress ring, the percentage, the
// phase and a full-width Cancel row. It keeps no job state and never closes
// itself; the consumer opens and closes it and reacts to `cancelled()`.
Popup {
    id: root

    property int percent: 0
    property string phaseText: ""
    property bool cancelEnabled: true

    signal cancelled()

    parent: Overlay.overlay
    anchors.centerIn: Overlay.overlay
    width: 200
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose

    background: Rectangle {
        id: card
        readonly property real dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
        color: Theme.bgPanel
        radius: Math.round(12 * dpr) / dpr
        border.color: Theme.borderPrimary
        border.width: Math.round(1 * dpr) / dpr
        opacity: 0.96
    }

    contentItem: Column {
        id: content
        readonly property real dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
        function snap(v) { return Math.round(v * dpr) / dpr }
        width: root.width
        spacing: 0

        Column {
            width: parent.width
            topPadding: 20
            bottomPadding: 20
            spacing: 6

            ProgressRing {
                objectName: "ring"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 36
                height: 36
                percent: root.percent > 0 ? root.percent : -1
                progressColor: Theme.textPrimary
                thickness: content.snap(3)
                visible: root.visible
            }

            Text {
                objectName: "percentLabel"
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.percent + "%"
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
                renderType: Text.QtRendering
            }

            Text {
                objectName: "phaseLabel"
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.phaseText !== "" ? root.phaseText : i18n.tr("message.processing")
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
                font.bold: true
                renderType: Text.QtRendering
            }
        }

        Rectangle {
            width: parent.width
            height: content.snap(1)
            color: Theme.separator
        }

        Item {
            objectName: "cancelRow"
            width: parent.width
            height: 44
            opacity: root.cancelEnabled ? 1 : 0.5

            Text {
                anchors.centerIn: parent
                text: i18n.tr("button.cancel")
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
                renderType: Text.QtRendering
            }

            MouseArea {
                anchors.fill: parent
                enabled: root.cancelEnabled
                cursorShape: Qt.PointingHandCursor
                onClicked: root.cancelled()
            }
        }
    }
}
