pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import JX

// Settings page "Project Trash": the trashed projects with a multi-selection,
// restored or deleted for good from the bottom bar.
Item {
    id: root

    required property HomeViewModel homeVM

    property var selectedIds: []
    readonly property int trashCount: list.count
    readonly property int selectedCount: selectedIds.length
    readonly property bool hasSelection: selectedCount > 0
    readonly property bool allSelected: trashCount > 0 && selectedCount === trashCount
    readonly property string iconDir: Theme.iconBase + "home/setting/project%20trash/"
    readonly property int checkboxPx: 20
    readonly property int actionIconPx: 28

    implicitWidth: 708

    function isSelected(id) {
        return selectedIds.indexOf(id) >= 0
    }

    function toggleSelected(id) {
        const at = selectedIds.indexOf(id)
        if (at >= 0) {
            const copy = selectedIds.slice()
            copy.splice(at, 1)
            selectedIds = copy
        } else {
            selectedIds = selectedIds.concat([id])
        }
    }

    function selectAll() {
        selectedIds = homeVM.trashedProjectIds()
    }

    function clearSelection() {
        selectedIds = []
    }

    function toggleSelectAll() {
        if (allSelected)
            clearSelection()
        else
            selectAll()
    }

    function pruneSelection() {
        const present = homeVM.trashedProjectIds()
        selectedIds = selectedIds.filter(id => present.indexOf(id) >= 0)
    }

    // What failed stays selected and is named in a toast, so the user sees
    // which projects are still in the trash and can try again.
    function _keepFailed(failed, messageKey) {
        const present = homeVM.trashedProjectIds()
        selectedIds = failed.filter(id => present.indexOf(id) >= 0)
        if (failed.length > 0)
            toast.show(i18n.tr(messageKey))
    }

    function restoreSelected() {
        if (!hasSelection)
            return
        _keepFailed(homeVM.restoreProjects(selectedIds.slice()), "settings.trash.restore_failed")
    }

    function deleteSelectedForever() {
        if (!hasSelection)
            return
        const ids = selectedIds.slice()
        const failed = []
        for (let i = 0; i < ids.length; ++i)
            if (!homeVM.permanentlyDeleteProject(ids[i]))
                failed.push(ids[i])
        _keepFailed(failed, "settings.trash.delete_failed")
    }

    Connections {
        target: root.homeVM.trashedProjects
        function onModelReset() { root.pruneSelection() }
        function onRowsRemoved() { root.pruneSelection() }
    }

    // The disk removal after a permanent delete runs in the background; when
    // it fails the project is listed again and the user is told.
    Connections {
        target: root.homeVM
        function onProjectDeleteFailed(reason) { toast.show(reason) }
    }

    Text {
        id: header
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: Theme.settingsPanelPaddingTop
        text: i18n.tr("dialog.project_trash")
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: 18
    }

    Item {
        id: selectAllBtn
        objectName: "selectAllBtn"
        anchors.right: parent.right
        anchors.rightMargin: 30
        anchors.verticalCenter: header.verticalCenter
        height: 24
        width: selectAllText.implicitWidth
        visible: root.trashCount > 0

        Text {
            id: selectAllText
            objectName: "selectAllText"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: root.allSelected ? i18n.tr("message.deselect_all") : i18n.tr("message.select_all")
            color: selectAllArea.containsMouse ? Theme.textPrimary : Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 13
        }

        MouseArea {
            id: selectAllArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: root.toggleSelectAll()
        }
    }

    Text {
        objectName: "emptyState"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: header.bottom
        anchors.topMargin: 280
        text: i18n.tr("message.no_projects_in_trash")
        color: Theme.homeTextSubtle
        font.family: Theme.fontFamily
        font.pixelSize: 14
        visible: root.trashCount === 0
    }

    ListView {
        id: list
        objectName: "trashList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: bottomBar.top
        anchors.leftMargin: 30
        anchors.rightMargin: 30
        anchors.topMargin: 30
        anchors.bottomMargin: 30
        clip: true
        spacing: 30
        visible: count > 0
        model: root.homeVM.trashedProjects

        // Parented beside the list, not inside it: the list clips, and the
        // bar sits 18 px outside its right edge.
        ScrollBar.vertical: ScrollBar {
            id: vScrollBar
            parent: list.parent
            anchors.top: list.top
            anchors.bottom: list.bottom
            anchors.right: list.right
            anchors.rightMargin: -18
            width: 12
            policy: ScrollBar.AsNeeded
            contentItem: Rectangle {
                implicitWidth: 12
                radius: 6
                color: Qt.rgba(1, 1, 1, 0.45)
                opacity: vScrollBar.active ? 0.9 : 0.0
                Behavior on opacity { NumberAnimation { duration: 200 } }
            }
        }

        delegate: Rectangle {
            id: rowItem

            required property string projectId
            required property string title
            required property int clipCount
            required property string agoLabel
            required property color thumbColor
            required property string coverPath
            readonly property bool selected: root.isSelected(projectId)

            objectName: "trashRow"
            width: ListView.view ? ListView.view.width : 0
            height: 80
            radius: 6
            color: selected ? Theme.textOverlayBg : (hoverArea.containsMouse ? Theme.homeCardBorder : Theme.homeCardBg)
            border.width: 1
            border.color: Theme.homeCardBorder

            MouseArea {
                id: hoverArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.toggleSelected(rowItem.projectId)
            }

            Image {
                id: checkbox
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                width: root.checkboxPx
                height: root.checkboxPx
                sourceSize: Qt.size(root.checkboxPx * 2, root.checkboxPx * 2)
                source: root.iconDir + (rowItem.selected ? "checked.svg" : "no_check.svg")
                smooth: true
            }

            Rectangle {
                id: thumb
                anchors.left: checkbox.right
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                width: 68
                height: 68
                radius: 4
                color: rowItem.thumbColor

                Image {
                    anchors.fill: parent
                    source: rowItem.coverPath
                    sourceSize: Qt.size(136, 136)
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    cache: true
                    smooth: true
                    visible: status === Image.Ready
                }
            }

            Column {
                anchors.left: thumb.right
                anchors.leftMargin: 14
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4

                Text {
                    width: parent.width
                    text: rowItem.title
                    elide: Text.ElideRight
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    font.bold: true
                }

                Text {
                    text: rowItem.clipCount + i18n.tr("message.clips_updated_on") + rowItem.agoLabel
                    color: Theme.homeTextSubtle
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                }
            }
        }
    }

    component BarHalf: Item {
        id: half
        required property string icon
        required property string label
        signal activated()

        Column {
            anchors.centerIn: parent
            spacing: 4
            opacity: root.hasSelection ? 1.0 : 0.4

            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                width: root.actionIconPx
                height: root.actionIconPx
                sourceSize: Qt.size(root.actionIconPx * 2, root.actionIconPx * 2)
                source: root.iconDir + half.icon
                smooth: true
            }

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: half.label
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 12
            }
        }

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            enabled: root.hasSelection
            cursorShape: root.hasSelection ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: half.activated()
        }
    }

    Item {
        id: bottomBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 30
        anchors.rightMargin: 30
        height: 75

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.separator
        }

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.topMargin: 12
            anchors.bottomMargin: 12
            width: 1
            color: Theme.separator
        }

        BarHalf {
            objectName: "restoreHalf"
            x: 0
            y: 1
            width: parent.width / 2
            height: parent.height - 1
            icon: "restore.svg"
            label: i18n.tr("message.restore")
            onActivated: root.restoreSelected()
        }

        BarHalf {
            objectName: "deleteHalf"
            x: parent.width / 2
            y: 1
            width: parent.width / 2
            height: parent.height - 1
            icon: "delete.svg"
            label: i18n.tr("button.delete")
            onActivated: deleteConfirmDialog.open()
        }
    }

    AlertDialog {
        id: deleteConfirmDialog
        objectName: "deleteConfirmDialog"
        titleText: i18n.tr("button.are_you_sure_you_want_to_delete_the_project")
        messageText: ""
        okText: i18n.tr("button.delete")
        cancelText: i18n.tr("button.cancel")
        onAccepted: root.deleteSelectedForever()
    }

    CenterToast {
        id: toast
        objectName: "trashToast"
        anchors.centerIn: parent
    }
}
