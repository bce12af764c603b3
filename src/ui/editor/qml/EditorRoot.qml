import QtQuick
import QtQuick.Dialogs
import QtQuick.Layouts
import JX

// The editor's root page: the preview row with the inspector rail, the
// timeline column with the clip toolbar, the one resource panel docked in one
// of five layout modes, the bottom sheets with their scrims, the floating
// overlays, the editor's keyboard shortcuts, and the dialogs and toasts.
//
// Components of other areas mount into named slots. Each slot is a Loader
// whose component is a property of this page (`previewDelegate`,
// `timelineDelegate`, ...); until a real component is given, a plain
// placeholder fills the slot. A delegate reaches the page through `root`
// when declared here, or through the editor page's own ids when given there.
Item {
    id: root
    objectName: "editorRoot"

    // ---- Every editor view model, as the main window hands them down. A
    // view model of a subsystem that is not built yet arrives as null.
    required property var homeVM
    required property var editorVM
    required property var previewVM
    required property var timelineVM
    required property var clipListModel
    required property var musicListModel
    required property var photoListModel
    required property var resourceVM
    required property var toolbarVM
    required property var controlBarVM
    required property var inspectorVM
    required property var fadePanelVM
    required property var recordPanelVM
    required property var transitionPanelVM
    required property var fxPanelVM
    required property var cutoutPanelVM
    required property var zoomPanelVM
    required property var elementColorPanelVM
    required property var autoCaptionVM
    required property var trimPanelVM
    required property var replaceTrimVM
    required property var cropVM
    required property QtObject editorBridge
    required property var asyncTaskListModel

    signal expandRequested()

    // ---- Slots for the components of other areas.
    property Component previewDelegate: previewPlaceholder
    // The inspector rail's property panels, one RailPanel each:
    //     RailPanel { panelId: "speed"; sourceComponent: Component { SpeedPanel {} } }
    property list<Item> railPanels
    property Component propertyToolbarDelegate: propertyToolbarPlaceholder
    property Component timelineDelegate: timelinePlaceholder
    // While a mosaic or magnifier sheet is open its own keyframe button stands
    // in for the transport bar's.
    readonly property bool mosaicPanelOwnsTransport: mosaicPanel.visible || magnifierPanel.visible
    property Component clipToolbarDelegate: null
    property Component resourcePanelDelegate: resourcePlaceholder
    // Sheets: each is given its view model as `vm` when it has one.
    property Component fadeSheetDelegate: sheetPlaceholder
    property Component trimSheetDelegate: sheetPlaceholder
    property Component transitionSheetDelegate: sheetPlaceholder
    property Component fxSheetDelegate: sheetPlaceholder
    property Component recordSheetDelegate: sheetPlaceholder
    property Component motionStyleSheetDelegate: sheetPlaceholder
    property Component cutoutSheetDelegate: sheetPlaceholder
    property Component elementColorSheetDelegate: sheetPlaceholder
    property Component maskSheetDelegate: sheetPlaceholder
    property Component mosaicSheetDelegate: sheetPlaceholder
    property Component magnifierSheetDelegate: sheetPlaceholder
    // Dialogs: the export dialog is opened through its `open()`.
    property Component exportDialogDelegate: null
    property Component cutoutPillDelegate: null
    property Component cutoutStopDialogDelegate: null
    property Component autoCaptionSettingsDelegate: null
    property Component autoCaptionProcessingDelegate: null
    // Package import: loading (`percent`, `cancelClicked()`), password
    // (`openFor(fileName, isRetry)`, `submitted(prefix)`, `cancelled()`) and
    // success (`authorName`, `authorAvatarPath`, `projectDir`,
    // `openProjectClicked(projectDir)`) dialogs, shown through `visible`.
    property Component importLoadingDelegate: null
    property Component importPasswordDelegate: null
    property Component importSuccessDelegate: null
    property Component coverDialogDelegate: null
    property Component aspectRatioPopupDelegate: null
    // Self-driven progress card of the photo cutout; the page reads its
    // `cancelRequested` when a job ends.
    property Component photoCutoutProgressDelegate: null

    // ---- Layout (read by every part of the page).
    readonly property var _session: EditorSession
    readonly property int editorLayout: toolbarVM ? toolbarVM.editorLayout : 1
    readonly property real _resourceWidthMin: 292
    readonly property real _resourceWidthMax: 0.4 * width
    property real _resourceWidthPref: toolbarVM ? toolbarVM.resourcePanelWidth : 292
    // When the two bounds cross, the ceiling wins.
    readonly property real _resourceWidth: Math.min(Math.max(_resourceWidthPref, _resourceWidthMin), _resourceWidthMax)
    readonly property real _panelGap: 4
    readonly property real _toolbarPanelGap: 1
    readonly property real _overhang: Theme.previewChromeOverhang
    readonly property bool _resourceIsCorner: editorLayout === 1 || editorLayout === 2
    readonly property bool _resourceVisible: editorLayout !== 0
    readonly property bool _resourceOnRight: editorLayout === 2 || editorLayout === 4
    readonly property Item _resourceSlot: editorLayout === 2 ? cornerRightSlot
                                        : editorLayout === 3 ? halfLeftSlot
                                        : editorLayout === 4 ? halfRightSlot : cornerLeftSlot
    // The width animations stop while the panel edge follows the pointer.
    readonly property bool _resizing: !!resourcePanel.item && resourcePanel.item.resizing === true

    // ---- Children other parts of the page reach by id.
    readonly property var previewView: previewArea.item
    readonly property alias timelineAndToolbar: timelineAndToolbar
    readonly property alias centerToast: centerToast
    readonly property alias maskPanel: maskPanel
    readonly property alias mosaicPanel: mosaicPanel
    readonly property alias magnifierPanel: magnifierPanel

    // ---- Shortcut support.
    readonly property bool _textInputFocused: TextFocusProbe.isTextEntry(Window.activeFocusItem)

    function _isOpen(vm) {
        return !!vm && vm.isOpen === true
    }

    // The clip a clip action works on: the selection, else the main-track
    // video slice under the playhead; empty when neither exists.
    function _targetClip() {
        if (!_session)
            return ""
        const selected = _session.selectedClipId
        if (selected && selected.length > 0)
            return selected
        const playing = _session.playingVideoSliceUuid()
        return playing ? playing : ""
    }

    // ---- Resource panel width.
    function _dragResourceWidth(deltaPx) {
        // Clamped at every step, so a pointer that overshoots the ceiling and
        // turns back moves the edge at once. The assignment ends the binding
        // to the stored width: from now on the page owns the preference.
        _resourceWidthPref = Math.min(Math.max(_resourceWidthPref + deltaPx, _resourceWidthMin), _resourceWidthMax)
    }

    function _persistResourceWidth() {
        if (toolbarVM)
            toolbarVM.resourcePanelWidth = _resourceWidthPref
    }

    // ---- Sheets.
    // A sheet that created a mosaic or magnifier slice keeps an undo macro
    // open. Before any other sheet opens, that creation is settled (the slice
    // stays, its macro ends), so no sheet can end or cancel another's macro.
    function _settleCreationSheets() {
        for (const handle of [mosaicPanel, magnifierPanel]) {
            if (handle.pendingCreatedUuid !== "") {
                if (_session)
                    _session.effects.keepCreatedSlice()
                handle.pendingCreatedUuid = ""
                handle.selectionBeforeCreate = ""
                handle.visible = false
            }
        }
    }

    // The toggle of a sheet button or shortcut: confirm an open sheet, else
    // open it for the target clip (the view model refuses an empty one).
    function toggleSheet(vm) {
        if (!vm)
            return
        if (vm.isOpen) {
            // A value typed in the sheet commits as its field loses the
            // focus: that must happen before the confirm, not after it.
            root.forceActiveFocus()
            vm.confirm()
            return
        }
        _settleCreationSheets()
        vm.openForUuid(_targetClip())
    }

    // Mosaic or magnifier (an InspectorViewModel kind): open the sheet on a selected
    // slice of that kind, or create one at the playhead. The effects
    // controller keeps the creation and every edit made while the sheet stays
    // open as one undo entry, until the sheet keeps or discards the slice.
    function createOrOpenSliceSheet(kind) {
        const handle = kind === InspectorViewModel.Mosaic ? mosaicPanel : magnifierPanel
        if (!_session)
            return
        if (inspectorVM && inspectorVM.kind === kind) {
            if (handle.pendingCreatedUuid !== "")
                _session.effects.keepCreatedSlice()
            handle.pendingCreatedUuid = ""
            handle.selectionBeforeCreate = ""
            showPanel(handle)
            return
        }
        _settleCreationSheets()
        const before = _session.selectedClipId
        const uuid = kind === InspectorViewModel.Mosaic ? _session.effects.addMosaicAtPlayhead()
                                                        : _session.effects.addMagnifierAtPlayhead()
        if (!uuid)
            return
        handle.pendingCreatedUuid = uuid
        handle.selectionBeforeCreate = before ? before : ""
        handle.visible = true
    }

    // The timeline's Edit entry for a mosaic or magnifier slice: a creation
    // still pending is settled first (the slice stays), then the sheet toggles.
    function _editSliceSheet(handle) {
        if (handle.pendingCreatedUuid !== "" && _session)
            _session.effects.keepCreatedSlice()
        handle.pendingCreatedUuid = ""
        handle.selectionBeforeCreate = ""
        showPanel(handle)
    }

    // The rail's panel switch: a sheet handle toggles alone (an open rail
    // panel stays beside the sheet); a rail panel, given by its identifier,
    // closes every other routed item, the sheets included, and toggles.
    function showPanel(target) {
        if (typeof target === "string") {
            inspectorArea.showPanel(target)
            return
        }
        if (!target.visible)
            _settleCreationSheets()
        target.visible = !target.visible
    }

    // The sheets close when a rail panel is routed or another clip is
    // selected: a created slice and its edits stay (its macro ends) and an
    // unconfirmed mask edit is reverted.
    function _closeSheetHandles() {
        if (maskPanel.visible) {
            maskPanel.item?.revertToBaseline()
            maskPanel.visible = false
        }
        for (const handle of [mosaicPanel, magnifierPanel]) {
            if (!handle.visible)
                continue
            if (handle.pendingCreatedUuid !== "" && _session)
                _session.effects.keepCreatedSlice()
            handle.pendingCreatedUuid = ""
            handle.selectionBeforeCreate = ""
            handle.visible = false
        }
    }

    // Leaves the mosaic or magnifier sheet keeping what was done: a slice the
    // sheet created stays (its macro ends); an existing slice gets back the
    // settings it had when the sheet opened (one more undoable step).
    function dismissSliceSheet(handle) {
        const created = handle.pendingCreatedUuid !== ""
        const target = handle.item && handle.item.targetUuid ? handle.item.targetUuid : ""
        if (_session) {
            if (created) {
                _session.effects.keepCreatedSlice()
            } else if (target !== "" && _session.effects) {
                if (handle === mosaicPanel)
                    _session.effects.revertSliceMosaicPreview(target)
                else
                    _session.effects.revertSliceMagnifierPreview(target)
            }
        }
        handle.pendingCreatedUuid = ""
        handle.selectionBeforeCreate = ""
        handle.visible = false
    }

    // The sheet's own ✓: the edits stay; a created slice stays and its macro
    // ends. The mask sheet commits its edit itself.
    function confirmSliceSheet(handle) {
        const target = handle.item && handle.item.targetUuid ? handle.item.targetUuid : ""
        if (handle.pendingCreatedUuid !== "" && _session)
            _session.effects.keepCreatedSlice()
        else if (handle === magnifierPanel && target !== "" && _session && _session.effects)
            _session.effects.clearMagnifierEditBaseline(target)
        handle.pendingCreatedUuid = ""
        handle.selectionBeforeCreate = ""
        handle.visible = false
    }

    // The sheet's own ×: a slice the sheet created goes again with its macro
    // and the selection returns to what it was; an existing slice gets its
    // settings from before the open back.
    function cancelSliceSheet(handle) {
        if (handle === maskPanel) {
            handle.item?.revertToBaseline()
            handle.visible = false
            return
        }
        if (handle.pendingCreatedUuid !== "") {
            const before = handle.selectionBeforeCreate
            handle.pendingCreatedUuid = ""
            handle.selectionBeforeCreate = ""
            handle.visible = false
            if (_session) {
                _session.effects.discardCreatedSlice()
                _session.selectedClipId = before
            }
            return
        }
        dismissSliceSheet(handle)
    }

    // A new or closed project: every sheet closes and forgets its clip. The
    // session ends a macro left open by the old project when it closes it.
    function closeAllSheets() {
        for (const vm of [fadePanelVM, trimPanelVM, fxPanelVM, transitionPanelVM, cutoutPanelVM, elementColorPanelVM]) {
            if (_isOpen(vm))
                vm.cancel()
        }
        if (_isOpen(recordPanelVM))
            recordPanelVM.requestCancelOrClosePanel()
        for (const handle of [maskPanel, mosaicPanel, magnifierPanel]) {
            handle.pendingCreatedUuid = ""
            handle.selectionBeforeCreate = ""
            handle.visible = false
        }
        motionStyleOverlay.close()
    }

    // Escape does one thing: it leaves the topmost open sheet. One shortcut
    // walks the sheets from the highest on screen down, so two open sheets
    // never make the key ambiguous. Returns the sheet it acted on.
    function escapeTopSheet() {
        if (_isOpen(cutoutPanelVM)) {
            cutoutPanelVM.cancel()
            return "cutout"
        }
        if (_isOpen(recordPanelVM)) {
            recordPanelVM.requestCancelOrClosePanel()
            return "record"
        }
        if (magnifierPanel.visible) {
            if (magnifierPanel.item && magnifierPanel.item.customPickerOpen === true)
                magnifierPanel.item.cancelCustomPicker()
            else
                dismissSliceSheet(magnifierPanel)
            return "magnifier"
        }
        if (mosaicPanel.visible) {
            dismissSliceSheet(mosaicPanel)
            return "mosaic"
        }
        if (maskPanel.visible) {
            cancelSliceSheet(maskPanel)
            return "mask"
        }
        if (_isOpen(fxPanelVM)) {
            fxPanelVM.cancel()
            return "fx"
        }
        if (_isOpen(elementColorPanelVM)) {
            elementColorPanelVM.cancel()
            return "elementColor"
        }
        if (_isOpen(transitionPanelVM)) {
            transitionPanelVM.cancel()
            return "transition"
        }
        if (_isOpen(trimPanelVM)) {
            trimPanelVM.cancel()
            return "trim"
        }
        if (_isOpen(fadePanelVM)) {
            fadePanelVM.cancel()
            return "fade"
        }
        return ""
    }

    readonly property bool anySheetOpen: _isOpen(cutoutPanelVM) || _isOpen(recordPanelVM) || magnifierPanel.visible
                                         || mosaicPanel.visible || maskPanel.visible || _isOpen(fxPanelVM)
                                         || _isOpen(trimPanelVM) || _isOpen(fadePanelVM)
                                         || _isOpen(transitionPanelVM) || _isOpen(elementColorPanelVM)

    // ---- Page-level flows.
    function _tr(key) {
        return typeof i18n !== "undefined" && i18n ? i18n.tr(key) : key
    }

    // Export is refused while clips are still being generated: it would bake
    // them in their unfinished form.
    function requestExport() {
        if (asyncTaskListModel && asyncTaskListModel.hasActiveTasks) {
            centerToast.show(_tr("message.export_tips_for_running_tasks"), 4000, _tr("message.view_details"))
            return false
        }
        if (_session && _session.playback)
            _session.playback.pause()
        inspectorArea.hidePanel("motion")
        if (exportDialog.item)
            exportDialog.item.open()
        return true
    }

    function _firstJxUrl(urls) {
        if (!urls)
            return ""
        for (let i = 0; i < urls.length; ++i) {
            const s = String(urls[i])
            const lower = s.toLowerCase()
            if (lower.endsWith(".jx") || lower.endsWith(".jxs"))
                return s
        }
        return ""
    }

    function _handleJxDrop(urls) {
        const url = _firstJxUrl(urls)
        if (url !== "" && homeVM)
            homeVM.requestImportJx(url)
    }

    // Opens an imported package's project in place of the open one. The open
    // project is closed first, which writes its edits; when that fails it
    // stays open and the switch is abandoned with a message, so unsaved edits
    // are never dropped.
    function openImportedProject(projectDir) {
        if (!homeVM || !projectDir)
            return false
        if (_session && _session.hasProject) {
            _session.closeProject()
            if (_session.hasProject) {
                centerToast.show(_tr("message.project_switch_save_failed"), 4000)
                return false
            }
        }
        homeVM.requestOpenProject(projectDir)
        return true
    }

    function _setDialog(loader, values) {
        if (!loader.item)
            return
        for (const k in values)
            loader.item[k] = values[k]
    }

    // A music file picked in the file dialog lands at the playhead.
    function _onMusicFileChosen(url) {
        const path = PathUtils.urlToLocalPath(url)
        if (path && editorVM)
            editorVM.importMusicFileAtPlayhead(path)
    }

    // The caption popups follow the view model's state; a failure is shown,
    // not dropped on the way back to idle.
    function _onAutoCaptionState(state) {
        const settings = autoCaptionSettingsPopup.item
        const processing = autoCaptionProcessingPopup.item
        if (state === 1) {
            processing?.close()
            settings?.open()
        } else if (state === 2) {
            settings?.close()
            processing?.open()
        } else {
            settings?.close()
            processing?.close()
            if (state === 5 && autoCaptionVM.errorMessage)
                centerToast.show(autoCaptionVM.errorMessage)
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.bgPrimary
    }

    // ---- Connections.
    Connections {
        target: root._session
        ignoreUnknownSignals: true
        function onProjectChanged() {
            root.closeAllSheets()
        }
        function onLinkHudMessage(linked) {
            centerToast.show(root._tr(linked
                ? "button.linked_text_stickers_audio_and_other_elements_will_move_or_be_deleted_with_the_clip_on_the_main_track"
                : "button.unlinked_text_stickers_audio_and_other_elements_will_not_move_or_be_deleted_with_the_clip_on_the_main_track"),
                3000)
        }
        function onExtractAudioBlockedBySpeed() {
            centerToast.show(root._tr("button.please_reset_the_speed_first"))
        }
        function onSubtitleMergeRefused() {
            centerToast.show(root._tr("message.cant_merge_here"))
        }
        function onRecordNoMicrophone() {
            centerToast.show(root._tr("record.no_microphone"))
        }
        function onRecordStartFailed() {
            centerToast.show(root._tr("record.start_failed"))
        }
        function onRecordMicrophonePermissionDenied() {
            micPermissionDeniedDialog.open()
        }
        function onRecordSaveFailed() {
            centerToast.show(root._tr("record.save_failed"))
        }
        function onRecordInterrupted() {
            centerToast.show(root._tr("record.interrupted"))
        }
        // A job the user stopped also ends with ok false; it gets no toast.
        function onPhotoCutoutJobFinished(sliceUuid, ok) {
            const card = photoCutoutProgress.item
            if (!ok && !(card && card.cancelRequested === true))
                centerToast.show(root._tr("cutout.failed"))
        }
    }

    // The project's folder vanished while it was open (deleted from a file
    // manager, say). Nothing is saved there any more; the dialog offers to
    // save the project into another folder, the vanished one's parent first.
    property string _lostProjectFolder: ""
    property bool _folderLostOnClose: false
    function _onProjectFolderLost(folderPath) {
        _lostProjectFolder = folderPath
        if (!projectFolderLostDialog.visible) {
            _folderLostOnClose = false
            projectFolderLostDialog.open()
        }
    }
    function _saveProjectElsewhere(folderUrl) {
        const folder = PathUtils.urlToLocalPath(folderUrl)
        if (_session && folder !== "" && _session.saveProjectAs(folder)) {
            centerToast.show(_tr("message.project_saved_to_%1").arg(_session.projectDirPath), 4000)
            // The close that was held for this goes on.
            if (_folderLostOnClose && editorBridge)
                editorBridge.closeProjectRequested()
        } else {
            centerToast.show(_tr("message.project_save_elsewhere_failed"), 4000)
        }
    }

    Connections {
        target: root._session
        ignoreUnknownSignals: true
        function onProjectFolderLost(folderPath) {
            root._onProjectFolderLost(folderPath)
        }
    }

    Connections {
        target: root.editorBridge
        ignoreUnknownSignals: true
        function onCloseHeldForMissingFolder() {
            root._folderLostOnClose = true
            if (!projectFolderLostDialog.visible)
                projectFolderLostDialog.open()
        }
    }

    AlertDialog {
        id: projectFolderLostDialog
        objectName: "projectFolderLostDialog"
        warningMode: true
        titleText: root._tr("message.project_folder_lost_title")
        messageText: root._tr("message.project_folder_lost_%1").arg(root._lostProjectFolder)
        okText: root._tr("button.save_elsewhere")
        cancelText: root._tr(root._folderLostOnClose ? "button.close_without_saving" : "button.not_now")
        onAccepted: {
            const parentFolder = root._lostProjectFolder.substring(0, root._lostProjectFolder.lastIndexOf("/"))
            saveElsewhereDialog.currentFolder = PathUtils.localPathToUrl(parentFolder !== "" ? parentFolder : "/")
            saveElsewhereDialog.open()
        }
        onCancelled: {
            if (root._folderLostOnClose && root.editorBridge)
                root.editorBridge.closeProjectRequested()
        }
    }

    FolderDialog {
        id: saveElsewhereDialog
        objectName: "saveElsewhereDialog"
        title: root._tr("message.project_save_elsewhere_title")
        onAccepted: root._saveProjectElsewhere(selectedFolder)
    }

    // Files an import could not take, one line each in one toast: a line is
    // added while the toast still lists the earlier ones.
    readonly property int _failedImportsToastMs: 6000
    property var _failedImports: []
    property double _failedImportsShownAt: 0
    function _onImportFailed(fileName, reasonKey) {
        const now = Date.now()
        if (now - _failedImportsShownAt > _failedImportsToastMs || centerToast.message !== _failedImports.join("\n"))
            _failedImports = []
        _failedImports = _failedImports.concat([_tr("message.import_failed_file").arg(fileName).arg(_tr(reasonKey))])
        _failedImportsShownAt = now
        centerToast.show(_failedImports.join("\n"), _failedImportsToastMs)
    }

    Connections {
        target: root._session ? root._session.importer : null
        ignoreUnknownSignals: true
        function onImportFailed(fileName, reasonKey) {
            root._onImportFailed(fileName, reasonKey)
        }
    }

    Connections {
        target: root.editorBridge
        ignoreUnknownSignals: true
        function onExportRequested() {
            root.requestExport()
        }
    }

    // A command that exists but cannot run yet says so instead of doing nothing.
    Connections {
        target: root.toolbarVM
        ignoreUnknownSignals: true
        function onOperationNotAvailable(operation) {
            centerToast.show(root._tr("message.not_available_yet"))
        }
    }

    Connections {
        target: root.timelineVM
        ignoreUnknownSignals: true
        function onTransitionRequested(rightSliceUuid) {
            if (root.transitionPanelVM) {
                root._settleCreationSheets()
                root.transitionPanelVM.openForRightSliceUuid(rightSliceUuid)
            }
        }
    }

    Connections {
        target: root.autoCaptionVM
        ignoreUnknownSignals: true
        function onStateChanged() {
            root._onAutoCaptionState(root.autoCaptionVM.state)
        }
    }

    Connections {
        target: root.previewVM
        ignoreUnknownSignals: true
        function onGlUnsupportedChanged() {
            if (root.previewVM && root.previewVM.glUnsupported === true)
                glUnsupportedDialog.open()
        }
    }

    // ---- Package import, with the home page's view model.
    Connections {
        target: root.homeVM
        ignoreUnknownSignals: true
        function onImportStarted() {
            root._setDialog(jxImportLoadingDialog, { percent: 0, visible: true })
        }
        function onImportProgress(percent) {
            root._setDialog(jxImportLoadingDialog, { percent: percent })
        }
        function onImportFinishedOk(projectDir, authorName, authorAvatarPath) {
            root._setDialog(jxImportLoadingDialog, { visible: false })
            root._setDialog(jxImportSuccessDialog, { authorName: authorName, authorAvatarPath: authorAvatarPath,
                                                     projectDir: projectDir, visible: true })
        }
        function onImportFinishedFailed(reason) {
            root._setDialog(jxImportLoadingDialog, { visible: false })
            jxImportErrorDialog.titleText = root._tr("home.import.import_failed")
            jxImportErrorDialog.messageText = reason
            jxImportErrorDialog.open()
        }
        function onImportCancelled() {
            root._setDialog(jxImportLoadingDialog, { visible: false })
        }
        function onImportNeedsPassword(fileName, isRetry) {
            root._setDialog(jxImportLoadingDialog, { visible: false })
            jxImportPasswordDialog.item?.openFor(fileName, isRetry)
        }
    }

    Connections {
        target: jxImportLoadingDialog.item
        ignoreUnknownSignals: true
        function onCancelClicked() {
            root.homeVM.cancelImport()
        }
    }

    Connections {
        target: jxImportPasswordDialog.item
        ignoreUnknownSignals: true
        function onSubmitted(prefix) {
            root.homeVM.submitImportPassword(prefix)
        }
        function onCancelled() {
            root.homeVM.cancelPasswordPrompt()
        }
    }

    Connections {
        target: jxImportSuccessDialog.item
        ignoreUnknownSignals: true
        function onOpenProjectClicked(projectDir) {
            root.openImportedProject(projectDir)
        }
    }

    // ---- The clip toolbar's buttons.
    Connections {
        target: clipToolbarArea.item
        ignoreUnknownSignals: true
        function onFadeClicked() { root.toggleSheet(root.fadePanelVM) }
        function onTrimClicked() { root.toggleSheet(root.trimPanelVM) }
        function onFxClicked() { root.toggleSheet(root.fxPanelVM) }
        function onCutoutClicked() { root.toggleSheet(root.cutoutPanelVM) }
        function onCropClicked() {
            const target = root._targetClip()
            if (target !== "")
                root.cropVM.openForUuid(target)
        }
        function onCurveClicked() {
            const target = root._targetClip()
            if (target !== "")
                motionStyleOverlay.openForUuid(target)
        }
        function onSplitClicked() { root.timelineVM.splitClip() }
        function onDeleteClicked() { root.toolbarVM.deleteSelectedSlice() }
        function onDuplicateClicked() { root.toolbarVM.duplicateSelectedSlice() }
        function onRotateClicked() { root.toolbarVM.rotateSelectedClipCcw90() }
        function onMirrorClicked() { root.toolbarVM.mirrorSelectedClip() }
        function onFlipClicked() { root.toolbarVM.flipSelectedClip() }
        function onFillClicked() { root.toolbarVM.toggleSelectedClipScaleMode() }
        function onReverseClicked() { root.toolbarVM.reverseSelectedClip() }
        function onFreezeClicked() { root.toolbarVM.freezeSelectedClip() }
        function onPipClicked() {
            root.toolbarVM.convertSelectedClipToPip()
            root.timelineVM.toggleAllTextAndPipExpanded()
        }
        function onMainTrackClicked() {
            root.toolbarVM.convertSelectedClipToMain()
            root.timelineVM.toggleAllTextAndPipExpanded()
        }
        function onMaskClicked() { root.showPanel(maskPanel) }
        function onMosaicClicked() { root.createOrOpenSliceSheet(InspectorViewModel.Mosaic) }
        function onMagnifierClicked() { root.createOrOpenSliceSheet(InspectorViewModel.Magnifier) }
        function onExtractAudioClicked() {
            const uuid = root._session ? root._session.selectedClipId : ""
            if (!uuid || !root._session.clipEdit || !root._session.clipEdit.extractAudio(uuid))
                return
            const inserted = root._session.selectedClipId
            if (inserted)
                root.timelineVM.expandTrackForInsertedClip(inserted)
        }
        function onRestoreAudioClicked() {
            const uuid = root._session ? root._session.selectedClipId : ""
            if (uuid && root._session.clipEdit)
                root._session.clipEdit.restoreAudio(uuid)
        }
        function onAutoCaptionClicked() {
            const uuid = root._session ? root._session.selectedClipId : ""
            if (!uuid)
                return
            root._session.playback.pause()
            root.autoCaptionVM.openSettings(uuid)
        }
        function onPhotoCutoutClicked() {
            if (root._session)
                root._session.cutout.requestCutout(root._session.selectedClipId)
        }
        function onElementColorClicked(index) { root.elementColorPanelVM.openForColor(index) }
    }

    // ---- The timeline view's requests.
    Connections {
        target: timelineArea.item
        ignoreUnknownSignals: true
        function onAddTextRequested(trackUuid) {
            const textVM = root.resourceVM ? root.resourceVM.textVM : null
            if (!textVM || typeof textVM.insertDefaultStyleToTrack !== "function") {
                // Without the text library the lane's button still adds a
                // text in the default style (the editor also opens its lane).
                root.editorVM.addDefaultTextToTrack(trackUuid)
                return
            }
            const uuid = textVM.insertDefaultStyleToTrack(7, trackUuid)
            if (uuid)
                root.timelineVM.expandTrackForInsertedClip(uuid)
        }
        function onAddMusicRequested() {
            importMusicDialog.nameFilters = root.editorVM ? [root.editorVM.musicFileFilter()] : []
            importMusicDialog.open()
        }
        function onSetCoverRequested() { coverDialog.item?.open() }
        function onMosaicEditRequested(clipId) { root._editSliceSheet(mosaicPanel) }
        function onMagnifierEditRequested(clipId) { root._editSliceSheet(magnifierPanel) }
        function onKeyframeCurveRequested(clipId) {
            if (clipId)
                motionStyleOverlay.openForUuid(clipId)
        }
        function onMaskKeyframeAddRequested(uuid) { maskPanel.item?.insertKeyframeForMask(uuid) }
        function onMaskKeyframeRemoveRequested(uuid) { maskPanel.item?.deleteKeyframeForMask(uuid) }
    }

    Connections {
        target: root.cutoutPanelVM
        ignoreUnknownSignals: true
        function onMattingFinished(ok) {
            if (!ok)
                centerToast.show(root._tr("message.cutout_failed"))
        }
    }

    Connections {
        target: root.replaceTrimVM
        ignoreUnknownSignals: true
        function onReplaceRejectedTooShort() {
            centerToast.show(root._tr("message.replace_too_short"))
        }
        function onPreparingChanged() {
            if (root.replaceTrimVM.preparing)
                replacePreparePopup.open()
            else
                replacePreparePopup.close()
        }
    }

    EditorShortcuts {
        page: root
    }

    // ---- Empty-area sink: presses nothing else takes end a clip's edit mode.
    MouseArea {
        objectName: "emptyAreaSink"
        anchors.fill: parent
        z: -100
        onClicked: root._session.onEmptyAreaClicked()
        onPressAndHold: root._session.onEmptyAreaClicked()
    }

    ColumnLayout {
        id: mainColumn
        objectName: "mainColumn"

        readonly property bool _videoDragActive: !!root.timelineVM && !!root.timelineVM.draggingSliceId
                                                 && root.timelineVM.draggingKind === "video"

        anchors.fill: parent
        anchors.leftMargin: root.editorLayout === 3 ? root._resourceWidth + root._panelGap : 0
        anchors.rightMargin: root.editorLayout === 4 ? root._resourceWidth + root._panelGap : 0
        spacing: 0

        Behavior on anchors.leftMargin {
            enabled: !root._resizing
            NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
        }
        Behavior on anchors.rightMargin {
            enabled: !root._resizing
            NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
        }

        // The preview row: anchored slots at both ends and the preview group
        // between them. Anchors follow an animated slot width frame by frame.
        Item {
            id: previewRow
            objectName: "previewRow"
            Layout.fillWidth: true
            Layout.fillHeight: true

            Item {
                id: cornerLeftSlot
                objectName: "cornerLeftSlot"
                property real slotWidth: root.editorLayout === 1 ? root._resourceWidth : 0
                Behavior on slotWidth {
                    enabled: !root._resizing
                    NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
                }
                anchors.left: parent.left
                anchors.leftMargin: root._panelGap
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: slotWidth
            }

            Item {
                id: cornerRightSlot
                objectName: "cornerRightSlot"
                property real slotWidth: root.editorLayout === 2 ? root._resourceWidth : 0
                Behavior on slotWidth {
                    enabled: !root._resizing
                    NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
                }
                anchors.right: parent.right
                anchors.rightMargin: root._panelGap
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: slotWidth
            }

            // The preview group between the slots. Mirroring is set on the
            // inner row only: on the frame it would mirror its anchors too.
            Item {
                anchors.left: cornerLeftSlot.right
                anchors.leftMargin: root.editorLayout === 1 ? root._panelGap : 0
                anchors.right: cornerRightSlot.left
                anchors.rightMargin: root.editorLayout === 2 ? root._panelGap : 0
                anchors.top: parent.top
                anchors.bottom: parent.bottom

                RowLayout {
                    id: innerRow
                    objectName: "innerRow"
                    anchors.fill: parent
                    spacing: 0
                    LayoutMirroring.enabled: root._resourceOnRight
                    LayoutMirroring.childrenInherit: false

                    Loader {
                        id: previewArea
                        objectName: "previewArea"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.leftMargin: -root._overhang
                        Layout.rightMargin: root._panelGap - root._overhang
                        sourceComponent: root.previewDelegate
                    }

                    InspectorRail {
                        id: inspectorArea
                        objectName: "inspectorArea"
                        Layout.preferredWidth: 256
                        Layout.fillHeight: true
                        Layout.topMargin: root._overhang
                        Layout.bottomMargin: root._overhang
                        inspectorVM: root.inspectorVM
                        previewVM: root.previewVM
                        timelineVM: root.timelineVM
                        toolbarVM: root.toolbarVM
                        controlBarVM: root.controlBarVM
                        zoomPanelVM: root.zoomPanelVM
                        toolbar: propertyToolbarArea.item
                        mirroredToLeft: root._resourceOnRight
                        panels: root.railPanels
                        onRoutingStarted: root._closeSheetHandles()
                        onSelectionHandled: clipChanged => {
                            if (clipChanged)
                                root._closeSheetHandles()
                        }
                    }

                    Loader {
                        id: propertyToolbarArea
                        objectName: "propertyToolbarArea"
                        Layout.preferredWidth: 44
                        Layout.fillHeight: true
                        Layout.topMargin: root._overhang
                        Layout.bottomMargin: root._overhang
                        Layout.leftMargin: root._toolbarPanelGap
                        sourceComponent: root.propertyToolbarDelegate
                    }
                }
            }
        }

        // The control bar is kept for its view model only.
        Item {
            objectName: "controlBarHost"
            Layout.fillWidth: true
            Layout.preferredHeight: 0
            visible: false
        }

        // ---- Timeline column: the timeline over the clip toolbar strip, the
        // host and clipping frame of the bottom sheets.
        Item {
            id: timelineAndToolbar
            objectName: "timelineAndToolbar"

            readonly property real _contentHeight: timelineArea.item && timelineArea.item.contentHeight !== undefined
                                                   ? timelineArea.item.contentHeight : 166
            readonly property real _collapsedContentHeight: timelineArea.item
                                                            && timelineArea.item.collapsedContentHeight !== undefined
                                                            ? timelineArea.item.collapsedContentHeight : _contentHeight
            readonly property real _collapsedPanelHeight: _collapsedContentHeight + 10 + Theme.clipActionBarHeight
            // The effect sheet's rows do not shrink: the block grows for it
            // while it is open (the preview gives up the height).
            readonly property real _fxSheetHeight: fxOverlay.loadedSheet && fxOverlay.loadedSheet.fitHeight > 0
                                                   ? fxOverlay.loadedSheet.fitHeight : 0
            property real _sideMargin: root.editorLayout === 3 || root.editorLayout === 4 ? root._panelGap : 0
            Behavior on _sideMargin {
                NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
            }

            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(_contentHeight + 10 + Theme.clipActionBarHeight,
                                             root._isOpen(root.fxPanelVM) ? _fxSheetHeight : 0,
                                             maskPanel.visible ? maskOverlay.panelHeight : 0,
                                             mosaicPanel.visible ? mosaicOverlay.panelHeight : 0,
                                             magnifierPanel.visible ? magnifierOverlay.panelHeight : 0)
            Layout.leftMargin: root.editorLayout === 3 ? _sideMargin : 0
            Layout.rightMargin: root.editorLayout === 4 ? _sideMargin : 0

            Loader {
                id: timelineArea
                objectName: "timelineArea"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: bottomChrome.top
                sourceComponent: root.timelineDelegate
            }

            Item {
                id: bottomChrome
                objectName: "bottomChrome"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: Theme.clipActionBarHeight

                // Presses no toolbar button takes stop here, also when the
                // toolbar is hidden for a locked clip.
                MouseArea {
                    anchors.fill: parent
                    onClicked: root._session.onEmptyAreaClicked()
                    onPressAndHold: root._session.onEmptyAreaClicked()
                }

                Loader {
                    id: clipToolbarArea
                    objectName: "clipToolbarArea"
                    anchors.fill: parent
                    sourceComponent: root.clipToolbarDelegate
                    visible: !mainColumn._videoDragActive && !(root.inspectorVM && root.inspectorVM.locked === true)
                             && !maskPanel.visible && !root._isOpen(root.elementColorPanelVM)
                             && !root._isOpen(root.cutoutPanelVM)
                             && (!root._session || root._session.projectDurationMs === 0
                                 || (!!root.timelineVM && root.timelineVM.playheadOnMainLaneClip === true)
                                 || !!root._session.selectedClipId)
                }

                Rectangle {
                    objectName: "dragCover"
                    anchors.fill: parent
                    visible: mainColumn._videoDragActive
                    color: Theme.bgPanel
                    Text {
                        anchors.centerIn: parent
                        text: root._tr("message.drag_to_reorder")
                        color: Theme.textTertiary
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                    }
                }
            }

            // ---- Bottom sheets of the block (they clip their panels, so a
            // closed panel parks out of sight below the block).
            SheetHost {
                id: fadeOverlay
                objectName: "fadeOverlay"
                z: 200
                height: timelineAndToolbar._collapsedPanelHeight
                vm: root.fadePanelVM
                sheet: root.fadeSheetDelegate
            }
            SheetHost {
                id: trimOverlay
                objectName: "trimOverlay"
                z: 201
                height: timelineAndToolbar._collapsedPanelHeight
                vm: root.trimPanelVM
                sheet: root.trimSheetDelegate
            }
            SheetHost {
                id: transitionOverlay
                objectName: "transitionOverlay"
                z: 202
                height: timelineAndToolbar._collapsedPanelHeight
                vm: root.transitionPanelVM
                sheet: root.transitionSheetDelegate
            }
            SheetHost {
                id: fxOverlay
                objectName: "fxOverlay"
                z: 203
                height: Math.max(timelineAndToolbar._collapsedPanelHeight, timelineAndToolbar._fxSheetHeight)
                vm: root.fxPanelVM
                sheet: root.fxSheetDelegate
            }
            MotionStyleHost {
                id: motionStyleOverlay
                objectName: "motionStyleOverlay"
                z: 204
                anchors.fill: parent
                sheet: root.motionStyleSheetDelegate
            }
            SliceSheetHost {
                id: maskOverlay
                objectName: "maskOverlay"
                onConfirmRequested: root.confirmSliceSheet(maskPanel)
                onCancelRequested: root.cancelSliceSheet(maskPanel)
                z: 205
                handle: maskPanel
                panelHeight: 158
                sheet: root.maskSheetDelegate
            }
            SliceSheetHost {
                id: mosaicOverlay
                objectName: "mosaicOverlay"
                onConfirmRequested: root.confirmSliceSheet(mosaicPanel)
                onCancelRequested: root.cancelSliceSheet(mosaicPanel)
                z: 205
                handle: mosaicPanel
                panelHeight: 230
                sheet: root.mosaicSheetDelegate
            }
            SliceSheetHost {
                id: magnifierOverlay
                objectName: "magnifierOverlay"
                onConfirmRequested: root.confirmSliceSheet(magnifierPanel)
                onCancelRequested: root.cancelSliceSheet(magnifierPanel)
                z: 205
                handle: magnifierPanel
                panelHeight: 304
                sheet: root.magnifierSheetDelegate
            }
            SheetHost {
                id: recordOverlay
                objectName: "recordOverlay"
                z: 210
                height: parent.height
                vm: root.recordPanelVM
                sheet: root.recordSheetDelegate
            }
        }
    }

    // ---- Sheet handles: zero-size items whose `visible` is the sheet's shown
    // state and whose `item` is the loaded sheet.
    SliceSheetHandle {
        id: maskPanel
        objectName: "maskPanel"
        item: maskOverlay.loadedSheet
        onVisibleChanged: root._session.setMaskPanelActive(visible, item && item.targetUuid ? item.targetUuid : "")
    }
    SliceSheetHandle {
        id: mosaicPanel
        objectName: "mosaicPanel"
        item: mosaicOverlay.loadedSheet
    }
    SliceSheetHandle {
        id: magnifierPanel
        objectName: "magnifierPanel"
        item: magnifierOverlay.loadedSheet
    }

    // Scrims of the mask, mosaic and magnifier sheets: the strip of tracks
    // between the transport bar and the sheet's top edge.
    Repeater {
        model: [{ name: "maskScrim", overlay: maskOverlay, handle: maskPanel },
                { name: "mosaicScrim", overlay: mosaicOverlay, handle: mosaicPanel },
                { name: "magnifierScrim", overlay: magnifierOverlay, handle: magnifierPanel }]
        delegate: MouseArea {
            required property var modelData
            objectName: modelData.name
            z: 1503
            x: 0
            width: root.width
            y: timelineAndToolbar.y + Theme.transportBarHeight
            height: Math.max(0, modelData.overlay.sheetY - Theme.transportBarHeight)
            visible: modelData.handle.visible
            // The mask sheet reverts its uncommitted shape; the mosaic and
            // magnifier sheets keep a created slice (their Escape does the same).
            onClicked: {
                if (modelData.handle === maskPanel)
                    root.cancelSliceSheet(maskPanel)
                else
                    root.dismissSliceSheet(modelData.handle)
            }
        }
    }

    // ---- Resource panel strips of the half-screen modes.
    Item {
        id: halfLeftSlot
        objectName: "halfLeftSlot"
        anchors.left: parent.left
        anchors.leftMargin: root._panelGap
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: root.editorLayout === 3 ? root._resourceWidth : 0
        Behavior on width {
            enabled: !root._resizing
            NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
        }
    }

    Item {
        id: halfRightSlot
        objectName: "halfRightSlot"
        anchors.right: parent.right
        anchors.rightMargin: root._panelGap
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: root.editorLayout === 4 ? root._resourceWidth : 0
        Behavior on width {
            enabled: !root._resizing
            NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
        }
    }

    // The one resource panel, moved into the slot of the current mode.
    Loader {
        id: resourcePanel
        objectName: "resourcePanel"
        parent: root._resourceSlot
        anchors.fill: parent
        anchors.topMargin: root._overhang
        anchors.bottomMargin: root._resourceIsCorner ? root._overhang : root._panelGap
        visible: root._resourceVisible
        sourceComponent: root.resourcePanelDelegate
    }

    Connections {
        target: resourcePanel.item
        ignoreUnknownSignals: true
        function onWidthDragRequested(deltaPx) {
            root._dragResourceWidth(deltaPx)
        }
        // One settings write per gesture, when the handle is let go.
        function onResizingChanged() {
            if (!resourcePanel.item.resizing)
                root._persistResourceWidth()
        }
        function onExpandPreviewRequested() {
            root.expandRequested()
        }
    }

    // A live edit of the mask's shape from the preview's handles: the open
    // mask sheet takes the values and the effects controller previews them
    // (no undo entry; the sheet's confirm records the edit).
    function _maskHandleEdit(values, preview) {
        const panel = maskPanel.item
        if (!panel)
            return
        for (const k in values)
            panel[k] = values[k]
        preview(_session.effects, panel.targetUuid)
    }

    Connections {
        target: previewArea.item
        ignoreUnknownSignals: true
        function onExpandRequested() {
            root.expandRequested()
        }
        function onMaskCenterCommitRequested(cx, cy) {
            root._maskHandleEdit({ centerX: cx, centerY: cy }, (fx, uuid) => fx.previewSliceMaskCenter(uuid, cx, cy))
        }
        function onMaskRadiusCommitRequested(radius) {
            root._maskHandleEdit({ maskRadius: radius }, (fx, uuid) => fx.previewSliceMaskRadius(uuid, radius))
        }
        function onMaskRotationCommitRequested(rotation) {
            root._maskHandleEdit({ maskRotation: rotation }, (fx, uuid) => fx.previewSliceMaskRotation(uuid, rotation))
        }
        function onMaskSpreadCommitRequested(spread) {
            root._maskHandleEdit({ spread: spread }, (fx, uuid) => fx.previewSliceMaskSpread(uuid, spread))
        }
        function onMaskAreaSizeCommitRequested(w, h) {
            root._maskHandleEdit({ areaWidth: w, areaHeight: h }, (fx, uuid) => fx.previewSliceMaskAreaSize(uuid, w, h))
        }
        function onMaskAreaWidthCommitRequested(w) {
            root._maskHandleEdit({ areaWidth: w }, (fx, uuid) => fx.previewSliceMaskAreaWidth(uuid, w))
        }
        function onMaskAreaHeightCommitRequested(h) {
            root._maskHandleEdit({ areaHeight: h }, (fx, uuid) => fx.previewSliceMaskAreaHeight(uuid, h))
        }
        function onMaskCornerRadiusCommitRequested(cr) {
            root._maskHandleEdit({ cornerRadius: cr }, (fx, uuid) => fx.previewSliceMaskCornerRadius(uuid, cr))
        }
    }

    // ---- Floating sheets at the page root: they span the page's width over a
    // resource strip docked beside the timeline.
    Item {
        id: elementColorOverlay
        objectName: "elementColorOverlay"
        z: 206
        anchors.left: parent.left
        anchors.right: parent.right
        y: timelineAndToolbar.y
        height: timelineAndToolbar.height
        clip: true

        SheetLoader {
            anchors.left: parent.left
            anchors.right: parent.right
            height: 270
            y: elementColorOverlay.height - height
            vm: root.elementColorPanelVM
            sourceComponent: root.elementColorSheetDelegate
        }
    }

    Item {
        id: cutoutOverlay
        objectName: "cutoutOverlay"
        z: 207
        anchors.left: parent.left
        anchors.right: parent.right
        y: timelineAndToolbar.y
        height: timelineAndToolbar.height
        clip: true

        // Blocks every press, hover and wheel across the band while the sheet
        // is open; a click cancels the sheet.
        MouseArea {
            objectName: "cutoutAbsorber"
            anchors.fill: parent
            visible: root._isOpen(root.cutoutPanelVM)
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onClicked: root.cutoutPanelVM.cancel()
            onWheel: wheel => wheel.accepted = true
        }

        SheetLoader {
            anchors.left: parent.left
            anchors.right: parent.right
            height: Math.min(304, cutoutOverlay.height)
            y: cutoutOverlay.height - height
            vm: root.cutoutPanelVM
            sourceComponent: root.cutoutSheetDelegate
        }
    }

    // ---- The canvas aspect-ratio popup floats above the layout, centred on
    // the preview's anchor point, which is sampled like the pill's.
    MouseArea {
        objectName: "aspectPopupSink"
        anchors.fill: parent
        z: 59
        visible: !!root.previewView && root.previewView.aspectPopupOpen === true
        onPressed: root.previewView.aspectPopupOpen = false
    }

    Loader {
        id: aspectRatioPopup
        objectName: "aspectRatioPopup"

        property point _anchor: Qt.point(0, 0)
        readonly property bool _open: !!root.previewView && root.previewView.aspectPopupOpen === true

        function _recomputeAnchor() {
            const preview = root.previewView
            if (!preview || !preview.aspectPopupAnchor)
                return
            _anchor = preview.mapToItem(root, preview.aspectPopupAnchor.x, preview.aspectPopupAnchor.y)
        }

        z: 60
        x: _anchor.x - width / 2
        y: _anchor.y - height
        sourceComponent: root.aspectRatioPopupDelegate
        on_OpenChanged: {
            if (_open)
                _recomputeAnchor()
        }
        onLoaded: {
            if ("presets" in item)
                item.presets = Qt.binding(() => root.previewView ? root.previewView.aspectPresets : [])
            if ("open" in item)
                item.open = Qt.binding(() => aspectRatioPopup._open)
        }

        Connections {
            target: previewArea
            enabled: aspectRatioPopup._open
            function onWidthChanged() { aspectRatioPopup._recomputeAnchor() }
            function onHeightChanged() { aspectRatioPopup._recomputeAnchor() }
            function onXChanged() { aspectRatioPopup._recomputeAnchor() }
            function onYChanged() { aspectRatioPopup._recomputeAnchor() }
        }

        Connections {
            target: aspectRatioPopup.item
            ignoreUnknownSignals: true
            function onCloseRequested() {
                if (root.previewView)
                    root.previewView.aspectPopupOpen = false
            }
        }
    }

    // ---- Dismissal scrims above the timeline block. They cancel on the click
    // that ends the gesture, not on the press: closing the sheet on the press
    // would hide the scrim mid-gesture and let the rest of the drag fall
    // through to what lies beneath.
    Repeater {
        model: [{ name: "fadeScrim", z: 1500, vm: root.fadePanelVM },
                { name: "trimScrim", z: 1501, vm: root.trimPanelVM },
                { name: "fxScrim", z: 1502, vm: root.fxPanelVM },
                { name: "cutoutScrim", z: 1502, vm: root.cutoutPanelVM }]
        delegate: MouseArea {
            required property var modelData
            objectName: modelData.name
            z: modelData.z
            x: 0
            y: 0
            width: root.width
            height: timelineAndToolbar.y
            visible: root._isOpen(modelData.vm)
            onClicked: modelData.vm.cancel()
        }
    }

    // The cutout progress pill floats over the preview, above every scrim.
    // Its anchor, the preview's bottom centre above the time row, is sampled
    // when the pill shows and whenever the preview moves or resizes: a
    // binding on a coordinate mapping would keep its first value.
    Loader {
        id: cutoutPill
        objectName: "cutoutPill"

        property point _anchor: Qt.point(0, 0)
        readonly property bool _shown: !!item && item.visible

        function _recomputeAnchor() {
            const preview = previewArea
            _anchor = preview.mapToItem(root, preview.width / 2,
                                        preview.height - Theme.previewChromeOverhang - Theme.controlBarHeight)
        }

        // Above every scrim (1500 to 1503), so its buttons stay usable while
        // the cutout scrim is up.
        z: 1504
        x: _anchor.x - width / 2
        y: _anchor.y - height - 12
        sourceComponent: root.cutoutPillDelegate
        on_ShownChanged: {
            if (_shown)
                _recomputeAnchor()
        }
        onLoaded: {
            if ("vm" in item)
                item.vm = Qt.binding(() => root.cutoutPanelVM)
        }

        Connections {
            target: previewArea
            enabled: cutoutPill._shown
            function onWidthChanged() { cutoutPill._recomputeAnchor() }
            function onHeightChanged() { cutoutPill._recomputeAnchor() }
            function onXChanged() { cutoutPill._recomputeAnchor() }
            function onYChanged() { cutoutPill._recomputeAnchor() }
        }

        Connections {
            target: cutoutPill.item
            ignoreUnknownSignals: true
            function onToggleTaskListRequested() {
                if (root.editorBridge)
                    root.editorBridge.toggleAsyncTaskList()
            }
            function onStopRequested() {
                cutoutStopConfirmDialog.item?.open()
            }
        }
    }

    // ---- Dialogs.
    Loader {
        id: exportDialog
        objectName: "exportDialog"
        sourceComponent: root.exportDialogDelegate
    }

    Loader {
        id: autoCaptionSettingsPopup
        objectName: "autoCaptionSettingsPopup"
        sourceComponent: root.autoCaptionSettingsDelegate
    }

    Loader {
        id: autoCaptionProcessingPopup
        objectName: "autoCaptionProcessingPopup"
        sourceComponent: root.autoCaptionProcessingDelegate
    }

    FilePickerDialog {
        id: importMusicDialog
        objectName: "importMusicDialog"
        title: root._tr("file_dialog.title.import_music")
        kind: "audio"
        onAccepted: root._onMusicFileChosen(selectedFile)
    }

    Loader {
        id: coverDialog
        objectName: "coverDialog"
        sourceComponent: root.coverDialogDelegate
    }

    Loader {
        id: photoCutoutProgress
        objectName: "photoCutoutProgress"
        sourceComponent: root.photoCutoutProgressDelegate
    }

    // The replace window opens itself when its view model opens.
    ReplaceTrimDialog {
        id: replaceTrimDialog
        objectName: "replaceTrimDialog"
        vm: root.replaceTrimVM
        previewVM: root.previewVM
    }

    // The replacement file's hash and filmstrip report no progress: the card
    // shows 0 % with a spinning ring until the view model is ready.
    ProcessingPopup {
        id: replacePreparePopup
        objectName: "replacePreparePopup"
        cancelEnabled: true
        phaseText: root._tr("message.processing")
        onCancelled: root.replaceTrimVM.cancelPreparing()
    }

    AlertDialog {
        id: glUnsupportedDialog
        objectName: "glUnsupportedDialog"
        warningMode: true
        n: root._tr("message.gpu_unsupported")
        okText: root._tr("button.got_it")
    }

    // A capture device exists but access to it was refused. The system keeps
    // no settings page this program could open for it, so the dialog says
    // where to allow it and only closes.
    AlertDialog {
        id: micPermissionDeniedDialog
        objectName: "micPermissionDeniedDialog"
        titleText: root._tr("record.mic_permission_title")
        messageText: root._tr("record.mic_permission_message") + "\n\n" + root._tr("record.mic_permission_linux_hint")
        okText: root._tr("button.got_it")
        bgColor: Theme.homePopupBg
    }

    // The crop window: shown while the crop view model is open.
    Loader {
        id: cropPage
        objectName: "cropPageLoader"
        active: !!root.cropVM
        sourceComponent: CropPage {
            vm: root.cropVM
            hostWindow: root.Window.window
        }
    }

    // Background jobs that block editing while they run: each card follows
    // the session's job signals of its kind by itself.
    DenoiseProgressDialog {
        id: denoiseProgressDialog
    }
    ReverseProgressDialog {
        id: reverseProgressDialog
    }
    SrtImportProgressDialog {
        id: srtImportProgressDialog
    }

    AlertDialog {
        id: jxImportErrorDialog
        objectName: "jxImportErrorDialog"
    }

    // The cutout job's stop confirmation, opened from the pill's close icon.
    Loader {
        id: cutoutStopConfirmDialog
        objectName: "cutoutStopConfirmDialog"
        sourceComponent: root.cutoutStopDialogDelegate
    }

    Connections {
        target: cutoutStopConfirmDialog.item
        ignoreUnknownSignals: true
        function onStopConfirmed(uuid) {
            root.cutoutPanelVM.cancelMatting()
        }
    }

    // ---- Project packages dropped anywhere on the page.
    DropArea {
        objectName: "packageDropArea"
        anchors.fill: parent
        keys: ["text/uri-list"]
        onEntered: drag => drag.accepted = root._firstJxUrl(drag.urls) !== ""
        onDropped: drop => root._handleJxDrop(drop.urls)
    }

    Loader {
        id: jxImportLoadingDialog
        objectName: "jxImportLoadingDialog"
        anchors.fill: parent
        z: 1002
        sourceComponent: root.importLoadingDelegate
    }

    Loader {
        id: jxImportSuccessDialog
        objectName: "jxImportSuccessDialog"
        anchors.fill: parent
        z: 1002
        sourceComponent: root.importSuccessDelegate
    }

    Loader {
        id: jxImportPasswordDialog
        objectName: "jxImportPasswordDialog"
        anchors.fill: parent
        z: 1002
        sourceComponent: root.importPasswordDelegate
    }

    CenterToast {
        id: centerToast
        objectName: "centerToast"
        onLinkActivated: {
            if (root.editorBridge)
                root.editorBridge.toggleAsyncTaskList()
        }
    }

    // ---- Placeholders of the slots.
    Component {
        id: previewPlaceholder
        EditorSlotPlaceholder {
            objectName: "previewPlaceholder"
            label: "Preview"
            inset: root._overhang
        }
    }
    Component {
        id: propertyToolbarPlaceholder
        EditorSlotPlaceholder {
            objectName: "propertyToolbarPlaceholder"
        }
    }
    // Until the timeline view is mounted: its transport bar over a plain
    // panel, so play, zoom and the track switches already work.
    Component {
        id: timelinePlaceholder
        Item {
            objectName: "timelinePlaceholder"
            readonly property real contentHeight: 166
            readonly property real collapsedContentHeight: 166
            signal maskKeyframeAddRequested(string uuid)
            signal maskKeyframeRemoveRequested(string uuid)

            TransportBar {
                id: placeholderTransport
                objectName: "transportBar"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                editorVM: root.editorVM
                controlBarVM: root.controlBarVM
                timelineVM: root.timelineVM
                toolbarVM: root.toolbarVM
                suppressMaskKeyframeButton: root.mosaicPanelOwnsTransport
                onMaskKeyframeAddRequested: uuid => parent.maskKeyframeAddRequested(uuid)
                onMaskKeyframeRemoveRequested: uuid => parent.maskKeyframeRemoveRequested(uuid)
            }
            EditorSlotPlaceholder {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: placeholderTransport.bottom
                anchors.bottom: parent.bottom
                label: "Timeline"
            }
        }
    }
    Component {
        id: resourcePlaceholder
        ResourcePanelPlaceholder {
            objectName: "resourcePlaceholder"
            resourceVM: root.resourceVM
            dockedOnRight: root._resourceOnRight
        }
    }
    Component {
        id: sheetPlaceholder
        SheetPlaceholder {
            objectName: "sheetPlaceholder"
        }
    }
}
