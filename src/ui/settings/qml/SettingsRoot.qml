import QtQuick
import JX

// The settings page: a navigation column and the content page of the chosen
// entry, created in a loader when chosen and destroyed when left.
Item {
    id: root

    required property HomeViewModel homeVM
    required property AppPreferences appPreferences

    property string currentId: "preference"

    readonly property var navigation: [
        { id: "preference", key: "settings.nav.preference" },
        { id: "preview_performance", key: "other.preview_performance" },
        { id: "project_trash", key: "dialog.project_trash" },
        { id: "language", key: "settings.language.title" },
        { id: "contact_us", key: "settings.nav.contact_us" },
        { id: "about", key: "settings.nav.about" }
    ]

    Rectangle {
        anchors.fill: parent
        color: Theme.bgPanel
    }

    Column {
        id: navColumn
        objectName: "settingsNav"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: 56
        anchors.leftMargin: 16
        width: 200
        spacing: 4

        Item {
            width: parent.width
            height: 36

            Text {
                objectName: "settingsBack"
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: "\u2039 " + i18n.tr("other.settings")
                color: backArea.containsMouse ? Theme.textPrimary : Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.bold: true
            }

            MouseArea {
                id: backArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.homeVM.navigateTo("home")
            }
        }

        Repeater {
            model: root.navigation

            delegate: Rectangle {
                id: navEntry

                required property var modelData
                readonly property bool current: modelData.id === root.currentId

                objectName: "nav_" + modelData.id
                width: navColumn.width
                height: 40
                radius: Theme.radiusMd
                color: current ? Theme.textOverlayBg : (navArea.containsMouse ? Theme.homeCardBorder : "transparent")

                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: i18n.tr(navEntry.modelData.key)
                    color: navEntry.current ? Theme.textPrimary : Theme.textSecondary
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                }

                MouseArea {
                    id: navArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.currentId = navEntry.modelData.id
                }
            }
        }
    }

    Rectangle {
        id: divider
        anchors.left: navColumn.right
        anchors.leftMargin: 16
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        color: Theme.separator
    }

    Item {
        id: contentArea
        objectName: "settingsContent"
        anchors.left: divider.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        Loader {
            objectName: "page_preference"
            anchors.fill: parent
            active: root.currentId === "preference"
            sourceComponent: PreferenceContent { appPreferences: root.appPreferences }
        }

        Loader {
            objectName: "page_preview_performance"
            anchors.fill: parent
            active: root.currentId === "preview_performance"
            sourceComponent: PreviewPerformanceContent { appPreferences: root.appPreferences }
        }

        Loader {
            objectName: "page_project_trash"
            anchors.fill: parent
            active: root.currentId === "project_trash"
            sourceComponent: ProjectTrashContent { homeVM: root.homeVM }
        }

        Loader {
            objectName: "page_language"
            anchors.fill: parent
            active: root.currentId === "language"
            sourceComponent: LanguageContent { appPreferences: root.appPreferences }
        }

        Loader {
            objectName: "page_contact_us"
            anchors.fill: parent
            active: root.currentId === "contact_us"
            sourceComponent: ContactUsContent {}
        }

        Loader {
            objectName: "page_about"
            anchors.fill: parent
            active: root.currentId === "about"
            sourceComponent: AboutJxContent {}
        }
    }

    // A preference change that could not be written still applies for this
    // run; the user is told instead of finding it gone after a restart.
    Connections {
        target: root.appPreferences
        function onSaveFailed() { saveToast.show(i18n.tr("settings.preference.save_failed")) }
    }

    CenterToast {
        id: saveToast
        objectName: "saveToast"
        anchors.centerIn: parent
    }
}
