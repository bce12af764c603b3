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
        property var autoSize: null
        function autoExportParams() {
            const p = { resolutionIdx: 2, fpsIdx: 2, bitrateMbps: 8.0, rawWidth: 1920, rawHeight: 1080, rawFps: 30.0 }
            if (autoSize) {
                p.width = autoSize[0]
                p.height = autoSize[1]
            }
            return p
        }
        function manualDefaultBitrateMbps(r, w, h, f) {
            calls.push(["manualDefaultBitrateMbps", r, w, h, f])
            return [2.5, 5.0, 8.0, 20.6, 45.0][r]
        }
        function defaultExportFolder() { return "/tmp/jx-home/Videos/JX" }
        function lastExportDir() { return "/tmp/jx-home/Videos/JX" }
        function rememberExportDir(dir) { calls.push(["rememberExportDir", dir]) }
        function defaultExportFileName(audioOnly) { return "1765000000000000" + (audioOnly ? ".mp3" : ".mp4") }
        function isFolderWritable(p) { calls.push(["isFolderWritable", p]); return !p.startsWith("/proc") }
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
        property real projectDurationMs: 10000
        property real mainTrackLeadingOffsetMs: 0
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
            stubExporter.autoSize = null
            dialog.audioOnlyMode = false
            dialog.autoMode = true
            stubSession.projectCanvasSize = Qt.size(1920, 1080)
            stubSession.projectDurationMs = 10000
            stubSession.mainTrackLeadingOffsetMs = 0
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

        // The last screen says the export is complete and names the file
        // and its folder, whatever the separators of the path.
        function test_aFinishedExportNamesItsFileAndFolder_data() {
            return [
                { tag: "posix", out: "/tmp/jx-home/Videos/JX/1765000000000000.mp4",
                  file: "1765000000000000.mp4", folder: "/tmp/jx-home/Videos/JX" },
                { tag: "mixed separators", out: "C:\\Users\\a\\Videos\\JX/17.mp3",
                  file: "17.mp3", folder: "C:\\Users\\a\\Videos\\JX" },
            ]
        }

        function test_aFinishedExportNamesItsFileAndFolder(data) {
            openDialog()
            mouseClick(part("exportBtn"))
            stubSession.exportStarted(100)
            stubSession.exportProgress(97, 100, 3.0)
            verify(!part("doneInfo").visible)
            stubSession.exportFinished(true, 0, data.out)
            compare(dialog.phase, "done")
            verify(part("doneInfo").visible)
            compare(part("doneTitle").text, "Export complete (100%)")
            compare(part("doneFile").text, data.file)
            compare(part("doneFolder").text, "Saved in " + data.folder)
            verify(part("openFolderBtn").visible)
            verify(part("dismissBtn").visible)
            // The text keeps clear of both buttons.
            const info = part("doneInfo")
            verify(info.x >= part("openFolderBtn").x + part("openFolderBtn").width)
            verify(info.x + info.width <= part("dismissBtn").x)
        }

        // The dialog keeps its no-auto-close policy: Escape closes nothing,
        // in any phase; the close button and Done do.
        function test_escapeDoesNothingInAnyPhase() {
            openDialog()
            keyClick(Qt.Key_Escape)
            verify(dialog.visible)
            mouseClick(part("exportBtn"))
            stubSession.exportStarted(10)
            keyClick(Qt.Key_Escape)
            verify(dialog.visible)
            compare(stubExporter.calls.filter(c => c[0] === "cancelExport").length, 0)
            stubSession.exportFinished(true, 0, "/tmp/out/1.mp4")
            keyClick(Qt.Key_Escape)
            verify(dialog.visible)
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

        function test_outputSizeAndTileFollowTheCanvas_data() {
            return [
                { tag: "16:9 1080p", w: 1920, h: 1080, res: 2, out: [1920, 1080], tile: [420, 236] },
                { tag: "portrait 1080p", w: 1080, h: 1920, res: 2, out: [1080, 1920], tile: [219, 390] },
                { tag: "4:3 720p", w: 1440, h: 1080, res: 1, out: [960, 720], tile: [420, 315] },
                { tag: "square 4K", w: 1000, h: 1000, res: 4, out: [2160, 2160], tile: [390, 390] },
                { tag: "16:9 2.7K", w: 1920, h: 1080, res: 3, out: [2702, 1520], tile: [420, 236] },
                { tag: "no canvas", w: 0, h: 0, res: 0, out: [854, 480], tile: [420, 390] },
            ]
        }
        function test_outputSizeAndTileFollowTheCanvas(data) {
            stubSession.projectCanvasSize = Qt.size(data.w, data.h)
            dialog.resolutionIdx = data.res
            compare([dialog.resWidth, dialog.resHeight], data.out)
            compare([dialog._tileW, dialog._tileH], data.tile)
        }

        // Auto exports at the controller's size, which stays inside the canvas
        // (a 1918 x 1078 canvas is not stretched to 1922 x 1080); Manual keeps
        // the tier rule, and a change of canvas drops the stale size.
        function test_autoUsesTheRecommendedSize() {
            stubSession.projectCanvasSize = Qt.size(1918, 1078)
            stubExporter.autoSize = [1918, 1078]
            openDialog()
            compare([dialog.resWidth, dialog.resHeight], [1918, 1078])
            dialog.autoMode = false
            compare([dialog.resWidth, dialog.resHeight], [1922, 1080])
            dialog.autoMode = true
            compare([dialog.resWidth, dialog.resHeight], [1918, 1078])
            stubSession.projectCanvasSize = Qt.size(1920, 1080)
            compare([dialog.resWidth, dialog.resHeight], [1920, 1080])
        }

        function test_sizeEstimateAndDurationBadge_data() {
            return [
                { tag: "10 s at 8 Mbps", ms: 10000, lead: 0, rate: 8.0, audio: false, mb: "9.69", badge: "0:10" },
                { tag: "10 s audio only", ms: 10000, lead: 0, rate: 8.0, audio: true, mb: "0.38", badge: "0:10" },
                { tag: "4 s after a 1 s lead", ms: 5000, lead: 1000, rate: 8.0, audio: false, mb: "3.88", badge: "0:04" },
                { tag: "one minute", ms: 60000, lead: 0, rate: 8.0, audio: false, mb: "58.14", badge: "1:00" },
                { tag: "lead past the end", ms: 1000, lead: 2000, rate: 8.0, audio: false, mb: "0.00", badge: "0:00" },
            ]
        }
        function test_sizeEstimateAndDurationBadge(data) {
            stubSession.projectDurationMs = data.ms
            stubSession.mainTrackLeadingOffsetMs = data.lead
            dialog.bitrateMbps = data.rate
            dialog.audioOnlyMode = data.audio
            compare(dialog.estimatedMb.toFixed(2), data.mb)
            compare(dialog.durationText, data.badge)
        }

        function test_manualMovesRecoupleTheBitrateAndAutoRestoresIt() {
            openDialog()
            mouseClick(findChild(dialog.contentItem, "manualChip"))
            verify(!dialog.autoMode)
            const slider = part("resolutionSlider")
            slider.forceActiveFocus()
            keyClick(Qt.Key_Right)
            compare(dialog.resolutionIdx, 3)
            compare(dialog.bitrateMbps, 20.6)
            const field = part("bitrateField")
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_1)
            keyClick(Qt.Key_2)
            keyClick(Qt.Key_Return)
            compare(dialog.bitrateMbps, 12)
            // A value the field refuses is replaced by the bitrate in use.
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_0)
            slider.forceActiveFocus()
            compare(field.text, "12.0")
            mouseClick(findChild(dialog.contentItem, "autoChip"))
            compare(dialog.resolutionIdx, 2)
            compare(dialog.bitrateMbps, 8.0)
        }

        function test_acceptingAFolderKeepsItsLocalPathAndRefusesUnwritableOnes() {
            openDialog()
            dialog._acceptFolder("file:///tmp/h/A%20B/%23exports")
            compare(dialog.outputFolder, "/tmp/h/A B/#exports")
            compare(stubExporter.calls.filter(c => c[0] === "rememberExportDir").pop()[1], "/tmp/h/A B/#exports")
            compare(dialog._localPath(dialog._fileUrl("/tmp/h/A B/#exports")), "/tmp/h/A B/#exports")
            dialog._acceptFolder("file:///proc/1")
            compare(dialog.outputFolder, "/tmp/h/A B/#exports", "an unwritable folder is not taken")
            const alert = findChild(dialog, "noPermissionAlert")
            verify(alert !== null)
            tryCompare(alert, "visible", true)
            alert.close()
            dialog.outputFolder = ""
        }

        function boxOf(name) {
            const item = part(name)
            const p = item.mapToItem(dialog.contentItem, 0, 0)
            return [Math.round(p.x), Math.round(p.y), Math.round(item.width), Math.round(item.height)]
        }

        function test_configurationViewColumns_data() {
            // Dialog coordinates; the content area runs from y 40 to the
            // 72 px footer (462 high), and both columns are centred in it.
            return [
                { tag: "preview tile", name: "previewTile", box: [40, 40 + 113, 420, 236] },
                { tag: "footer", name: "footerBar", box: [0, 574 - 72, 880, 72] },
                { tag: "export button", name: "exportBtn", box: [880 - 40 - 120, 574 - 72 + 16, 120, 40] },
                { tag: "mode control", name: "modeSeg", box: [495 + 335 - 114, null, 114, 28] },
                { tag: "divider", name: "formDivider", box: [495, null, 335, 1] },
                { tag: "quality section", name: "qualitySection", box: [495, null, 335, 341] },
            ]
        }
        function test_configurationViewColumns(data) {
            openDialog()
            const box = boxOf(data.name)
            for (let i = 0; i < 4; ++i) {
                if (data.box[i] !== null)
                    compare(box[i], data.box[i], data.name + " [x, y, w, h][" + i + "]")
            }
        }

        function test_formColumnStacksItsSectionsAtFixedOffsets() {
            openDialog()
            const column = boxOf("formColumn")
            compare([column[0], column[2]], [495, 335])
            compare(column[1], 40 + Math.round((462 - column[3]) / 2), "centred in the content area")
            const section = boxOf("qualitySection")
            compare(section[1] + section[3], column[1] + column[3], "the quality section ends the column")
            compare(boxOf("formDivider")[1], section[1] - 16 - 1)
            const rows = [["audioOnlyRow", 44, 32], ["resGroup", 96, 60], ["fpsGroup", 176, 60], ["brGroup", 256, 67]]
            for (const r of rows) {
                const b = boxOf(r[0])
                compare([b[1] - section[1], b[3], b[2]], [r[1], r[2], 335], r[0])
            }
            // The path chip ends flush with the folder button at the column's edge.
            const chip = boxOf("pathChip")
            const button = boxOf("folderBtn")
            compare(chip[0] + chip[2] + 8, button[0])
            compare(button[0] + button[2], 495 + 335)
            compare(chip[2], 271 - Math.round(part("folderLabel").implicitWidth))
            compare(boxOf("bitrateBox").slice(2), [84, 24])
            compare(boxOf("bitrateBox")[1], boxOf("brGroup")[1] - 3)
            // Hiding the audio-only row moves nothing.
            stubSession.projectHasAudio = false
            compare(boxOf("resGroup")[1] - section[1], 96)
            stubSession.projectHasAudio = true
        }

        function test_tickLabelsSpanTheRowByIndex() {
            openDialog()
            for (const name of ["resTicks", "fpsTicks"]) {
                const row = part(name)
                const labels = []
                for (let i = 0; i < row.children.length; ++i) {
                    if (row.children[i].text !== undefined)
                        labels.push(row.children[i])
                }
                compare(labels.length, name === "resTicks" ? 5 : 6)
                compare(labels[0].x, 0, "first flush left")
                const last = labels[labels.length - 1]
                verify(Math.abs(last.x + last.width - row.width) <= 0.5, "last flush right")
                for (const l of labels)
                    compare(l.x, Math.round(l.x), "on a whole pixel at ratio 1")
            }
        }

        function test_sliderGroupsFollowModeAndAudioOnly_data() {
            return [
                { tag: "auto", auto: true, audio: false, opacity: 0.3 },
                { tag: "manual", auto: false, audio: false, opacity: 1.0 },
                { tag: "manual audio only", auto: false, audio: true, opacity: 0.3 },
            ]
        }
        function test_sliderGroupsFollowModeAndAudioOnly(data) {
            openDialog()
            mouseClick(part(data.auto ? "autoChip" : "manualChip"))
            compare(dialog.autoMode, data.auto)
            if (data.audio)
                mouseClick(part("audioToggle"))
            compare(dialog.audioOnlyMode, data.audio)
            for (const name of ["resGroup", "fpsGroup", "brGroup"]) {
                compare(part(name).opacity, data.opacity, name)
                compare(part(name).enabled, data.opacity === 1.0, name)
            }
            compare(part("modeSeg").enabled, true, "the mode control is never off")
            tryCompare(part("audioToggleKnob"), "x", data.audio ? 17 : 2, 1000)
        }

        function test_bitrateSliderGivesOneDecimal() {
            openDialog()
            mouseClick(part("manualChip"))
            const slider = part("bitrateSlider")
            mouseClick(slider, 0, slider.height / 2)
            compare(dialog.bitrateMbps, 1.0)
            mouseClick(slider, slider.width * 0.37, slider.height / 2)
            verify(dialog.bitrateMbps > 1.0 && dialog.bitrateMbps < 300.0)
            compare(Math.round(dialog.bitrateMbps * 10), dialog.bitrateMbps * 10, "one decimal")
            compare(part("bitrateField").text, dialog.bitrateMbps.toFixed(1))
        }

        function test_tilesShowTheLiveFrameOnlyWithAPreview() {
            openDialog()
            // Without a preview view model the tiles stay dark; the real
            // frame is checked against a real session under Xvfb.
            const tile = part("previewTile")
            compare(findChild(tile, "livePreview").active, false)
            const badge = findChild(tile, "durationBadge")
            compare([badge.x, badge.y + badge.height], [8, tile.height - 4])
            compare(findChild(tile, "coverOverlay").visible, false, "no pinned cover, no overlay")
        }

        function test_aLongDestinationKeepsClearOfThePercentage() {
            openDialog()
            dialog.outputFolder = "/tmp/" + "very-long-folder-name/".repeat(20) + "end"
            mouseClick(part("exportBtn"))
            stubSession.exportStarted(-1)
            const status = part("statusText")
            const percent = part("percentText")
            verify(status.x + status.width < percent.x, "the status line ends before the percentage")
            verify(status.truncated, "shortened in the middle")
            stubSession.exportFinished(false, -130, "")
            verify(status.width > 600, "a failure wraps over the strip")
            dialog.outputFolder = ""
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
