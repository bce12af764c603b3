import QtQuick
import JX

// Baking a clip's reversed copy. Cancel stops the shown job and stays off
// until that job has ended.
JobProgressPopup {
    id: dialog
    objectName: "reverseProgressDialog"

    property var session: EditorSession
    property string _cancelledKey: ""

    cancelEnabled: dialog.activeKey !== "" && dialog._cancelledKey !== dialog.activeKey
    phaseText: i18n.tr("message.reversing")
    onCancelled: {
        const key = dialog.activeKey
        if (key === "" || !dialog.session)
            return
        dialog._cancelledKey = key
        dialog.session.cancelReverseJob(key)
    }

    Connections {
        target: dialog.session
        ignoreUnknownSignals: true
        function onReverseJobStarted(sourcePath) { dialog.jobStarted(sourcePath) }
        function onReverseJobProgress(sourcePath, percent) { dialog.jobProgress(sourcePath, percent) }
        function onReverseJobFinished(sourcePath, ok) { dialog.jobFinished(sourcePath) }
        function onProjectChanged() { dialog.reset() }
    }
}
