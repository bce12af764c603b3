import QtQuick
import QtQuick.Controls
import QtTest
import JX

// The export dialog against a recording stub of the session and its
// exporter: its phases and texts, the arguments of the launch, and the
// guards on a pending launch and on progress.
Item {
    id: host
    width: 1200
    height: 800

    QtObject {
        id: stubExporter
        property var calls: []
        property bool exporting: false
        property bool accept: true
        property string refusal: ""
        function autoExportParams() {
            return { resolutionIdx: 2, fpsIdx: 2, bitrateMbps: 8.0, rawWidth: 1920, rawHeight: 1080, rawFps: 30.0 }
        }
        function manualDefaultBitrateMbps(r, w, h, f) { return 8.0 }
        function defaultExportFolder() { return "/tmp/jx-home/Videos/JX" }
        function lastExportDir() { return "/tmp/jx-home/Videos/JX" }
        function rememberExportDir(dir) { calls.push(["rememberExportDir", dir]) }
        function defaultExportFileName(audioOnly) { return "1765000000000000" + (audioOnly ? ".mp3" : ".mp4") }
        function isFolderWritable(p) { return true }
        function warmExportProbe() { calls.push(["warmExportProbe"]) }
        function isExporting() { return exporting }
        function cancelExport() { calls.push(["cancelExport"]) }
        function exportTo(out, w, h, fps, bitRate, fitMode, audioOnly) {
            calls.push(["exportTo", out, w, h, fps, bitRate, fitMode, audioOnly])
            if (!accept && refusal !== "")
                stubSession.exportFailed(refusal)
            return accept
        }
    }

    QtObject {
        id: stubSession
        property var exporter: stubExporter
        property size projectCanvasSize: Qt.size(1920, 1080)
        property bool projectHasAudio: true
        signal coverChanged()
        signal exportStarted(int totalFrames)
        signal exportProgress(int currentFrame, int totalFrames, real elapsedSeconds)
        signal exportRetrying()
        signal exportFinished(bool success, int returnCode, string outputPath)
        signal exportFailed(string reason)
    }

    ExportDialog {
        id: dialog
        previewVM: null
        session: stubSession
    }

    TestCase {
        name: "ExportDialog"
        when: windowShown

        function part(name) {
            const item = findChild(dialog.contentItem, name)
            verify(item !== null, "no item " + name)
            return item
        }

        function openDialog() {
            dialog.open()
            tryCompare(dialog, "opened", true, 5000)
        }

        function init() {
            stubExporter.calls = []
            stubExporter.exporting = false
            stubExporter.accept = true
            stubExporter.refusal = ""
            dialog.audioOnlyMode = false
        }

        function cleanup() {
            if (dialog.visible) {
                dialog.close()
                tryCompare(dialog, "visible", false, 5000)
            }
        }

        function test_exportOnA16by9CanvasCallsExportToWithTheFormsValues() {
            openDialog()
            compare(dialog.phase, "config")
            compare(dialog.resWidth, 1920)
            compare(dialog.resHeight, 1080)
            mouseClick(part("exportBtn"))
            const launches = stubExporter.calls.filter(c => c[0] === "exportTo")
            compare(launches.length, 1)
            compare(launches[0].slice(1), ["/tmp/jx-home/Videos/JX/1765000000000000.mp4", 1920, 1080, 30, 8000000, 0, false])
            // A second press before the export starts is ignored.
            mouseClick(part("exportBtn"))
            compare(stubExporter.calls.filter(c => c[0] === "exportTo").length, 1)
            compare(dialog.phase, "config")
        }

        function test_walksThePhasesWithTheirTexts() {
            openDialog()
            mouseClick(part("exportBtn"))
            stubSession.exportStarted(-1)
            compare(dialog.phase, "exporting")
            compare(part("percentText").text, "0%")
            compare(part("statusText").text, "Exporting to /tmp/jx-home/Videos/JX")
            stubSession.exportProgress(50, 100, 1.0)
            compare(part("percentText").text, "50%")
            stubSession.exportProgress(40, 100, 1.1) // never backwards
            compare(part("percentText").text, "50%")
            stubSession.exportProgress(150, 100, 1.2) // never past 100 %
            compare(part("percentText").text, "100%")
            stubSession.exportRetrying()
            compare(part("statusText").text, "Retrying with software encoding...")
            stubSession.exportProgress(10, 100, 0.2)
            compare(part("percentText").text, "10%", "a retry is a new run")

            mouseClick(part("closeBtn"))
            compare(stubExporter.calls.filter(c => c[0] === "cancelExport").length, 1)
            compare(dialog.phase, "exporting")
            stubSession.exportFinished(false, -100, "")
            compare(dialog.phase, "failed")
            compare(part("statusText").text, "Export cancelled")
            compare(part("statusText").color, Qt.color("#FF6B6B"))
            stubSession.exportFinished(false, -130, "")
            compare(part("statusText").text, "Export failed (code -130)")
            stubSession.exportFinished(true, 0, "/tmp/out/1.mp4")
            compare(dialog.phase, "done")
            verify(part("openFolderBtn").visible)
            mouseClick(part("dismissBtn"))
            tryCompare(dialog, "visible", false, 5000)
            compare(dialog.phase, "config")
        }

        function test_aRefusalShowsItsReasonInRedAndLeavesTheDialogUsable() {
            stubExporter.accept = false
            stubExporter.refusal = "project has no clips to export"
            openDialog()
            mouseClick(part("exportBtn"))
            compare(dialog.phase, "failed")
            compare(part("statusText").text, "project has no clips to export")
            compare(part("statusText").color, Qt.color("#FF6B6B"))
            mouseClick(part("dismissBtn"))
            tryCompare(dialog, "visible", false, 5000)
            stubExporter.accept = true
            openDialog()
            compare(dialog.phase, "config")
            mouseClick(part("exportBtn"))
            compare(stubExporter.calls.filter(c => c[0] === "exportTo").length, 2)
        }

        function test_openingDuringAnExportShowsProgressWithoutNewWork() {
            stubExporter.exporting = true
            openDialog()
            compare(dialog.phase, "exporting")
            compare(part("percentText").text, "0%")
            compare(stubExporter.calls.filter(c => c[0] === "warmExportProbe").length, 0)
        }

        function test_audioOnlyCountsOnlyWhileTheProjectHasSound() {
            dialog.audioOnlyMode = true
            openDialog()
            mouseClick(part("exportBtn"))
            let launch = stubExporter.calls.filter(c => c[0] === "exportTo")[0]
            verify(launch[1].endsWith(".mp3"))
            compare(launch[7], true)
            dialog.close()
            tryCompare(dialog, "visible", false, 5000)
            stubExporter.calls = []
            stubSession.projectHasAudio = false
            openDialog()
            mouseClick(part("exportBtn"))
            launch = stubExporter.calls.filter(c => c[0] === "exportTo")[0]
            verify(launch[1].endsWith(".mp4"))
            compare(launch[7], false)
            stubSession.projectHasAudio = true
        }

        function test_screenshotOfBothViews() {
            openDialog()
            const shot = grabImage(host)
            shot.save(screenshotDir + "/export_dialog_config.png")
            mouseClick(part("exportBtn"))
            stubSession.exportStarted(-1)
            stubSession.exportProgress(42, 100, 1.0)
            wait(120)
            grabImage(host).save(screenshotDir + "/export_dialog_progress.png")
            stubSession.exportFinished(true, 0, "/tmp/out/1.mp4")
        }
    }
}
