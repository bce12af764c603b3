import QtQuick
import QtQuick.Controls
import JX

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
    required property var homeVM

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

    // Home page hook until the page stack lands: the home page, and a bare
    // editor stand-in that the home view model's openEditorRequested shows.
    Item {
        id: pages
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom; bottom: parent.bottom }
        property bool editorShown: false

        Loader {
            id: homeLoader
            objectName: "homePageLoader"
            anchors.fill: parent
            active: root.homeVM !== null && root.homeVM !== undefined
            visible: !pages.editorShown
            sourceComponent: HomePage { homeVM: root.homeVM }
        }

        Connections {
            target: root.homeVM
            ignoreUnknownSignals: true
            function onOpenEditorRequested() { pages.editorShown = true }
        }

        Rectangle {
            objectName: "editorPage"
            anchors.fill: parent
            visible: pages.editorShown
            color: "#131416"
            Text {
                anchors.centerIn: parent
                text: EditorSession.projectDirPath
                color: "#a0a0aa"
                font.pixelSize: 14
            }
            Rectangle {
                objectName: "backHomeButton"
                x: 16; y: 16; width: 96; height: 32; radius: 6
                color: "#26ffffff"
                Text { anchors.centerIn: parent; text: "Home"; color: "white"; font.pixelSize: 13 }
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        EditorSession.closeProject()
                        pages.editorShown = false
                        root.homeVM.refreshProjects()
                    }
                }
            }
        }

        Column {
            anchors.centerIn: parent
            spacing: 12
            visible: !homeLoader.active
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
