import QtQuick

// The left column of the home page: navigation tabs, the "New Project"
// button and the bar of projects used against the limit. Reports clicks
// only. (The signed-in identity block joins when accounts land.)
Rectangle {
    id: sidebar

    required property string selectedTab
    property int projectsUsed: 0
    property int projectsMax: 100

    signal newProjectClicked()
    signal sidebarTabClicked(string tabId)

    readonly property var _tabs: [
        { tabId: "projects", label: "Projects", key: "dialog.projects", icon: "home/sidebar/projects.svg" },
        { tabId: "settings", label: "Settings", key: "other.settings", icon: "home/sidebar/settings.svg" }
    ]

    color: Theme.homeSidebarBg
    radius: 6
    border.width: 1
    border.color: "#12F9FAFA"

    Column {
        anchors.fill: parent
        anchors.topMargin: 55
        anchors.bottomMargin: 30
        spacing: 0

        Column {
            id: tabs
            x: 20
            width: parent.width - 40
            spacing: 8
            Repeater {
                model: sidebar._tabs
                delegate: Rectangle {
                    id: tab
                    required property var modelData
                    objectName: "sidebarTab_" + modelData.tabId
                    width: tabs.width
                    height: 44
                    radius: Theme.radiusMd
                    color: modelData.tabId === sidebar.selectedTab ? Theme.textOverlayBg
                         : (tabArea.containsMouse ? Theme.separator : "transparent")
                    Image {
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: 24; height: 24
                        source: Theme.iconBase + tab.modelData.icon
                        sourceSize: Qt.size(48, 48)
                        fillMode: Image.PreserveAspectFit
                        smooth: true
                    }
                    Text {
                        x: 56
                        anchors.verticalCenter: parent.verticalCenter
                        text: i18n.tr(tab.modelData.key, tab.modelData.label)
                        color: Theme.textPrimary
                        font.pixelSize: 16
                        font.family: Theme.fontFamily
                    }
                    MouseArea {
                        id: tabArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: sidebar.sidebarTabClicked(tab.modelData.tabId)
                    }
                }
            }
        }

        Item {
            width: 1
            height: parent.height - tabs.height - newProject.height - 12 - usage.height
        }

        Rectangle {
            id: newProject
            objectName: "newProjectButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 200; height: 50
            radius: Theme.radiusMd
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: newArea.containsMouse ? Qt.darker("#119CF7", 1.08) : "#119CF7" }
                GradientStop { position: 1.0; color: newArea.containsMouse ? Qt.darker("#246BEE", 1.08) : "#246BEE" }
            }
            Row {
                anchors.centerIn: parent
                spacing: 8
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "+"
                    color: Theme.textPrimary
                    font.pixelSize: 22
                    font.family: Theme.fontFamily
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: i18n.tr("dialog.new_project")
                    color: Theme.textPrimary
                    font.pixelSize: 16
                    font.family: Theme.fontFamily
                }
            }
            MouseArea {
                id: newArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: sidebar.newProjectClicked()
            }
        }

        Item { width: 1; height: 12 }

        Item {
            id: usage
            anchors.horizontalCenter: parent.horizontalCenter
            width: 200; height: 25
            Rectangle {
                width: parent.width; height: 3
                radius: 1.5
                color: Theme.textOverlayBg
            }
            Rectangle {
                // Imports may pass the limit; the bar never runs past its track.
                width: sidebar.projectsMax > 0
                       ? Math.max(0, Math.min(1, sidebar.projectsUsed / sidebar.projectsMax)) * parent.width : 0
                height: 3
                radius: 1.5
                color: Theme.textTertiary
            }
            Text {
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                text: i18n.tr("home.n_of_m_projects_used").replace("%1", String(sidebar.projectsUsed))
                                                          .replace("%2", String(sidebar.projectsMax))
                color: Theme.textTertiary
                font.pixelSize: 12
                font.family: Theme.fontFamily
            }
        }
    }
}
