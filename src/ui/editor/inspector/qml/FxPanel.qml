pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import JX

// The FX bottom sheet: picks the effect of one slice from the tile catalogue,
// places the effect's window inside the slice on the strip (edge handles set
// length and start, the body moves it), tunes the effect's adjustable values
// in the settings overlay, auditions it, and keeps (✓) or discards (✕) the
// result. The sheet keeps view state only; every write goes to `vm`.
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
    // renderer draws (every key outside them, for now).
    function _isTileVisible(key, basicOrNone) {
        return basicOrNone || key !== ""
    }
    readonly property var _allTiles: {
        const out = []
        for (let c = 0; c < _categories.length; ++c) {
            const cat = _categories[c]
            for (const tile of cat.tiles) {
                if (_isTileVisible(tile.key, c < 2))
                    out.push({ key: tile.key, name: tile.name, label: tile.label, category: c })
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
    readonly property bool _isV2Selected: _v2Keys.indexOf(_selectedKey) >= 0
    readonly property bool _hasFxSettings: !!vm && !!vm.adjustables && vm.adjustables.count > 0
    readonly property bool _playing: typeof EditorSession !== "undefined" && !!EditorSession && EditorSession.playing === true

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
    function _playheadMs() {
        return typeof EditorSession !== "undefined" && EditorSession ? Number(EditorSession.playheadMs) : 0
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
        if (!isNone)
            vm.replay()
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

    function _centerTileAtIndex(idx) {
        const stride = 50 + tileList.spacing
        const minX = tileList.originX
        const maxX = Math.max(minX, minX + tileList.contentWidth - tileList.width)
        const target = minX + idx * stride - (tileList.width - 50) / 2
        tileList.contentX = Math.max(minX, Math.min(target, maxX))
    }

    function _scrollToCategory(catIdx) {
        _categoryIndex = catIdx
        if (catIdx <= 1)
            tileList.contentX = tileList.originX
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
    }

    Connections {
        target: root.vm
        ignoreUnknownSignals: true
        function onStateChanged() { root._onStateChanged() }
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

    // ---- Strip: the slice fitted to the width, the effect window on it with
    // a handle on each edge, and the playhead.
    Item {
        id: stripArea
        objectName: "fxStrip"
        anchors.top: header.bottom
        anchors.topMargin: 9
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        height: 40

        readonly property real sliceSec: Math.max(0.001, root._num("sliceDurationSeconds", 0))
        readonly property real pxPerSec: width / sliceSec
        readonly property real minSec: root._num("minDurationSeconds", 0.3)
        readonly property real maxSec: root._num("maxDurationSeconds", 4.0)

        // Length and start of a window move, shrinking first so the
        // controller never sees a window past the slice's end.
        function writeWindow(startSec, lengthSec) {
            const vm = root.vm
            const shrinking = lengthSec < vm.durationSeconds
            root._fxStartSec = startSec
            if (shrinking)
                vm.setDuration(root._ms(lengthSec))
            vm.setStartOffset(root._ms(startSec))
            if (!shrinking)
                vm.setDuration(root._ms(lengthSec))
        }

        Rectangle {
            anchors.fill: parent
            radius: 4
            color: "#2a2d31"
        }

        Rectangle {
            id: fxWindow
            objectName: "fxWindow"
            visible: root._selectedKey !== ""
            x: root._fxStartSec * stripArea.pxPerSec
            width: Math.max(0, root._num("durationSeconds", 0) * stripArea.pxPerSec)
            height: parent.height
            color: "#33FFCC01"
            border.color: Theme.timelineClipSelected
            border.width: 2
            radius: 4

            Text {
                anchors.centerIn: parent
                width: parent.width - 16
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                text: root._selectedTileLabel() + " " + root._num("durationSeconds", 0).toFixed(1) + "s"
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 10
            }

            // Body: moves the window, keeping its length.
            MouseArea {
                objectName: "fxWindowBody"
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                property real pressX: 0
                property real pressStart: 0
                onPressed: mouse => {
                    root.vm.pauseIfPlaying()
                    pressX = mapToItem(stripArea, mouse.x, 0).x
                    pressStart = root._fxStartSec
                }
                onPositionChanged: mouse => {
                    const dx = mapToItem(stripArea, mouse.x, 0).x - pressX
                    const len = root.vm.durationSeconds
                    const s = Math.max(0, Math.min(pressStart + dx / stripArea.pxPerSec, stripArea.sliceSec - len))
                    root._fxStartSec = s
                    root.vm.setStartOffset(root._ms(s))
                }
            }
            // Left edge: moves the start, the end stays.
            MouseArea {
                objectName: "fxHandleLeft"
                anchors.left: parent.left
                width: 8
                height: parent.height
                cursorShape: Qt.SizeHorCursor
                onPressed: root.vm.pauseIfPlaying()
                onPositionChanged: mouse => {
                    const end = root._fxStartSec + root.vm.durationSeconds
                    const x = mapToItem(stripArea, mouse.x, 0).x
                    let s = Math.max(0, Math.min(x / stripArea.pxPerSec, end - stripArea.minSec))
                    s = Math.max(s, end - stripArea.maxSec)
                    stripArea.writeWindow(s, end - s)
                }
            }
            // Right edge: moves the end.
            MouseArea {
                objectName: "fxHandleRight"
                anchors.right: parent.right
                width: 8
                height: parent.height
                cursorShape: Qt.SizeHorCursor
                onPressed: root.vm.pauseIfPlaying()
                onPositionChanged: mouse => {
                    const x = mapToItem(stripArea, mouse.x, 0).x
                    const room = stripArea.sliceSec - root._fxStartSec
                    const len = Math.max(stripArea.minSec,
                                         Math.min(x / stripArea.pxPerSec - root._fxStartSec, stripArea.maxSec, room))
                    root.vm.setDuration(root._ms(len))
                }
            }
        }

        Rectangle {
            objectName: "fxPlayhead"
            width: 2
            height: parent.height + 6
            y: -3
            color: "white"
            x: {
                const t = root._playheadMs() / 1000 - root._num("savedStartSeconds", 0)
                return Math.max(0, Math.min(t, stripArea.sliceSec)) * stripArea.pxPerSec - 1
            }
        }
    }

    // ---- Category row.
    Row {
        id: categoryRow
        anchors.top: stripArea.bottom
        anchors.topMargin: 17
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

    // ---- Tiles.
    ListView {
        id: tileList
        objectName: "fxTileList"
        anchors.top: categoryRow.bottom
        anchors.topMargin: 6
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        height: 88
        orientation: ListView.Horizontal
        spacing: 4
        clip: true
        visible: !root._v2SettingsOpen
        model: root._allTiles

        delegate: Rectangle {
            id: tile
            required property var modelData
            required property int index
            readonly property bool chosen: modelData.key === root._selectedKey

            objectName: "fxTile_" + (modelData.key === "" ? "none" : modelData.key)
            width: 50
            height: 80
            radius: 4
            color: tileMouse.containsMouse ? Theme.neutralChipActiveBg : Theme.presetGridChipBg
            border.width: chosen ? 2 : 0
            border.color: Theme.timelineClipSelected

            Text {
                anchors.fill: parent
                anchors.margins: 3
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignBottom
                wrapMode: Text.Wrap
                text: root._displayLabel(root._tr(tile.modelData.label))
                color: tile.chosen ? Theme.textPrimary : Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 9
            }
            MouseArea {
                id: tileMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root._pickTile(tile.modelData)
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

    // ---- Settings overlay: one slider per adjustable value.
    MouseArea {
        objectName: "fxSettingsScrim"
        anchors.fill: parent
        visible: root._v2SettingsOpen
        onClicked: root._v2SettingsOpen = false
        Rectangle {
            anchors.fill: parent
            color: "#80000000"
        }
    }
    Rectangle {
        id: settings
        objectName: "fxSettings"
        visible: root._v2SettingsOpen
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1 + 24 + rows.height + 24 + 48
        color: Theme.bgPanel

        MouseArea {
            anchors.fill: parent
        }
        Rectangle {
            width: parent.width
            height: 1
            color: Theme.separator
        }
        Column {
            id: rows
            anchors.top: parent.top
            anchors.topMargin: 25
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width - 48, 480)
            spacing: 8

            Repeater {
                model: root.vm ? root.vm.adjustables : null
                delegate: Row {
                    id: sliderRow
                    required property string key
                    required property string labelKey
                    required property double minValue
                    required property double maxValue
                    required property double currentValue
                    required property double stepValue
                    required property int index
                    objectName: "fxSliderRow" + index
                    width: rows.width
                    height: 28
                    spacing: 12

                    Text {
                        width: 80
                        anchors.verticalCenter: parent.verticalCenter
                        text: root._tr(sliderRow.labelKey)
                        color: Theme.textSecondary
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        elide: Text.ElideRight
                    }
                    Slider {
                        id: slider
                        objectName: "fxSlider"
                        anchors.verticalCenter: parent.verticalCenter
                        width: sliderRow.width - 80 - 48 - 24
                        from: sliderRow.minValue
                        to: sliderRow.maxValue
                        stepSize: sliderRow.stepValue
                        value: sliderRow.currentValue
                        // One write per gesture, on release.
                        onPressedChanged: {
                            if (pressed || !root.vm)
                                return
                            root.vm.setAdjustable(sliderRow.key, value)
                            value = Qt.binding(() => sliderRow.currentValue)
                        }
                    }
                    Text {
                        width: 48
                        anchors.verticalCenter: parent.verticalCenter
                        text: slider.value.toFixed(2)
                        color: Theme.textPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                    }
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
                const w = width, h = height
                ctx.clearRect(0, 0, w, h)
                ctx.strokeStyle = "white"
                ctx.fillStyle = "white"
                ctx.lineWidth = 2
                ctx.lineCap = "round"
                ctx.lineJoin = "round"
                ctx.beginPath()
                switch (glyphButton.glyph) {
                case "x":
                    ctx.moveTo(w * 0.28, h * 0.28); ctx.lineTo(w * 0.72, h * 0.72)
                    ctx.moveTo(w * 0.72, h * 0.28); ctx.lineTo(w * 0.28, h * 0.72)
                    ctx.stroke()
                    break
                case "check":
                    ctx.moveTo(w * 0.22, h * 0.52); ctx.lineTo(w * 0.42, h * 0.72); ctx.lineTo(w * 0.78, h * 0.30)
                    ctx.stroke()
                    break
                case "play":
                    ctx.moveTo(w * 0.34, h * 0.24); ctx.lineTo(w * 0.76, h * 0.5); ctx.lineTo(w * 0.34, h * 0.76)
                    ctx.closePath()
                    ctx.fill()
                    break
                case "pause":
                    ctx.fillRect(w * 0.30, h * 0.24, w * 0.14, h * 0.52)
                    ctx.fillRect(w * 0.56, h * 0.24, w * 0.14, h * 0.52)
                    break
                case "reset":
                    ctx.arc(w * 0.5, h * 0.5, w * 0.26, -Math.PI * 0.35, Math.PI * 1.4)
                    ctx.stroke()
                    ctx.beginPath()
                    ctx.moveTo(w * 0.70, h * 0.18); ctx.lineTo(w * 0.72, h * 0.34); ctx.lineTo(w * 0.56, h * 0.34)
                    ctx.stroke()
                    break
                }
            }
        }
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: glyphButton.clicked()
        }
    }
}
