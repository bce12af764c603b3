import QtQuick
import QtQuick.Controls

// The main window. It receives its view models as initial properties from
// the composition root; until the editor pages land it shows the empty shell.
ApplicationWindow {
    id: root
    width: 1280
    height: 800
    minimumWidth: 960
    minimumHeight: 600
    visible: true
    title: "DE Zoruza"
    color: "#16161a"

    // Handed over by the composition root; QML never creates its own.
    required property var appPreferences

    Rectangle {
        id: titleBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 40
        color: "#1f1f24"
        Text {
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: 16
            text: root.title
            color: "#f2f2f5"
            font.pixelSize: 14
            font.bold: true
        }
    }

    Item {
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom; bottom: parent.bottom }
        Column {
            anchors.centerIn: parent
            spacing: 12
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 96; height: 96; radius: 20
                color: "#3d7bfd"
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "No projects yet"
                color: "#a0a0aa"
                font.pixelSize: 16
            }
        }
    }
}
