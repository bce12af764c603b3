import QtQuick
import QtQuick.Controls
import QtTest
import JX

// The FX sheet over a recording stand-in of its view model: what a tile pick
// writes and in which order (key first, then the window fitted into the
// slice, then the replay), the settings overlay and its sliders, the period
// clamp on the open slice, the header's navigation, the action bar and the
// window's edge handles.
Item {
    id: host
    width: 900
    height: 330

    ListModel {
        id: fakeRows
    }

    QtObject {
        id: fakeVm
        signal stateChanged()
        property bool isOpen: true
        property string clipUuid: "c1"
        property string selectedKey: ""
        property double savedStartSeconds: 10
        property double sliceDurationSeconds: 6
        property double durationSeconds: 1
        property double minDurationSeconds: 0.3
        property double maxDurationSeconds: 5
        property double startOffsetSeconds: 0
        property double savedBeginSeconds: 0
        property double savedEndSeconds: 6
        property string assetPath: ""
        property string thumbPath: "/photos/p.png"
        property bool isPhoto: false
        property int currentIndex: 0
        property int totalCount: 1
        property var adjustables: fakeRows
        property double periodSeconds: 0
        property double periodMaxSeconds: 0
        // The length an effect gets when picked.
        property double defaultSeconds: 5
        property var calls: []
        function record(c) { calls = calls.concat([c]) }
        function pauseIfPlaying() { record("pause") }
        function setSelectedKey(k) { record("key:" + k); selectedKey = k; durationSeconds = k === "" ? 0 : defaultSeconds }
        function setDuration(ms) { record("dur:" + ms); durationSeconds = ms / 1000 }
        function setStartOffset(ms) { record("start:" + ms); startOffsetSeconds = ms / 1000 }
        function replay() { record("replay") }
        function resetAllAdjustables() { record("reset") }
        function setAdjustable(k, v) { record("adjust:" + k + "=" + v.toFixed(2)) }
        function togglePlay() { record("toggle") }
        function prev() { record("prev") }
        function next() { record("next") }
        function applyToAll() { record("applyAll") }
        function cancel() { record("cancel") }
        function confirm() { record("confirm") }
    }

    Item {
        id: frame
        anchors.fill: parent
        FxPanel {
            id: sheet
            vm: fakeVm
            slideMs: 0
        }
    }

    Component {
        id: freshSheet
        FxPanel {
            vm: fakeVm
            slideMs: 0
        }
    }

    TestCase {
        name: "FxPanel"
        when: windowShown

        readonly property string spin01: "E727A8C88E83D6DDFA1C3C70AB4B0C22"
        readonly property string moveUp: "20250728_move_scene_up"

        function part(name) {
            const item = findChild(sheet, name)
            verify(item !== null, "no item " + name)
            return item
        }

        function tile(key) {
            return sheet._allTiles.find(t => t.key === key)
        }

        // Binds the sheet afresh to a slice in the given state.
        function bind(key, startSec, durSec) {
            fakeVm.isOpen = false
            fakeVm.stateChanged()
            fakeVm.selectedKey = key
            fakeVm.startOffsetSeconds = startSec
            fakeVm.durationSeconds = durSec
            fakeVm.isOpen = true
            fakeVm.stateChanged()
            fakeVm.calls = []
        }

        function init() {
            fakeRows.clear()
            fakeVm.totalCount = 1
            fakeVm.currentIndex = 0
            fakeVm.periodSeconds = 0
            fakeVm.periodMaxSeconds = 0
            fakeVm.defaultSeconds = 5
            EditorSession.projectDurationMs = 60000
            EditorSession.playheadMs = 12000 // 2 s into the slice
            bind("", 0, 1)
            sheet._v2SettingsOpen = false
            // The tile list back at its left edge, so the first tiles exist.
            const list = part("fxTileList")
            sheet._scrollToCategory(0)
            tryCompare(list, "contentX", list.originX - list.leftMargin)
        }

        // Entering the editor builds the sheet: its tile list makes its
        // tiles with no component failing on the way.
        function test_aFreshSheetMakesItsTilesWithoutAFailingComponent() {
            failOnWarning(/Component is not ready/)
            const fresh = createTemporaryObject(freshSheet, frame, { width: 900, height: 330 })
            verify(fresh !== null)
            const list = findChild(fresh, "fxTileList")
            tryVerify(() => list.count === 80 && list.itemAtIndex(0) !== null, 5000, "the first tile was made")
        }

        function test_catalogue() {
            compare(sheet._allTiles.length, 80)
            compare(sheet._categoryStarts, [0, 1, 17, 33, 39, 43, 46, 50, 55, 63, 67, 71, 77])
        }

        function test_tileClickWritesKeyThenFitsTheWindowAndPlays() {
            mouseClick(part("fxTile_" + spin01))
            // The window starts at the playhead and is cut to the slice's end.
            compare(fakeVm.calls, ["pause", "key:" + spin01, "dur:4000", "start:2000", "replay", "reset"])
            compare(sheet._selectedKey, spin01)
            compare(sheet._categoryIndex, 1)
        }

        function test_windowPlacement_data() {
            return [
                { tag: "near the slice end", from: "", fromStart: 0, playhead: 15900, pick: spin01,
                  calls: ["key:" + spin01, "dur:300", "start:5700", "replay", "reset"] },
                { tag: "move-scene from none covers the slice", from: "", fromStart: 0, playhead: 12000, pick: moveUp,
                  calls: ["key:" + moveUp, "dur:6000", "start:0", "replay", "reset"] },
                { tag: "move-scene after another kind keeps the start", from: spin01, fromStart: 1.5,
                  playhead: 12000, pick: moveUp, calls: ["key:" + moveUp, "dur:4500", "replay", "reset"] },
                { tag: "a switch keeps the start", from: spin01, fromStart: 2, playhead: 10000,
                  pick: "A605EF8698A3B68DBB751F960C69D30C",
                  calls: ["key:A605EF8698A3B68DBB751F960C69D30C", "dur:4000", "start:2000", "replay", "reset"] },
                { tag: "none neither places nor plays", from: spin01, fromStart: 2, playhead: 12000, pick: "",
                  calls: ["key:", "reset"] }
            ]
        }

        function test_windowPlacement(data) {
            bind(data.from, data.fromStart, 1)
            EditorSession.playheadMs = data.playhead
            sheet._pickTile(tile(data.pick))
            compare(fakeVm.calls, ["pause"].concat(data.calls))
        }

        function test_secondClickOpensTheSettingsOnlyWithRows() {
            bind(spin01, 1, 1)
            sheet._pickTile(tile(spin01))
            verify(!sheet._v2SettingsOpen, "no rows: the effect plays again")
            compare(fakeVm.calls, ["pause", "key:" + spin01, "start:1000", "replay"])

            fakeRows.append({ key: "effect_adjust_intensity", labelKey: "message.intensity", minValue: 0.1,
                              maxValue: 3.0, currentValue: 1.0, stepValue: 0.01, resetValue: 1.0 })
            fakeVm.calls = []
            sheet._pickTile(tile(spin01))
            verify(sheet._v2SettingsOpen)
            compare(fakeVm.calls, ["pause"])
            verify(!part("fxTileList").visible)
            verify(!part("fxActionBar").visible)
        }

        function test_tileMarksFollowTheSelection() {
            const none = part("fxTile_none")
            const spin = part("fxTile_" + spin01)
            compare(findChild(none, "fxTileFrame").border.width, 2)
            compare(findChild(spin, "fxTileFrame").border.width, 0)
            bind(spin01, 0, 1)
            compare(findChild(spin, "fxTileFrame").border.width, 2)
            verify(!findChild(spin, "fxTileTint").visible, "no rows: the frame only")
            fakeRows.append({ key: "effect_adjust_intensity", labelKey: "message.intensity", minValue: 0.1,
                              maxValue: 3.0, currentValue: 1.0, stepValue: 0.01, resetValue: 1.0 })
            verify(findChild(spin, "fxTileTint").visible)
            // The whole catalogue scrolls with 8 px at each end.
            compare(part("fxTileList")._sidePadding, 8)
        }

        function test_settingsSlidersWriteOnEveryMoveAndTheBarActs() {
            fakeRows.append({ key: sheet.periodKey, labelKey: "message.period", minValue: 0.2, maxValue: 5.0,
                              currentValue: 2.5, stepValue: 0.01, resetValue: 2.5 })
            fakeRows.append({ key: "effect_adjust_intensity", labelKey: "message.intensity", minValue: 0.1,
                              maxValue: 3.0, currentValue: 1.0, stepValue: 0.01, resetValue: 1.0 })
            bind(moveUp, 0, 6)
            sheet._v2SettingsOpen = true
            tryCompare(sheet, "_slideOpen", 1)
            const row = part("fxSliderRow1")
            const slider = findChild(row, "fxSlider")
            compare(slider.from, 0.1)
            compare(slider.to, 3.0)
            compare(slider.value, 1.0)
            // Every step of the drag writes.
            mousePress(slider, slider.width * 0.5, slider.height / 2)
            mouseMove(slider, slider.width * 0.75, slider.height / 2)
            mouseMove(slider, slider.width, slider.height / 2)
            verify(fakeVm.calls.length >= 2, fakeVm.calls)
            compare(fakeVm.calls[fakeVm.calls.length - 1], "adjust:effect_adjust_intensity=3.00")
            // A value coming back while the handle is held does not move it.
            fakeRows.setProperty(1, "currentValue", 2.0)
            compare(slider.value, 3.0)
            mouseRelease(slider, slider.width, slider.height / 2)
            compare(slider.value, 2.0)
            // A stored value outside the range puts the handle at the end.
            fakeRows.setProperty(1, "currentValue", 7.0)
            compare(slider.value, 3.0)

            fakeVm.calls = []
            mouseClick(part("fxSettingsReset"))
            mouseClick(part("fxSettingsPlay"))
            compare(fakeVm.calls, ["reset", "toggle"])
            mouseClick(part("fxSettingsDone"))
            verify(!sheet._v2SettingsOpen)

            // Two rows take half the sheet; a click on the dimmed part closes
            // the panel and calls nothing.
            fakeVm.calls = []
            sheet._v2SettingsOpen = true
            tryCompare(sheet, "_slideOpen", 1)
            compare(part("fxSettings").height, host.height / 2)
            mouseClick(part("fxSettingsScrim"), 20, 20)
            verify(!sheet._v2SettingsOpen)
            compare(fakeVm.calls, [])
        }

        function test_periodClampOnTheOpenSlice_data() {
            return [
                { tag: "past its track", period: 0.8, max: 0.5, calls: ["adjust:" + "com.quillon.editor.fx.loop.period=0.50"] },
                { tag: "inside its track", period: 0.4, max: 0.5, calls: [] },
                { tag: "no period row", period: 0.8, max: 0, calls: [] }
            ]
        }

        function test_periodClampOnTheOpenSlice(data) {
            fakeVm.periodSeconds = data.period
            fakeVm.periodMaxSeconds = data.max
            fakeVm.stateChanged()
            compare(fakeVm.calls, data.calls)
        }

        function test_anotherSliceRebindsTheViewState() {
            sheet._v2SettingsOpen = true
            fakeVm.clipUuid = "c2"
            fakeVm.selectedKey = moveUp
            fakeVm.startOffsetSeconds = 1.25
            fakeVm.stateChanged()
            compare(sheet._selectedKey, moveUp)
            compare(sheet._fxStartSec, 1.25)
            verify(!sheet._v2SettingsOpen)
            compare(fakeVm.calls, [])
            fakeVm.clipUuid = "c1"
        }

        function test_headerNavigation_data() {
            return [
                { tag: "first of three", index: 0, total: 3, text: "1/3", prev: false, next: true },
                { tag: "middle", index: 1, total: 3, text: "2/3", prev: true, next: true },
                { tag: "last", index: 2, total: 3, text: "3/3", prev: true, next: false },
                { tag: "alone", index: 0, total: 1, text: "1/1", prev: false, next: false },
                { tag: "empty list", index: 0, total: 0, text: "1/1", prev: false, next: false }
            ]
        }

        function test_headerNavigation(data) {
            fakeVm.currentIndex = data.index
            fakeVm.totalCount = data.total
            compare(part("fxIndex").text, data.text)
            compare(part("fxPrev").enabled, data.prev)
            compare(part("fxNext").enabled, data.next)
        }

        function test_actionBar() {
            fakeVm.totalCount = 3
            fakeVm.currentIndex = 1
            mouseClick(part("fxPrev"))
            mouseClick(part("fxNext"))
            mouseClick(part("fxCancel"))
            mouseClick(part("fxPlay"))
            mouseClick(part("fxApplyAll"))
            mouseClick(part("fxConfirm"))
            mouseClick(part("fxConfirm"), 14, 14, Qt.RightButton) // left button only
            compare(fakeVm.calls, ["prev", "next", "cancel", "toggle", "applyAll", "confirm"])
            compare(part("fxPlay").glyph, "play")
            EditorSession.playing = true
            compare(part("fxPlay").glyph, "pause")
            EditorSession.playing = false
        }

        // A point of an item in the host's frame, fixed while items move.
        function at(item, x, y) {
            return item.mapToItem(host, x, y)
        }

        function test_edgeHandlesWriteLengthAndStart() {
            bind(spin01, 1, 2) // window [1 s, 3 s] of a 6 s slice, 100 px a second
            const right = part("fxHandleRight")
            let p = at(right, right.width / 2, right.height / 2)
            mousePress(host, p.x, p.y)
            mouseMove(host, p.x + 100, p.y)
            mouseRelease(host, p.x + 100, p.y)
            compare(fakeVm.calls, ["dur:3000"])
            // Past the slice's end: the window stops at the end.
            fakeVm.calls = []
            p = at(right, right.width / 2, right.height / 2)
            mousePress(host, p.x, p.y)
            mouseMove(host, p.x + 500, p.y)
            mouseRelease(host, p.x + 500, p.y)
            compare(fakeVm.calls, ["dur:5000"])
            fakeVm.setDuration(3000)

            // The left edge half a second right: the end stays at 4 s, the
            // length is written before the start.
            fakeVm.calls = []
            const left = part("fxHandleLeft")
            p = at(left, left.width / 2, left.height / 2)
            mousePress(host, p.x, p.y)
            mouseMove(host, p.x + 50, p.y)
            mouseRelease(host, p.x + 50, p.y)
            compare(fakeVm.calls, ["dur:2500", "start:1500"])
            compare(sheet._fxStartSec, 1.5)
            // Far right: the minimum length holds.
            fakeVm.calls = []
            p = at(left, left.width / 2, left.height / 2)
            mousePress(host, p.x, p.y)
            mouseMove(host, p.x + 400, p.y)
            mouseRelease(host, p.x + 400, p.y)
            compare(fakeVm.calls, ["dur:300", "start:3700"])
        }

        function test_quickDragOnTheWindowScrubsAndHoldMovesIt() {
            bind(spin01, 1, 2)
            EditorSession.setPlaybackAttached(true)
            const playback = EditorSession.fakePlayback()
            playback.clearSeeks()
            const body = part("fxWindowBody")
            // The playhead (2 s in) stands at the centre line.
            fuzzyCompare(sheet._contentX + part("fxStrip").width / 2, 200, 0.5)
            let p = at(body, 30, 20)
            mousePress(host, p.x, p.y)
            mouseMove(host, p.x - 3, p.y) // under the threshold
            mouseMove(host, p.x - 10, p.y) // arms the pan, moves nothing
            compare(playback.seeks, [])
            mouseMove(host, p.x - 110, p.y) // one second later
            mouseRelease(host, p.x - 110, p.y)
            compare(playback.seeks, [13000])
            compare(fakeVm.calls, ["pause"])
            compare(sheet._fxStartSec, 1, "a pan never moves the window")
            verify(!sheet._scrubbing)

            // Held still, then dragged: the window moves, within the slice.
            fakeVm.calls = []
            p = at(body, 30, 20)
            mousePress(host, p.x, p.y)
            tryVerify(() => body._moveActive, 2000)
            verify(!part("fxHandleLeft").parent.visible, "handles hide while moving")
            mouseMove(host, p.x + 100, p.y)
            compare(fakeVm.calls, ["start:2000"])
            mouseMove(host, p.x + 900, p.y)
            mouseRelease(host, p.x + 900, p.y)
            compare(fakeVm.calls, ["start:2000", "start:4000"])
            verify(part("fxHandleLeft").parent.visible)
            EditorSession.setPlaybackAttached(false)
        }

        function test_stripFollowsThePlayheadWithoutSeeking() {
            bind(spin01, 1, 2)
            EditorSession.setPlaybackAttached(true)
            const playback = EditorSession.fakePlayback()
            playback.clearSeeks()
            const w = part("fxStrip").width
            EditorSession.playheadMs = 14500
            fuzzyCompare(sheet._contentX + w / 2, 450, 0.5)
            EditorSession.playheadMs = 30000 // past the slice: its end under the line
            fuzzyCompare(sheet._contentX + w / 2, 600, 0.5)
            compare(playback.seeks, [])
            EditorSession.setPlaybackAttached(false)
        }

        function test_scrubSeeksStayInsideTheSlice() {
            const w = part("fxStrip").width
            compare(sheet._playheadMsFromContentX(-w / 2 - 50), 10000)
            compare(sheet._playheadMsFromContentX(600 - w / 2), 15999)
            compare(sheet._playheadMsFromContentX(250 - w / 2), 12500)
        }

        function test_timeAxisCounts_data() {
            return [
                { tag: "2 s", slice: 2.0, major: 5, minor: 21 },
                { tag: "2.3 s", slice: 2.3, major: 5, minor: 23 },
                { tag: "1 ms", slice: 0.001, major: 1, minor: 1 }
            ]
        }

        function test_timeAxisCounts(data) {
            fakeVm.sliceDurationSeconds = data.slice
            const axis = part("fxTimeAxis")
            compare(axis._majorCount, data.major)
            compare(axis._minorCount, data.minor)
            compare(axis._fmt(1.5), "1.5")
            compare(axis._fmt(2), "2")
            fakeVm.sliceDurationSeconds = 6
        }

        function test_photoCells_data() {
            return [
                { tag: "3 s", slice: 3.0, full: 7, trailing: 13 },
                { tag: "0.4 s", slice: 0.4, full: 0, trailing: 40 },
                { tag: "0.41 s", slice: 0.41, full: 1, trailing: 0 },
                { tag: "a 1 px residual", slice: 0.42, full: 1, trailing: 0 }
            ]
        }

        function test_photoCells(data) {
            fakeVm.sliceDurationSeconds = data.slice
            const cells = part("fxPhotoStrip")
            compare(cells._fullCount, data.full)
            compare(cells._trailingWidth, data.trailing)
            fakeVm.sliceDurationSeconds = 6
        }

        function test_displayLabel_data() {
            return [
                { tag: "two digits", s: "Spin 01", out: "Spin\n01" },
                { tag: "words", s: "Mini Star 02", out: "Mini Star\n02" },
                { tag: "no number", s: "Move Left", out: "Move Left" },
                { tag: "grid", s: "1x2", out: "1x2" },
                { tag: "three digits", s: "Spin 001", out: "Spin 001" }
            ]
        }

        function test_displayLabel(data) {
            compare(sheet._displayLabel(data.s), data.out)
        }
    }
}
