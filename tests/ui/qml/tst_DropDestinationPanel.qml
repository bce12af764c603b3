import QtQuick
import QtTest
import JX

// The drop-destination panel over a 1000 x 500 canvas: the six cell
// rectangles with their 2-pixel gutters, the hit test (order, edges,
// gutters), the availability lookup and the colour of the hovered cell.
TestCase {
    id: tc
    name: "DropDestinationPanel"
    width: 1000
    height: 500

    readonly property var allTrue: [true, true, true, true, true, true]

    Component {
        id: panelComponent
        DropDestinationPanel {
            width: 1000
            height: 500
            availability: [true, true, true, true, true, true]
        }
    }

    function makePanel(props) {
        const p = createTemporaryObject(panelComponent, tc, props === undefined ? {} : props)
        verify(p !== null)
        return p
    }

    function cell(panel, name) {
        const c = findChild(panel, name)
        verify(c !== null, name)
        return c
    }

    function test_cellRectangles_data() {
        return [
            { tag: "before", name: "dropDestBefore", prop: "_beforeRect", r: [0, 0, 219, 500] },
            { tag: "after", name: "dropDestAfter", prop: "_afterRect", r: [781, 0, 219, 500] },
            { tag: "over", name: "dropDestOver", prop: "_overRect", r: [221, 0, 558, 149] },
            { tag: "at cursor", name: "dropDestAtCursor", prop: "_atCursorRect", r: [221, 151, 558, 198] },
            { tag: "replace", name: "dropDestReplace", prop: "_replaceRect", r: [221, 351, 278, 149] },
            { tag: "cover", name: "dropDestReplaceFromCursor", prop: "_replaceFromCursorRect", r: [501, 351, 278, 149] },
        ]
    }
    function test_cellRectangles(d) {
        const p = makePanel()
        const r = p[d.prop]
        fuzzyCompare(r.x, d.r[0], 1e-9)
        fuzzyCompare(r.y, d.r[1], 1e-9)
        fuzzyCompare(r.width, d.r[2], 1e-9)
        fuzzyCompare(r.height, d.r[3], 1e-9)
        // The drawn cell sits exactly on its rectangle.
        const c = cell(p, d.name)
        fuzzyCompare(c.x, d.r[0], 1e-9)
        fuzzyCompare(c.y, d.r[1], 1e-9)
        fuzzyCompare(c.width, d.r[2], 1e-9)
        fuzzyCompare(c.height, d.r[3], 1e-9)
    }

    function test_cellsFollowTheSize() {
        const p = makePanel()
        p.width = 500
        p.height = 1000
        // 22 % of 500 is 110, less the 1-pixel inset on its inner edge.
        fuzzyCompare(p._beforeRect.width, 109, 1e-9)
        fuzzyCompare(p._overRect.height, 299, 1e-9)
        fuzzyCompare(cell(p, "dropDestAfter").x, 391, 1e-9)
    }

    // Each row: points visited in order from a fresh panel, and the
    // destination after the last one.
    function test_hitTest_data() {
        return [
            { tag: "left edge of the panel is Before", pts: [[0, 250]], dest: 1 },
            { tag: "right end of Before is outside it", pts: [[219, 250]], dest: 0 },
            { tag: "gutter after Before keeps Before", pts: [[100, 250], [219.5, 250]], dest: 1 },
            { tag: "gutter right after the reset keeps none", pts: [[219.5, 250]], dest: 0 },
            { tag: "left edge of AtCursor", pts: [[221, 250]], dest: 3 },
            { tag: "up from AtCursor: gutter keeps it", pts: [[500, 200], [500, 150], [500, 149.5]], dest: 3 },
            { tag: "up from AtCursor: above the gutter is Over", pts: [[500, 200], [500, 148.9]], dest: 4 },
            { tag: "top edge of AtCursor", pts: [[500, 151]], dest: 3 },
            { tag: "Replace, left half of the bottom band", pts: [[300, 400]], dest: 5 },
            { tag: "Cover, right half of the bottom band", pts: [[700, 400]], dest: 6 },
            { tag: "gutter between Replace and Cover", pts: [[700, 400], [500, 400]], dest: 6 },
            { tag: "After", pts: [[900, 10]], dest: 2 },
            { tag: "x equal to the width is in no cell", pts: [[900, 10], [1000, 10]], dest: 2 },
            { tag: "y equal to the height is in no cell", pts: [[300, 400], [300, 500]], dest: 5 },
            { tag: "outside to the left", pts: [[-1, 100]], dest: 0 },
        ]
    }
    function test_hitTest(d) {
        const p = makePanel()
        for (const pt of d.pts)
            p.updateWithPoint(pt[0], pt[1])
        compare(p.destination, d.dest)
    }

    function test_availableFor_data() {
        return [
            { tag: "none is never available", list: tc.allTrue, dest: 0, want: false },
            { tag: "beyond the last id", list: tc.allTrue, dest: 7, want: false },
            { tag: "negative id", list: tc.allTrue, dest: -1, want: false },
            { tag: "Before reads entry 0", list: [true, false, false, false, false, false], dest: 1, want: true },
            { tag: "Cover reads entry 5", list: [false, false, false, false, false, true], dest: 6, want: true },
            { tag: "Replace off", list: [true, true, true, true, false, true], dest: 5, want: false },
            { tag: "entry missing from a short list", list: [true, true, true], dest: 4, want: false },
            { tag: "entry present in a short list", list: [true, true, true], dest: 3, want: true },
            { tag: "truthy entries count as available", list: [1, 0, 0, 0, 0, 0], dest: 1, want: true },
        ]
    }
    function test_availableFor(d) {
        const p = makePanel({ availability: d.list })
        compare(p._availableFor(d.dest), d.want)
    }

    function sameColor(c, want, msg) {
        verify(Qt.colorEqual(c.color, want), (msg === undefined ? c.objectName : msg) + ": " + c.color + " vs " + want)
    }

    function test_onlyTheHoveredCellIsColouredByItsAvailability() {
        const p = makePanel({ availability: [true, true, true, true, false, true] })
        const names = ["dropDestBefore", "dropDestAfter", "dropDestAtCursor", "dropDestOver", "dropDestReplace",
                       "dropDestReplaceFromCursor"]
        for (const n of names)
            sameColor(cell(p, n), Theme.dropDestNormalBg, n + " before any hover")

        // An unavailable cell turns red only while hovered, and still becomes the destination.
        p.updateWithPoint(300, 400)
        compare(p.destination, p.destReplace)
        sameColor(cell(p, "dropDestReplace"), Theme.dropDestDisabledBg)
        sameColor(cell(p, "dropDestAtCursor"), Theme.dropDestNormalBg)

        // New availability recolours the resting cell without a pointer move.
        p.availability = tc.allTrue
        sameColor(cell(p, "dropDestReplace"), Theme.dropDestActiveBg)

        p.updateWithPoint(500, 250)
        sameColor(cell(p, "dropDestAtCursor"), Theme.dropDestActiveBg)
        sameColor(cell(p, "dropDestReplace"), Theme.dropDestNormalBg)

        // The host's reset clears the highlight.
        p.destination = p.destNone
        for (const n of names)
            sameColor(cell(p, n), Theme.dropDestNormalBg, n + " after the reset")
    }

    function test_cellsCollapsedByTheInsetContainNothing() {
        // At 2 pixels high the middle band is 0.8 pixels, less than its insets.
        const p = makePanel({ width: 1000, height: 2 })
        verify(p._atCursorRect.height < 0)
        p.updateWithPoint(500, 1)
        compare(p.destination, p.destNone)
    }

    function test_labelsAreTheEnglishTextsAndWrap() {
        const p = makePanel({ width: 200, height: 200 })
        const want = { dropDestBefore: "Insert before this item", dropDestAfter: "Insert after this item",
                       dropDestOver: "Overlay", dropDestAtCursor: "Insert", dropDestReplace: "Replace",
                       dropDestReplaceFromCursor: "Cover" }
        for (const n in want) {
            const c = cell(p, n)
            compare(c.label, want[n])
            compare(c.children[0].text, want[n])
        }
        // The side cells are 43 pixels wide: the long label wraps inside
        // them and stays centred.
        const before = cell(p, "dropDestBefore")
        const text = before.children[0]
        verify(text.lineCount > 1, "wrapped into " + text.lineCount + " lines")
        fuzzyCompare(text.x + text.width / 2, before.width / 2, 0.5)
    }
}
