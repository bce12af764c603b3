import QtQuick
import QtTest
import JX

TestCase {
    name: "Theme"

    function colorOf(value) {
        return Qt.color(value)
    }

    function test_eightDigitColoursCarryAlphaFirst_data() {
        return [
            { tag: "textSecondary", value: Theme.textSecondary, r: 255, g: 255, b: 255, a: 179 },
            { tag: "textInputSelection", value: Theme.textInputSelection, r: 0x09, g: 0xFD, b: 0xFF, a: 0x4D },
            { tag: "clipBadgeBg", value: Theme.clipBadgeBg, r: 0, g: 0, b: 0, a: 0x80 },
            { tag: "homeCardBg", value: Theme.homeCardBg, r: 255, g: 255, b: 255, a: 5 },
            { tag: "clipBadgeText", value: Theme.clipBadgeText, r: 255, g: 255, b: 255, a: 255 },
            { tag: "dropDestActiveBg", value: Theme.dropDestActiveBg, r: 0x31, g: 0x97, b: 0xFF, a: 102 }
        ]
    }

    function test_eightDigitColoursCarryAlphaFirst(data) {
        const c = data.value
        compare(Math.round(c.r * 255), data.r, "red")
        compare(Math.round(c.g * 255), data.g, "green")
        compare(Math.round(c.b * 255), data.b, "blue")
        compare(Math.round(c.a * 255), data.a, "alpha")
    }

    function test_aliasesFollowTheirTargets_data() {
        return [
            { tag: "photo = pip border", alias: Theme.timelineClipSelectedPhoto, target: "#22A3FF" },
            { tag: "pip = photo", alias: Theme.timelineClipSelectedPip, target: "#22A3FF" },
            { tag: "music = bgm border", alias: Theme.timelineClipSelectedMusic, target: "#9B8AFF" },
            { tag: "text = title border", alias: Theme.timelineClipSelectedText, target: "#00FDFF" },
            { tag: "waveform selected", alias: Theme.timelineWaveformSelected, target: "#997D0D" },
            { tag: "music bg", alias: Theme.trackMusicBg, target: "#393173" },
            { tag: "auto caption border", alias: Theme.trackSubtitleAutoCaptionBorder, target: "#FFC455" },
            { tag: "pip title dim", alias: Theme.trackPipTitleDim, target: "#5CB3FF" },
            { tag: "music title dim", alias: Theme.trackMusicTitleDim, target: "#9D83E3" }
        ]
    }

    function test_aliasesFollowTheirTargets(data) {
        verify(Qt.colorEqual(data.alias, data.target), String(data.alias) + " vs " + data.target)
    }

    function test_sumTokens_data() {
        return [
            { tag: "clipFrameWidth", value: Theme.clipFrameWidth, expected: 41 },
            { tag: "trackLaneExpandedStep", value: Theme.trackLaneExpandedStep, expected: 22 },
            { tag: "clipCardPitch", value: Theme.clipCardPitch, expected: 41 }
        ]
    }

    function test_sumTokens(data) {
        compare(data.value, data.expected)
    }

    function test_fontFamilyByLanguage_data() {
        return [
            { tag: "zh", language: "zh", family: "NotoSansSCSubsetUI" },
            { tag: "zh_CN", language: "zh_CN", family: "NotoSansSCSubsetUI" },
            { tag: "zh_TW", language: "zh_TW", family: "NotoSansTCSubsetUI" },
            { tag: "ja", language: "ja", family: "NotoSansJPSubsetUI" },
            { tag: "ko", language: "ko", family: "NotoSansKRSubsetUI" },
            { tag: "th", language: "th", family: "NotoSansThaiUI" },
            { tag: "hi", language: "hi", family: "NotoSansDevanagariUI" },
            { tag: "pt", language: "pt", family: "Noto Sans" },
            { tag: "en", language: "en", family: "Noto Sans" },
            // Exact comparison: a region variant is not the subset's language.
            { tag: "zh-Hans", language: "zh-Hans", family: "Noto Sans" }
        ]
    }

    function test_fontFamilyByLanguage(data) {
        compare(Theme.fontFamilyFor(data.language), data.family)
    }

    function test_fontFamilyFollowsTheActiveLanguage() {
        compare(i18n.language, "en")
        compare(Theme.fontFamily, "Noto Sans")
    }

    function test_stripKeyHint_data() {
        return [
            { tag: "split", text: "Split (Ctrl+B)", expected: "Split" },
            { tag: "keyframe", text: "Keyframe (=)", expected: "Keyframe" },
            { tag: "no hint", text: "Add Keyframe", expected: "Add Keyframe" },
            { tag: "leading hint", text: " (Ctrl+B)", expected: "" },
            { tag: "first pair anywhere", text: "A (b) c (d)", expected: "A" },
            { tag: "parenthesis without blank", text: "Zoom(1)", expected: "Zoom(1)" },
            { tag: "empty", text: "", expected: "" }
        ]
    }

    function test_stripKeyHint(data) {
        compare(Theme.stripKeyHint(data.text), data.expected)
    }

    function test_laneY_data() {
        return [
            { tag: "expanded 0", lane: 0, expanded: true, y: 0 },
            { tag: "expanded 3", lane: 3, expanded: true, y: 66 },
            { tag: "folded 3", lane: 3, expanded: false, y: 0 }
        ]
    }

    function test_laneY(data) {
        compare(Theme.laneY(data.lane, data.expanded), data.y)
    }

    function test_foldedSubLanes_data() {
        return [
            { tag: "count 0 behaves like 1", lane: 0, count: 0, y: 0, h: 20 },
            { tag: "count 1 lane 2", lane: 2, count: 1, y: 0, h: 20 },
            { tag: "count 2 lane 0", lane: 0, count: 2, y: 11, h: 9 },
            { tag: "count 2 lane 1", lane: 1, count: 2, y: 0, h: 9 },
            { tag: "count 2 lane 3", lane: 3, count: 2, y: 0, h: 9 },
            { tag: "count 3 lane 0", lane: 0, count: 3, y: 13, h: 7 },
            { tag: "count 3 lane 1", lane: 1, count: 3, y: 5, h: 6 },
            { tag: "count 3 lane 2", lane: 2, count: 3, y: 0, h: 3 },
            { tag: "count 5 lane 3 hidden", lane: 3, count: 5, y: -100, h: 0 }
        ]
    }

    function test_foldedSubLanes(data) {
        compare(Theme.foldedSubLaneY(data.lane, data.count), data.y, "y")
        compare(Theme.foldedSubLaneHeight(data.lane, data.count), data.h, "height")
    }

    function test_draggingPxPerLane_data() {
        return [
            { tag: "folded 0", expanded: false, count: 0, px: 20 },
            { tag: "folded 1", expanded: false, count: 1, px: 20 },
            { tag: "folded 2", expanded: false, count: 2, px: 10 },
            { tag: "folded 3", expanded: false, count: 3, px: 20 / 3 },
            { tag: "expanded 7", expanded: true, count: 7, px: 22 }
        ]
    }

    function test_draggingPxPerLane(data) {
        fuzzyCompare(Theme.draggingPxPerLane(data.expanded, data.count), data.px, 1e-9)
    }

    function test_clampTimelineSliceDragDy_data() {
        return [
            { tag: "held at new top lane", cur: 0, px: 22, max: 2, dy: -100, allow: true, out: -55 },
            { tag: "held at new bottom lane", cur: 0, px: 22, max: 2, dy: 50, allow: true, out: 22 },
            { tag: "no limit reached", cur: 1, px: 10, max: 2, dy: -5, allow: true, out: -5 },
            { tag: "new lane not allowed", cur: 1, px: 10, max: 2, dy: -5, allow: false, out: 0 },
            { tag: "missing allow counts as allowed", cur: 1, px: 10, max: 2, dy: -5, allow: undefined, out: -5 },
            { tag: "zero px per lane first", cur: 0, px: 0, max: 2, dy: 37, allow: false, out: 37 },
            { tag: "negative px per lane", cur: 0, px: -3, max: 2, dy: 12, allow: true, out: 12 }
        ]
    }

    function test_clampTimelineSliceDragDy(data) {
        const out = data.allow === undefined
                ? Theme.clampTimelineSliceDragDy(data.cur, data.px, data.max, data.dy)
                : Theme.clampTimelineSliceDragDy(data.cur, data.px, data.max, data.dy, data.allow)
        fuzzyCompare(out, data.out, 1e-9)
    }

    function test_clampTimelineSliceDragDx_data() {
        const row = { width: 1000 }
        return [
            { tag: "held at left edge", row: row, base: 100, w: 200, dx: -150, right: true, out: -100 },
            { tag: "held at right edge", row: row, base: 100, w: 200, dx: 800, right: true, out: 700 },
            { tag: "right edge free", row: row, base: 100, w: 200, dx: 800, right: false, out: 800 },
            { tag: "missing clampRight holds right", row: row, base: 100, w: 200, dx: 800, right: undefined, out: 700 },
            { tag: "wider than row held at 0", row: { width: 100 }, base: 50, w: 200, dx: 30, right: true, out: -50 },
            { tag: "no row", row: null, base: 100, w: 200, dx: -150, right: true, out: -150 },
            { tag: "zero row width", row: { width: 0 }, base: 100, w: 200, dx: -150, right: true, out: -150 },
            { tag: "zero slice width", row: row, base: 100, w: 0, dx: -150, right: true, out: -150 }
        ]
    }

    function test_clampTimelineSliceDragDx(data) {
        const out = data.right === undefined
                ? Theme.clampTimelineSliceDragDx(data.row, data.base, data.w, data.dx)
                : Theme.clampTimelineSliceDragDx(data.row, data.base, data.w, data.dx, data.right)
        compare(out, data.out)
    }

    function test_iconBaseReachesModuleResources() {
        compare(Theme.iconBase, "qrc:/qt/qml/JX/resources/components/")
        const image = Qt.createQmlObject('import QtQuick; Image { source: "' + Theme.iconBase
                                         + 'editor/dialog/alert.svg" }', this)
        tryCompare(image, "status", Image.Ready, 5000)
        verify(image.implicitWidth > 0)
        image.destroy()
    }
}
