import QtQuick
import QtQuick.Layouts
import JX

// Settings page "Preview Performance": one switch over the proxies preference.
Item {
    id: root

    required property AppPreferences appPreferences

    implicitWidth: 708

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: Theme.settingsPanelPaddingLeft
        anchors.rightMargin: Theme.settingsPanelPaddingRight
        anchors.topMargin: Theme.settingsPanelPaddingTop
        spacing: 40

        Text {
            text: i18n.tr("other.preview_performance")
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 18
        }

        SettingRow {
            Layout.fillWidth: true
            label: i18n.tr("other.create_proxy_high_resolution")
            subtitle: i18n.tr("other.improve_editor_performance")

            ToggleSwitch {
                objectName: "proxySwitch"
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                checked: root.appPreferences.proxiesEnabled
                onToggled: newValue => root.appPreferences.proxiesEnabled = newValue
            }
        }

        Item {
            Layout.fillHeight: true
            Layout.preferredHeight: 40
        }
    }
}
