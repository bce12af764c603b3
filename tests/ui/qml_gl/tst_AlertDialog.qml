import QtQuick
import QtQuick.Controls
import QtTest
import JX

Item {
    id: host
    width: 1280
    height: 800

    AlertDialog {
        id: normal
        titleText: "Delete this project?"
        messageText: "It moves to the trash. <a href=\"https://example.org/help\">Learn more</a>"
        cancelText: i18n.tr("button.cancel")
        showCheckbox: true
        checkboxText: "Do not show again"

        // What the handlers can still see when they run.
        property var seenAtAccept: null
        property var seenAtCancel: null
        onAccepted: seenAtAccept = { visible: visible, checked: checkboxChecked }
        onCancelled: seenAtCancel = { visible: visible, checked: checkboxChecked }
    }

    AlertDialog {
        id: warning
        warningMode: true
        n: "The folder cannot be written. Choose another folder for your projects."
        messageText: "ignored in warning mode"
        okText: "ignored"
        cancelText: "ignored too"
    }

    ProjectActionDialog {
        id: projectAction
        titleText: "Move to trash?"
    }

    SignalSpy { id: acceptedSpy; target: normal; signalName: "accepted" }
    SignalSpy { id: cancelledSpy; target: normal; signalName: "cancelled" }
    SignalSpy { id: linkSpy; target: normal; signalName: "linkActivated" }
    SignalSpy { id: warningAcceptedSpy; target: warning; signalName: "accepted" }
    SignalSpy { id: confirmedSpy; target: projectAction; signalName: "confirmed" }

    TestCase {
        name: "AlertDialog"
        when: windowShown

        function part(popup, name) {
            const item = findChild(popup.contentItem, name)
            verify(item !== null, "no item " + name)
            return item
        }

        function openAndWait(popup) {
            popup.open()
            tryCompare(popup, "opened", true, 5000)
        }

        function closeAndWait(popup) {
            popup.close()
            tryCompare(popup, "visible", false, 5000)
        }

        function init() {
            acceptedSpy.clear()
            cancelledSpy.clear()
            linkSpy.clear()
            warningAcceptedSpy.clear()
            confirmedSpy.clear()
            normal.closePolicy = Popup.CloseOnEscape | Popup.CloseOnPressOutside
            normal.seenAtAccept = null
            normal.seenAtCancel = null
        }

        function cleanup() {
            for (const p of [normal, warning, projectAction]) {
                if (p.visible)
                    closeAndWait(p)
            }
        }

        function test_buttonsSignalBeforeClosing_data() {
            return [
                { tag: "ok", button: "okButton", spy: acceptedSpy, other: cancelledSpy, seen: "seenAtAccept" },
                { tag: "cancel", button: "cancelButton", spy: cancelledSpy, other: acceptedSpy, seen: "seenAtCancel" }
            ]
        }

        function test_buttonsSignalBeforeClosing(data) {
            openAndWait(normal)
            mouseClick(part(normal, "checkHitArea"))
            verify(normal.checkboxChecked)
            mouseClick(part(normal, data.button))
            compare(data.spy.count, 1)
            compare(data.other.count, 0)
            // The handler ran while the card was open and could read the box.
            compare(normal[data.seen].visible, true)
            compare(normal[data.seen].checked, true)
            tryCompare(normal, "visible", false, 5000)
        }

        function test_dismissalClosesWithoutSignals_data() {
            return [
                { tag: "escape", escape: true },
                { tag: "press outside", escape: false }
            ]
        }

        function test_dismissalClosesWithoutSignals(data) {
            openAndWait(normal)
            if (data.escape)
                keyClick(Qt.Key_Escape)
            else
                mouseClick(host, 10, 10)
            tryCompare(normal, "visible", false, 5000)
            compare(acceptedSpy.count, 0)
            compare(cancelledSpy.count, 0)
        }

        function test_escapeOnlyPolicyIgnoresOutsidePress() {
            normal.closePolicy = Popup.CloseOnEscape
            openAndWait(normal)
            mouseClick(host, 10, 10)
            verify(normal.visible)
            keyClick(Qt.Key_Escape)
            tryCompare(normal, "visible", false, 5000)
        }

        function test_returnDoesNotActivateButtons() {
            openAndWait(normal)
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Enter)
            keyClick(Qt.Key_Space)
            verify(normal.visible)
            compare(acceptedSpy.count, 0)
        }

        function test_checkboxResetsOnEveryOpening() {
            openAndWait(normal)
            mouseClick(part(normal, "checkHitArea"))
            verify(normal.checkboxChecked)
            closeAndWait(normal)
            verify(normal.checkboxChecked, "closing keeps the state for the caller")
            openAndWait(normal)
            verify(!normal.checkboxChecked)
        }

        function test_checkboxStateKeptWithoutCheckRow() {
            warning.checkboxChecked = true
            openAndWait(warning)
            verify(warning.checkboxChecked)
            closeAndWait(warning)
            warning.checkboxChecked = false
        }

        function test_checkRowReactsOnlyOnCircleAndLabel() {
            openAndWait(normal)
            const row = part(normal, "checkRow")
            const label = part(normal, "checkLabel")
            mouseClick(row, label.x + label.width + 30, 19)
            verify(!normal.checkboxChecked, "the rest of the row does not react")
            mouseClick(label)
            verify(normal.checkboxChecked)
            mouseClick(part(normal, "checkCircle"))
            verify(!normal.checkboxChecked)
        }

        function test_linkIsForwardedNotOpened() {
            openAndWait(normal)
            const message = part(normal, "messageLabel")
            let hit = null
            for (let y = 1; y < message.height && !hit; y += 2)
                for (let x = 1; x < message.width && !hit; x += 3)
                    if (message.linkAt(x, y) !== "")
                        hit = { x: x, y: y }
            verify(hit !== null, "the message shows a link")
            mouseClick(message, hit.x, hit.y)
            compare(linkSpy.count, 1)
            compare(linkSpy.signalArguments[0][0], "https://example.org/help")
            verify(normal.visible, "a link click leaves the dialog open")
            compare(urlOpener.opened.length, 0)
        }

        function test_buttonWidthFollowsLabel_data() {
            return [
                { tag: "short label keeps 72", ok: "OK", minimum: true },
                { tag: "long label widens", ok: "Move the project to the trash now", minimum: false }
            ]
        }

        function test_buttonWidthFollowsLabel(data) {
            normal.okText = data.ok
            openAndWait(normal)
            const ok = part(normal, "okButton")
            const cancel = part(normal, "cancelButton")
            if (data.minimum)
                compare(ok.width, 72)
            else
                verify(ok.width > 72)
            const card = normal.contentItem
            compare(card.width - (ok.x + ok.width), 20, "OK sits 20 px from the right edge")
            compare(ok.x - (cancel.x + cancel.width), 8, "Cancel sits 8 px left of OK")
            compare(ok.height, 28)
            normal.okText = i18n.tr("button.ok")
        }

        function test_emptyCancelTextShowsOkAlone() {
            normal.cancelText = ""
            openAndWait(normal)
            verify(!part(normal, "cancelButton").visible)
            normal.cancelText = i18n.tr("button.cancel")
        }

        function test_backgroundFollowsMode() {
            verify(Qt.colorEqual(normal.bgColor, Theme.bgPanel))
            verify(Qt.colorEqual(warning.bgColor, "#26282D"))
        }

        function test_longTitleGrowsHeightNotWidth() {
            openAndWait(normal)
            const before = normal.height
            normal.titleText = "A very long title that needs several lines. ".repeat(6)
            tryVerify(() => normal.height > before, 5000)
            compare(normal.width, 420)
            normal.titleText = "Delete this project?"
        }

        function test_projectActionDialogCarriesTheId() {
            projectAction.openFor("p-41")
            tryCompare(projectAction, "opened", true, 5000)
            mouseClick(part(projectAction, "okButton"))
            compare(confirmedSpy.count, 1)
            compare(confirmedSpy.signalArguments[0][0], "p-41")

            projectAction.openFor("p-42")
            tryCompare(projectAction, "opened", true, 5000)
            mouseClick(part(projectAction, "cancelButton"))
            tryCompare(projectAction, "visible", false, 5000)
            compare(confirmedSpy.count, 1, "Cancel confirms nothing")
            compare(projectAction._pendingProjectId, "p-42")
        }

        function test_projectActionDialogShowsCancelByDefault() {
            projectAction.openFor("p-1")
            tryCompare(projectAction, "opened", true, 5000)
            compare(part(projectAction, "cancelButton").visible, true)
            projectAction.cancelText = ""
            compare(part(projectAction, "cancelButton").visible, false)
            projectAction.cancelText = i18n.tr("button.cancel")
        }

        // Normal mode laid out as the card's parts add up: 20 top, title,
        // 12, message, check row 30, 12, buttons 28, 20; centred on the window.
        function test_normalModeGeometry() {
            normal.messageText = "It moves to the trash."
            openAndWait(normal)
            waitForItemPolished(normal.contentItem)
            const title = part(normal, "titleLabel")
            const message = part(normal, "messageLabel")
            const ok = part(normal, "okButton")
            const circle = part(normal, "checkCircle")
            compare(normal.width, 420)
            compare(title.width, 380)
            compare(message.width, 380)
            compare(normal.x, Math.round((host.width - 420) / 2), "centred horizontally")
            fuzzyCompare(normal.y, (host.height - normal.height) / 2, 1)
            const expected = 20 + title.height + 12 + message.height + 30 + 12 + 28 + 20
            fuzzyCompare(normal.height, expected, 1)
            const circleInCard = circle.mapToItem(normal.contentItem, 0, 0)
            compare(circleInCard.x, 20)
            const okInCard = ok.mapToItem(normal.contentItem, 0, 0)
            fuzzyCompare(okInCard.y, normal.height - 20 - 28, 1)

            // grabImage crops by the item's parent-relative position, so take
            // the whole window and look where the card really is.
            mouseMove(host, 5, 5)
            const shot = grabImage(host)
            shot.save(screenshotDir + "/alert_normal.png")
            const okInWindow = ok.mapToItem(host, 0, 0)
            verify(Qt.colorEqual(shot.pixel(okInWindow.x + 5, okInWindow.y + 14), Theme.accent),
                   "OK's accent fill where the layout puts it")
            const cardInWindow = normal.contentItem.mapToItem(host, 0, 0)
            verify(Qt.colorEqual(shot.pixel(cardInWindow.x + 210, cardInWindow.y + 5), Theme.bgPanel),
                   "the card's fill")
            normal.messageText = "It moves to the trash. <a href=\"https://example.org/help\">Learn more</a>"
        }

        // Warning mode: 24 + icon 64 + 12 + body + 24, 12, "Got it" 46, 20.
        function test_warningModeGeometry() {
            openAndWait(warning)
            waitForItemPolished(warning.contentItem)
            const icon = part(warning, "warningIcon")
            const body = part(warning, "warningBody")
            const gotIt = part(warning, "gotItButton")
            compare(warning.width, 406)
            verify(!part(warning, "titleBlock").visible)
            verify(!part(warning, "buttonRow").visible)
            verify(!part(warning, "checkRow").visible)
            compare(icon.width, 64)
            compare(icon.height, 64)
            const iconInCard = icon.mapToItem(warning.contentItem, 0, 0)
            compare(iconInCard.x, (406 - 64) / 2)
            compare(iconInCard.y, 24)
            compare(body.width, 366)
            compare(gotIt.width, 366)
            compare(gotIt.height, 46)
            const gotItInCard = gotIt.mapToItem(warning.contentItem, 0, 0)
            compare(gotItInCard.x, 20)
            const expected = 24 + 64 + 12 + body.height + 24 + 12 + 46 + 20
            fuzzyCompare(warning.height, expected, 1)
            fuzzyCompare(gotItInCard.y, warning.height - 20 - 46, 1)
            compare(icon.status, Image.Ready)

            mouseMove(host, 5, 5)
            const shot = grabImage(host)
            shot.save(screenshotDir + "/alert_warning.png")
            const iconInWindow = icon.mapToItem(host, 0, 0)
            verify(Qt.colorEqual(shot.pixel(iconInWindow.x + 22, iconInWindow.y + 48), "#FFCC01"),
                   "the warning triangle fills its box")
            const gotItInWindow = gotIt.mapToItem(host, 0, 0)
            verify(Qt.colorEqual(shot.pixel(gotItInWindow.x + 10, gotItInWindow.y + 23), Theme.accent))
            const cardInWindow = warning.contentItem.mapToItem(host, 0, 0)
            verify(Qt.colorEqual(shot.pixel(cardInWindow.x + 5, cardInWindow.y + 12), "#26282D"))

            mouseClick(gotIt)
            compare(warningAcceptedSpy.count, 1)
            tryCompare(warning, "visible", false, 5000)
        }
    }
}
