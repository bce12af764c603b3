import QtQuick
import JX

// The inspector rail beside the preview: at most one property panel at a
// time, a blank placeholder when none is shown, routed by the property
// toolbar's icons, by the selection and by a few page requests. It remembers,
// per clip, the panel that was open when the user left that clip, and brings
// it back on return when the panel still fits the clip.
Item {
    id: rail
    objectName: "inspectorRail"

    property var inspectorVM: null
    property var previewVM: null
    property var timelineVM: null
    property var toolbarVM: null
    property var controlBarVM: null
    property var zoomPanelVM: null
    // The property toolbar: its "<id>Clicked" signals and "show<Id>Icon" flags.
    property var toolbar: null
    property bool mirroredToLeft: false
    // The routed panels (RailPanel items): the page's declared list.
    property var panels: []

    // The first shown panel in this order; empty with none shown.
    readonly property var activeOrder: ["speed", "volume", "background", "border", "blur", "chroma", "blending",
                                         "filter", "opacity", "voiceEffect", "textInput", "textFont", "textFontSize",
                                         "textColor", "textFormat", "textSpacing", "textBlending", "textMotion",
                                         "textOpacity", "textPosition", "position", "motion", "zoom"]
    readonly property string activePanelId: {
        void rail._shownRevision
        for (const id of rail.activeOrder) {
            const p = rail.panel(id)
            if (p && p.visible)
                return id
        }
        return ""
    }
    // Panels the toolbar hides with their icon.
    readonly property var iconPanels: ["filter", "speed", "volume", "background", "border", "blur", "chroma",
                                       "blending", "opacity", "voiceEffect", "motion", "zoom"]
    // Panels that never outlive a selection change.
    readonly property var selectionClosed: ["textFont", "textFontSize", "textColor", "textFormat", "textSpacing",
                                            "textStyle", "textBlending", "textMotion", "textOpacity", "textPosition",
                                            "position", "motion"]

    property var _clipPanelMap: ({})
    property string _prevClipId: ""
    property int _shownRevision: 0
    property var _toolbarHooks: []

    // The page closes its sheets (mask, mosaic, magnifier) whenever a rail
    // panel is routed: opening any rail panel closes any open sheet.
    signal routingStarted()
    // After each selection notification: whether the selected clip changed.
    signal selectionHandled(bool clipChanged)

    width: 256

    function panel(id) {
        for (let i = 0; i < rail.panels.length; ++i) {
            const p = rail.panels[i]
            if (p && p.panelId === id)
                return p
        }
        return null
    }

    function isShown(id) {
        const p = rail.panel(id)
        return !!p && p.visible
    }

    function hidePanel(id) {
        const p = rail.panel(id)
        if (p)
            p.visible = false
    }

    // The toggle of the toolbar's icons: every routed item is hidden, then the
    // target flips, so the icon of the open panel closes it.
    function showPanel(id) {
        const target = rail.panel(id)
        if (!target)
            return
        const wasShown = target.visible
        rail.routingStarted()
        for (let i = 0; i < rail.panels.length; ++i) {
            if (rail.panels[i])
                rail.panels[i].visible = false
        }
        target.visible = !wasShown
    }

    // The zoom icon also opens the zoom view model on the selection, or closes it.
    function _zoomClicked() {
        rail.showPanel("zoom")
        if (!rail.zoomPanelVM)
            return
        if (rail.isShown("zoom"))
            rail.zoomPanelVM.openForSelection()
        else
            rail.zoomPanelVM.close()
    }

    // Facts of the selected clip the rules read; an absent view model reads
    // as no selection.
    function _facts() {
        const vm = rail.inspectorVM
        const k = vm && typeof vm.kind === "number" ? vm.kind : 0
        const f = {
            id: vm && vm.selectedClipId ? String(vm.selectedClipId) : "",
            k: k,
            blank: !!vm && vm.clipIsBlank === true,
            pip: !!vm && vm.clipOnPipTrack === true,
            audio: k === InspectorViewModel.Audio,
        }
        f.volume = !!vm && k !== InspectorViewModel.Photo
                   && !(k === InspectorViewModel.Video && (vm.clipHasAudioStream === false || vm.clipReverse === true
                                    || (vm.clipAudioExtracted === true && vm.clipAudioMuted === true)))
        f.voiceEffect = !!rail.toolbar && rail.toolbar.showVoiceEffectIcon === true
        return f
    }

    // Whether a panel still fits the selection; used both to close panels
    // and to bring a remembered one back.
    function _fits(id, f) {
        switch (id) {
        case "filter": return (f.k === InspectorViewModel.Video || f.k === InspectorViewModel.Photo) && !f.blank
        case "speed": return f.k === InspectorViewModel.Video && !f.blank
        case "volume": return f.volume
        case "opacity":
        case "border":
        case "blur": return !f.audio && !f.blank && f.k !== InspectorViewModel.Text
        case "voiceEffect": return f.voiceEffect
        case "chroma": return (f.k === InspectorViewModel.Video || f.k === InspectorViewModel.Photo) && f.pip && !f.blank
        case "background": return !f.audio && !f.blank && !f.pip
        }
        return true
    }

    // Remembered panels that may come back when their clip is selected again.
    readonly property var restorable: ["filter", "speed", "volume", "opacity", "border", "background", "blur",
                                       "chroma", "voiceEffect"]

    function _restoreFits(id, f) {
        if (id === "opacity" || id === "border" || id === "blur")
            return !f.audio && !f.blank
        return rail._fits(id, f)
    }

    function onSelection() {
        const f = rail._facts()
        const leaving = rail._prevClipId
        if (leaving !== "") {
            const map = rail._clipPanelMap
            if (rail.activePanelId !== "")
                map[leaving] = rail.activePanelId
            else
                delete map[leaving]
            rail._clipPanelMap = map
        }
        rail._prevClipId = f.id
        if (rail.isShown("zoom") && rail.zoomPanelVM)
            rail.zoomPanelVM.openForSelection()
        for (const id of ["filter", "speed", "volume", "opacity", "border", "blur", "voiceEffect", "chroma"]) {
            if (!rail._fits(id, f))
                rail.hidePanel(id)
        }
        rail.selectionHandled(f.id !== leaving)
        if (!rail._fits("background", f))
            rail.hidePanel("background")
        const remembered = f.id !== "" ? rail._clipPanelMap[f.id] : undefined
        if (remembered && rail.restorable.indexOf(remembered) >= 0 && rail._restoreFits(remembered, f)
                && !rail.isShown(remembered))
            rail.showPanel(remembered)
        Qt.callLater(rail._decideEditPanel)
        for (const id of rail.selectionClosed)
            rail.hidePanel(id)
    }

    // Decided one turn later, on the settled selection: deleting or merging
    // captions selects nothing and then the next caption in one call sequence.
    function _decideEditPanel() {
        const vm = rail.inspectorVM
        const keep = !!vm && vm.kind === InspectorViewModel.Text && vm.isTitleTemplate !== true && vm.isTextLocked !== true
        if (!keep)
            rail.hidePanel("textInput")
    }

    // Hands a loaded panel the page's view models it declares.
    function _equip(p) {
        const item = p.item
        if (!item)
            return
        const given = {
            inspectorVM: () => rail.inspectorVM,
            previewVM: () => rail.previewVM,
            timelineVM: () => rail.timelineVM,
            toolbarVM: () => rail.toolbarVM,
            controlBarVM: () => rail.controlBarVM,
            mirroredToLeft: () => rail.mirroredToLeft,
        }
        for (const name in given) {
            if (name in item)
                item[name] = Qt.binding(given[name])
        }
        if (p.panelId === "zoom" && "vm" in item)
            item.vm = Qt.binding(() => rail.zoomPanelVM)
        if (p.panelId === "position" && "clipMode" in item)
            item.clipMode = true
        if (p.panelId === "textPosition" && "clipMode" in item)
            item.clipMode = false
    }

    function _adoptPanels() {
        for (let i = 0; i < rail.panels.length; ++i) {
            const p = rail.panels[i]
            if (p && p.parent !== rail) {
                p.parent = rail
                p.anchors.fill = rail
                p.visibleChanged.connect(() => rail._shownRevision += 1)
                p.loaded.connect(() => rail._equip(p))
                rail._equip(p)
            }
        }
        rail._hookToolbar()
        rail._shownRevision += 1
    }

    // Routes the toolbar's icon signals and follows its icon flags.
    function _hookToolbar() {
        for (const hook of rail._toolbarHooks) {
            try {
                hook.signal.disconnect(hook.fn)
            } catch (e) {
                // The old toolbar is gone, and its connections with it.
            }
        }
        const hooks = []
        const bar = rail.toolbar
        if (bar) {
            const connect = (signalName, fn) => {
                const sig = bar[signalName]
                if (sig && typeof sig.connect === "function") {
                    sig.connect(fn)
                    hooks.push({ signal: sig, fn: fn })
                }
            }
            for (let i = 0; i < rail.panels.length; ++i) {
                const id = rail.panels[i] ? rail.panels[i].panelId : ""
                if (id === "")
                    continue
                connect(id + "Clicked", id === "zoom" ? rail._zoomClicked : () => rail.showPanel(id))
                if (rail.iconPanels.indexOf(id) >= 0) {
                    const flag = "show" + id.charAt(0).toUpperCase() + id.substring(1) + "Icon"
                    connect(flag + "Changed", () => {
                        if (bar[flag] === false)
                            rail.hidePanel(id)
                    })
                }
            }
        }
        rail._toolbarHooks = hooks
    }

    onPanelsChanged: rail._adoptPanels()
    onToolbarChanged: rail._hookToolbar()
    Component.onCompleted: rail._adoptPanels()

    Binding {
        target: rail.toolbar
        property: "activePanelId"
        value: rail.activePanelId
        when: !!rail.toolbar && ("activePanelId" in rail.toolbar)
    }

    Connections {
        target: rail.inspectorVM
        ignoreUnknownSignals: true
        function onSelectionChanged() { rail.onSelection() }
        // A request to edit the selected text (a click on it in the preview)
        // shows the Edit panel, whose field then takes the typing.
        function onRequestFocusTextEditor() {
            const vm = rail.inspectorVM
            if (vm.kind === 4 && vm.isTitleTemplate !== true && vm.isTextLocked !== true && !rail.isShown("textInput"))
                rail.showPanel("textInput")
        }
    }

    // Editing a text on the canvas opens the Edit panel; it never closes it.
    Connections {
        target: rail.previewVM
        ignoreUnknownSignals: true
        function onEditingTextSliceUuidChanged() {
            const uuid = rail.previewVM ? rail.previewVM.editingTextSliceUuid : ""
            if (uuid && !rail.isShown("textInput"))
                rail.showPanel("textInput")
        }
    }

    Connections {
        target: rail.zoomPanelVM
        ignoreUnknownSignals: true
        function onCloseRequested() { rail.hidePanel("zoom") }
    }

    // Shown exactly while no panel is.
    Rectangle {
        objectName: "blankPropertyPanel"
        anchors.fill: parent
        visible: rail.activePanelId === ""
        color: Theme.bgPanel
        radius: Theme.radiusSm
    }
}
