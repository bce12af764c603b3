import QtQuick
import QtQuick.Controls
import QtTest
import JX

Item {
    id: host
    width: 1000
    height: 700

    InputDialog {
        id: dialog
        titleText: "New Library"
        okText: i18n.tr("button.done")
        property bool validate: false
        acceptEnabled: validate ? inputText.trim().length > 0 : true
        property bool visibleAtAccept: false
        onAccepted: visibleAtAccept = visible
    }

    SignalSpy { id: acceptedSpy; target: dialog; signalName: "accepted" }

    TestCase {
        name: "InputDialog"
        when: windowShown

        function typeText(text) {
            for (const ch of text)
                keyClick(ch)
        }

        function part(name) {
            const item = findChild(dialog.contentItem, name)
            verify(item !== null, "no item " + name)
            return item
        }

        function openWith(text) {
            dialog.inputText = text
            dialog.open()
            tryCompare(dialog, "opened", true, 5000)
        }

        function init() {
            acceptedSpy.clear()
            dialog.validate = false
            dialog.acceptEnabled = Qt.binding(() => dialog.validate ? dialog.inputText.trim().length > 0 : true)
            dialog.hintText = ""
            dialog.cancelText = i18n.tr("button.cancel")
        }

        function cleanup() {
            if (dialog.visible) {
                dialog.close()
                tryCompare(dialog, "visible", false, 5000)
            }
        }

        function test_confirmPathsEmitTheTextAsTyped_data() {
            return [
                { tag: "confirm button", viaEnter: false },
                { tag: "enter in the field", viaEnter: true }
            ]
        }

        function test_confirmPathsEmitTheTextAsTyped(data) {
            openWith("")
            keyClick(Qt.Key_Space)
            typeText("My Album")
            keyClick(Qt.Key_Space)
            if (data.viaEnter)
                keyClick(Qt.Key_Return)
            else
                mouseClick(part("confirmButton"))
            compare(acceptedSpy.count, 1)
            compare(acceptedSpy.signalArguments[0][0], " My Album ")
            verify(dialog.visibleAtAccept, "handlers run while the popup is open")
            tryCompare(dialog, "visible", false, 5000)
        }

        function test_gateBlocksBothConfirmPaths() {
            dialog.acceptEnabled = false
            openWith("name")
            const confirm = part("confirmButton")
            compare(confirm.opacity, 0.4)
            mouseMove(confirm, 10, 10)
            verify(!confirm.hovered, "no hover look while disabled")
            mouseClick(confirm)
            keyClick(Qt.Key_Return)
            dialog.submit()
            compare(acceptedSpy.count, 0)
            verify(dialog.visible)
            mouseClick(part("cancelButton"))
            tryCompare(dialog, "visible", false, 5000)
            compare(acceptedSpy.count, 0)
        }

        function test_gateBoundToTrimmedText() {
            dialog.validate = true
            openWith("   ")
            keyClick(Qt.Key_End)
            verify(!dialog.acceptEnabled)
            keyClick(Qt.Key_A)
            verify(dialog.acceptEnabled)
            compare(part("confirmButton").opacity, 1.0)
        }

        function test_dismissalKeepsTheTypedText_data() {
            return [
                { tag: "escape", how: "escape" },
                { tag: "outside press", how: "outside" },
                { tag: "cancel", how: "cancel" }
            ]
        }

        function test_dismissalKeepsTheTypedText(data) {
            openWith("")
            typeText("draft")
            if (data.how === "escape")
                keyClick(Qt.Key_Escape)
            else if (data.how === "outside")
                mouseClick(host, 5, 5)
            else
                mouseClick(part("cancelButton"))
            tryCompare(dialog, "visible", false, 5000)
            compare(acceptedSpy.count, 0)
            dialog.open()
            tryCompare(dialog, "opened", true, 5000)
            compare(dialog.inputText, "draft")
        }

        function test_openingSelectsThePrefilledText() {
            openWith("Old Name")
            const field = part("inputField")
            tryCompare(field, "activeFocus", true, 5000)
            compare(field.selectedText, "Old Name")
            verify(Qt.colorEqual(part("fieldBox").border.color, Theme.accent))
            typeText("New")
            compare(dialog.inputText, "New")
        }

        function test_fieldBorderFollowsFocus() {
            openWith("x")
            const field = part("inputField")
            tryCompare(field, "activeFocus", true, 5000)
            verify(Qt.colorEqual(part("fieldBox").border.color, Theme.accent))
            field.focus = false
            verify(Qt.colorEqual(part("fieldBox").border.color, Theme.borderSecondary))
        }

        function test_hintRowGrowsAndShrinksTheCard() {
            openWith("x")
            waitForItemPolished(dialog.contentItem)
            const before = dialog.height
            dialog.hintText = "A library with this name exists."
            tryVerify(() => dialog.height > before, 5000)
            const hint = part("hintLabel")
            fuzzyCompare(dialog.height, before + hint.height + 12, 1)
            dialog.hintText = ""
            tryCompare(dialog, "height", before, 5000)
            compare(dialog.width, 360)
        }

        function test_emptyCancelTextStillCloses() {
            dialog.cancelText = ""
            openWith("x")
            const cancel = part("cancelButton")
            verify(cancel.visible)
            compare(cancel.width, 72)
            mouseClick(cancel)
            tryCompare(dialog, "visible", false, 5000)
            compare(acceptedSpy.count, 0)
        }

        function test_rowsAre320Wide() {
            openWith("x")
            compare(part("fieldBox").width, 320)
            compare(part("titleLabel").width, 320)
            compare(part("fieldBox").height, 32)
        }
    }
}
