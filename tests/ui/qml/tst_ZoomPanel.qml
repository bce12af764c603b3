import QtQuick
import QtQuick.Controls
import QtTest
import JX

// The zoom panel over a recording stand-in of its view model: a tile picks
// the preset, a slider drag previews and then commits from the value at
// press, the field commits a clamped value, nothing moves while the preset
// is None.
Item {
    id: host
    width: 400
    height: 300

    QtObject {
        id: fakeVm
        property int selectedType: 1002
        property double intensity: 1.0
        property var calls: []
        function record(c) { calls = calls.concat([c]) }
        function setSelected(t) { record("select:" + t); selectedType = t }
        function previewIntensity(v) { record("preview"); intensity = v }
        function commitIntensityDrag(from, to) { record("commit:" + from.toFixed(2) + ">" + (to > from ? "up" : "same")) }
        function setIntensity(v) { record("set:" + v.toFixed(2)); intensity = v }
        function applyToAll() { record("applyAll") }
    }

    ZoomPanel {
        id: panel
        width: 256
        vm: fakeVm
    }

    TestCase {
        name: "ZoomPanel"
        when: windowShown

        function part(name) {
            const item = findChild(panel, name)
            verify(item !== null, "no item " + name)
            return item
        }

        function init() {
            fakeVm.selectedType = 1002
            fakeVm.intensity = 1.0
            fakeVm.calls = []
        }

        function test_tileAndApplyAll() {
            mouseClick(part("zoomTile1004"))
            mouseClick(part("zoomApplyAll"))
            compare(fakeVm.calls, ["select:1004", "applyAll"])
        }

        function test_dragPreviewsThenCommitsFromThePressValue() {
            const slider = part("zoomIntensitySlider")
            mousePress(slider, slider.width * 0.2, slider.height / 2)
            mouseMove(slider, slider.width * 0.5, slider.height / 2)
            mouseMove(slider, slider.width * 0.8, slider.height / 2)
            mouseRelease(slider, slider.width * 0.8, slider.height / 2)
            const last = fakeVm.calls[fakeVm.calls.length - 1]
            compare(last, "commit:1.00>up")
            verify(fakeVm.calls.slice(0, -1).every(c => c === "preview"), fakeVm.calls)
            verify(fakeVm.calls.length >= 3)
        }

        function test_fieldCommitsClampedValue() {
            const field = part("zoomIntensityField")
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_9)
            keyClick(Qt.Key_Return)
            compare(fakeVm.calls, ["set:3.00"])
            compare(field.text, "3.00")
        }

        function test_noneDisablesTheIntensity() {
            fakeVm.selectedType = 1000
            verify(!part("zoomIntensitySlider").enabled)
            verify(!part("zoomIntensityField").enabled)
        }
    }
}
