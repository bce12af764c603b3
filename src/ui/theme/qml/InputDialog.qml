import QtQuick
import QtQuick.Controls

// Asks for one line of text. The caller binds `acceptEnabled` to its own
// validation; Confirm and Enter both go through `submit()` and so both obey
// it. The text is reported as typed (callers trim) and survives closing.
Popup {
    id: root

    property string titleText: ""
    property string placeholderText: ""
    property string okText: i18n.tr("button.ok")
    property string cancelText: i18n.tr("button.cancel")
    property string hintText: ""
    property bool acceptEnabled: true
    property alias inputText: field.text
    property color bgColor: Theme.bgPanel

    signal accepted(string text)

    function submit() {
        if (!acceptEnabled)
            return
        accepted(field.text)
        close()
    }

    parent: Overlay.overlay
    anchors.centerIn: Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: 360

    onOpened: {
        field.forceActiveFocus()
        field.selectAll()
    }

    background: Rectangle {
        color: root.bgColor
        radius: Theme.radiusMd
        border.width: 1
        border.color: Theme.borderSecondary
    }

    contentItem: Column {
        width: root.width
        padding: 20
        spacing: 12

        Text {
            objectName: "titleLabel"
            width: root.width - 40
            text: root.titleText
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.bold: true
            wrapMode: Text.WordWrap
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.3
            renderType: Text.QtRendering
        }

        Rectangle {
            objectName: "fieldBox"
            width: root.width - 40
            height: 32
            radius: Theme.radiusSm
            color: Theme.bgSecondary
            border.width: 1
            border.color: field.activeFocus ? Theme.accent : Theme.borderSecondary

            TextField {
                id: field
                objectName: "inputField"
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                verticalAlignment: TextInput.AlignVCenter
                topPadding: 0
                bottomPadding: 0
                leftPadding: 0
                rightPadding: 0
                background: null
                color: Theme.textPrimary
                placeholderText: root.placeholderText
                placeholderTextColor: Theme.textQuaternary
                font.family: Theme.fontFamily
                font.pixelSize: 12
                selectByMouse: true
                selectionColor: Qt.rgba(1, 1, 1, 0.25)
                selectedTextColor: Theme.textPrimary
                renderType: Text.QtRendering
                onAccepted: root.submit()
            }
        }

        Text {
            objectName: "hintLabel"
            visible: root.hintText !== ""
            width: root.width - 40
            text: root.hintText
            color: Theme.danger
            font.family: Theme.fontFamily
            font.pixelSize: 11
            wrapMode: Text.WordWrap
            renderType: Text.QtRendering
        }

        Item {
            objectName: "buttonRow"
            width: root.width - 40
            height: 32

            DialogButton {
                id: confirmButton
                objectName: "confirmButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                primary: true
                active: root.acceptEnabled
                text: root.okText
                onClicked: root.submit()
            }

            DialogButton {
                objectName: "cancelButton"
                anchors.right: confirmButton.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                border.width: 1
                border.color: Theme.borderSecondary
                text: root.cancelText
                onClicked: root.close()
            }
        }
    }
}
