pragma ComponentBehavior: Bound
import QtQuick
import JX

// A right-aligned row of pills, one per option; the selected one carries a
// blue border. Controlled: a click reports the option's id only.
Item {
    id: root

    required property var options
    required property string selectedId

    signal optionSelected(string id)

    implicitHeight: 32
    implicitWidth: contentRow.implicitWidth

    Row {
        id: contentRow
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        layoutDirection: Qt.LeftToRight

        Repeater {
            model: root.options

            delegate: Rectangle {
                id: pill

                required property var modelData

                objectName: "pill_" + modelData.id
                width: modelData.width !== undefined ? modelData.width : 0
                height: 32
                radius: 16
                color: Theme.settingsControlBg
                border.color: Theme.homeAccentBlue
                border.width: modelData.id === root.selectedId ? 2 : 0

                Text {
                    anchors.centerIn: parent
                    text: pill.modelData.label !== undefined ? pill.modelData.label : ""
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                }

                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.optionSelected(pill.modelData.id)
                }
            }
        }
    }
}
