import QtQuick
import QtQuick.Controls
import QtTest
import JX

// The cutout sheet over a recording stand-in of its view model: the
// on/off tiles, the matte sliders only while the cutout is on and no matting
// runs, the outline tab with the sliders its style allows, and the buttons.
Item {
    id: host
    width: 900
    height: 304

    QtObject {
        id: fakeVm
        property bool isOpen: true
        property bool enabled: false
        property bool matting: false
        property int feather: 0
        property int expand: 0
        property int strokeType: 0
        property int strokeSize: 0
        property int strokeDistance: 0
        property int strokeOpacity: 100
        property string strokeColor: "FFFFFF"
        property int strokeSizeMin: 0
        property int strokeSizeMax: 100
        property int strokeDistanceMin: 0
        property int strokeDistanceMax: 100
        property bool strokeSizeAdjustable: false
        property bool strokeDistanceAdjustable: false
        property var calls: []
        function record(c) { calls = calls.concat([c]) }
        function setEnabled(on) { record("enabled:" + on); enabled = on }
        function setFeather(v) { record("feather:" + v) }
        function setExpand(v) { record("expand:" + v) }
        function setStrokeType(t) { record("stroke:" + t); strokeType = t; strokeSizeAdjustable = t === 1 }
        function setStrokeSize(v) { record("size:" + v) }
        function setStrokeDistance(v) { record("distance:" + v) }
        function setStrokeOpacity(v) { record("opacity:" + v) }
        function setStrokeColor(c) { record("color:" + c) }
        function cancel() { record("cancel") }
        function confirm() { record("confirm") }
    }

    CutoutSheet {
        id: sheet
        width: host.width
        height: host.height
        vm: fakeVm
        open: true
        slideMs: 0
    }

    TestCase {
        name: "CutoutSheet"
        when: windowShown

        function part(name) {
            const item = findChild(sheet, name)
            verify(item !== null, "no item " + name)
            return item
        }

        function init() {
            fakeVm.enabled = false
            fakeVm.matting = false
            fakeVm.strokeType = 0
            fakeVm.strokeSizeAdjustable = false
            fakeVm.calls = []
            sheet.outlineTab = false
        }

        function test_matteSlidersFollowTheSwitch() {
            verify(!part("cutoutFeather").enabled)
            mouseClick(part("cutoutTabOutline"))
            verify(!sheet.outlineTab, "no outline without a cutout")
            mouseClick(part("cutoutOn"))
            compare(fakeVm.calls, ["enabled:true"])
            verify(part("cutoutFeather").enabled)
            fakeVm.matting = true
            verify(!part("cutoutFeather").enabled, "no matte edits while matting")
            fakeVm.matting = false
            const slider = part("cutoutFeatherSlider")
            mousePress(slider, slider.width * 0.1, slider.height / 2)
            mouseRelease(slider, slider.width * 0.5, slider.height / 2)
            compare(fakeVm.calls.length, 2)
            verify(fakeVm.calls[1].startsWith("feather:"))
        }

        function test_outlineTabShowsWhatTheStyleAllows() {
            fakeVm.enabled = true
            mouseClick(part("cutoutTabOutline"))
            verify(sheet.outlineTab)
            verify(!part("cutoutStrokeSize").visible)
            mouseClick(part("cutoutStroke1"))
            verify(part("cutoutStrokeSize").visible)
            verify(!part("cutoutStrokeDistance").visible)
            mouseClick(part("cutoutColorFF3B30"))
            mouseClick(part("cutoutCancel"))
            mouseClick(part("cutoutConfirm"))
            compare(fakeVm.calls, ["stroke:1", "color:FF3B30", "cancel", "confirm"])
        }
    }
}
