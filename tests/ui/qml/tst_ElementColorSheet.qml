import QtQuick
import QtTest
import JX

// The sticker colour sheet over a recording stand-in of its view model: a
// swatch previews its colour, the prompt shows only while apply-to-all is
// possible, the buttons commit, roll back, apply and dismiss, and a sheet
// torn down with an open session gives it up.
Item {
    id: host
    width: 900
    height: 270

    QtObject {
        id: fakeVm
        property bool isOpen: true
        property var documentColors: ["#112233", "#445566"]
        property string activeCurrent: "#FF0000"
        property string activeOriginal: "#FF0000"
        property bool canApplyToAll: false
        property var calls: []
        function record(c) { calls = calls.concat([c]) }
        function previewColor(h) { record("preview:" + h); activeCurrent = h }
        function confirm() { record("confirm") }
        function cancel() { record("cancel") }
        function applyColorToAll() { record("applyAll"); return true }
        function dismissApplyToAll() { record("dismiss") }
        function closeSession() { record("close"); isOpen = false }
    }

    Component {
        id: sheetComponent
        ElementColorSheet {
            width: host.width
            height: host.height
            vm: fakeVm
            open: true
            slideMs: 0
        }
    }

    TestCase {
        name: "ElementColorSheet"
        when: windowShown
        property var sheet: null

        function part(name) {
            const item = findChild(sheet, name)
            verify(item !== null, "no item " + name)
            return item
        }

        function init() {
            fakeVm.calls = []
            fakeVm.isOpen = true
            fakeVm.canApplyToAll = false
            sheet = createTemporaryObject(sheetComponent, host)
            verify(sheet !== null)
        }

        function test_swatchesPreviewAndButtons() {
            mouseClick(part("quickColor34C759"))
            compare(fakeVm.calls, ["preview:#34C759"])
            verify(!part("applyToAllPrompt").visible)
            fakeVm.canApplyToAll = true
            verify(part("applyToAllPrompt").visible)
            mouseClick(part("elementColorApplyAll"))
            mouseClick(part("elementColorDismiss"))
            mouseClick(part("elementColorCancel"))
            mouseClick(part("elementColorConfirm"))
            compare(fakeVm.calls.slice(1), ["applyAll", "dismiss", "cancel", "confirm"])
        }

        function test_tearDownGivesUpTheSession() {
            sheet.destroy()
            tryVerify(() => fakeVm.calls.indexOf("close") >= 0)
        }
    }
}
