import QtQuick
import QtQuick.Controls
import QtTest
import JX

// The transition sheet over a recording stand-in of its view model: which
// tiles each mode shows, that a tile click picks and then previews, that the
// slider writes once on release and only with a family chosen, the buttons,
// and the preview stop on closing.
Item {
    id: host
    width: 1200
    height: 300

    QtObject {
        id: fakeVm
        property int mode: 0
        property bool isOpen: true
        property int selectedFamily: 0
        property int selectedVariantIndex: 0
        property int selectedVariantCount: 1
        property double intervalSeconds: 0.8
        property double minIntervalSeconds: 0.2
        property double maxIntervalSeconds: 5.0
        property double intervalStepSeconds: 0.1
        property var calls: []
        function record(c) { calls = calls.concat([c]) }
        function selectFamily(f) { record("select:" + f); selectedFamily = f; return true }
        function requestPreview(f) { record("preview:" + f); return true }
        function setIntervalSeconds(s) { record("interval:" + s.toFixed(1)) }
        function stopPreview() { record("stop") }
        function cancel() { record("cancel") }
        function confirm() { record("confirm") }
        function applyToAll() { record("applyAll") }
    }

    Item {
        id: frame
        anchors.fill: parent
        TransitionSheet {
            id: sheet
            width: frame.width
            vm: fakeVm
            open: true
            slideMs: 0
        }
    }

    TestCase {
        name: "TransitionSheet"
        when: windowShown

        function part(name) {
            const item = findChild(sheet, name)
            verify(item !== null, "no item " + name)
            return item
        }

        function init() {
            fakeVm.mode = 0
            fakeVm.selectedFamily = 0
            fakeVm.calls = []
            sheet.open = true
        }

        function test_tilesPerMode_data() {
            return [
                { tag: "cross", mode: 0, tiles: 21, applyAll: true },
                { tag: "head", mode: 1, tiles: 5, applyAll: false },
                { tag: "tail", mode: 2, tiles: 5, applyAll: false }
            ]
        }

        function test_tilesPerMode(data) {
            fakeVm.mode = data.mode
            compare(sheet.families.length, data.tiles)
            compare(findChild(sheet, "transitionTile11") !== null, data.mode === 0, "Zoom 1 only at junctions")
            verify(findChild(sheet, "transitionTile9") !== null)
            compare(part("transitionApplyAll").visible, data.applyAll)
        }

        function test_tileClickPicksThenPreviews() {
            mouseClick(part("transitionTile13"))
            compare(fakeVm.calls, ["select:13", "preview:13"])
        }

        function test_sliderWritesOnceOnReleaseWithAFamily() {
            const slider = part("transitionDurationSlider")
            verify(!slider.enabled, "no family: no duration")
            fakeVm.selectedFamily = 1
            verify(slider.enabled)
            mousePress(slider, slider.width * 0.5, slider.height / 2)
            mouseMove(slider, slider.width * 0.6, slider.height / 2)
            compare(fakeVm.calls, [])
            mouseRelease(slider, slider.width * 0.6, slider.height / 2)
            compare(fakeVm.calls.length, 1)
            verify(fakeVm.calls[0].startsWith("interval:"))
            // The stored value shows again after the gesture.
            fakeVm.intervalSeconds = 1.5
            compare(slider.value, 1.5)
        }

        function test_buttonsAndClosing() {
            mouseClick(part("transitionCancel"))
            mouseClick(part("transitionApplyAll"))
            mouseClick(part("transitionConfirm"))
            compare(fakeVm.calls, ["cancel", "applyAll", "confirm"])
            fakeVm.calls = []
            sheet.open = false
            compare(fakeVm.calls, ["stop"])
        }
    }
}
