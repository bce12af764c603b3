import QtQuick
import QtQuick.Layouts
import JX

// Settings page "About": the icon with the version, and the policy links.
// Six quick clicks on the icon and then a press-and-hold ask for the debug
// options window, which the main window owns.
Item {
    id: root

    readonly property string versionLabel: Qt.application.version
    readonly property string privacyUrl: "https://www.jx-video.com/privacy"
    readonly property string termsUrl: "https://www.jx-video.com/terms"
    readonly property alias tapCount: logoTapHost.tapCount

    component LinkRow: Item {
        id: linkRow
        required property string label
        signal activated()

        Layout.fillWidth: true
        Layout.preferredHeight: 48

        Rectangle {
            anchors.fill: parent
            color: rowHover.containsMouse ? Theme.separator : "transparent"
        }

        Text {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: linkRow.label
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.bold: true
        }

        Text {
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "\u203A"
            color: Theme.textTertiary
            font.family: Theme.fontFamily
            font.pixelSize: 22
        }

        MouseArea {
            id: rowHover
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: linkRow.activated()
        }
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: Theme.settingsPanelPaddingTop
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 220

            Column {
                anchors.centerIn: parent
                spacing: 12

                Item {
                    id: logoTapHost
                    objectName: "logo"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 86
                    height: 86

                    property int tapCount: 0

                    Image {
                        objectName: "logoImage"
                        anchors.fill: parent
                        source: Theme.iconBase + "jx.ico"
                        sourceSize: Qt.size(256, 256)
                        fillMode: Image.PreserveAspectFit
                        smooth: true
                    }

                    Timer {
                        id: tapResetTimer
                        objectName: "tapReset"
                        interval: 3000
                        onTriggered: logoTapHost.tapCount = 0
                    }

                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.LeftButton
                        // Set by a hold so that its release is not counted as a click.
                        property bool held: false
                        onPressed: held = false
                        onClicked: {
                            if (held)
                                return
                            logoTapHost.tapCount += 1
                            tapResetTimer.restart()
                        }
                        onPressAndHold: {
                            held = true
                            if (logoTapHost.tapCount >= 6)
                                DebugOptions.requestOpenPanel()
                            logoTapHost.tapCount = 0
                            tapResetTimer.stop()
                        }
                    }
                }

                Text {
                    objectName: "versionText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: root.versionLabel
                    color: Theme.textTertiary
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.separator
        }

        LinkRow {
            objectName: "privacyRow"
            label: i18n.tr("other.privacy_policy")
            onActivated: Qt.openUrlExternally(Qt.url(root.privacyUrl))
        }

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 1

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                height: 1
                color: Theme.separator
            }
        }

        LinkRow {
            objectName: "termsRow"
            label: i18n.tr("other.terms_of_service")
            onActivated: Qt.openUrlExternally(Qt.url(root.termsUrl))
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.separator
        }

        Item {
            Layout.fillHeight: true
            Layout.preferredHeight: 40
        }
    }
}
