import QtQuick
import QtQuick.Controls

// A rounded search box: magnifier, text, and a clear icon shown while there
// is text. The owner supplies the placeholder and listens to `text`.
Rectangle {
    id: root

    property alias text: input.text
    property alias placeholderText: input.placeholderText
    property real iconGap: 4

    function focusInput() {
        input.forceActiveFocus()
    }

    implicitHeight: 24
    radius: 4
    color: "#232326"
    border.width: 1
    border.color: input.activeFocus ? Theme.accent : "#36373c"

    Item {
        id: strip
        anchors.left: parent.left
        anchors.leftMargin: 9
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        height: 20
        clip: true

        Image {
            id: magnifier
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            sourceSize: Qt.size(12, 12)
            fillMode: Image.PreserveAspectFit
            opacity: 0.45
            source: Theme.iconBase + "editor/library/search-unfold.svg"
        }

        TextField {
            id: input
            objectName: "searchInput"
            anchors.left: magnifier.right
            anchors.leftMargin: root.iconGap
            anchors.right: clearIcon.visible ? clearIcon.left : parent.right
            anchors.rightMargin: clearIcon.visible ? 4 : 0
            anchors.verticalCenter: parent.verticalCenter
            implicitHeight: 20
            topPadding: 0
            bottomPadding: 0
            leftPadding: 0
            rightPadding: 0
            background: null
            color: Theme.textPrimary
            placeholderTextColor: Theme.textQuaternary
            font.family: Theme.fontFamily
            font.pixelSize: 12
            font.letterSpacing: -0.36
            renderType: Text.QtRendering
        }

        Image {
            id: clearIcon
            objectName: "clearIcon"
            visible: input.text.length > 0
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            sourceSize: Qt.size(12, 12)
            fillMode: Image.PreserveAspectFit
            opacity: clearMouse.containsMouse ? 0.8 : 0.45
            source: Theme.iconBase + "editor/library/x-close.svg"

            MouseArea {
                id: clearMouse
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton
                cursorShape: Qt.PointingHandCursor
                onClicked: input.clear()
            }
        }
    }
}
