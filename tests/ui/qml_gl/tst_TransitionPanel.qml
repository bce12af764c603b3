import QtQuick
import QtTest
import JX

// The transition sheet over the real view model and session (three 6 s
// clips): the catalogue per mode, variant cycling, one write per slider
// gesture, and confirm and cancel against the undo history.
Item {
    id: host
    width: 1500
    height: 300

    property var fixture: viewModels.newTransitionSheetFixture()

    TransitionPanel {
        id: sheet
        vm: host.fixture.vm
    }

    SignalSpy {
        id: stateSpy
        target: sheet.vm
        signalName: "stateChanged"
    }

    TestCase {
        name: "TransitionPanel"
        when: windowShown

        function part(name) {
            const item = findChild(sheet, name)
            verify(item !== null, "no item " + name)
            return item
        }
        function tiles() {
            const rep = part("transitionTiles")
            const out = []
            for (let i = 0; i < rep.count; ++i)
                out.push(rep.itemAt(i))
            return out
        }
        function tile(family) {
            const t = tiles().find(t => t.modelData.family === family)
            verify(t !== undefined, "no tile for family " + family)
            return t
        }
        function shownFamilies() {
            return tiles().map(t => t.modelData.family)
        }
        function activeDot(family) {
            const dots = findChild(tile(family), "dotRow")
            for (let i = 0; i < dots.children.length; ++i)
                if (Qt.colorEqual(dots.children[i].color, "#FFFFFF"))
                    return i
            return -1
        }
        function iconOf(family) {
            return String(findChild(tile(family), "tileIcon").source)
        }

        function cleanup() {
            if (sheet.vm.isOpen)
                sheet.vm.cancel()
            tryVerify(() => sheet._openOffset === 1)
        }
        function open(how) {
            if (how === "head")
                sheet.vm.openForHead()
            else if (how === "tail")
                sheet.vm.openForTail()
            else
                sheet.vm.openForRightSliceUuid(how)
            tryCompare(sheet, "_openOffset", 0)
        }

        function test_catalogueByMode_data() {
            return [
                { tag: "junction", how: "v2", families: [0, 1, 2, 11, 12, 3, 4, 13, 14, 5, 6, 7, 15, 16, 17, 18, 19, 20, 8, 9, 10],
                  rowWidth: 1416, applyAll: true, vertical: "vertical_close" },
                { tag: "head", how: "head", families: [0, 1, 2, 9, 10], rowWidth: 328, applyAll: false, vertical: "vertical_open" },
                { tag: "tail", how: "tail", families: [0, 1, 2, 9, 10], rowWidth: 328, applyAll: false, vertical: "vertical_close" }
            ]
        }
        function test_catalogueByMode(data) {
            open(data.how)
            compare(shownFamilies(), data.families)
            compare(part("transitionTileRow").width, data.rowWidth)
            compare(part("transitionApplyAll").visible, data.applyAll)
            verify(iconOf(9).endsWith("editor/transition/panel/" + data.vertical + ".svg"), iconOf(9))
            verify(iconOf(10).endsWith("editor/transition/panel/" + data.vertical.replace("vertical", "horizontal") + ".svg"))
            // Every tile's icon is one the project ships.
            for (const f of data.families)
                tryCompare(findChild(tile(f), "tileIcon"), "status", Image.Ready)
        }

        // The selected Shake 1 tile steps through its four variants and back.
        function test_fourClicksOnShakeOneCycleBack() {
            open("v2")
            mouseClick(tile(13))
            compare(sheet.vm.selectedFamily, 13)
            compare(activeDot(13), 0)
            const first = iconOf(13)
            const seen = [first]
            for (const expected of [1, 2, 3, 0]) {
                mouseClick(tile(13))
                compare(sheet.vm.selectedVariantIndex, expected)
                compare(activeDot(13), expected)
                seen.push(iconOf(13))
            }
            compare(seen[4], first)
            compare(new Set(seen.slice(0, 4)).size, 4, "each variant has its own icon")
            verify(!findChild(tile(14), "dotRow").visible, "an unselected tile shows no dots")
        }

        // A drag writes nothing until the release, which writes the dragged
        // value once; the press leaves the knob where it was.
        function test_sliderDragWritesOnceOnRelease() {
            open("v2")
            mouseClick(tile(1))
            fuzzyCompare(sheet.vm.intervalSeconds, 0.8, 1e-6)
            const slider = part("transitionDurationSlider")

            // What one write of a new length costs in state changes.
            stateSpy.clear()
            sheet.vm.setIntervalSeconds(1.0)
            const perWrite = stateSpy.count
            verify(perWrite > 0)

            const h = slider.handle
            const x0 = h.x + h.width / 2
            const y0 = h.y + h.height / 2
            stateSpy.clear()
            mousePress(slider, x0, y0)
            fuzzyCompare(slider.value, 1.0, 0.05)
            for (let i = 1; i <= 20; ++i) {
                mouseMove(slider, x0 + 6 * i, y0)
                compare(part("transitionDurationTime").text, slider.value.toFixed(1))
            }
            const dragged = slider.value
            verify(dragged > 1.5, "dragged to " + dragged)
            compare(stateSpy.count, 0, "nothing written during the drag")
            fuzzyCompare(host.fixture.transitionSeconds("v2"), 1.0, 1e-6)
            mouseRelease(slider, x0 + 120, y0)
            compare(stateSpy.count, perWrite, "one write at release")
            fuzzyCompare(host.fixture.transitionSeconds("v2"), dragged, 0.051)
            fuzzyCompare(slider.value, sheet.vm.intervalSeconds, 1e-9)
        }

        function test_confirmIsOneUndoEntryAndCancelRestores() {
            const before = host.fixture.undoCount()
            open("v2")
            mouseClick(tile(16))
            mouseClick(tile(16))
            mouseClick(tile(19))
            compare(host.fixture.transitionType("v2"), 103)
            mouseClick(part("transitionConfirm"))
            verify(!sheet.vm.isOpen)
            compare(host.fixture.undoCount(), before + 1)
            compare(host.fixture.transitionType("v2"), 103)

            open("v3")
            mouseClick(tile(3))
            compare(host.fixture.transitionType("v3"), 3)
            mouseClick(part("transitionCancel"))
            verify(!sheet.vm.isOpen)
            compare(host.fixture.transitionType("v3"), 1000)
            compare(host.fixture.undoCount(), before + 1)
            host.fixture.undo()
            compare(host.fixture.transitionType("v2"), 1000)
        }

        function test_noneDimsTheDurationRow() {
            open("v2")
            mouseClick(tile(0))
            const slider = part("transitionDurationSlider")
            verify(!slider.enabled)
            compare(slider.opacity, 0.4)
            compare(part("transitionDurationTime").text, "0.0")
            compare(slider.value, slider.from)
        }

        function test_screenshots() {
            open("v2")
            mouseClick(tile(13))
            mouseClick(tile(13))
            waitForRendering(sheet)
            for (const f of shownFamilies())
                tryCompare(findChild(tile(f), "tileIcon"), "status", Image.Ready)
            grabImage(sheet).save(screenshotDir + "/transition_sheet_junction.png")
            sheet.vm.cancel()
            tryCompare(sheet, "_openOffset", 1)
            open("head")
            mouseClick(tile(9))
            waitForRendering(sheet)
            grabImage(sheet).save(screenshotDir + "/transition_sheet_head.png")
        }
    }
}
