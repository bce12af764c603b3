import QtQuick
import JX

// A controlled on/off switch: shows `checked` and only asks for the opposite
// value through `toggled`; the owner writes it back through its binding.
Item {
    id: root

    property bool checked: false
    signal toggled(bool newValue)

    implicitWidth: 51
    implicitHeight: 31

    Rectangle {
        id: track
        objectName: "track"
        anchors.fill: parent
        radius: height / 2
        color: root.checked ? Theme.homeAccentBlue : Theme.settingsSwitchOff
        Behavior on color { ColorAnimation { duration: 120 } }
    }

    Rectangle {
        id: knob
        objectName: "knob"
        width: 27
        height: 27
        radius: height / 2
        anchors.verticalCenter: parent.verticalCenter
        x: root.checked ? root.width - width - 2 : 2
        color: Theme.textPrimary
        Behavior on x { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.PointingHandCursor
        onClicked: root.toggled(!root.checked)
    }
}
