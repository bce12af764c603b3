import QtQuick
import JX

// The editor's keyboard shortcuts: window-wide, each with a live enable
// condition, each calling what the matching button calls. Escape is a single
// shortcut that leaves the topmost open sheet, so it never meets a second
// enabled Escape and always does exactly one thing.
Item {
    id: keys

    required property Item page

    readonly property var _s: page._session
    readonly property bool hasProject: !!_s && _s.hasProject === true
    readonly property bool hasContent: !!_s && _s.projectDurationMs > 0
    readonly property bool fadeClosed: !page._isOpen(page.fadePanelVM)
    readonly property bool noDrag: !page.timelineVM || !page.timelineVM.draggingSliceId
    readonly property bool noTextEntry: !page._textInputFocused
    readonly property bool noModal: !_s || _s.hasModalDialogOpen !== true
    readonly property bool zoomable: !!page.controlBarVM && page.controlBarVM.maxScale > page.controlBarVM.minScale
    readonly property bool _navigation: hasProject && hasContent && fadeClosed && noDrag
    readonly property bool _clipKeys: hasProject && fadeClosed && noModal && noTextEntry

    // Space: a voice-over take owns the transport; an open fade or FX sheet
    // plays its own audition range.
    function playPause() {
        const rec = page.recordPanelVM
        if (rec && rec.state !== undefined && rec.state !== 0)
            return
        if (page._isOpen(page.fadePanelVM))
            page.fadePanelVM.togglePlay()
        else if (page._isOpen(page.fxPanelVM))
            page.fxPanelVM.togglePlay()
        else if (page.controlBarVM)
            page.controlBarVM.togglePlay()
    }

    function step(delta) {
        const selected = _s.selectedClipId
        if (selected && selected.length > 0)
            _s.selectAdjacentSlice(selected, delta, 0, false, false, false)
        else if (delta < 0)
            _s.playback.jumpToPrevEdit()
        else
            _s.playback.jumpToNextEdit()
    }

    function toEnd(end) {
        const selected = _s.selectedClipId
        if (selected && selected.length > 0)
            _s.selectTrackEdgeSlice(selected, end)
        _s.playback.seek(end ? _s.projectDurationMs : 0)
    }

    function toggleKeyframe() {
        const target = page._targetClip()
        const kf = _s.keyframes
        if (target === "" || !kf)
            return
        if (kf.hasKeyframeAtPlayhead(target))
            kf.deleteKeyframeAtPlayhead(target)
        else
            kf.insertKeyframeAtPlayhead(target)
    }

    function crop() {
        const target = page._targetClip()
        if (target !== "" && page.cropVM)
            page.cropVM.openForUuid(target)
    }

    // Extract or restore audio, on the selection only.
    function extractOrRestoreAudio() {
        const selected = _s.selectedClipId
        const edit = _s.clipEdit
        if (!selected || selected.length === 0 || !edit)
            return
        if (page.inspectorVM && page.inspectorVM.clipAudioMuted === true) {
            edit.restoreAudio(selected)
            return
        }
        if (!edit.extractAudio(selected))
            return
        const inserted = _s.selectedClipId
        if (inserted && inserted.length > 0 && page.timelineVM)
            page.timelineVM.expandTrackForInsertedClip(inserted)
    }

    function cycleTrack(delta) {
        const target = page._targetClip()
        if (target === "")
            return
        const bar = page.controlBarVM
        _s.selectAdjacentSlice(target, 0, delta, !!bar && bar.musicTrackVisible === true,
                               !!bar && bar.textTrackVisible === true, !!bar && bar.photoTrackVisible === true)
    }

    Shortcut {
        objectName: "shortcutPlayPause"
        sequence: "Space"
        onActivated: keys.playPause()
    }
    Shortcut {
        objectName: "shortcutZoomIn"
        sequences: ["Ctrl+=", "Ctrl++"]
        enabled: keys.zoomable
        onActivated: keys.page.controlBarVM.zoomIn()
    }
    Shortcut {
        objectName: "shortcutZoomOut"
        sequence: "Ctrl+-"
        enabled: keys.zoomable
        onActivated: keys.page.controlBarVM.zoomOut()
    }
    Shortcut {
        objectName: "shortcutFit"
        sequence: "Ctrl+0"
        enabled: keys.zoomable
        onActivated: keys.page.controlBarVM.fitScreen()
    }
    Shortcut {
        objectName: "shortcutFrameBack"
        sequence: "Left"
        enabled: keys._navigation
        onActivated: keys._s.playback.nudgePlayheadFrames(-1)
    }
    Shortcut {
        objectName: "shortcutFrameForward"
        sequence: "Right"
        enabled: keys._navigation
        onActivated: keys._s.playback.nudgePlayheadFrames(1)
    }
    Shortcut {
        objectName: "shortcutUndo"
        sequence: "Ctrl+Z"
        enabled: !!keys.page.toolbarVM && keys.page.toolbarVM.canUndo && keys.noTextEntry
                 && !keys.page._isOpen(keys.page.fxPanelVM)
        onActivated: keys.page.toolbarVM.undo()
    }
    Shortcut {
        objectName: "shortcutRedo"
        sequences: ["Ctrl+Y", "Ctrl+Shift+Z"]
        enabled: !!keys.page.toolbarVM && keys.page.toolbarVM.canRedo && keys.noTextEntry
        onActivated: keys.page.toolbarVM.redo()
    }
    Shortcut {
        objectName: "shortcutLink"
        sequence: "Ctrl+L"
        enabled: keys.hasProject && keys.noTextEntry && !!keys.page.controlBarVM
        onActivated: keys.page.controlBarVM.toggleLink()
    }
    Shortcut {
        objectName: "shortcutRecordVoiceover"
        sequence: "Ctrl+Shift+R"
        enabled: keys.hasProject && keys.noTextEntry && !!keys.page.controlBarVM
        onActivated: keys.page.controlBarVM.recordVoiceover()
    }
    Shortcut {
        objectName: "shortcutSplit"
        sequence: "Ctrl+B"
        enabled: keys.hasProject && keys.fadeClosed && keys.noTextEntry && !!keys.page.timelineVM
        onActivated: keys.page.timelineVM.splitClip()
    }
    Shortcut {
        objectName: "shortcutFitBackslash"
        sequence: "\\"
        enabled: keys.zoomable
        onActivated: keys.page.controlBarVM.fitScreen()
    }
    Shortcut {
        objectName: "shortcutStepBack"
        sequence: "Shift+Left"
        enabled: keys._navigation && keys.noTextEntry
        onActivated: keys.step(-1)
    }
    Shortcut {
        objectName: "shortcutStepForward"
        sequence: "Shift+Right"
        enabled: keys._navigation && keys.noTextEntry
        onActivated: keys.step(1)
    }
    Shortcut {
        objectName: "shortcutToStart"
        sequence: "Ctrl+Left"
        enabled: keys._navigation && keys.noTextEntry
        onActivated: keys.toEnd(false)
    }
    Shortcut {
        objectName: "shortcutToEnd"
        sequence: "Ctrl+Right"
        enabled: keys._navigation && keys.noTextEntry
        onActivated: keys.toEnd(true)
    }
    // Ctrl+D, Delete and Backspace change the project on every activation:
    // no auto-repeat, or a held key would chain duplicates of duplicates.
    Shortcut {
        objectName: "shortcutDuplicate"
        sequence: "Ctrl+D"
        autoRepeat: false
        enabled: keys._clipKeys && !!keys.page.toolbarVM
        onActivated: keys.page.toolbarVM.duplicateSelectedSlice()
    }
    Shortcut {
        objectName: "shortcutDelete"
        sequences: ["Delete", "Backspace"]
        autoRepeat: false
        enabled: keys._clipKeys && !!keys.page.toolbarVM
        onActivated: keys.page.toolbarVM.deleteSelectedSlice()
    }
    Shortcut {
        objectName: "shortcutTrim"
        sequence: "Ctrl+T"
        enabled: keys._clipKeys && !!keys.page.trimPanelVM
        onActivated: keys.page.toggleSheet(keys.page.trimPanelVM)
    }
    Shortcut {
        objectName: "shortcutKeyframe"
        sequence: "="
        enabled: keys._clipKeys
        onActivated: keys.toggleKeyframe()
    }
    Shortcut {
        objectName: "shortcutCrop"
        sequence: "Ctrl+Shift+C"
        enabled: keys._clipKeys
        onActivated: keys.crop()
    }
    Shortcut {
        objectName: "shortcutMirror"
        sequence: "Ctrl+Shift+F"
        enabled: keys._clipKeys && !!keys.page.toolbarVM
        onActivated: keys.page.toolbarVM.mirrorSelectedClip()
    }
    Shortcut {
        objectName: "shortcutFlip"
        sequence: "Ctrl+Shift+V"
        enabled: keys._clipKeys && !!keys.page.toolbarVM
        onActivated: keys.page.toolbarVM.flipSelectedClip()
    }
    Shortcut {
        objectName: "shortcutRotate"
        sequence: "R"
        enabled: keys._clipKeys && !!keys.page.toolbarVM
        onActivated: keys.page.toolbarVM.rotateSelectedClipCcw90()
    }
    Shortcut {
        objectName: "shortcutAudio"
        sequence: "Ctrl+M"
        enabled: keys._clipKeys
        onActivated: keys.extractOrRestoreAudio()
    }
    Shortcut {
        objectName: "shortcutFx"
        sequence: "Ctrl+F"
        enabled: keys._clipKeys && !!keys.page.fxPanelVM
        onActivated: keys.page.toggleSheet(keys.page.fxPanelVM)
    }
    Shortcut {
        objectName: "shortcutTrackUp"
        sequence: "Up"
        enabled: keys.hasProject && keys.fadeClosed && keys.noDrag && keys.noTextEntry
        onActivated: keys.cycleTrack(-1)
    }
    Shortcut {
        objectName: "shortcutTrackDown"
        sequence: "Down"
        enabled: keys.hasProject && keys.fadeClosed && keys.noDrag && keys.noTextEntry
        onActivated: keys.cycleTrack(1)
    }
    Shortcut {
        objectName: "shortcutEscape"
        sequence: "Escape"
        enabled: keys.page.anySheetOpen
        onActivated: keys.page.escapeTopSheet()
    }
}
