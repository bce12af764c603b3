import QtQuick

// An alert with Cancel on by default that carries a project id from
// `openFor` to `confirmed`.
AlertDialog {
    id: root

    property string _pendingProjectId: ""

    signal confirmed(string projectId)

    cancelText: i18n.tr("button.cancel")

    function openFor(projectId) {
        _pendingProjectId = projectId
        open()
    }

    onAccepted: confirmed(_pendingProjectId)
}
