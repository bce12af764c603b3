import QtQuick
import QtQuick.Layouts

// The home page: the sidebar, the project grid and every overlay of the page
// (project menu, confirmations, rename, notices). Keeps only view state;
// every operation goes to the home view model. The shell shows the editor
// when the view model emits openEditorRequested().
Rectangle {
    id: page

    required property var homeVM
    property string selectedSidebarTab: "projects"
    property string selectedSubTab: "projects"

    color: Theme.bgPanel

    RowLayout {
        anchors.fill: parent
        spacing: 0

        HomeSidebar {
            Layout.preferredWidth: 253
            Layout.fillHeight: true
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            Layout.bottomMargin: 4
            selectedTab: page.selectedSidebarTab
            projectsUsed: page.homeVM ? page.homeVM.totalProjectCount : 0
            projectsMax: page.homeVM ? page.homeVM.projectsMax : 100
            onNewProjectClicked: page.homeVM.requestNewProject()
            onSidebarTabClicked: (tabId) => {
                if (tabId === "settings" || tabId === "account") page.homeVM.navigateTo(tabId)
                else page.selectedSidebarTab = tabId
            }
        }

        ProjectsPanel {
            Layout.fillWidth: true
            Layout.fillHeight: true
            homeVM: page.homeVM
            selectedSubTab: page.selectedSubTab
            onSubTabClicked: (tabId) => page.selectedSubTab = tabId
            onProjectActivated: (projectId) => page.homeVM.requestOpenProject(projectId)
            onProjectMenuRequested: (projectId, anchorRect) => menuPopup.openFor(projectId, anchorRect)
        }
    }

    ProjectMenuPopup {
        id: menuPopup
        objectName: "projectMenu"
        anchors.fill: parent
        onRenameRequested: (projectId) => renameDialog.openFor(projectId, page.homeVM.projectTitle(projectId))
        onDuplicateRequested: (projectId) => page.homeVM.duplicateProject(projectId)
        onTrashRequested: (projectId) => trashConfirmDialog.openFor(projectId)
        onDeleteRequested: (projectId) => deleteConfirmDialog.openFor(projectId)
    }

    ProjectActionDialog {
        id: trashConfirmDialog
        titleText: i18n.tr("message.are_you_sure_you_want_to_move_this_project_to_the_trash")
        messageText: i18n.tr("message.projects_trash_recovery_hint")
        okText: i18n.tr("message.move_to_trash")
        onConfirmed: (projectId) => page.homeVM.deleteProject(projectId)
    }

    ProjectActionDialog {
        id: deleteConfirmDialog
        titleText: i18n.tr("button.are_you_sure_you_want_to_delete_the_project")
        okText: i18n.tr("button.delete")
        bgColor: Theme.homePopupBg
        onConfirmed: (projectId) => page.homeVM.permanentlyDeleteProject(projectId)
    }

    RenameProjectDialog {
        id: renameDialog
        objectName: "renameDialog"
        anchors.fill: parent
        onCommitRename: (projectId, newName) => page.homeVM.renameProject(projectId, newName)
    }

    AlertDialog {
        id: quotaDialog
        titleText: i18n.tr("message.project_limit_reached")
        messageText: i18n.tr("message.project_limit_body").replace("%1", String(page.homeVM ? page.homeVM.projectsMax : 100))
    }

    CenterToast {
        id: projectNotFoundToast
        z: 5000
    }

    CenterToast {
        id: deleteFailedToast
        z: 5000
        durationMs: 5000
    }

    // The view model's reports are answered only while this page is shown.
    Connections {
        target: page.homeVM
        enabled: page.visible
        function onQuotaExceeded() { quotaDialog.open() }
        function onProjectDirGone() { projectNotFoundToast.show(i18n.tr("message.project_not_found")) }
        function onProjectOpenFailed() { projectNotFoundToast.show(i18n.tr("message.project_open_failed")) }
        function onSaveRootMissing(missingPath) {
            projectNotFoundToast.show(i18n.tr("message.save_root_missing").replace("%1", missingPath))
        }
    }

    // A failed deletion is reported wherever the user is.
    Connections {
        target: page.homeVM
        function onProjectDeleteFailed(reason) { deleteFailedToast.show(reason) }
    }
}
