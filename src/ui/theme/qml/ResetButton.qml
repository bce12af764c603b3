import QtQuick

// The "Reset" pill of the property panels; 56 px wide whatever the label.
Rectangle {
    id: root

    signal clicked()

    implicitWidth: 56
    implicitHeight: 24
    radius: 4
    color: mouse.pressed ? "#222324" : "#353639"

    Text {
        objectName: "label"
        anchors.centerIn: parent
        text: i18n.tr("button.reset")
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: 10
        font.bold: true
        renderType: Text.QtRendering
        opacity: mouse.pressed ? 0.4 : 1.0
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
