import QtQuick
import QtTest
import JX

// The FX sheet over the real view model and session: a tile click gives the
// slice its effect at once, ✓ keeps the sheet's edits as one undo entry, ✕
// gives the slice back what it had when the sheet opened.
Item {
    id: host
    width: 900
    height: 330

    property var fixture: viewModels.newFxSheetFixture()

    FxPanel {
        id: sheet
        width: host.width
        height: host.height
        vm: host.fixture.vm
        slideMs: 0
    }

    TestCase {
        name: "FxPanelSession"
        when: windowShown

        readonly property string spin01: "E727A8C88E83D6DDFA1C3C70AB4B0C22"
        readonly property string spin02: "A605EF8698A3B68DBB751F960C69D30C"

        function part(name) {
            const item = findChild(sheet, name)
            verify(item !== null, "no item " + name)
            return item
        }

        function test_clicksPickConfirmAndCancel() {
            const vm = host.fixture.vm
            const before = host.fixture.undoCount()
            vm.openForUuid("v1")
            verify(sheet.enabled)
            compare(part("fxIndex").text, "1/2")

            mouseClick(part("fxTile_" + spin01))
            compare(host.fixture.fxKey("v1"), spin01)
            compare(vm.selectedKey, spin01)
            verify(part("fxWindow").visible)
            mouseClick(part("fxConfirm"))
            verify(!vm.isOpen)
            compare(host.fixture.undoCount(), before + 1)

            vm.openForUuid("v1")
            tryCompare(sheet, "_selectedKey", spin01)
            mouseClick(part("fxTile_" + spin02))
            compare(host.fixture.fxKey("v1"), spin02)
            mouseClick(part("fxCancel"))
            verify(!vm.isOpen)
            compare(host.fixture.fxKey("v1"), spin01)
            compare(host.fixture.undoCount(), before + 1)
        }

        // A stored loop longer than the window is capped while the sheet is
        // open; cancel rolls the cap back too and the sheet adds nothing.
        function test_cancelRollsBackWithoutTheSheetWritingAgain() {
            const vm = host.fixture.vm
            host.fixture.storeFx("v2", "20250728_move_scene_up", 2.0, 4.0)
            const before = host.fixture.undoCount()
            vm.openForUuid("v2")
            compare(vm.periodSeconds, 2)
            mouseClick(part("fxCancel"))
            verify(!vm.isOpen)
            compare(host.fixture.fxLoopSeconds("v2"), 4)
            compare(host.fixture.undoCount(), before)
        }
    }
}
