import QtQuick
import JX

// Reading a subtitle file onto a text track.
JobProgressPopup {
    id: dialog
    objectName: "srtImportProgressDialog"

    property var session: EditorSession

    cancelEnabled: false
    phaseText: i18n.tr("message.importing_subtitles")

    Connections {
        target: dialog.session
        ignoreUnknownSignals: true
        function onSrtImportJobStarted(path) { dialog.jobStarted(path) }
        function onSrtImportJobProgress(path, percent) { dialog.jobProgress(path, percent) }
        function onSrtImportJobFinished(path, ok) { dialog.jobFinished(path) }
        function onProjectChanged() { dialog.reset() }
    }
}
