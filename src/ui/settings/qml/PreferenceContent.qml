import QtQuick
import QtQuick.Layouts
import QtQuick.Dialogs
import JX

// Settings page "Preference": the editing defaults and the projects folder.
Item {
    id: root

    required property AppPreferences appPreferences

    implicitWidth: 708

    // A press on empty panel area ends an edit in the duration chip.
    MouseArea {
        anchors.fill: parent
        onPressed: mouse => {
            root.forceActiveFocus()
            mouse.accepted = false
        }
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: Theme.settingsPanelPaddingLeft
        anchors.rightMargin: Theme.settingsPanelPaddingRight
        anchors.topMargin: Theme.settingsPanelPaddingTop
        spacing: 20

        Text {
            Layout.bottomMargin: 20
            text: i18n.tr("settings.nav.preference")
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 18
        }

        SettingRow {
            Layout.fillWidth: true
            label: i18n.tr("settings.preference.default_photo_duration")

            LabeledSlider {
                objectName: "photoDurationSlider"
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                fromValue: 0.1
                toValue: 10.0
                stepSize: 0.01
                decimals: 2
                chipWidth: 68
                chipEditable: true
                value: root.appPreferences.defaultPhotoDurationSec
                onValueEdited: newValue => root.appPreferences.defaultPhotoDurationSec = newValue
            }
        }

        SettingRow {
            Layout.fillWidth: true
            label: i18n.tr("settings.preference.media_fill")

            SettingsDropdown {
                objectName: "mediaFillDropdown"
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                options: [
                    { id: "fit", label: i18n.tr("settings.preference.fit") },
                    { id: "fill", label: i18n.tr("settings.preference.fill") }
                ]
                selectedId: root.appPreferences.mediaFillMode
                onOptionSelected: id => root.appPreferences.mediaFillMode = id
            }
        }

        SettingRow {
            Layout.fillWidth: true
            label: i18n.tr("settings.preference.pip_fill")

            SettingsDropdown {
                objectName: "pipFillDropdown"
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                options: [
                    { id: "default", label: i18n.tr("settings.preference.default") },
                    { id: "fit", label: i18n.tr("settings.preference.fit") },
                    { id: "fill", label: i18n.tr("settings.preference.fill") }
                ]
                selectedId: root.appPreferences.pipFillMode
                onOptionSelected: id => root.appPreferences.pipFillMode = id
            }
        }

        SettingRow {
            Layout.fillWidth: true
            label: i18n.tr("settings.preference.audio_pitch")

            SettingsDropdown {
                objectName: "audioPitchDropdown"
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                options: [
                    { id: "follow", label: i18n.tr("settings.preference.pitch_follow") },
                    { id: "remain", label: i18n.tr("settings.preference.pitch_remain") }
                ]
                selectedId: root.appPreferences.audioPitchMode
                onOptionSelected: id => root.appPreferences.audioPitchMode = id
            }
        }

        SettingRow {
            Layout.fillWidth: true
            label: i18n.tr("settings.preference.projects_folder")

            Row {
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                spacing: 8

                Rectangle {
                    width: 300
                    height: 30
                    radius: Theme.radiusSm
                    color: Theme.settingsValueChipBg

                    Text {
                        objectName: "projectsFolderText"
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        anchors.rightMargin: 10
                        verticalAlignment: Text.AlignVCenter
                        // Re-read whenever the stored folder changes.
                        text: {
                            void root.appPreferences.projectsSaveRoot
                            return root.appPreferences.effectiveProjectsSaveRoot()
                        }
                        elide: Text.ElideMiddle
                        color: Theme.textSecondary
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                    }
                }

                Rectangle {
                    width: 30
                    height: 30
                    radius: Theme.radiusSm
                    color: folderArea.containsMouse ? Theme.textOverlayBg : Theme.settingsValueChipBg

                    Text {
                        anchors.centerIn: parent
                        text: "\u2026"
                        color: Theme.textPrimary
                        font.pixelSize: 14
                    }

                    MouseArea {
                        id: folderArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: folderDialog.open()
                    }
                }
            }
        }

        SettingRow {
            Layout.fillWidth: true
            label: i18n.tr("settings.preference.backup_materials")
            visible: DebugOptions.showBackupMaterialsOption

            ToggleSwitch {
                objectName: "backupSwitch"
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                checked: root.appPreferences.backupUsedMaterials
                onToggled: newValue => root.appPreferences.backupUsedMaterials = newValue
            }
        }
    }

    FolderDialog {
        id: folderDialog
        title: i18n.tr("settings.preference.choose_folder")
        onAccepted: root.appPreferences.projectsSaveRoot = PathUtils.urlToLocalPath(selectedFolder)
    }
}
