import QtQuick

// The action menu of one project, placed beside the card's "more" glyph.
// The host mounts it over the whole page; a click outside the card closes it.
Item {
    id: menu

    property string currentProjectId: ""
    readonly property int _anchorGap: 6
    readonly property int _edgePadding: 8

    signal renameRequested(string projectId)
    signal duplicateRequested(string projectId)
    signal trashRequested(string projectId)
    signal deleteRequested(string projectId)

    visible: false
    z: 1000

    // Sharing a project as a package file joins this list when packages land.
    readonly property var _rows: [
        { kind: "action", actionId: "rename", label: i18n.tr("home.menu.rename") },
        { kind: "action", actionId: "duplicate", label: i18n.tr("home.menu.duplicate") },
        { kind: "action", actionId: "trash", label: i18n.tr("home.menu.move_to_trash") },
        { kind: "action", actionId: "delete", label: i18n.tr("home.menu.delete") }
    ]

    function openFor(projectId, anchorWindowRect) {
        currentProjectId = projectId
        const p = menu.mapFromItem(null, anchorWindowRect.x, anchorWindowRect.y)
        _place(Qt.rect(p.x, p.y, anchorWindowRect.width, anchorWindowRect.height))
        visible = true
    }

    function close() {
        visible = false
    }

    function _place(a) {
        const w = card.width
        const h = card.height
        let x = a.x + a.width - w
        let y = a.y + a.height + _anchorGap
        if (y + h > menu.height - _edgePadding) y = a.y - h - _anchorGap
        if (y < _edgePadding) {
            x = a.x - w - _anchorGap
            y = a.y + a.height / 2 - h / 2
        }
        card.x = Math.max(_edgePadding, Math.min(x, menu.width - w - _edgePadding))
        card.y = Math.max(_edgePadding, Math.min(y, menu.height - h - _edgePadding))
    }

    function _run(actionId) {
        const id = currentProjectId
        if (actionId === "rename") renameRequested(id)
        else if (actionId === "duplicate") duplicateRequested(id)
        else if (actionId === "trash") trashRequested(id)
        else if (actionId === "delete") deleteRequested(id)
        close()
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onClicked: menu.close()
    }

    Rectangle {
        id: card
        objectName: "projectMenuCard"
        width: 290
        height: rows.implicitHeight + 16
        x: -width
        y: -height
        radius: 10
        color: Theme.homePopupBg
        border.width: 1
        border.color: Theme.textOverlayBg

        MouseArea {
            anchors.fill: parent
        }

        Column {
            id: rows
            x: 8; y: 8
            width: card.width - 16
            spacing: 0
            Repeater {
                model: menu._rows
                delegate: Item {
                    id: row
                    required property var modelData
                    width: rows.width
                    height: modelData.kind === "separator" ? 9 : 44

                    Rectangle {
                        anchors.fill: parent
                        radius: 6
                        visible: row.modelData.kind === "action"
                        color: rowArea.containsMouse ? Theme.textOverlayBg : "transparent"
                    }
                    Rectangle {
                        visible: row.modelData.kind === "separator"
                        x: 8
                        width: parent.width - 16
                        height: 1
                        anchors.verticalCenter: parent.verticalCenter
                        color: Theme.textOverlayBg
                    }
                    Row {
                        visible: row.modelData.kind === "action"
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        Image {
                            width: 24; height: 24
                            source: row.modelData.kind === "action"
                                    ? Theme.iconBase + "home/projectmenupopup/" + row.modelData.actionId + ".svg" : ""
                            sourceSize: Qt.size(48, 48)
                            fillMode: Image.PreserveAspectFit
                            smooth: true
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.modelData.label || ""
                            color: Theme.textPrimary
                            font.pixelSize: 14
                            font.family: Theme.fontFamily
                        }
                    }
                    MouseArea {
                        id: rowArea
                        anchors.fill: parent
                        enabled: row.modelData.kind === "action"
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: menu._run(row.modelData.actionId)
                    }
                }
            }
        }
    }
}
