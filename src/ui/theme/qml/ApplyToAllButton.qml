import QtQuick

// The "Apply to all" pill of the property panels. The panel places it and
// decides what a click does.
Rectangle {
    id: root

    signal clicked()

    implicitHeight: 24
    implicitWidth: content.width + 18
    radius: 4
    color: mouse.pressed ? "#222324" : "#353639"

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 6
        opacity: mouse.pressed ? 0.4 : 1.0

        Canvas {
            objectName: "doubleCheck"
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 10
            antialiasing: true
            onPaint: {
                const ctx = getContext("2d")
                ctx.clearRect(0, 0, width, height)
                ctx.strokeStyle = "white"
                ctx.lineWidth = 1.4
                ctx.lineCap = "round"
                ctx.lineJoin = "round"
                ctx.beginPath()
                ctx.moveTo(0, 5)
                ctx.lineTo(3, 8)
                ctx.lineTo(8, 2)
                ctx.stroke()
                ctx.beginPath()
                ctx.moveTo(5, 5)
                ctx.lineTo(8, 8)
                ctx.lineTo(13, 2)
                ctx.stroke()
            }
        }

        Text {
            objectName: "label"
            anchors.verticalCenter: parent.verticalCenter
            text: i18n.tr("button.apply_to_all")
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 10
            font.bold: true
            renderType: Text.QtRendering
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
