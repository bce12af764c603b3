import QtQuick
import QtQuick.Controls

// The themed modal message box. Normal mode: a bold title, an optional body
// with links, an optional round check and OK (with Cancel to its left when
// `cancelText` is set). Warning mode: a large warning icon over the body text
// and one full-width "Got it" button. The card is centred in the window's
// overlay layer wherever the instance is declared; `accepted` and `cancelled`
// fire before the card closes, so their handlers still read `checkboxChecked`.
Popup {
    id: root

    property string titleText: ""
    property string messageText: ""
    property alias n: root.titleText
    property string okText: i18n.tr("button.ok")
    property string cancelText: ""
    property color bgColor: warningMode ? "#26282D" : Theme.bgPanel
    property bool warningMode: false
    property bool showCheckbox: false
    property string checkboxText: ""
    property bool checkboxChecked: false

    signal accepted()
    signal cancelled()
    signal linkActivated(string link)

    parent: Overlay.overlay
    anchors.centerIn: Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: warningMode ? 406 : 420

    onOpened: {
        if (showCheckbox)
            checkboxChecked = false
    }

    function _accept() {
        accepted()
        close()
    }

    function _cancel() {
        cancelled()
        close()
    }

    background: Rectangle {
        objectName: "alertCard"
        color: root.bgColor
        radius: root.warningMode ? 10 : Theme.radiusMd
        border.width: 1
        border.color: Theme.textOverlayBg
    }

    contentItem: Column {
        id: content
        width: root.width
        spacing: 0

        // 1. Warning block
        Column {
            objectName: "warningBlock"
            visible: root.warningMode
            width: parent.width
            topPadding: 24
            bottomPadding: 24
            leftPadding: 20
            rightPadding: 20
            spacing: 12

            Image {
                objectName: "warningIcon"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 64
                height: 64
                sourceSize: Qt.size(128, 128)
                fillMode: Image.PreserveAspectFit
                smooth: true
                source: Theme.iconBase + "editor/dialog/alert.svg"
            }

            Text {
                objectName: "warningBody"
                anchors.horizontalCenter: parent.horizontalCenter
                width: root.width - 40
                text: root.titleText
                textFormat: Text.StyledText
                color: "#858A95"
                linkColor: "#006FFF"
                font.family: Theme.fontFamily
                font.pixelSize: 16
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.5
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignLeft
                renderType: Text.QtRendering
                onLinkActivated: link => root.linkActivated(link)

                HoverHandler {
                    cursorShape: parent.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
                }
            }
        }

        // 2. Title block
        Column {
            objectName: "titleBlock"
            visible: !root.warningMode
            width: parent.width
            topPadding: 20
            leftPadding: 20
            rightPadding: 20
            bottomPadding: 0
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

            Text {
                objectName: "messageLabel"
                visible: root.messageText !== ""
                width: root.width - 40
                text: root.messageText
                textFormat: Text.StyledText
                color: Theme.textSecondary
                linkColor: "#006FFF"
                font.family: Theme.fontFamily
                font.pixelSize: 12
                wrapMode: Text.WordWrap
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.4
                renderType: Text.QtRendering
                onLinkActivated: link => root.linkActivated(link)

                HoverHandler {
                    cursorShape: parent.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
                }
            }
        }

        // 3. Check row
        Item {
            id: checkRow
            objectName: "checkRow"
            // The screen's device pixel ratio, 1 when it reports none.
            readonly property real dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1.0
            visible: root.showCheckbox
            width: parent.width
            height: 30

            Rectangle {
                id: checkCircle
                objectName: "checkCircle"
                x: 20
                y: 12
                width: 14
                height: 14
                radius: 7
                color: root.checkboxChecked ? Theme.accent : "transparent"
                border.color: Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g, Theme.textSecondary.b, 0.3)
                // One logical pixel, rounded to whole physical pixels.
                border.width: Math.round(1 * checkRow.dpr) / checkRow.dpr

                Image {
                    anchors.centerIn: parent
                    visible: root.checkboxChecked
                    width: 10
                    height: 10
                    sourceSize: Qt.size(20, 20)
                    source: Theme.iconBase + "editor/transportbar/check.svg"
                }
            }

            Text {
                id: checkLabel
                objectName: "checkLabel"
                anchors.left: checkCircle.right
                anchors.leftMargin: 6
                anchors.verticalCenter: checkCircle.verticalCenter
                text: root.checkboxText
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 12
                renderType: Text.QtRendering
            }

            MouseArea {
                objectName: "checkHitArea"
                x: checkCircle.x
                width: checkLabel.x + checkLabel.width - checkCircle.x
                height: Math.max(checkCircle.height, checkLabel.height)
                y: checkCircle.y + checkCircle.height / 2 - height / 2
                cursorShape: Qt.PointingHandCursor
                onClicked: root.checkboxChecked = !root.checkboxChecked
            }
        }

        // 4. Spacer
        Item { width: 1; height: 12 }

        // 5. Warning mode: "Got it"
        DialogButton {
            objectName: "gotItButton"
            visible: root.warningMode
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.width - 40
            height: 46
            radius: 8
            primary: true
            labelPixelSize: 16
            text: i18n.tr("button.got_it")
            onClicked: root._accept()
        }

        // 6. Normal mode: OK with an optional Cancel to its left
        Item {
            objectName: "buttonRow"
            visible: !root.warningMode
            width: parent.width
            height: 28

            DialogButton {
                id: okButton
                objectName: "okButton"
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                primary: true
                text: root.okText
                onClicked: root._accept()
            }

            DialogButton {
                objectName: "cancelButton"
                visible: root.cancelText !== ""
                anchors.right: okButton.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: root.cancelText
                onClicked: root._cancel()
            }
        }

        // 7. Spacer
        Item { width: 1; height: 20 }
    }
}
