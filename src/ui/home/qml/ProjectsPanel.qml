import QtQuick
import QtQuick.Controls

// The right-hand pane of the home page: the "Projects" header and the card
// grid of the live projects, or the empty state.
Rectangle {
    id: panel

    required property var homeVM
    required property string selectedSubTab
    property bool subTabsVisible: false

    signal subTabClicked(string tabId)
    signal projectActivated(string projectId)
    signal projectMenuRequested(string projectId, rect anchorRect)

    readonly property var _subTabs: [{ tabId: "projects", label: "Projects" }, { tabId: "works", label: "Works" }]

    color: Theme.bgPanel

    Column {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            id: header
            width: parent.width
            height: panel.subTabsVisible ? 124 : 60
            color: Theme.bgPanel

            Text {
                id: headerTitle
                x: 29
                y: panel.subTabsVisible ? 36 : header.height - 14 - height
                text: i18n.tr("dialog.projects")
                color: Theme.textPrimary
                font.pixelSize: 20
                font.bold: true
                font.family: Theme.fontFamily
            }
            Row {
                visible: panel.subTabsVisible
                x: 29
                y: headerTitle.y + headerTitle.height + 12
                spacing: 12
                Repeater {
                    model: panel._subTabs
                    delegate: Rectangle {
                        required property var modelData
                        height: 30
                        width: pillLabel.implicitWidth + 24
                        radius: 15
                        color: modelData.tabId === panel.selectedSubTab ? Theme.textOverlayBg : "transparent"
                        Text {
                            id: pillLabel
                            anchors.centerIn: parent
                            text: modelData.label
                            color: Theme.textPrimary
                            font.pixelSize: 15
                            font.family: Theme.fontFamily
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: panel.subTabClicked(modelData.tabId)
                        }
                    }
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.textOverlayBg
            }
        }

        Item {
            id: content
            width: parent.width
            height: parent.height - header.height

            GridView {
                id: grid
                objectName: "projectGrid"
                anchors.fill: parent
                anchors.leftMargin: 30
                anchors.topMargin: 30
                clip: true
                visible: count > 0
                model: panel.homeVM ? panel.homeVM.projects : null
                readonly property int minCellW: 280
                readonly property int columns: Math.max(1, Math.floor(width / minCellW))
                cellWidth: width > 0 ? Math.floor(width / columns) : minCellW
                cellHeight: Math.floor(cellWidth * 0.85)
                boundsBehavior: Flickable.StopAtBounds

                delegate: ProjectCard {
                    width: grid.cellWidth - 30
                    height: grid.cellHeight - 30
                    onActivated: (projectId) => panel.projectActivated(projectId)
                    onMenuRequested: (projectId, anchorRect) => panel.projectMenuRequested(projectId, anchorRect)
                }

                ScrollBar.vertical: ScrollBar {
                    id: vbar
                    parent: grid
                    anchors.top: grid.top
                    anchors.bottom: grid.bottom
                    anchors.right: grid.right
                    anchors.rightMargin: 12
                    width: 12
                    policy: ScrollBar.AsNeeded
                    contentItem: Rectangle {
                        implicitWidth: 12
                        radius: 6
                        color: Qt.rgba(1, 1, 1, 0.45)
                        opacity: vbar.active ? 0.9 : 0
                        Behavior on opacity { NumberAnimation { duration: 200 } }
                    }
                    background: Item {}
                }
            }

            Column {
                anchors.centerIn: parent
                spacing: 20
                visible: grid.count === 0
                Image {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 90; height: 90
                    source: Theme.iconBase + "home/projectspanel/no_projects.svg"
                    sourceSize: Qt.size(90, 90)
                    fillMode: Image.PreserveAspectFit
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: i18n.tr("dialog.no_projects")
                    color: Qt.rgba(1, 1, 1, 0.35)
                    font.pixelSize: 14
                    font.family: Theme.fontFamily
                }
            }
        }
    }
}
