import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Window
import JX

// The export dialog: the configuration view (quality, destination, Export)
// and the progress view that follows the export to its end. It acts only
// through the session's exporter and listens to the session's export signals
// while it is open. Closing it never stops an export.
Popup {
    id: root

    required property var previewVM
    // The editing session and its exporter; the host leaves the defaults.
    property var session: EditorSession
    readonly property var exporter: root.session ? root.session.exporter : null

    property string phase: "config"
    property int progressFrame: 0
    property int progressTotal: 0
    // Never backwards within one run and never past 100 %; a software retry
    // starts a new run from 0.
    property real _progressHigh: 0
    readonly property real progressFraction: root._progressHigh
    property bool isRetrying: false
    property string lastError: ""
    property string lastOutputPath: ""
    // Between an accepted exportTo and the export's first signal (the cover
    // may still be composed): a second Export press is ignored.
    property bool _launchPending: false
    property bool _attached: false

    // Quality.
    property bool autoMode: true
    property int resolutionIdx: 2
    property int fpsIdx: 2
    property real bitrateMbps: 8.0
    readonly property var tierShorter: [480, 720, 1080, 1520, 2160]
    readonly property var tierLabels: ["480p", "720p", "1080p", "2.7K", "4K"]
    readonly property var fpsValues: [24, 25, 30, 50, 60, 120]
    readonly property size canvasSize: root.session && root.session.projectCanvasSize !== undefined
                                        ? root.session.projectCanvasSize : Qt.size(0, 0)
    // The output size of the last recommendation, for the tier and canvas it was made for.
    property var _autoSize: ({ res: -1, w: 0, h: 0, cw: 0, ch: 0 })
    readonly property int resWidth: root._outputSize(true)
    readonly property int resHeight: root._outputSize(false)
    readonly property int fps: root.fpsValues[Math.max(0, Math.min(5, root.fpsIdx))]

    // Destination.
    property string defaultFolder: ""
    property string outputFolder: ""
    property bool audioOnlyMode: false
    // The switch counts only while the project has sound to export.
    readonly property bool effectiveAudioOnly: root.audioOnlyMode && !!root.session && !!root.session.projectHasAudio
    property string _coverPreviewUrl: ""
    readonly property int audioOnlyKbps: 320
    // The exported length: the empty stretch before the main track's first clip is dropped.
    readonly property real displayedMs: root.session && root.session.projectDurationMs !== undefined
                                        ? Math.max(0, root.session.projectDurationMs
                                                      - (root.session.mainTrackLeadingOffsetMs || 0)) : 0
    readonly property real estimatedMb: {
        const durSec = root.displayedMs / 1000
        if (durSec <= 0)
            return 0
        const videoKbps = root.effectiveAudioOnly ? 0 : root.bitrateMbps * 1000
        const audioKbps = root.effectiveAudioOnly ? root.audioOnlyKbps : 128
        return (videoKbps + audioKbps) * 1000 * durSec / 8 / 1048576
    }
    readonly property string durationText: {
        const s = Math.floor(root.displayedMs / 1000)
        const r = s % 60
        return "%1:%2".arg(Math.floor(s / 60)).arg(r < 10 ? "0" + r : String(r))
    }
    readonly property int _tileMaxW: 420
    readonly property int _tileMaxH: 390
    readonly property int _tileW: root._tileSize(true)
    readonly property int _tileH: root._tileSize(false)

    readonly property color surfaceBase: "#17191D"
    readonly property color surfaceFooter: "#1D1F23"
    readonly property color surfaceInput: "#2E3034"
    readonly property color surfaceTrack: "#0B0C0F"
    readonly property color surfaceChip: "#2E3036"
    readonly property color textTickLabel: "#858A95"
    readonly property color hairline: "#2D2F33"
    readonly property color textMuted: "#7E8190"
    readonly property color errorRed: "#FF6B6B"

    parent: Overlay.overlay
    modal: true
    dim: true
    focus: true
    padding: 0
    width: 880
    height: 574
    closePolicy: Popup.NoAutoClose

    function _outputSize(wantWidth) {
        const s = root.tierShorter[Math.max(0, Math.min(4, root.resolutionIdx))]
        const cw = root.canvasSize.width, ch = root.canvasSize.height
        let w, h
        if (cw <= 0 || ch <= 0) {
            w = Math.round(s * 16 / 9 / 2) * 2
            h = s
        } else if (cw >= ch) {
            w = Math.round(s * cw / ch / 2) * 2
            h = s
        } else {
            w = s
            h = Math.round(s * ch / cw / 2) * 2
        }
        // The recommendation carries its own size, which never grows a side
        // past what the canvas and the sources have; it holds while Auto
        // keeps the tier it came with.
        if (root.autoMode && root._autoSize.res === root.resolutionIdx && root._autoSize.w > 0
                && root._autoSize.h > 0 && root._autoSize.cw === cw && root._autoSize.ch === ch) {
            w = root._autoSize.w
            h = root._autoSize.h
        }
        return wantWidth ? w : h
    }

    function _tileSize(wantWidth) {
        const cw = root.canvasSize.width, ch = root.canvasSize.height
        const maxW = root._tileMaxW, maxH = root._tileMaxH
        if (cw <= 0 || ch <= 0)
            return wantWidth ? maxW : maxH
        const ratio = cw / ch
        if (ratio >= maxW / maxH)
            return wantWidth ? maxW : Math.floor(maxW / ratio + 0.5)
        return wantWidth ? Math.floor(maxH * ratio + 0.5) : maxH
    }

    // A resolution or frame-rate move in Manual gives the tier's default bitrate.
    function recoupledBitrate() {
        if (root.autoMode || !root.exporter)
            return
        root.bitrateMbps = root.exporter.manualDefaultBitrateMbps(root.resolutionIdx, root.resWidth, root.resHeight,
                                                                 root.fps)
    }

    function applyAutoParams() {
        if (!root.exporter)
            return
        const p = root.exporter.autoExportParams()
        if (!p)
            return
        if (typeof p.resolutionIdx === "number")
            root.resolutionIdx = p.resolutionIdx
        root._autoSize = typeof p.width === "number" && typeof p.height === "number"
                ? { res: root.resolutionIdx, w: p.width, h: p.height,
                    cw: root.canvasSize.width, ch: root.canvasSize.height }
                : { res: -1, w: 0, h: 0, cw: 0, ch: 0 }
        if (typeof p.fpsIdx === "number")
            root.fpsIdx = p.fpsIdx
        if (typeof p.bitrateMbps === "number")
            root.bitrateMbps = p.bitrateMbps
    }

    function recenter() {
        const o = root.parent
        const W = o ? o.width : 0
        const H = o ? o.height : 0
        root.x = W > root.width ? (W - root.width) / 2 : 0
        root.y = H > root.height ? (H - root.height) / 2 : 0
    }

    function _coverUrl() {
        const s = root.session
        if (s && typeof s.isUserPinnedCover === "function" && s.isUserPinnedCover()
                && typeof s.currentCoverImageUrl === "function")
            return String(s.currentCoverImageUrl())
        return ""
    }

    function _destinationFolder() {
        return root.outputFolder !== "" ? root.outputFolder : root.defaultFolder
    }

    function startExport() {
        if (root._launchPending || !root.exporter)
            return
        let destFolder = root.defaultFolder
        if (root.outputFolder !== "") {
            destFolder = root.outputFolder
            root.exporter.rememberExportDir(destFolder)
        }
        const fileName = root.exporter.defaultExportFileName(root.effectiveAudioOnly)
        const out = destFolder !== "" ? destFolder + "/" + fileName : fileName
        root.lastError = ""
        root._launchPending = true
        const ok = root.exporter.exportTo(out, root.resWidth, root.resHeight, root.fps,
                                          Math.round(root.bitrateMbps * 1000 * 1000), 0, root.effectiveAudioOnly)
        if (ok)
            return
        root._launchPending = false
        root.phase = "failed"
        if (root.lastError === "")
            root.lastError = i18n.tr("button.export_refused")
    }

    function requestClose() {
        if (root.phase === "exporting") {
            root.exporter.cancelExport()
            return
        }
        root.close()
    }

    function _setProgress(frame, total) {
        root.progressFrame = frame
        root.progressTotal = total
        const f = total > 0 ? Math.max(0, Math.min(1, frame / total)) : 0
        if (f > root._progressHigh)
            root._progressHigh = f
    }

    // The folder part of the written file: everything before its last
    // separator; the path itself when it has none past its first character.
    function _outputFolderPath() {
        const p = root.lastOutputPath
        const i = Math.max(p.lastIndexOf("/"), p.lastIndexOf("\\"))
        return i > 0 ? p.substring(0, i) : p
    }

    function _outputFileName() {
        const p = root.lastOutputPath
        return p.substring(Math.max(p.lastIndexOf("/"), p.lastIndexOf("\\")) + 1)
    }

    function openFolder() {
        if (root.lastOutputPath === "")
            return
        Qt.openUrlExternally(root._fileUrl(root._outputFolderPath()))
    }

    // A local path as a file URL and back: "#", "?" and "%" in a folder name
    // stay part of the path.
    function _fileUrl(path) {
        return PathUtils.localPathToUrl(path)
    }

    function _localPath(url) {
        const text = String(url)
        return text.startsWith("file:") ? PathUtils.urlToLocalPath(url) : text
    }

    function folderPickerInitialDir() {
        let dir = root._destinationFolder()
        if (dir === "" && root.exporter)
            dir = root.exporter.defaultExportFolder()
        if ((dir === "" || dir === root.defaultFolder) && root.exporter) {
            root.defaultFolder = root.exporter.defaultExportFolder()
            if (dir === "")
                dir = root.defaultFolder
        }
        return dir
    }

    function openFolderPicker() {
        folderDialog.currentFolder = root._fileUrl(root.folderPickerInitialDir())
        folderDialog.open()
    }

    function _acceptFolder(url) {
        const p = root._localPath(url)
        if (!root.exporter || !root.exporter.isFolderWritable(p)) {
            noPermissionAlert.open()
            return
        }
        root.outputFolder = p
        root.exporter.rememberExportDir(p)
    }

    FolderDialog {
        id: folderDialog
        objectName: "folderPicker"
        title: i18n.tr("button.choose_export_folder")
        onAccepted: root._acceptFolder(folderDialog.selectedFolder)
    }

    AlertDialog {
        id: noPermissionAlert
        objectName: "noPermissionAlert"
        messageText: i18n.tr("message.export_folder_no_permission")
    }

    function statusText() {
        if (root.phase === "failed")
            return root.lastError
        if (root.isRetrying)
            return i18n.tr("message.export_retrying_software")
        return i18n.tr("button.exporting_to_%1").arg(root._destinationFolder())
    }

    onAboutToShow: {
        root.recenter()
        root._attached = true
        if (root.session && root.session.playback)
            root.session.playback.setPreviewOverrideMs(0)
        root._coverPreviewUrl = root._coverUrl()
        if (root.exporter && root.exporter.isExporting()) {
            root.phase = "exporting"
            return
        }
        root.phase = "config"
        if (!root.exporter)
            return
        root.exporter.warmExportProbe()
        root.defaultFolder = root.exporter.defaultExportFolder()
        if (root.outputFolder === "") {
            const remembered = root.exporter.lastExportDir()
            root.outputFolder = (remembered !== "" && remembered !== root.defaultFolder) ? remembered : root.defaultFolder
        }
    }
    onOpened: {
        root.recenter()
        if (root.autoMode && root.phase === "config")
            root.applyAutoParams()
    }
    onClosed: {
        root._attached = false
        if (root.session && root.session.playback)
            root.session.playback.clearPreviewOverride()
        root.phase = "config"
        root.progressFrame = 0
        root.progressTotal = 0
        root._progressHigh = 0
        root.lastError = ""
        root.lastOutputPath = ""
        root._launchPending = false
    }

    Connections {
        target: root._attached ? root.session : null
        ignoreUnknownSignals: true
        function onCoverChanged() {
            root._coverPreviewUrl = root._coverUrl()
        }
        function onExportStarted(totalFrames) {
            root._launchPending = false
            root._progressHigh = 0
            root._setProgress(0, totalFrames)
            root.phase = "exporting"
        }
        function onExportProgress(currentFrame, totalFrames, elapsedSeconds) {
            root.isRetrying = false
            root._setProgress(currentFrame, totalFrames)
        }
        function onExportRetrying() {
            root.isRetrying = true
            root._progressHigh = 0
        }
        function onExportFinished(success, returnCode, outputPath) {
            root._launchPending = false
            root.isRetrying = false
            root.lastOutputPath = outputPath
            if (success) {
                // The last progress report can come before the last frame is
                // written: a finished export reads as whole.
                root._progressHigh = 1
                root.phase = "done"
                return
            }
            root.phase = "failed"
            root.lastError = returnCode === -100 ? i18n.tr("button.export_cancelled")
                                                 : i18n.tr("button.export_failed_code_%1").arg(String(returnCode))
        }
        function onExportFailed(reason) {
            root._launchPending = false
            root.lastError = reason
            root.phase = "failed"
        }
    }

    // Both views show the export's first frame: the live composition (the
    // session's preview time is held at 0 while the dialog is open), the cover
    // the user pinned over it, and the exported length.
    component PreviewTile: Rectangle {
        width: root._tileW
        height: root._tileH
        radius: 3
        color: root.surfaceTrack
        clip: true
        // The live frame needs the preview's view model; without one (a host
        // that has no preview) the tile stays dark.
        Loader {
            objectName: "livePreview"
            anchors.fill: parent
            active: !!root.previewVM
            sourceComponent: PreviewFboItem {
                vm: root.previewVM
            }
        }
        Image {
            objectName: "coverOverlay"
            anchors.fill: parent
            visible: root._coverPreviewUrl !== ""
            source: root._coverPreviewUrl
            fillMode: Image.PreserveAspectFit
            smooth: true
            cache: true
            asynchronous: false
        }
        Rectangle {
            objectName: "durationBadge"
            x: 8
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 4
            radius: 30
            color: "#66000000"
            width: badgeText.implicitWidth + 20
            height: badgeText.implicitHeight + 4
            Text {
                id: badgeText
                anchors.centerIn: parent
                text: root.durationText
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }
        }
    }

    // One segment of the Auto/Manual control.
    component ModeChip: Rectangle {
        id: chip
        property string label: ""
        property bool selected: false
        signal clicked()
        width: 55
        height: 24
        radius: 4
        color: chip.selected ? root.surfaceChip : "transparent"
        Text {
            anchors.centerIn: parent
            text: chip.label
            color: Theme.textPrimary
            opacity: chip.selected ? 1.0 : 0.5
            font.family: Theme.fontFamily
            font.pixelSize: 12
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: chip.clicked()
        }
    }

    // A labelled slider group; off (and faded) in Auto and in audio-only.
    component SliderGroup: Item {
        id: group
        property string label: ""
        readonly property real labelHeight: groupLabel.height
        width: parent ? parent.width : 0
        enabled: !root.autoMode && !root.effectiveAudioOnly
        opacity: enabled ? 1.0 : 0.3
        Text {
            id: groupLabel
            text: group.label
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 12
        }
    }

    component QualitySlider: Slider {
        id: slider
        width: parent ? parent.width : 0
        height: 14
        padding: 0
        background: Rectangle {
            x: slider.leftPadding
            y: (slider.height - height) / 2
            width: slider.availableWidth
            height: 4
            radius: 2
            color: Theme.borderSecondary
            Rectangle {
                width: slider.visualPosition * parent.width
                height: parent.height
                radius: 2
                color: Theme.accent
            }
        }
        handle: Rectangle {
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: (slider.height - height) / 2
            width: 14
            height: 14
            radius: 7
            color: Theme.textPrimary
        }
    }

    // Tier or frame-rate labels under a stepped slider: first flush left,
    // last flush right, the others evenly by index, each on a whole device pixel.
    component TickRow: Item {
        id: ticks
        property var labels: []
        property int current: 0
        width: parent ? parent.width : 0
        height: 14
        Repeater {
            model: ticks.labels
            delegate: Text {
                required property var modelData
                required property int index
                x: root.snapToPixel((ticks.width - width) * index / Math.max(1, ticks.labels.length - 1))
                text: modelData
                color: index === ticks.current ? Theme.textPrimary : root.textTickLabel
                font.family: Theme.fontFamily
                font.pixelSize: 10
                font.letterSpacing: 0.5
            }
        }
    }

    function snapToPixel(v) {
        const dpr = Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1.0
        return Math.round(v * dpr) / dpr
    }

    background: Rectangle {
        radius: 8
        color: root.surfaceBase
        border.width: 1
        border.color: Theme.borderPrimary
    }

    contentItem: Rectangle {
        color: "transparent"
        radius: 8
        clip: true

        // The drag handle along the top edge.
        MouseArea {
            id: titleBar
            objectName: "titleBar"
            property real pressX: 0
            property real pressY: 0
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 52
            onPressed: mouse => { titleBar.pressX = mouse.x; titleBar.pressY = mouse.y }
            onPositionChanged: mouse => {
                const o = root.parent
                let nx = root.x + (mouse.x - titleBar.pressX)
                let ny = root.y + (mouse.y - titleBar.pressY)
                if (o && o.width > root.width)
                    nx = Math.max(0, Math.min(o.width - root.width, nx))
                if (o && o.height > root.height)
                    ny = Math.max(0, Math.min(o.height - root.height, ny))
                root.x = nx
                root.y = ny
            }
        }

        // --- configuration view ---------------------------------------------
        Item {
            id: configView
            objectName: "configView"
            anchors.fill: parent
            visible: root.phase === "config"

            // Below the drag strip and above the footer; the tile and the form
            // column are centred in it.
            Item {
                id: configContent
                objectName: "configContent"
                x: 0
                y: 40
                width: parent.width
                height: parent.height - 40 - footerBar.height

                PreviewTile {
                    id: previewTile
                    objectName: "previewTile"
                    x: 40
                    y: Math.round((configContent.height - height) / 2)
                }

                Column {
                    id: formColumn
                    objectName: "formColumn"
                    x: 495
                    width: 335
                    y: Math.round((configContent.height - height) / 2)
                    spacing: 16

                    // "Export to": the destination folder.
                    Column {
                        objectName: "exportToSection"
                        width: parent.width
                        spacing: 12
                        Text {
                            text: i18n.tr("button.export_to")
                            color: Theme.textPrimary
                            font.family: Theme.fontFamily
                            font.pixelSize: 16
                            font.bold: true
                        }
                        Row {
                            id: folderRow
                            objectName: "folderRow"
                            width: parent.width
                            height: 24
                            spacing: 8
                            // One destination kind only: always drawn as chosen.
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 16
                                height: 16
                                radius: 8
                                color: Theme.accent
                                Rectangle {
                                    anchors.centerIn: parent
                                    width: 6
                                    height: 6
                                    radius: 3
                                    color: "white"
                                }
                            }
                            Text {
                                id: folderLabel
                                objectName: "folderLabel"
                                anchors.verticalCenter: parent.verticalCenter
                                text: i18n.tr("message.folder")
                                color: Theme.textPrimary
                                font.family: Theme.fontFamily
                                font.pixelSize: 12
                            }
                            Rectangle {
                                objectName: "pathChip"
                                anchors.verticalCenter: parent.verticalCenter
                                // The chip ends flush with the folder button in every language.
                                width: folderRow.width - 16 - 8 - folderLabel.implicitWidth - 8 - 24 - 8
                                height: 24
                                radius: 4
                                color: "#36373C"
                                Text {
                                    objectName: "folderText"
                                    anchors.fill: parent
                                    anchors.leftMargin: 8
                                    anchors.rightMargin: 8
                                    verticalAlignment: Text.AlignVCenter
                                    elide: Text.ElideMiddle
                                    text: root._destinationFolder()
                                    color: Theme.textPrimary
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 12
                                }
                            }
                            Rectangle {
                                objectName: "folderBtn"
                                anchors.verticalCenter: parent.verticalCenter
                                width: 24
                                height: 24
                                radius: 4
                                color: folderArea.containsMouse ? Theme.textOverlayBg : Qt.rgba(1, 1, 1, 0.08)
                                Image {
                                    anchors.centerIn: parent
                                    width: 14
                                    height: 14
                                    sourceSize: Qt.size(28, 28)
                                    fillMode: Image.PreserveAspectFit
                                    smooth: true
                                    source: Theme.iconBase + "editor/library/folder-inactive.svg"
                                }
                                MouseArea {
                                    id: folderArea
                                    anchors.fill: parent
                                    hoverEnabled: true
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: root.openFolderPicker()
                                }
                            }
                        }
                    }

                    Rectangle {
                        objectName: "formDivider"
                        width: parent.width
                        height: 1
                        color: "#26292F"
                    }

                    // "Export Quality": fixed positions, so hiding the
                    // audio-only row moves nothing.
                    Item {
                        id: qualitySection
                        objectName: "qualitySection"
                        width: parent.width
                        height: 341

                        Text {
                            id: qualityTitle
                            objectName: "qualityTitle"
                            text: i18n.tr("button.export_quality")
                            color: Theme.textPrimary
                            font.family: Theme.fontFamily
                            font.pixelSize: 16
                            font.bold: true
                        }
                        Text {
                            objectName: "qualitySub"
                            anchors.top: qualityTitle.bottom
                            anchors.topMargin: 4
                            text: "%1 / %2fps".arg(root.tierLabels[Math.max(0, Math.min(4, root.resolutionIdx))]).arg(root.fps)
                            color: root.textTickLabel
                            font.family: Theme.fontFamily
                            font.pixelSize: 10
                            font.letterSpacing: 0.5
                        }
                        Rectangle {
                            objectName: "modeSeg"
                            anchors.right: parent.right
                            width: 114
                            height: 28
                            radius: 6
                            color: root.surfaceTrack
                            Row {
                                x: 2
                                y: 2
                                ModeChip {
                                    objectName: "autoChip"
                                    label: i18n.tr("message.auto")
                                    selected: root.autoMode
                                    onClicked: {
                                        root.autoMode = true
                                        root.applyAutoParams()
                                    }
                                }
                                ModeChip {
                                    objectName: "manualChip"
                                    label: i18n.tr("message.manual")
                                    selected: !root.autoMode
                                    onClicked: root.autoMode = false
                                }
                            }
                        }

                        Item {
                            id: audioOnlyRow
                            objectName: "audioOnlyRow"
                            y: 44
                            width: parent.width
                            height: 32
                            visible: !!root.session && !!root.session.projectHasAudio
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: i18n.tr("button.export_audio_only")
                                color: Theme.textPrimary
                                font.family: Theme.fontFamily
                                font.pixelSize: 12
                            }
                            Rectangle {
                                id: audioToggle
                                objectName: "audioToggle"
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                width: 40
                                height: 25
                                radius: 12.5
                                color: root.audioOnlyMode ? Theme.accent : Theme.settingsSwitchOff
                                Behavior on color { ColorAnimation { duration: 120 } }
                                Rectangle {
                                    objectName: "audioToggleKnob"
                                    width: 21
                                    height: 21
                                    radius: 10.5
                                    anchors.verticalCenter: parent.verticalCenter
                                    x: root.audioOnlyMode ? audioToggle.width - width - 2 : 2
                                    color: Theme.textPrimary
                                    Behavior on x { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: root.audioOnlyMode = !root.audioOnlyMode
                                }
                            }
                        }

                        SliderGroup {
                            id: resGroup
                            objectName: "resGroup"
                            y: 96
                            height: 60
                            label: i18n.tr("message.resolution")
                            QualitySlider {
                                id: resolutionSlider
                                objectName: "resolutionSlider"
                                y: resGroup.labelHeight + 8
                                from: 0; to: root.tierLabels.length - 1; stepSize: 1; snapMode: Slider.SnapAlways
                                value: root.resolutionIdx
                                onMoved: {
                                    root.resolutionIdx = Math.round(resolutionSlider.value)
                                    root.recoupledBitrate()
                                }
                            }
                            TickRow {
                                objectName: "resTicks"
                                y: resolutionSlider.y + resolutionSlider.height + 4
                                labels: root.tierLabels
                                current: root.resolutionIdx
                            }
                        }

                        SliderGroup {
                            id: fpsGroup
                            objectName: "fpsGroup"
                            y: 176
                            height: 60
                            label: i18n.tr("message.fps")
                            QualitySlider {
                                id: fpsSlider
                                objectName: "fpsSlider"
                                y: fpsGroup.labelHeight + 8
                                from: 0; to: root.fpsValues.length - 1; stepSize: 1; snapMode: Slider.SnapAlways
                                value: root.fpsIdx
                                onMoved: {
                                    root.fpsIdx = Math.round(fpsSlider.value)
                                    root.recoupledBitrate()
                                }
                            }
                            TickRow {
                                objectName: "fpsTicks"
                                y: fpsSlider.y + fpsSlider.height + 4
                                labels: root.fpsValues.map(v => String(v))
                                current: root.fpsIdx
                            }
                        }

                        SliderGroup {
                            id: brGroup
                            objectName: "brGroup"
                            y: 256
                            height: 67
                            label: i18n.tr("message.average_bitrate_mbps")
                            QualitySlider {
                                id: bitrateSlider
                                objectName: "bitrateSlider"
                                y: brGroup.labelHeight + 14
                                from: 1.0; to: 300.0; stepSize: 0.1; snapMode: Slider.NoSnap
                                value: root.bitrateMbps
                                onMoved: root.bitrateMbps = Math.round(bitrateSlider.value * 10) / 10
                            }
                            Text {
                                y: bitrateSlider.y + bitrateSlider.height + 4
                                text: "1.0 Mbps"
                                color: root.textTickLabel
                                font.family: Theme.fontFamily
                                font.pixelSize: 10
                                font.letterSpacing: 0.5
                            }
                            Text {
                                anchors.right: parent.right
                                y: bitrateSlider.y + bitrateSlider.height + 4
                                text: "300.0 Mbps"
                                color: root.textTickLabel
                                font.family: Theme.fontFamily
                                font.pixelSize: 10
                                font.letterSpacing: 0.5
                            }
                            Rectangle {
                                objectName: "bitrateBox"
                                anchors.right: parent.right
                                y: -3
                                width: 84
                                height: 24
                                radius: 4
                                color: root.surfaceInput
                                TextInput {
                                    id: bitrateField
                                    objectName: "bitrateField"
                                    anchors.fill: parent
                                    anchors.margins: 4
                                    horizontalAlignment: TextInput.AlignHCenter
                                    verticalAlignment: TextInput.AlignVCenter
                                    selectByMouse: true
                                    color: Theme.textPrimary
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 12
                                    validator: DoubleValidator { bottom: 1.0; top: 300.0; decimals: 1; notation: DoubleValidator.StandardNotation }
                                    text: root.bitrateMbps.toFixed(1)
                                    onEditingFinished: {
                                        const v = Number(bitrateField.text)
                                        if (bitrateField.acceptableInput && !isNaN(v))
                                            root.bitrateMbps = Math.round(Math.min(300.0, Math.max(1.0, v)) * 10) / 10
                                        bitrateField.text = Qt.binding(() => root.bitrateMbps.toFixed(1))
                                    }
                                    // A value the field cannot accept is never left on show.
                                    onActiveFocusChanged: {
                                        if (!bitrateField.activeFocus && !bitrateField.acceptableInput)
                                            bitrateField.text = Qt.binding(() => root.bitrateMbps.toFixed(1))
                                    }
                                }
                            }
                        }
                    }
                }
            }

            Rectangle {
                id: footerBar
                objectName: "footerBar"
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: 72
                color: root.surfaceFooter
                Rectangle { anchors { left: parent.left; right: parent.right; top: parent.top } height: 1; color: root.hairline }
                Row {
                    x: 40
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Text {
                        text: i18n.tr("message.estimated_file_size")
                        color: Theme.textPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                    }
                    Text {
                        objectName: "estimateText"
                        text: "%1 MB".arg(root.estimatedMb.toFixed(2))
                        color: root.textMuted
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                    }
                }
                Rectangle {
                    id: exportBtn
                    objectName: "exportBtn"
                    width: 120
                    height: 40
                    radius: 6
                    anchors { right: parent.right; rightMargin: 40; verticalCenter: parent.verticalCenter }
                    color: exportArea.containsMouse ? Theme.accentHover : Theme.accent
                    opacity: root._launchPending ? 0.5 : 1.0
                    Text {
                        anchors.centerIn: parent
                        text: i18n.tr("button.export")
                        color: Theme.textPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: 16
                        font.bold: true
                    }
                    MouseArea {
                        id: exportArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.startExport()
                    }
                }
            }
        }

        // --- progress view --------------------------------------------------
        Item {
            id: exportingView
            objectName: "exportingView"
            anchors.fill: parent
            visible: root.phase !== "config"

            PreviewTile {
                id: exportingTile
                objectName: "exportingTile"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 85
            }

            Rectangle {
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: 100
                color: root.surfaceFooter
                Rectangle { anchors { left: parent.left; right: parent.right; top: parent.top } height: 1; color: root.hairline }

                Text {
                    id: statusText
                    objectName: "statusText"
                    visible: root.phase === "exporting" || root.phase === "failed"
                    x: 50
                    y: root.phase === "failed" ? (parent.height - statusText.height) / 2 : 20
                    // While exporting, a long destination keeps clear of the
                    // percentage: it is shortened in the middle.
                    width: root.phase === "failed" ? parent.width - 50 - 40 - 120 - 12
                                                   : Math.min(implicitWidth, parent.width - 50 - 50 - 60)
                    wrapMode: root.phase === "failed" ? Text.WordWrap : Text.NoWrap
                    elide: root.phase === "failed" ? Text.ElideNone : Text.ElideMiddle
                    text: root.statusText()
                    color: root.phase === "failed" ? root.errorRed : root.textMuted
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                }
                Text {
                    objectName: "percentText"
                    visible: root.phase === "exporting"
                    anchors { right: parent.right; rightMargin: 50 }
                    y: 21
                    text: "%1%".arg(Math.floor(root.progressFraction * 100))
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                }
                Rectangle {
                    id: track
                    visible: root.phase === "exporting"
                    x: 50
                    y: 52
                    width: parent.width - 100
                    height: 12
                    radius: 6
                    color: "#2A2D33"
                    Item {
                        objectName: "trackFill"
                        width: track.width * root.progressFraction
                        height: track.height
                        clip: true
                        Behavior on width { NumberAnimation { duration: 80 } }
                        Rectangle { width: track.width; height: track.height; radius: 6; color: Theme.accent }
                    }
                }
                // A finished export says so and names what it wrote, between
                // its two buttons; the folder is shortened in the middle.
                Column {
                    objectName: "doneInfo"
                    visible: root.phase === "done"
                    x: 40 + 130 + 20
                    width: parent.width - x - 40 - 120 - 20
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Text {
                        objectName: "doneTitle"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: i18n.tr("message.export_complete")
                        color: Theme.textPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        font.bold: true
                    }
                    Text {
                        objectName: "doneFile"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideMiddle
                        text: root._outputFileName()
                        color: Theme.textPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                    }
                    Text {
                        objectName: "doneFolder"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideMiddle
                        text: i18n.tr("message.export_saved_in_%1").arg(root._outputFolderPath())
                        color: root.textMuted
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                    }
                }
                Rectangle {
                    objectName: "openFolderBtn"
                    visible: root.phase === "done"
                    x: 40
                    anchors.verticalCenter: parent.verticalCenter
                    width: 130
                    height: 40
                    radius: 8
                    color: openArea.containsMouse ? Theme.textOverlayBg : Qt.rgba(1, 1, 1, 0.08)
                    Row {
                        anchors.centerIn: parent
                        spacing: 4
                        Image {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            height: 16
                            sourceSize: Qt.size(32, 32)
                            fillMode: Image.PreserveAspectFit
                            smooth: true
                            source: Theme.iconBase + "editor/library/folder-inactive.svg"
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: i18n.tr("button.open_folder")
                            color: Theme.textPrimary
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                        }
                    }
                    MouseArea {
                        id: openArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.openFolder()
                    }
                }
                Rectangle {
                    objectName: "dismissBtn"
                    visible: root.phase === "done" || root.phase === "failed"
                    anchors { right: parent.right; rightMargin: 40; verticalCenter: parent.verticalCenter }
                    width: 120
                    height: 40
                    radius: 6
                    color: dismissArea.containsMouse ? Theme.accentHover : Theme.accent
                    Text {
                        anchors.centerIn: parent
                        text: root.phase === "done" ? i18n.tr("button.done") : i18n.tr("message.close")
                        color: Theme.textPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: 16
                        font.bold: true
                    }
                    MouseArea {
                        id: dismissArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.close()
                    }
                }
            }
        }

        Rectangle {
            objectName: "closeBtn"
            width: 28
            height: 28
            anchors { top: parent.top; right: parent.right; topMargin: 12; rightMargin: 12 }
            radius: Theme.radiusSm
            color: closeArea.containsMouse ? Theme.textOverlayBg : "transparent"
            Text {
                anchors.centerIn: parent
                text: "\u2715"
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }
            MouseArea {
                id: closeArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.requestClose()
            }
        }
    }
}
