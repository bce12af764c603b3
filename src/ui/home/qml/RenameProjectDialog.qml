import QtQuick

// The home page's rename overlay: the card's title pre-selected, OK or Enter
// hands the trimmed name back; a blank name does nothing.
Item {
    id: dialog

    property string currentProjectId: ""

    signal commitRename(string projectId, string newName)

    visible: false
    z: 1001

    function openFor(projectId, currentTitle) {
        currentProjectId = projectId
        nameInput.text = currentTitle
        visible = true
        nameInput.forceActiveFocus()
        nameInput.selectAll()
    }

    function close() {
        visible = false
    }

    function _commit() {
        const name = nameInput.text.trim()
        if (name === "") return
        commitRename(currentProjectId, name)
        close()
    }

    MouseArea {
        anchors.fill: parent
        onClicked: dialog.close()
    }

    Rectangle {
        id: card
        anchors.centerIn: parent
        width: 360
        height: dialogColumn.implicitHeight + 32
        radius: 10
        color: Theme.homePopupBg
        border.width: 1
        border.color: Theme.textOverlayBg

        MouseArea {
            anchors.fill: parent
        }

        Column {
            id: dialogColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
            spacing: 14

            Text {
                width: parent.width
                text: i18n.tr("dialog.rename_project")
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.bold: true
            }

            Rectangle {
                width: parent.width
                height: 36
                radius: 6
                color: Theme.bgPrimary
                border.width: 1
                border.color: nameInput.activeFocus ? Theme.homeAccentBlue : Theme.textOverlayBg
                clip: true

                TextInput {
                    id: nameInput
                    objectName: "renameInput"
                    anchors { fill: parent; leftMargin: 12; rightMargin: 12 }
                    verticalAlignment: TextInput.AlignVCenter
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    selectByMouse: true
                    clip: true
                    onAccepted: dialog._commit()
                }
            }

            Row {
                width: parent.width
                spacing: 8
                layoutDirection: Qt.RightToLeft

                Rectangle {
                    width: 80; height: 32
                    radius: 6
                    color: okArea.containsMouse ? Theme.accentHover : Theme.accent
                    Text {
                        anchors.centerIn: parent
                        text: i18n.tr("button.ok")
                        color: Theme.textPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        font.bold: true
                    }
                    MouseArea {
                        id: okArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: dialog._commit()
                    }
                }
                Rectangle {
                    width: 80; height: 32
                    radius: 6
                    color: cancelArea.containsMouse ? Theme.textOverlayHoverBg : Theme.textOverlayBg
                    Text {
                        anchors.centerIn: parent
                        text: i18n.tr("button.cancel")
                        color: Theme.textPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                    }
                    MouseArea {
                        id: cancelArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: dialog.close()
                    }
                }
            }
        }
    }
}
