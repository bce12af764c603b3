import QtQuick
import QtTest
import JX

Item {
    id: host
    width: 800
    height: 600

    Component {
        id: switchComp
        ToggleSwitch {}
    }

    Component {
        id: sliderComp
        LabeledSlider {
            fromValue: 0.1
            toValue: 10.0
            stepSize: 0.01
            decimals: 2
            chipEditable: true
        }
    }

    Component {
        id: dropdownComp
        SettingsDropdown {
            x: 400
            y: 20
        }
    }

    TextMetrics {
        id: metrics
        font.family: Theme.fontFamily
        font.pixelSize: 14
    }

    TestCase {
        name: "SettingsControls"
        when: windowShown

        function test_switchEmitsOppositeAndNeverChangesItself() {
            const sw = createTemporaryObject(switchComp, host, { checked: false })
            const spy = createTemporaryObject(signalSpyComp, host, { target: sw, signalName: "toggled" })
            mouseClick(sw)
            mouseClick(sw)
            compare(spy.count, 2)
            compare(spy.signalArguments[0][0], true)
            compare(spy.signalArguments[1][0], true, "the owner did not write back: same request again")
            verify(!sw.checked)
            mouseClick(sw, 5, 5, Qt.RightButton)
            compare(spy.count, 2, "right clicks do nothing")
        }

        Component {
            id: signalSpyComp
            SignalSpy {}
        }

        function typeInto(slider, text) {
            const input = findChild(slider, "chipInput")
            input.forceActiveFocus()
            verify(input.activeFocus)
            // Replace the selection, then type.
            keyClick(Qt.Key_A, Qt.ControlModifier)
            keyClick(Qt.Key_Backspace)
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
            keyClick(Qt.Key_Return)
            return input
        }

        function test_sliderCommit_data() {
            return [
                { tag: "50 clamps to 10", text: "50", start: 8, emits: 10, shown: "10.00" },
                { tag: "0.05 clamps to 0.1", text: "0.05", start: 8, emits: 0.1, shown: "0.10" },
                { tag: "4 shown 4.00", text: "4", start: 8, emits: 4, shown: "4.00" },
                { tag: "empty emits nothing", text: "", start: 8, emits: undefined, shown: "8.00" },
                { tag: "same value emits nothing", text: "8", start: 8, emits: undefined, shown: "8.00" }
            ]
        }

        function test_sliderCommit(data) {
            const slider = createTemporaryObject(sliderComp, host, { value: data.start })
            slider.valueEdited.connect(v => slider.value = v)
            const spy = createTemporaryObject(signalSpyComp, host, { target: slider, signalName: "valueEdited" })
            const input = typeInto(slider, data.text)
            if (data.emits === undefined) {
                compare(spy.count, 0)
            } else {
                compare(spy.count, 1)
                fuzzyCompare(spy.signalArguments[0][0], data.emits, 1e-9)
            }
            compare(input.text, data.shown)
        }

        function test_sliderUnitTextCommitsNothing() {
            const slider = createTemporaryObject(sliderComp, host,
                                                 { value: 8, unit: "s", decimals: 1, stepSize: 0.1 })
            const spy = createTemporaryObject(signalSpyComp, host, { target: slider, signalName: "valueEdited" })
            const input = findChild(slider, "chipInput")
            compare(input.text, "8.0s")
            input.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(spy.count, 0)
        }

        function test_sliderSnapPastTopGivesTop() {
            const slider = createTemporaryObject(sliderComp, host,
                                                 { fromValue: 0, toValue: 1, stepSize: 0.6, decimals: 1, value: 0 })
            fuzzyCompare(slider._clampAndSnap(0.5), 0.6, 1e-9)
            compare(slider._clampAndSnap(0.95), 1, "a step past the top lands on the top")
            compare(slider._clampAndSnap(-5), 0)
        }

        function test_sliderFocusAloneWritesNothing() {
            const slider = createTemporaryObject(sliderComp, host, { value: 3.333 })
            const spy = createTemporaryObject(signalSpyComp, host, { target: slider, signalName: "valueEdited" })
            const input = findChild(slider, "chipInput")
            compare(input.text, "3.33")
            input.forceActiveFocus()
            host.forceActiveFocus()
            verify(!input.activeFocus)
            compare(spy.count, 0, "a chip only visited does not rewrite 3.333 as 3.33")
            slider.value = 5
            compare(input.text, "5.00", "still bound to the value")
        }

        function test_sliderHandleTakesStoredValueOnRelease() {
            const slider = createTemporaryObject(sliderComp, host, { value: 2 })
            // The owner refuses every proposal.
            const s = findChild(slider, "slider")
            mousePress(s, s.width * 0.9, s.height / 2)
            mouseMove(s, s.width * 0.8, s.height / 2)
            verify(s.value > 5, "the handle follows the drag")
            mouseRelease(s, s.width * 0.8, s.height / 2)
            compare(s.value, 2, "after release it shows the stored value")
        }

        function options14() {
            const out = []
            for (let i = 0; i < 14; ++i) {
                const o = { id: "o" + i, label: "Option " + i }
                if (i === 0 || i === 5 || i === 10)
                    o.groupLabel = "Group " + i
                out.push(o)
            }
            out[3].label = "A much longer option label"
            return out
        }

        function test_dropdownWidthFollowsLongestLabel() {
            const dd = createTemporaryObject(dropdownComp, host, { options: options14(), selectedId: "o1" })
            metrics.text = "A much longer option label"
            fuzzyCompare(dd.implicitWidth, Math.max(130, metrics.advanceWidth + 46), 1.5)
            const small = createTemporaryObject(dropdownComp, host,
                                                { options: [{ id: "a", label: "A" }], selectedId: "a" })
            compare(small.implicitWidth, 130)
            const empty = createTemporaryObject(dropdownComp, host, { options: [], selectedId: "" })
            compare(empty.implicitWidth, 130)
        }

        function test_dropdownListHeightAndToggle() {
            const dd = createTemporaryObject(dropdownComp, host, { options: options14(), selectedId: "o1" })
            const pill = findChild(dd, "pill")
            mouseClick(pill)
            tryVerify(() => dd.menuOpen)
            const menu = findChild(dd, "menu")
            compare(menu.height, 518)
            mouseClick(pill)
            tryVerify(() => !dd.menuOpen, 1000, "the pill closes the list it opened")
            mouseClick(pill)
            tryVerify(() => dd.menuOpen)
            mouseClick(host, 5, 590)
            tryVerify(() => !dd.menuOpen, 1000, "a press outside closes it")
        }

        function test_dropdownStrictIdEquality() {
            const dd = createTemporaryObject(dropdownComp, host,
                                             { options: [{ id: 0, label: "Zero" }, { id: "1", label: "One" }],
                                               selectedId: "0" })
            compare(findChild(dd, "pillLabel").text, "", "a number 0 is not the string \"0\"")
            dd.selectedId = "1"
            compare(findChild(dd, "pillLabel").text, "One")
        }

        function test_dropdownPickReportsIdWithoutChangingSelection() {
            const dd = createTemporaryObject(dropdownComp, host, { options: options14(), selectedId: "o1" })
            const spy = createTemporaryObject(signalSpyComp, host, { target: dd, signalName: "optionSelected" })
            mouseClick(findChild(dd, "pill"))
            tryVerify(() => dd.menuOpen)
            const menu = findChild(dd, "menu")
            // The third option row of the list.
            let rows = []
            const collect = item => {
                for (let i = 0; i < item.children.length; ++i) {
                    const c = item.children[i]
                    if (c.objectName === "optionRow")
                        rows.push(c)
                    collect(c)
                }
            }
            collect(menu.contentItem)
            compare(rows.length, 14)
            mouseClick(rows[2])
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], "o2")
            compare(dd.selectedId, "o1")
            tryVerify(() => !dd.menuOpen)
        }
    }
}
