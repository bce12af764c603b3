import QtQuick
import JX

// Noise reduction of a clip's sound, one source at a time, with an estimate
// of the time left once the job has shown some progress.
JobProgressPopup {
    id: dialog
    objectName: "denoiseProgressDialog"

    property var session: EditorSession
    // Whole seconds left at the pace so far; -1 until there is a pace.
    readonly property int secondsLeft: dialog.percent > 0 && dialog.percent < 100 && dialog.elapsedSeconds > 0
                                       ? Math.ceil(dialog.elapsedSeconds * (100 - dialog.percent) / dialog.percent) : -1

    cancelEnabled: false
    phaseText: dialog.secondsLeft >= 0 ? i18n.tr("message.denoise_time_left_%1").arg(dialog.secondsLeft)
                                       : i18n.tr("message.denoising")

    Connections {
        target: dialog.session
        ignoreUnknownSignals: true
        function onDenoiseJobStarted(sourcePath) { dialog.jobStarted(sourcePath) }
        function onDenoiseJobProgress(sourcePath, percent) { dialog.jobProgress(sourcePath, percent) }
        function onDenoiseJobFinished(sourcePath, ok) { dialog.jobFinished(sourcePath) }
        function onProjectChanged() { dialog.reset() }
    }
}
