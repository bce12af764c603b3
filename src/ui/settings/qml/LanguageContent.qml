pragma ComponentBehavior: Bound
import QtQuick
import JX

// Settings page "Language": one row per interface language; choosing another
// asks to restart, which AppRestartVM performs.
Item {
    id: root

    required property AppPreferences appPreferences

    readonly property var languages: i18n.supportedLanguages()
    // The saved choice, else the language loaded for this run.
    readonly property string activeCode: appPreferences.uiLanguage !== "" ? appPreferences.uiLanguage : i18n.language
    property string pendingCode: ""

    implicitWidth: 708

    ListView {
        id: list
        objectName: "languageList"
        anchors.fill: parent
        anchors.topMargin: Theme.settingsPanelPaddingTop
        anchors.leftMargin: Theme.settingsPanelPaddingLeft
        anchors.rightMargin: Theme.settingsPanelPaddingRight
        anchors.bottomMargin: 20
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.languages

        delegate: Item {
            id: rowItem

            required property var modelData
            readonly property bool isActive: modelData.code === root.activeCode

            objectName: "languageRow_" + modelData.code
            width: list.width
            height: 45

            Rectangle {
                anchors.fill: parent
                anchors.leftMargin: -8
                anchors.rightMargin: -8
                radius: Theme.radiusMd
                color: rowHover.containsMouse && !rowItem.isActive ? Theme.textOverlayBg : "transparent"
            }

            Text {
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: rowItem.modelData.nativeName
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 15
            }

            Image {
                objectName: "check"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                source: Theme.iconBase + "home/setting/preference/check.svg"
                sourceSize: Qt.size(32, 32)
                fillMode: Image.PreserveAspectFit
                smooth: true
                visible: rowItem.isActive
            }

            MouseArea {
                id: rowHover
                objectName: "rowHover"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: rowItem.isActive ? Qt.ArrowCursor : Qt.PointingHandCursor
                enabled: !rowItem.isActive && !AppRestartVM.restarting
                onClicked: {
                    root.pendingCode = rowItem.modelData.code
                    restartDialog.open()
                }
            }
        }
    }

    AlertDialog {
        id: restartDialog
        objectName: "restartDialog"
        titleText: i18n.tr("settings.language.change_title")
        messageText: i18n.tr("settings.language.restart_hint")
        okText: i18n.tr("button.restart")
        cancelText: i18n.tr("button.cancel")
        onAccepted: AppRestartVM.applyLanguageAndRestart(root.pendingCode)
    }

    AlertDialog {
        id: restartErrorDialog
        objectName: "restartErrorDialog"
        warningMode: true
        n: AppRestartVM.errorText
    }

    Connections {
        target: AppRestartVM
        function onErrorTextChanged() {
            if (AppRestartVM.errorText !== "")
                restartErrorDialog.open()
        }
    }
}
