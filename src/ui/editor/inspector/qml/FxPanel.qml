pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import JX

// The FX bottom sheet: picks the effect of one slice from the tile catalogue,
// places the effect's window inside the slice on the strip (edge handles set
// length and start, the body moves it), tunes the effect's adjustable values
// in the settings overlay, auditions it, and keeps (✓) or discards (✕) the
// result. The sheet keeps view state only; every write goes to `vm`.
//
// The tile list keeps its end spacing in margins, never a header or footer:
// on Qt 6.4 a bound document whose ListView has a header or footer cannot
// create that list's delegates ("QQmlComponent: Component is not ready",
// once per tile, on every entry into the editor).
Rectangle {
    id: root

    property var vm: null
    property int slideMs: 280

    // ---- Effect catalogue: categories in display order, their tiles with the
    // effect's unique key (empty = none) and the label's translation key.
    function _t(key, name, label) {
        return { key: key, name: name, label: label ? label : "message." + name }
    }
    readonly property var _categories: [
        { id: "default", label: "preset.original", tiles: [ _t("", "none") ] },
        { id: "basic", label: "message.basic", tiles: [
            _t("E727A8C88E83D6DDFA1C3C70AB4B0C22", "spin_01"), _t("A605EF8698A3B68DBB751F960C69D30C", "spin_02"),
            _t("9FC94A7FCF790AA5D7BC1313E780DADA", "spin_03"), _t("D51894E74F6493FBCABB377F56F7C5EB", "spin_04"),
            _t("DC60D2857DF71C601F9F42D9A90BEE92", "drop_01"), _t("102060163B757F7E0685AF3CDE8E75AC", "drop_02"),
            _t("0A6D5D33CDFA580C0677D697AEB80D3D", "drop_03"), _t("83DBF81898DD06D2976979FC3F3FFAF3", "drop_04"),
            _t("EE2789029C499624E243C75070FFE244", "zoom_01"),
            _t("AC9412DC6083E6E6BB1A2FE61BA1EF96", "shake_in", "message.fx_shake_in_zoom"),
            _t("20250728_move_scene_far", "zoom_out"), _t("20250728_move_scene_near", "zoom_in"),
            _t("20250728_move_scene_right", "move_right"), _t("20250728_move_scene_left", "move_left"),
            _t("20250728_move_scene_down", "move_down"), _t("20250728_move_scene_up", "move_up") ] },
        { id: "rhythm", label: "message.beats", tiles: [
            _t("beats", "beats"), _t("soul", "soul"), _t("flash_black", "black"), _t("flash_white", "white"),
            _t("1B315759C9D5D23D5E724E629E5235D5", "jittle_01"), _t("D5D7E2B1A443614152E46ED0D1246FD0", "jittle_02"),
            _t("471C6FCAFF7DCA05092DD0779C314442", "jittle_03"), _t("4ED0AD0F764496466F3EB969ED0A29CF", "jittle_04"),
            _t("D2EF7470D5FD5AD4695034709C3241DA", "jittle_05"), _t("CD1CC707FEDC805FB94BBDC089B58CB9", "slide_01"),
            _t("C33D2087433115738843F1128C52CED6", "slide_02"), _t("57EBCE68FB59F7F733155BC7F1F20818", "zoom_out"),
            _t("62BFEC6B3880EE4DE3C1B95771789981", "flicker"), _t("A4015F2FDEF1F8CF296D0DA7F5D7C8E3", "jitter_up"),
            _t("1225184FF64E7951C1367EF5FE14D3F8", "jitter_down"), _t("E3528A6BEFF6C2D0EC719CF575346714", "expand") ] },
        { id: "glitch", label: "message.glitch", tiles: [
            _t("V0002TZTDMRQ6D2VOW35ZIYTAG0SNBJ6", "glitch_01"), _t("V0002G9DN1CP721YHFC59WX005RQKB30", "glitch_02"),
            _t("V0002P8OIMKGOQQZR8DN9M3TIP96UK2G", "fuzzy"), _t("V0002M0CTC0LEXM2N6ZBZQL6SMGB8TAV", "cut"),
            _t("noise_01", "noise_01"), _t("noise_02", "noise_02") ] },
        { id: "rgb", label: "message.rgb", tiles: [
            _t("V0002SCDDLUCBZ5IV3B1VT3QG9QL0IUR", "rgb_01"), _t("V0002JRJ0FJ1V0RWUTMJUJZZKXW8LEMF", "rgb_02"),
            _t("V0002X81RLRQYD9N4CZE9NBSMTB3K577", "chroma_zoom"), _t("shake", "shake") ] },
        { id: "blur", label: "message.blur", tiles: [
            _t("fuzzy_opening", "fuzzy_opening"), _t("dreamy_glow", "dreamy_glow"), _t("camera_focus", "camera_focus") ] },
        { id: "spin", label: "message.spin", tiles: [
            _t("FA6AB2FF99B0B151685426B4D87A687C", "spin_in"), _t("D6CC99C514D9EAD5E531151BBB15F98D", "spin_out"),
            _t("5D3386D6625B9BD497C038D91FE34D86", "rotary_01"), _t("468DD76D420D6D507E31BFAD178FCF8C", "rotary_02") ] },
        { id: "split", label: "message.split_screen", tiles: [
            _t("split_1x2", "1x2"), _t("split_1x3", "1x3"), _t("split_2x2", "2x2"), _t("split_2x3", "2x3"),
            _t("split_3x3", "3x3") ] },
        { id: "nature", label: "message.nature", tiles: [
            _t("rain", "rain_01"), _t("rain02", "rain_02"), _t("bubble", "bubble_01"), _t("bubble02", "bubble_02"),
            _t("snow", "snowfall"), _t("snow02", "snowing"), _t("snow03", "snowflake_01"), _t("snow04", "snowflake_02") ] },
        { id: "light", label: "message.light", tiles: [
            _t("20250609_light_01", "light_01"), _t("20250609_light_02", "light_02"),
            _t("20250609_light_03", "light_03"), _t("leak", "leak") ] },
        { id: "retro", label: "message.retro", tiles: [
            _t("20250609_retro_01", "retro_01"), _t("20250609_retro_02", "retro_02"),
            _t("20250609_retro_04", "retro_03"), _t("20250609_retro_05", "retro_04") ] },
        { id: "decoration", label: "message.decoration", tiles: [
            _t("20250707_fireworks", "fireworks"), _t("20250707_color_fragments", "color_fragments"),
            _t("20250707_gold_confetti", "gold_confetti"), _t("20250609_mini_star", "mini_star_01"),
            _t("20250707_mini_star_02", "mini_star_02"), _t("20250707_star_rain", "star_rain") ] },
        { id: "style", label: "message.stylize", tiles: [
            _t("20250609_speed_line", "speed_line", "ui_element.speed_line"), _t("20250609_warming", "warning"),
            _t("20250707_lovely_bloom", "lovely_bloom") ] }
    ]
    readonly property var _v2Keys: ["20250728_move_scene_far", "20250728_move_scene_near", "20250728_move_scene_right",
                                    "20250728_move_scene_left", "20250728_move_scene_down", "20250728_move_scene_up"]
    readonly property string periodKey: "com.quillon.editor.fx.loop.period"

    // The first two categories are always shown; the others only with keys the
    // renderer draws (a built-in effect or a script the bundle holds).
    function _isTileVisible(key, basicOrNone) {
        if (basicOrNone)
            return true
        if (key === "")
            return false
        return !vm || typeof vm.isEffectAvailable !== "function" || vm.isEffectAvailable(key)
    }
    readonly property var _allTiles: {
        const out = []
        for (let c = 0; c < _categories.length; ++c) {
            const cat = _categories[c]
            for (const tile of cat.tiles) {
                if (_isTileVisible(tile.key, c < 2))
                    out.push({ key: tile.key, name: tile.name, label: tile.label, category: c,
                               preview: c === 0 ? "editor/cliptoolbar/fx/none.svg" : cat.id + "/" + tile.name + ".gif" })
            }
        }
        return out
    }
    readonly property var _visibleCategories: {
        const out = []
        let start = 0
        for (let c = 0; c < _categories.length; ++c) {
            let n = 0
            for (const tile of _categories[c].tiles)
                if (_isTileVisible(tile.key, c < 2))
                    ++n
            if (n > 0)
                out.push({ start: start, label: _tr(_categories[c].label) })
            start += n
        }
        return out
    }
    readonly property var _categoryStarts: _visibleCategories.map(c => c.start)

    // ---- View state.
    property real _openOffset: vm && vm.isOpen ? 0 : 1
    property bool _prevOpen: !!vm && vm.isOpen
    property int _categoryIndex: 0
    property string _selectedKey: ""
    property real _fxStartSec: 0
    property bool _v2SettingsOpen: false
    property string _prevClipUuid: ""
    property bool _scrubbing: false
    property bool _suppressAutoSeek: false
    readonly property real _stripPxPerSec: 100
    // The strip's scroll in the centred convention: the strip x at the
    // viewport's left edge; the slice time under the centre line is
    // (_contentX + width / 2) / _stripPxPerSec.
    readonly property real _contentX: flick.contentX - stripArea.width / 2
    readonly property bool _isV2Selected: _v2Keys.indexOf(_selectedKey) >= 0
    readonly property bool _hasFxSettings: !!vm && !!vm.adjustables && vm.adjustables.count > 0
    readonly property bool _playing: EditorSession.playing === true

    function _tr(key) {
        return typeof i18n !== "undefined" && i18n ? i18n.tr(key) : key
    }
    // A number the view model reports, or the fallback while it has none.
    function _num(name, fallback) {
        const v = vm ? Number(vm[name]) : NaN
        return isFinite(v) ? v : fallback
    }
    function _ms(seconds) {
        return Math.round(seconds * 1000)
    }
    function _session() {
        return EditorSession
    }
    function _playheadMs() {
        const s = _session()
        return s ? Number(s.playheadMs) : 0
    }

    // ---- Playhead and strip offset.
    function _contentXFromPlayhead() {
        const w = stripArea.width, p = stripArea.pxPerSec
        if (p <= 0)
            return -w / 2
        const t = Math.max(0, Math.min(_playheadMs() / 1000 - _num("savedStartSeconds", 0), stripArea.sliceSec))
        return stripArea._clampContentX(t * p - w / 2)
    }
    // The timeline millisecond under the centre line; never the next
    // slice's first frame.
    function _playheadMsFromContentX(cx) {
        const w = stripArea.width, p = stripArea.pxPerSec
        const start = _num("savedStartSeconds", 0)
        const c = p > 0 ? (cx + w / 2) / p : 0
        let ms = Math.floor((c + start) * 1000 + 0.5)
        const startMs = Math.floor(start * 1000 + 0.5)
        const endMs = Math.floor((start + _num("sliceDurationSeconds", 0)) * 1000 + 0.5)
        if (ms < startMs)
            ms = startMs
        if (ms >= endMs)
            ms = endMs - 1
        return ms
    }
    function _contentXFromFxStart() {
        const w = stripArea.width, p = stripArea.pxPerSec
        return p > 0 ? stripArea._clampContentX(_fxStartSec * p - w / 2) : -w / 2
    }
    function _setContentX(target) {
        flick.contentX = target + stripArea.width / 2
    }
    // The window's start under the centre line, without a seek: the replay
    // that follows seeks by itself.
    function _alignPlayheadToFxStart() {
        _suppressAutoSeek = true
        _setContentX(_contentXFromFxStart())
        _suppressAutoSeek = false
    }
    // Every scroll of the strip, whatever moved it, brings the frame under
    // the centre line onto the preview.
    function _onStripScrolled(p) {
        if (_suppressAutoSeek || !vm || !vm.isOpen)
            return
        const s = _session()
        if (!s || !s.playback)
            return
        const next = _playheadMsFromContentX(p - stripArea.width / 2)
        if (next !== _playheadMs())
            s.playback.seek(next)
    }

    // A tile click: select it (a second click on the selected tile opens the
    // settings), then fit the window into the slice and play it.
    function _pickTile(tile) {
        if (!vm)
            return
        vm.pauseIfPlaying()
        if (_hasFxSettings && tile.key === _selectedKey) {
            _v2SettingsOpen = true
            return
        }
        _v2SettingsOpen = false
        const styleChanged = tile.key !== _selectedKey
        const wasNone = _selectedKey === ""
        const isNone = tile.key === ""
        const wasMoveScene = _isV2Selected
        const isMoveScene = _v2Keys.indexOf(tile.key) >= 0
        // The key first, so the length and start below are clamped under the
        // new effect's own bounds.
        _selectedKey = tile.key
        vm.setSelectedKey(tile.key)
        _syncCategoryAndScrollToSelected()

        const sliceSec = vm.sliceDurationSeconds
        const minSec = vm.minDurationSeconds
        if (!isNone && isMoveScene && wasNone) {
            _fxStartSec = 0
            vm.setDuration(_ms(sliceSec))
            vm.setStartOffset(0)
        } else if (!isNone && isMoveScene && !wasMoveScene) {
            vm.setDuration(_ms(Math.max(minSec, sliceSec - _fxStartSec)))
        } else if (!isNone) {
            let start = wasNone ? _playheadMs() / 1000 - vm.savedStartSeconds : _fxStartSec
            start = Math.max(0, Math.min(start, Math.max(0, sliceSec - minSec)))
            const fit = Math.max(minSec, sliceSec - start)
            // The length before the start: a new start is clamped against
            // the current length.
            if (vm.durationSeconds > fit)
                vm.setDuration(_ms(fit))
            _fxStartSec = start
            vm.setStartOffset(_ms(start))
        }
        if (!isNone) {
            _alignPlayheadToFxStart()
            vm.replay()
        }
        if (styleChanged)
            vm.resetAllAdjustables()
    }

    function _selectedTileLabel() {
        for (const tile of _allTiles)
            if (tile.key === _selectedKey)
                return _tr(tile.label)
        return ""
    }

    // "Spin 01" shows as "Spin" over "01".
    function _displayLabel(s) {
        return /^.* [0-9]{2}$/.test(s) ? s.replace(/ ([0-9]{2})$/, "\n$1") : s
    }

    // Repeated picks that clamp to the same edge start no empty animation.
    function _animateTileScrollTo(target) {
        if (Math.abs(target - tileList.contentX) < 0.5)
            return
        tileScroll.stop()
        tileScroll.to = target
        tileScroll.start()
    }

    // The leading margin lies at negative content x: the scroll range starts
    // a margin before originX.
    function _tileScrollMinX() {
        return tileList.originX - tileList.leftMargin
    }

    function _centerTileAtIndex(idx) {
        const stride = 50 + tileList.spacing
        const minX = _tileScrollMinX()
        const maxX = Math.max(minX, tileList.originX + tileList.contentWidth + tileList.rightMargin - tileList.width)
        const target = tileList.originX + idx * stride - (tileList.width - 50) / 2
        _animateTileScrollTo(Math.max(minX, Math.min(target, maxX)))
    }

    function _scrollToCategory(catIdx) {
        _categoryIndex = catIdx
        if (catIdx <= 1)
            _animateTileScrollTo(_tileScrollMinX())
        else
            _centerTileAtIndex(_categoryStarts[catIdx])
    }

    function _syncCategoryAndScrollToSelected() {
        let idx = -1
        for (let i = 0; i < _allTiles.length; ++i) {
            if (_allTiles[i].key === _selectedKey) {
                idx = i
                break
            }
        }
        if (idx < 0)
            return
        let cat = 0
        for (let c = 0; c < _categoryStarts.length; ++c)
            if (_categoryStarts[c] <= idx)
                cat = c
        _categoryIndex = cat
        _centerTileAtIndex(idx)
    }

    function _onStateChanged() {
        if (!vm)
            return
        const open = vm.isOpen
        if (open !== _prevOpen) {
            slide.stop()
            slide.to = open ? 0 : 1
            slide.start()
            _prevOpen = open
        }
        if (!open) {
            _prevClipUuid = ""
            return
        }
        if (vm.clipUuid === _prevClipUuid) {
            // The window got shorter: the period never sits past its track.
            if (vm.periodMaxSeconds > 0 && vm.periodSeconds > vm.periodMaxSeconds)
                vm.setAdjustable(periodKey, vm.periodMaxSeconds)
            return
        }
        _prevClipUuid = vm.clipUuid
        _v2SettingsOpen = false
        _selectedKey = vm.selectedKey
        _syncCategoryAndScrollToSelected()
        _fxStartSec = vm.startOffsetSeconds
        _setContentX(_contentXFromPlayhead())
    }

    Connections {
        target: root.vm
        ignoreUnknownSignals: true
        function onStateChanged() { root._onStateChanged() }
    }
    // The strip follows the playhead unless the user is scrubbing it.
    Connections {
        target: root._session()
        ignoreUnknownSignals: true
        function onPlayheadMsChanged() {
            if (!root.vm || !root.vm.isOpen || root._scrubbing)
                return
            root._suppressAutoSeek = true
            root._setContentX(root._contentXFromPlayhead())
            root._suppressAutoSeek = false
        }
    }
    // A scrub whose end never arrives must not keep the follow off.
    Connections {
        target: root.Window.window
        ignoreUnknownSignals: true
        function onActiveChanged() {
            if (root.Window.window && !root.Window.window.active)
                root._scrubbing = false
        }
    }
    onVmChanged: {
        _prevOpen = !!vm && vm.isOpen
        _openOffset = _prevOpen ? 0 : 1
        _prevClipUuid = ""
        if (_prevOpen)
            _onStateChanged()
    }

    NumberAnimation {
        id: slide
        target: root
        property: "_openOffset"
        duration: root.slideMs
        easing.type: Easing.OutCubic
    }

    objectName: "fxPanel"
    // The height its fixed rows need: border, header, strip, axis, categories,
    // tiles and the action bar. The host gives it at least this much.
    readonly property real fitHeight: tileList.y + tileList.height + 48
    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    height: parent ? parent.height : 300
    y: _openOffset * height
    enabled: !!vm && vm.isOpen
    color: Theme.bgPanel

    // No pointer or wheel event reaches the timeline under the sheet.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
    }

    Rectangle {
        id: topBorder
        width: parent.width
        height: 1
        color: Theme.separator
    }

    // ---- Header: previous, position, next.
    Item {
        id: header
        anchors.top: topBorder.bottom
        width: parent.width
        height: 32

        TrackHeaderButton {
            objectName: "fxPrev"
            anchors.left: parent.left
            anchors.leftMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            iconSource: Theme.iconBase + "editor/transportbar/next.svg"
            mirror: true
            iconSize: 22
            boxSize: 32
            hoverMargin: 3
            enabled: !!root.vm && root.vm.totalCount > 1 && root.vm.currentIndex > 0
            onClicked: root.vm.prev()
        }
        Text {
            objectName: "fxIndex"
            anchors.centerIn: parent
            text: root._num("totalCount", 0) > 0 ? (root._num("currentIndex", 0) + 1) + "/" + root._num("totalCount", 0) : "1/1"
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 13
            font.bold: true
        }
        TrackHeaderButton {
            objectName: "fxNext"
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            iconSource: Theme.iconBase + "editor/transportbar/next.svg"
            iconSize: 22
            boxSize: 32
            hoverMargin: 3
            enabled: !!root.vm && root.vm.totalCount > 1 && root.vm.currentIndex < root.vm.totalCount - 1
            onClicked: root.vm.next()
        }
    }

    // ---- Strip: the slice at a fixed scale under a still playhead line at
    // the centre. Scrolling the strip scrubs the preview; while nobody
    // scrolls it, the strip follows the playhead. The effect window sits on
    // it: its edge handles resize it, a press held still moves it, a quick
    // drag across it scrolls the strip instead.
    Item {
        id: stripArea
        objectName: "fxStrip"
        anchors.top: header.bottom
        anchors.topMargin: 9
        anchors.left: parent.left
        anchors.right: parent.right
        height: 40
        clip: true

        readonly property real sliceSec: Math.max(0.001, root._num("sliceDurationSeconds", 0))
        readonly property real pxPerSec: root._stripPxPerSec
        readonly property real contentWidth: sliceSec * pxPerSec
        readonly property real fxWidthPx: Math.max(0, root._num("durationSeconds", 0) * pxPerSec)
        readonly property real fxStartPx: root._fxStartSec * pxPerSec
        readonly property color fxAccent: Theme.timelineClipSelected
        readonly property real handleW: Theme.sliceSideTrimHitHalfWidth * 2
        readonly property real _dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1.0
        readonly property real borderW: snap(2)
        readonly property string _assetHash: {
            const path = root.vm && root.vm.assetPath ? String(root.vm.assetPath) : ""
            const s = root._session()
            return path !== "" && s && typeof s.assetHashFromImagePath === "function" ? s.assetHashFromImagePath(path) : ""
        }
        property bool _dragging: false

        // A length that covers whole device pixels.
        function snap(v) {
            return Math.round(v * _dpr) / _dpr
        }
        function _clampContentX(x) {
            const lo = -width / 2
            const hi = Math.max(lo, contentWidth - width / 2)
            return Math.max(lo, Math.min(x, hi))
        }

        Flickable {
            id: flick
            objectName: "fxStripFlick"
            anchors.fill: parent
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: stripArea.width + stripArea.contentWidth
            contentHeight: height
            // Off during a window move, a pan or a resize: it must not track
            // the same pointer in parallel.
            interactive: !bodyDrag._moveActive && !bodyDrag._panActive && !stripArea._dragging
            onContentXChanged: root._onStripScrolled(contentX)
            onMovementStarted: {
                root.forceActiveFocus()
                root._scrubbing = true
                if (root.vm)
                    root.vm.pauseIfPlaying()
            }
            onMovementEnded: root._scrubbing = false

            Item {
                id: stripContent
                x: stripArea.width / 2
                width: stripArea.contentWidth
                height: 40

                // The slice's extent while its frames load (or without any).
                Rectangle {
                    anchors.fill: parent
                    color: "#2a2d31"
                }
                TimelineThumbStrip {
                    id: thumbStrip
                    anchors.fill: parent
                    visible: !(root.vm && root.vm.isPhoto)
                    atlasId: stripArea._assetHash
                    mediaBeginUs: Math.round(root._num("savedBeginSeconds", 0) * 1e6)
                    mediaEndUs: Math.round(root._num("savedEndSeconds", 0) * 1e6)
                    pixelsPerSecond: stripArea.pxPerSec
                    viewportLeftPx: Math.max(0, root._contentX)
                    viewportWidthPx: stripArea.width
                    isReverse: false
                    Component.onCompleted: {
                        const s = root._session()
                        if (s && s.atlasRegistry)
                            setRegistry(s.atlasRegistry)
                    }
                }

                // A photo: its thumbnail in square cells with a 1 px seam, the
                // last one cut so the painting ends with the slice.
                Item {
                    id: photoStrip
                    objectName: "fxPhotoStrip"
                    anchors.fill: parent
                    readonly property string thumbPath: root.vm && root.vm.thumbPath ? String(root.vm.thumbPath) : ""
                    visible: !!root.vm && root.vm.isPhoto === true && thumbPath !== ""
                    readonly property url source: thumbPath === "" ? ""
                        : "file://" + encodeURIComponent(thumbPath).replace(/%2F/g, "/")
                    readonly property int _cellQuad: Math.max(1, Math.round(height))
                    readonly property int _cellPitch: _cellQuad + 1
                    readonly property int _stripWidth: Math.max(0, Math.floor(width))
                    readonly property int _fullCount: Math.max(0, Math.floor(_stripWidth / _cellPitch))
                    readonly property int _residual: _stripWidth - _fullCount * _cellPitch
                    readonly property int _seamPx: _cellPitch - _cellQuad
                    readonly property int _trailingWidth: _residual > _seamPx ? Math.min(_residual, _cellQuad) : 0
                    readonly property real _cellY: Math.max(0, (height - _cellQuad) / 2)

                    Repeater {
                        model: photoStrip.visible ? photoStrip._fullCount : 0
                        delegate: Image {
                            required property int index
                            x: index * photoStrip._cellPitch
                            y: photoStrip._cellY
                            width: photoStrip._cellQuad
                            height: photoStrip._cellQuad
                            source: photoStrip.source
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                            cache: true
                            mipmap: true
                        }
                    }
                    Item {
                        x: photoStrip._fullCount * photoStrip._cellPitch
                        y: photoStrip._cellY
                        width: photoStrip._trailingWidth
                        height: photoStrip._cellQuad
                        clip: true
                        visible: photoStrip.visible && width > 0
                        Image {
                            width: photoStrip._cellQuad
                            height: photoStrip._cellQuad
                            source: parent.visible ? photoStrip.source : ""
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                            cache: true
                            mipmap: true
                        }
                    }
                }

                Item {
                    id: fxWindow
                    objectName: "fxWindow"
                    visible: root._selectedKey !== ""
                    x: stripArea.fxStartPx
                    width: stripArea.fxWidthPx
                    height: parent.height

                    Rectangle {
                        anchors.fill: parent
                        color: "#33FFD400"
                    }
                    Rectangle {
                        anchors.fill: parent
                        anchors.topMargin: 2
                        anchors.bottomMargin: 2
                        color: "#68581a"
                        opacity: 0.72
                    }
                    Rectangle {
                        width: parent.width
                        height: stripArea.borderW
                        color: stripArea.fxAccent
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: stripArea.borderW
                        color: stripArea.fxAccent
                    }
                    Rectangle {
                        visible: bodyDrag._moveActive
                        width: stripArea.borderW
                        height: parent.height
                        color: stripArea.fxAccent
                    }
                    Rectangle {
                        visible: bodyDrag._moveActive
                        anchors.right: parent.right
                        width: stripArea.borderW
                        height: parent.height
                        color: stripArea.fxAccent
                    }
                    Text {
                        anchors.centerIn: parent
                        horizontalAlignment: Text.AlignHCenter
                        lineHeight: 0.9
                        text: root._selectedTileLabel() + "\n" + root._num("durationSeconds", 0).toFixed(2)
                        color: stripArea.fxAccent
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        font.bold: true
                    }

                    // A quick drag scrolls the strip; a press held still for
                    // 200 ms moves the window.
                    MouseArea {
                        id: bodyDrag
                        objectName: "fxWindowBody"
                        anchors.fill: parent
                        acceptedButtons: Qt.LeftButton
                        hoverEnabled: true
                        preventStealing: true
                        pressAndHoldInterval: 200
                        cursorShape: _moveActive ? Qt.SizeAllCursor : Qt.ClosedHandCursor
                        readonly property real panArmThresholdPx: 6
                        property bool _moveActive: false
                        property real _activateContentX: 0
                        property real _activateStartSec: 0
                        property bool _panActive: false
                        property real _pressStripX: 0
                        property real _panPressStripX: 0
                        property real _panPressContentX: 0

                        function _end() {
                            _moveActive = false
                            if (_panActive) {
                                _panActive = false
                                root._scrubbing = false
                            }
                        }

                        onPressed: mouse => {
                            _moveActive = false
                            _panActive = false
                            _pressStripX = mapToItem(stripArea, mouse.x, 0).x
                        }
                        onPressAndHold: mouse => {
                            // The travel threshold, not the platform's, decides
                            // whether the press was held in place.
                            if (_panActive)
                                return
                            _moveActive = true
                            _activateContentX = fxWindow.x + mouse.x
                            _activateStartSec = root._fxStartSec
                        }
                        onPositionChanged: mouse => {
                            if (!pressed)
                                return
                            if (_moveActive) {
                                // Strip coordinates: the window moves under the cursor.
                                const dx = (fxWindow.x + mouse.x - _activateContentX) / stripArea.pxPerSec
                                const maxStart = Math.max(0, stripArea.sliceSec - root._num("durationSeconds", 0))
                                const s = Math.min(Math.max(0, _activateStartSec + dx), maxStart)
                                root._fxStartSec = s
                                root.vm.setStartOffset(root._ms(s))
                                return
                            }
                            // The viewport frame: the scrolling content stays out of the delta.
                            const x = mapToItem(stripArea, mouse.x, 0).x
                            if (!_panActive) {
                                if (Math.abs(x - _pressStripX) < panArmThresholdPx)
                                    return
                                _panActive = true
                                _panPressStripX = x
                                _panPressContentX = root._contentX
                                root._scrubbing = true
                                root.vm.pauseIfPlaying()
                                return
                            }
                            root._setContentX(stripArea._clampContentX(_panPressContentX + _panPressStripX - x))
                        }
                        onReleased: _end()
                        onCanceled: _end()
                    }
                }

                Rectangle {
                    id: leftHandle
                    visible: root._selectedKey !== "" && !bodyDrag._moveActive
                    x: stripArea.fxStartPx - stripArea.handleW
                    width: stripArea.handleW
                    height: parent.height
                    color: stripArea.fxAccent
                    radius: 3
                    // Square inner corners.
                    Rectangle {
                        anchors.right: parent.right
                        width: 3
                        height: parent.height
                        color: stripArea.fxAccent
                    }
                    Image {
                        anchors.centerIn: parent
                        width: 6
                        height: 10
                        sourceSize: Qt.size(12, 20)
                        fillMode: Image.PreserveAspectFit
                        smooth: true
                        source: Theme.iconBase + "editor/clip/dragger_arrow_left.svg"
                    }
                    // The end stays where it was at the press.
                    MouseArea {
                        id: leftDrag
                        objectName: "fxHandleLeft"
                        anchors.fill: parent
                        anchors.margins: -6
                        acceptedButtons: Qt.LeftButton
                        preventStealing: true
                        cursorShape: Qt.SizeHorCursor
                        property real _pressContentX: 0
                        property real _pressStartSec: 0
                        property real _pressDurSec: 0
                        onPressed: mouse => {
                            stripArea._dragging = true
                            _pressContentX = leftHandle.x + mapToItem(leftHandle, mouse.x, 0).x
                            _pressStartSec = root._fxStartSec
                            _pressDurSec = root._num("durationSeconds", 0)
                        }
                        onReleased: stripArea._dragging = false
                        onCanceled: stripArea._dragging = false
                        onPositionChanged: mouse => {
                            if (!pressed)
                                return
                            const dx = (leftHandle.x + mapToItem(leftHandle, mouse.x, 0).x - _pressContentX) / stripArea.pxPerSec
                            const fixedEnd = _pressStartSec + _pressDurSec
                            const minDur = root._num("minDurationSeconds", 0.3)
                            const maxDur = root._num("maxDurationSeconds", 4.0)
                            let s = Math.max(0, _pressStartSec + dx)
                            s = Math.min(s, fixedEnd - minDur)
                            let d = fixedEnd - s
                            if (d > maxDur) {
                                d = maxDur
                                s = fixedEnd - d
                            }
                            root._fxStartSec = s
                            root.vm.setDuration(root._ms(d))
                            root.vm.setStartOffset(root._ms(s))
                        }
                    }
                }

                Rectangle {
                    id: rightHandle
                    visible: root._selectedKey !== "" && !bodyDrag._moveActive
                    x: stripArea.fxStartPx + stripArea.fxWidthPx
                    width: stripArea.handleW
                    height: parent.height
                    color: stripArea.fxAccent
                    radius: 3
                    Rectangle {
                        width: 3
                        height: parent.height
                        color: stripArea.fxAccent
                    }
                    Image {
                        anchors.centerIn: parent
                        width: 6
                        height: 10
                        sourceSize: Qt.size(12, 20)
                        fillMode: Image.PreserveAspectFit
                        smooth: true
                        source: Theme.iconBase + "editor/clip/dragger_arrow_right.svg"
                    }
                    // The start stays; the window never runs past the slice's end.
                    MouseArea {
                        id: rightDrag
                        objectName: "fxHandleRight"
                        anchors.fill: parent
                        anchors.margins: -6
                        acceptedButtons: Qt.LeftButton
                        preventStealing: true
                        cursorShape: Qt.SizeHorCursor
                        property real _pressContentX: 0
                        property real _pressDurSec: 0
                        onPressed: mouse => {
                            stripArea._dragging = true
                            _pressContentX = rightHandle.x + mapToItem(rightHandle, mouse.x, 0).x
                            _pressDurSec = root._num("durationSeconds", 0)
                        }
                        onReleased: stripArea._dragging = false
                        onCanceled: stripArea._dragging = false
                        onPositionChanged: mouse => {
                            if (!pressed)
                                return
                            const minDur = root._num("minDurationSeconds", 0.3)
                            let d = _pressDurSec + (rightHandle.x + mapToItem(rightHandle, mouse.x, 0).x - _pressContentX)
                                    / stripArea.pxPerSec
                            const maxDur = Math.min(root._num("maxDurationSeconds", 4.0),
                                                    Math.max(minDur, stripArea.sliceSec - root._fxStartSec))
                            d = Math.min(Math.max(d, minDur), maxDur)
                            root.vm.setDuration(root._ms(d))
                        }
                    }
                }
            }
        }
    }

    // Slice time under the strip: minor ticks every 0.1 s, labelled major
    // ticks every 0.5 s.
    Item {
        id: timeAxis
        objectName: "fxTimeAxis"
        anchors.top: stripArea.bottom
        anchors.topMargin: 7
        anchors.left: stripArea.left
        anchors.right: stripArea.right
        height: 20
        clip: true
        readonly property int _majorCount: Math.floor(stripArea.sliceSec / 0.5) + 1
        readonly property int _minorCount: Math.floor(stripArea.sliceSec / 0.1) + 1

        function _fmt(t) {
            const r = Math.round(t * 10) / 10
            return Math.abs(r - Math.floor(r)) < 1e-6 ? r.toFixed(0) : r.toFixed(1)
        }

        Item {
            id: axisContent
            x: -root._contentX
            width: stripArea.contentWidth
            height: parent.height
            Repeater {
                model: timeAxis._minorCount
                delegate: Rectangle {
                    required property int index
                    visible: index % 5 !== 0
                    x: index * (stripArea.pxPerSec * 0.1)
                    width: 1
                    height: 3
                    color: Theme.textSecondary
                    opacity: 0.45
                }
            }
            Repeater {
                model: timeAxis._majorCount
                delegate: Item {
                    required property int index
                    x: index * (stripArea.pxPerSec * 0.5)
                    Rectangle {
                        width: 1
                        height: 5
                        color: Theme.textSecondary
                        opacity: 0.85
                    }
                    Text {
                        y: 6
                        x: -width / 2
                        text: timeAxis._fmt(index * 0.5)
                        color: Theme.textSecondary
                        font.family: Theme.fontFamily
                        font.pixelSize: 9
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "fxPlayhead"
        z: 1
        width: 2
        x: stripArea.x + stripArea.width / 2 - 1
        y: stripArea.y - 3
        height: timeAxis.y + timeAxis.height + 3 - y
        color: "white"
    }

    // ---- Category row.
    Row {
        id: categoryRow
        anchors.top: timeAxis.bottom
        anchors.topMargin: 10
        anchors.horizontalCenter: parent.horizontalCenter
        height: 24
        spacing: 18
        visible: !root._v2SettingsOpen

        Repeater {
            model: root._visibleCategories
            delegate: Text {
                id: catLabel
                required property var modelData
                required property int index
                objectName: "fxCategory" + index
                height: 24
                verticalAlignment: Text.AlignVCenter
                text: modelData.label
                color: index === root._categoryIndex ? Theme.textPrimary : Theme.textSecondary
                opacity: index === root._categoryIndex ? 1 : 0.7
                font.family: Theme.fontFamily
                font.pixelSize: 10
                font.bold: index === root._categoryIndex
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root._scrollToCategory(catLabel.index)
                }
            }
        }
    }

    // ---- Tiles: one 50 px preview per effect with its name under it; the
    // selected tile is framed, and tinted with a settings mark when a second
    // click opens the settings.
    // The preview folder beside the executable; empty when it is not
    // installed, and the tiles keep their placeholders.
    readonly property string _previewBase: typeof fxPreviewBaseUrl !== "undefined" && fxPreviewBaseUrl
                                           ? String(fxPreviewBaseUrl) : ""

    ListView {
        id: tileList
        objectName: "fxTileList"
        anchors.top: categoryRow.bottom
        anchors.topMargin: 6
        anchors.left: parent.left
        anchors.right: parent.right
        height: 88
        orientation: ListView.Horizontal
        spacing: 4
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        visible: !root._v2SettingsOpen
        model: root._allTiles

        readonly property real _tileContentWidth: count * 50 + Math.max(0, count - 1) * 4
        // Few tiles sit centred; many scroll with 8 px at each end.
        readonly property real _sidePadding: Math.max(8, (width - _tileContentWidth) / 2)
        // Margins, not a header and footer of spacer items: the view would
        // make those again on every model change.
        leftMargin: _sidePadding
        rightMargin: _sidePadding

        NumberAnimation {
            id: tileScroll
            target: tileList
            property: "contentX"
            duration: 400
            easing.type: Easing.OutCubic
        }

        delegate: Item {
            id: tileItem
            required property var modelData
            required property int index
            readonly property bool _selected: modelData.key === root._selectedKey
            readonly property bool _isV2SelectedTile: _selected && root._hasFxSettings
            readonly property bool _isSvg: modelData.preview.endsWith(".svg")
            readonly property real _dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1.0
            readonly property real _artMargin: Math.round(3 * _dpr) / _dpr
            readonly property real _borderW: Math.round(2 * _dpr) / _dpr

            objectName: "fxTile_" + (modelData.key === "" ? "none" : modelData.key)
            width: 50
            height: tileList.height

            Item {
                id: tileBox
                width: 50
                height: 50

                Rectangle {
                    anchors.fill: parent
                    anchors.margins: tileItem._artMargin
                    radius: tileItem._artMargin
                    color: "#22FFFFFF"
                }
                // A missing or half-decoded preview leaves the placeholder.
                AnimatedImage {
                    anchors.fill: parent
                    anchors.margins: tileItem._artMargin
                    source: tileItem._isSvg || root._previewBase === "" ? "" : root._previewBase + tileItem.modelData.preview
                    visible: status === AnimatedImage.Ready
                    fillMode: Image.PreserveAspectCrop
                    playing: visible
                    cache: true
                    asynchronous: true
                    smooth: true
                }
                Image {
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    sourceSize: Qt.size(48, 48)
                    visible: tileItem._isSvg
                    // The "none" glyph ships with the module; the animated
                    // previews of the effects are an optional folder.
                    source: tileItem._isSvg ? Theme.iconBase + tileItem.modelData.preview : ""
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    smooth: true
                }
                Rectangle {
                    objectName: "fxTileTint"
                    anchors.fill: parent
                    anchors.margins: tileItem._artMargin
                    radius: tileItem._artMargin
                    color: "#CC584907"
                    visible: tileItem._isV2SelectedTile
                }
                Rectangle {
                    objectName: "fxTileFrame"
                    anchors.fill: parent
                    radius: 6
                    color: "transparent"
                    border.color: tileItem._selected ? Theme.timelineClipSelected : "transparent"
                    border.width: tileItem._selected ? tileItem._borderW : 0
                }
                Image {
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    sourceSize: Qt.size(36, 36)
                    visible: tileItem._isV2SelectedTile
                    source: Theme.iconBase + "editor/cliptoolbar/fx/setting.svg"
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    smooth: true
                }
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root._pickTile(tileItem.modelData)
                }
            }
            Text {
                anchors.top: tileBox.bottom
                anchors.topMargin: 4
                anchors.horizontalCenter: tileBox.horizontalCenter
                width: 48
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                maximumLineCount: 3
                elide: Text.ElideRight
                text: root._displayLabel(root._tr(tileItem.modelData.label))
                color: Theme.textPrimary
                opacity: tileItem._selected ? 1.0 : 0.7
                font.family: Theme.fontFamily
                font.pixelSize: 9
            }
        }
    }

    // ---- Action bar.
    Row {
        objectName: "fxActionBar"
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        height: 48
        spacing: 36
        visible: !root._v2SettingsOpen

        GlyphButton {
            objectName: "fxCancel"
            anchors.verticalCenter: parent.verticalCenter
            glyph: "x"
            onClicked: root.vm.cancel()
        }
        GlyphButton {
            objectName: "fxPlay"
            anchors.verticalCenter: parent.verticalCenter
            glyph: root._playing ? "pause" : "play"
            onClicked: root.vm.togglePlay()
        }
        ApplyToAllButton {
            objectName: "fxApplyAll"
            anchors.verticalCenter: parent.verticalCenter
            color: "transparent"
            onClicked: root.vm.applyToAll()
        }
        GlyphButton {
            objectName: "fxConfirm"
            anchors.verticalCenter: parent.verticalCenter
            glyph: "check"
            onClicked: root.vm.confirm()
        }
    }

    // ---- Settings: one slider per adjustable value of the selected effect,
    // over a scrim that dims and blocks the rest of the sheet. Every move
    // writes at once; done and a click on the scrim only close it.
    property real _slideOpen: 0
    readonly property real _settingsRowsHeight: {
        const n = vm && vm.adjustables ? vm.adjustables.count : 0
        return n > 0 ? 22 * n + 16 * (n - 1) : 0
    }
    readonly property real _contentHeight: 1 + 24 + _settingsRowsHeight + 24 + 48
    on_V2SettingsOpenChanged: {
        settingsSlide.stop()
        settingsSlide.to = _v2SettingsOpen ? 1 : 0
        settingsSlide.start()
    }
    NumberAnimation {
        id: settingsSlide
        target: root
        property: "_slideOpen"
        duration: 240
        easing.type: Easing.OutCubic
    }

    Rectangle {
        objectName: "fxSettingsScrim"
        anchors.fill: parent
        z: 4
        color: "#99000000"
        visible: root._v2SettingsOpen
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: wheel => wheel.accepted = true
            onClicked: root._v2SettingsOpen = false
        }
    }
    Rectangle {
        id: settings
        objectName: "fxSettings"
        z: 5
        width: parent.width
        height: Math.min(root.height, Math.max(root.height / 2, root._contentHeight))
        y: root.height - height * root._slideOpen
        visible: root._slideOpen > 0.001
        color: "#313339"

        // Empty panel space neither closes it nor reaches what lies below.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: wheel => wheel.accepted = true
        }
        Rectangle {
            width: parent.width
            height: 1
            color: Theme.separator
        }
        Column {
            id: rows
            y: 25
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(640, parent.width - 80)
            spacing: 16

            Repeater {
                model: root.vm ? root.vm.adjustables : null
                delegate: SliderRow {
                    required property string key
                    required property string labelKey
                    required property double minValue
                    required property double maxValue
                    required property double currentValue
                    required property double stepValue
                    required property int index
                    objectName: "fxSliderRow" + index
                    width: rows.width
                    label: root._tr(labelKey)
                    from: minValue
                    to: maxValue
                    stepSize: stepValue
                    value: currentValue
                    onCommitted: v => root.vm.setAdjustable(key, v)
                }
            }
        }
        Row {
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            height: 48
            spacing: 36

            GlyphButton {
                objectName: "fxSettingsReset"
                anchors.verticalCenter: parent.verticalCenter
                glyph: "reset"
                onClicked: root.vm.resetAllAdjustables()
            }
            GlyphButton {
                objectName: "fxSettingsPlay"
                anchors.verticalCenter: parent.verticalCenter
                glyph: root._playing ? "pause" : "play"
                onClicked: root.vm.togglePlay()
            }
            GlyphButton {
                objectName: "fxSettingsDone"
                anchors.verticalCenter: parent.verticalCenter
                glyph: "check"
                onClicked: root._v2SettingsOpen = false
            }
        }
    }

    // A labelled slider with a readout. While the handle is held, values
    // coming back from the model do not fight the hand.
    component SliderRow: Item {
        id: sliderRow
        property string label: ""
        property real value: 0
        property real from: 0
        property real to: 1
        property real stepSize: 0.01
        property var formatValue: v => Number(v).toFixed(2)
        signal committed(real v)
        implicitHeight: 22
        height: implicitHeight

        Text {
            id: srowLabel
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: 64
            text: sliderRow.label
            color: Theme.textPrimary
            opacity: 0.85
            font.family: Theme.fontFamily
            font.pixelSize: 11
        }
        Slider {
            id: slider
            objectName: "fxSlider"
            anchors.left: srowLabel.right
            anchors.right: srowValue.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            implicitHeight: 18
            from: sliderRow.from
            to: sliderRow.to
            stepSize: sliderRow.stepSize
            onMoved: sliderRow.committed(value)
            background: Item {
                x: slider.leftPadding
                y: slider.topPadding + (slider.availableHeight - 2) / 2
                width: slider.availableWidth
                height: 2
                Rectangle {
                    anchors.fill: parent
                    radius: 1
                    color: Theme.separator
                }
                Rectangle {
                    width: slider.visualPosition * parent.width
                    height: 2
                    radius: 1
                    color: "#E2A93A"
                }
            }
            handle: Rectangle {
                x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - 10)
                y: slider.topPadding + (slider.availableHeight - 10) / 2
                width: 10
                height: 10
                radius: 5
                color: "white"
            }
            Binding on value {
                when: !slider.pressed
                value: Math.min(Math.max(sliderRow.value, sliderRow.from), sliderRow.to)
                restoreMode: Binding.RestoreNone
            }
        }
        Text {
            id: srowValue
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 50
            horizontalAlignment: Text.AlignRight
            text: sliderRow.formatValue(slider.pressed ? slider.value : sliderRow.value)
            color: Theme.textPrimary
            opacity: 0.85
            font.family: Theme.fontFamily
            font.pixelSize: 11
        }
    }

    // The icon buttons of both bars, drawn with strokes.
    component GlyphButton: Item {
        id: glyphButton
        property string glyph: ""
        signal clicked()
        implicitWidth: 28
        implicitHeight: 28
        onGlyphChanged: canvas.requestPaint()

        Canvas {
            id: canvas
            anchors.fill: parent
            antialiasing: true
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.strokeStyle = "white"
                ctx.fillStyle = "white"
                ctx.lineWidth = 1.6
                ctx.lineCap = "round"
                ctx.lineJoin = "round"
                const cx = width / 2, cy = height / 2
                ctx.beginPath()
                switch (glyphButton.glyph) {
                case "x":
                    ctx.moveTo(cx - 6, cy - 6); ctx.lineTo(cx + 6, cy + 6)
                    ctx.moveTo(cx + 6, cy - 6); ctx.lineTo(cx - 6, cy + 6)
                    ctx.stroke()
                    break
                case "play":
                    ctx.moveTo(cx - 4, cy - 6); ctx.lineTo(cx + 6, cy); ctx.lineTo(cx - 4, cy + 6)
                    ctx.closePath()
                    ctx.fill()
                    break
                case "pause":
                    ctx.fillRect(cx - 5, cy - 6, 3, 12)
                    ctx.fillRect(cx + 2, cy - 6, 3, 12)
                    break
                case "check":
                    ctx.moveTo(cx - 6, cy); ctx.lineTo(cx - 1, cy + 5); ctx.lineTo(cx + 7, cy - 4)
                    ctx.stroke()
                    break
                case "reset":
                    // Three quarters of a circle from twelve to nine o'clock,
                    // with an arrowhead at twelve pointing right.
                    ctx.arc(cx, cy, 5.5, -Math.PI / 2, Math.PI, false)
                    ctx.stroke()
                    ctx.beginPath()
                    ctx.moveTo(cx, cy - 5.5); ctx.lineTo(cx - 3, cy - 8); ctx.lineTo(cx - 3, cy - 3)
                    ctx.closePath()
                    ctx.fill()
                    break
                }
            }
        }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: glyphButton.clicked()
        }
    }
}
