import QtQuick
import QtQuick.Controls
import QtTest
import JX

Item {
    id: host
    width: 1000
    height: 700

    MediaImportProgressDialog { id: card }

    ImportProgressDialog { id: busyCard; busy: false }

    ImportCopyrightTipsDialog { id: tips; identifier: "media" }
    ImportCopyrightTipsDialog { id: audioTips; identifier: "audio" }

    TestCase {
        name: "ImportDialogs"
        when: windowShown

        readonly property var tracker: EditorSession.tracker()

        function part(popup, name) {
            const item = findChild(popup.contentItem, name)
            verify(item !== null, "no item " + name)
            return item
        }

        function endBatch() {
            if (tracker.active)
                tracker.cancel()
            tryCompare(card, "visible", false, 5000)
        }

        function cleanup() {
            endBatch()
            EditorSession.setTrackerAttached(true)
            busyCard.busy = false
            for (const p of [tips, audioTips])
                if (p.visible) {
                    p.close()
                    tryCompare(p, "visible", false, 5000)
                }
        }

        // The tracker sets the count and turns active in one change: the card
        // must see the full count at that moment and show at once.
        function test_severalFilesShowAtOnceWithTheFullCount() {
            tracker.beginBatch(3)
            verify(card.visible, "shown without the single-file delay")
            tryCompare(card, "opened", true, 5000)
            compare(part(card, "countLabel").text, "Importing materials 0/3")
        }

        function test_singleFileShowsAfterTheDelay() {
            const started = Date.now()
            tracker.beginBatch(1)
            verify(!card.visible)
            tryCompare(card, "visible", true, 5000)
            verify(Date.now() - started >= 200)
            compare(part(card, "countLabel").text, "Importing materials 0/1")
        }

        function test_quickSingleFileNeverShows() {
            tracker.beginBatch(1)
            tracker.finishItem(true)
            verify(!tracker.active)
            // Well past the delay: the stopped timer never fires for it.
            wait(400)
            verify(!card.visible)
        }

        function test_addingToASingleFileBatchKeepsItsDelay() {
            tracker.beginBatch(1)
            tracker.beginBatch(2)
            compare(tracker.totalCount, 3)
            tryCompare(card, "visible", true, 5000)
        }

        function test_finishedBatchHidesAtOnce() {
            tracker.beginBatch(2)
            tryCompare(card, "opened", true, 5000)
            tracker.finishItem(true)
            compare(part(card, "countLabel").text, "Importing materials 1/2")
            tracker.finishItem(false)
            verify(!card.visible)
        }

        function test_failuresDoNotAdvanceTheCount() {
            tracker.beginBatch(3)
            tracker.finishItem(false)
            tracker.finishItem(true)
            compare(part(card, "countLabel").text, "Importing materials 1/3")
        }

        function test_cancelPaths_data() {
            return [
                { tag: "cancel button", name: "cancelButton" },
                { tag: "close cross", name: "closeCross" }
            ]
        }

        function test_cancelPaths(data) {
            tracker.beginBatch(2)
            tryCompare(card, "opened", true, 5000)
            const calls = tracker.cancelCalls
            mouseClick(part(card, data.name))
            compare(tracker.cancelCalls, calls + 1)
            verify(!card.visible)
        }

        function test_escapeAndOutsidePressKeepTheCard() {
            tracker.beginBatch(2)
            tryCompare(card, "opened", true, 5000)
            keyClick(Qt.Key_Escape)
            mouseClick(host, 5, 5)
            verify(card.visible)
            verify(tracker.active)
        }

        function test_barFillStaysWithinTheTrack_data() {
            return [
                { tag: "over one", fraction: 1.7, share: 1 },
                { tag: "below zero", fraction: -0.3, share: 0 },
                { tag: "half", fraction: 0.5, share: 0.5 }
            ]
        }

        function test_barFillStaysWithinTheTrack(data) {
            tracker.beginBatch(2)
            tracker.reportFraction(data.fraction)
            const track = part(card, "barTrack")
            const fill = part(card, "barFill")
            tryCompare(fill, "width", track.width * data.share, 5000)
            compare(track.width, 320)
        }

        function test_firstLayoutJumpsLaterProgressAnimates() {
            tracker.beginBatch(2)
            tracker.reportFraction(0.5)
            const track = part(card, "barTrack")
            const fill = part(card, "barFill")
            compare(fill.width, track.width * 0.5, "no animation for the new batch's first layout")
            tryCompare(card, "_suppressFillBehavior", false, 5000)
            tracker.reportFraction(1)
            verify(fill.width < track.width, "later progress animates")
            tryCompare(fill, "width", track.width, 5000)
        }

        function test_withoutTrackerNothingShows() {
            EditorSession.setTrackerAttached(false)
            tracker.beginBatch(3)
            wait(400)
            verify(!card.visible)
            const calls = tracker.cancelCalls
            card._cancel()
            compare(tracker.cancelCalls, calls, "no tracker, nothing to cancel")
            EditorSession.setTrackerAttached(true)
            tracker.cancel()
        }

        function test_cardGeometryAndShadowedLook() {
            tracker.beginBatch(2)
            tryCompare(card, "opened", true, 5000)
            waitForItemPolished(card.contentItem)
            compare(card.width, 360)
            const cancel = part(card, "cancelButton")
            const cancelInCard = cancel.mapToItem(card.contentItem, 0, 0)
            compare(cancelInCard.x + cancel.width, 340)
            const shot = grabImage(host)
            shot.save(screenshotDir + "/media_import_progress.png")
            const cardInWindow = card.contentItem.mapToItem(host, 0, 0)
            verify(Qt.colorEqual(shot.pixel(cardInWindow.x + 5, cardInWindow.y + 40), Theme.bgPanel))
            // The shadow darkens the scrim just below the card.
            const below = shot.pixel(cardInWindow.x + 180, cardInWindow.y + card.height + 3)
            const scrim = shot.pixel(cardInWindow.x + 180, cardInWindow.y + card.height + 60)
            verify(below.r < scrim.r, "shadow below the card")
        }

        function test_busyCardFollowsBusy() {
            verify(!busyCard.visible)
            busyCard.busy = true
            tryCompare(busyCard, "opened", true, 5000)
            keyClick(Qt.Key_Escape)
            verify(busyCard.visible)
            busyCard.busy = false
            tryCompare(busyCard, "visible", false, 5000)
        }

        function test_tipsTexts() {
            tips.open()
            tryCompare(tips, "opened", true, 5000)
            compare(tips.titleText, "Import Tips")
            compare(tips.checkboxText, "Do not show again")
            verify(tips.messageText.indexOf("<a href=\"" + tips.termsOfUseUrl + "\">Terms of Use</a>") >= 0)
            verify(!part(tips, "cancelButton").visible)
            compare(tips.okText, "OK")
        }

        function test_tipsDismissOnlyWhenCheckedAndAccepted_data() {
            return [
                { tag: "checked and OK", check: true, ok: true, dismissed: ["media"] },
                { tag: "unchecked and OK", check: false, ok: true, dismissed: [] },
                { tag: "checked and Escape", check: true, ok: false, dismissed: [] }
            ]
        }

        function test_tipsDismissOnlyWhenCheckedAndAccepted(data) {
            const before = AppSettings.dismissed.length
            verify(before === 0 || data.tag !== "checked and OK")
            tips.open()
            tryCompare(tips, "opened", true, 5000)
            if (data.check)
                mouseClick(part(tips, "checkHitArea"))
            if (data.ok)
                mouseClick(part(tips, "okButton"))
            else
                keyClick(Qt.Key_Escape)
            tryCompare(tips, "visible", false, 5000)
            compare(AppSettings.dismissed.slice(before), data.dismissed)
            compare(AppSettings.shouldShowCopyrightTips("audio", false), true, "other families unaffected")
        }

        function test_termsLinkOpensInTheBrowserAndKeepsTheDialog() {
            audioTips.open()
            tryCompare(audioTips, "opened", true, 5000)
            const message = part(audioTips, "messageLabel")
            let hit = null
            for (let y = 1; y < message.height && !hit; y += 2)
                for (let x = 1; x < message.width && !hit; x += 3)
                    if (message.linkAt(x, y) !== "")
                        hit = { x: x, y: y }
            verify(hit !== null)
            const opened = urlOpener.opened.length
            mouseClick(message, hit.x, hit.y)
            tryCompare(urlOpener.opened, "length", opened + 1, 5000)
            compare(urlOpener.opened[opened], audioTips.termsOfUseUrl)
            verify(audioTips.visible)
        }
    }
}
