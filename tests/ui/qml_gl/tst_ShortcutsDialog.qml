import QtQuick
import QtQuick.Controls
import QtTest
import JX

Item {
    id: host
    width: 400
    height: 300

    Window {
        id: tallHost
        x: 40
        y: 20
        width: 1200
        height: 1000
        visible: true
        color: "#101010"
    }

    Window {
        id: shortHost
        x: 100
        y: 50
        width: 1001
        height: 700
        visible: true
        color: "#101010"
    }

    ShortcutsDialog { id: dialog; hostWindow: tallHost }
    ShortcutsDialog { id: shortDialog; hostWindow: shortHost }
    ShortcutsDialog { id: hostless }

    TestCase {
        name: "ShortcutsDialog"
        when: windowShown

        function part(name, target) {
            const item = findChild((target || dialog).contentItem, name)
            verify(item !== null, "no item " + name)
            return item
        }

        function rowsOf(column) {
            const rows = []
            for (let i = 0; i < column.children.length; ++i) {
                const child = column.children[i]
                if (child.label !== undefined && child.keys !== undefined)
                    rows.push(child)
            }
            return rows
        }

        function show(d) {
            d.open()
            tryCompare(d, "visible", true, 5000)
            waitForItemPolished(findChild(d.contentItem, "columns"))
        }

        function hide(d) {
            d.close()
            tryCompare(d, "visible", false, 5000)
            tryVerify(() => ModalDialogCounter._holders.indexOf(d) < 0, 5000)
        }

        function cleanup() {
            for (const d of [dialog, shortDialog, hostless])
                if (d.visible)
                    hide(d)
            ModalDialogCounter.setOpen(host, false)
        }

        function test_heightFollowsHost_data() {
            return [
                { tag: "tall host", d: dialog, height: 720, scroll: 576 },
                { tag: "short host", d: shortDialog, height: 630, scroll: 486 },
                { tag: "no host", d: hostless, height: 720, scroll: 576 }
            ]
        }

        function test_heightFollowsHost(data) {
            show(data.d)
            compare(data.d.width, 897)
            compare(data.d.minimumWidth, 897)
            compare(data.d.maximumWidth, 897)
            compare(data.d.height, data.height)
            compare(findChild(data.d.contentItem, "scrollArea").height, data.scroll)
        }

        function test_shortHostScrollsTheTimelineCardOnly() {
            show(shortDialog)
            const scroller = part("scrollArea", shortDialog)
            compare(scroller.contentHeight, 576)
            compare(scroller.contentHeight - scroller.height, 90)
            mouseClick(part("tabOther", shortDialog))
            tryCompare(part("card", shortDialog), "height", 216, 5000)
            verify(scroller.contentHeight <= scroller.height)
        }

        function test_centredOnHostOnce() {
            show(shortDialog)
            compare(shortDialog.x, shortHost.x + Math.round((1001 - 897) / 2))
            compare(shortDialog.y, shortHost.y + Math.round((700 - 630) / 2))
            compare(shortDialog.transientParent, shortHost)
        }

        function test_tabsSwitchWithoutResizing() {
            show(dialog)
            const before = Qt.rect(dialog.x, dialog.y, dialog.width, dialog.height)
            mouseClick(part("tabOther"))
            compare(dialog.activeTabIndex, 1)
            compare(Qt.rect(dialog.x, dialog.y, dialog.width, dialog.height), before)
            mouseClick(part("tabTimeline"))
            compare(dialog.activeTabIndex, 0)
            compare(Qt.rect(dialog.x, dialog.y, dialog.width, dialog.height), before)
        }

        function test_everyOpeningStartsOnTimeline() {
            show(dialog)
            mouseClick(part("tabOther"))
            tryCompare(dialog, "visibility", Window.Windowed, 5000)
            dialog.requestActivate()
            tryCompare(dialog, "active", true, 5000)
            windowKeys.click(dialog, Qt.Key_Escape)
            tryCompare(dialog, "visible", false, 5000)
            show(dialog)
            compare(dialog.activeTabIndex, 0)
        }

        function test_closeButtonCloses() {
            show(dialog)
            mouseClick(part("closeButton"))
            tryCompare(dialog, "visible", false, 5000)
        }

        function test_tables_data() {
            return [
                { tag: "timeline", tab: 0, left: 14, right: 12, height: 576 },
                { tag: "other", tab: 1, left: 5, right: 2, height: 216 }
            ]
        }

        function test_tables(data) {
            show(dialog)
            dialog.activeTabIndex = data.tab
            tryCompare(part("card"), "height", data.height, 5000)
            compare(rowsOf(part("leftColumn")).length, data.left)
            compare(rowsOf(part("rightColumn")).length, data.right)
            const divider = part("divider")
            verify(divider.visible)
            compare(divider.height, Math.max(part("leftColumn").height, part("rightColumn").height))
        }

        function test_rowsShowStrippedLabelsAndCaps_data() {
            return [
                { tag: "split", tab: 0, side: "left", row: 0, label: "Split", keys: ["Ctrl", "B"] },
                { tag: "keyframes", tab: 0, side: "left", row: 4, label: "Add Keyframe / Remove Keyframe", keys: ["="] },
                { tag: "frame back", tab: 0, side: "left", row: 6, label: "Frame Back", keys: ["\u2190"] },
                { tag: "fx", tab: 0, side: "left", row: 13, label: "FX", keys: ["Ctrl", "F"] },
                { tag: "play pause", tab: 0, side: "right", row: 0, label: "Play / Pause", keys: ["Space"] },
                { tag: "zoom to fit", tab: 0, side: "right", row: 9, label: "Zoom to Fit", keys: ["Ctrl", "0"] },
                { tag: "redo", tab: 0, side: "right", row: 11, label: "Redo", keys: ["Ctrl", "Shift", "Z"] },
                { tag: "back", tab: 1, side: "left", row: 1, label: "Back", keys: ["Ctrl", "W"] },
                { tag: "shortcuts", tab: 1, side: "left", row: 3, label: "Shortcuts", keys: ["Ctrl", "/"] },
                { tag: "done", tab: 1, side: "right", row: 1, label: "Done", keys: ["Return"] }
            ]
        }

        function test_rowsShowStrippedLabelsAndCaps(data) {
            show(dialog)
            dialog.activeTabIndex = data.tab
            const row = rowsOf(part(data.side + "Column"))[data.row]
            compare(row.label, data.label)
            compare(row.keys.length, data.keys.length)
            for (let i = 0; i < data.keys.length; ++i)
                compare(row.keys[i], data.keys[i])
            compare(row.width, 400)
            compare(row.height, 24)
        }

        function test_longLabelIsElidedBeforeTheCaps() {
            show(dialog)
            const row = rowsOf(part("leftColumn"))[0]
            const label = findChild(row, "rowLabel")
            const caps = findChild(row, "keyCaps")
            compare(label.x, 8)
            compare(caps.x + caps.width, 400 - 8)
            compare(label.x + label.width, caps.x - 12)
            compare(label.elide, Text.ElideRight)
        }

        function test_modalFlagWhileShown() {
            verify(!EditorSession.hasModalDialogOpen)
            show(dialog)
            verify(EditorSession.hasModalDialogOpen)
            hide(dialog)
            verify(!EditorSession.hasModalDialogOpen)
        }

        // A window opened over another must not re-enable the editor's
        // shortcuts when it closes first.
        function test_nestedModalsKeepTheFlagUntilTheLastCloses() {
            show(dialog)
            show(shortDialog)
            compare(ModalDialogCounter.openCount, 2)
            hide(shortDialog)
            verify(EditorSession.hasModalDialogOpen, "the outer window is still shown")
            ModalDialogCounter.setOpen(host, true)
            hide(dialog)
            verify(EditorSession.hasModalDialogOpen, "another holder keeps it")
            ModalDialogCounter.setOpen(host, false)
            ModalDialogCounter.setOpen(host, false)
            verify(!EditorSession.hasModalDialogOpen)
            compare(ModalDialogCounter.openCount, 0, "a second release does not go below zero")
        }

        function test_destroyedWhileShownReleasesTheFlag() {
            const component = Qt.createComponent("qrc:/qt/qml/JX/ShortcutsDialog.qml")
            compare(component.status, Component.Ready, component.errorString())
            const extra = component.createObject(null, { hostWindow: tallHost })
            show(extra)
            verify(EditorSession.hasModalDialogOpen)
            extra.destroy()
            tryVerify(() => !EditorSession.hasModalDialogOpen, 5000)
        }

        function test_withoutHostNoTransientParentOrCentring() {
            const component = Qt.createComponent("qrc:/qt/qml/JX/ShortcutsDialog.qml")
            const lone = component.createObject(null)
            show(lone)
            compare(lone.transientParent, null)
            compare(lone.height, 720)
            hide(lone)
            lone.destroy()
        }

        // 24 padding, 24 header, 20, 32 tab bar, 20, then the card 24 px in
        // from each side: 897 = 24 + 849 + 24.
        function test_screenshotGeometry_data() {
            return [
                { tag: "timeline", tab: 0, cardHeight: 576 },
                { tag: "other", tab: 1, cardHeight: 216 }
            ]
        }

        function test_screenshotGeometry(data) {
            show(dialog)
            dialog.activeTabIndex = data.tab
            tryCompare(part("card"), "height", data.cardHeight, 5000)
            waitForItemPolished(part("columns"))
            const root = dialog.contentItem
            const card = part("card").mapToItem(root, 0, 0)
            compare(card.x, 24)
            compare(card.y, 120)
            compare(part("card").width, 849)
            const header = part("header").mapToItem(root, 0, 0)
            compare(header.y, 24)
            const close = part("closeButton").mapToItem(root, 0, 0)
            compare(close.x, 897 - 24 - 20)
            compare(close.y, 24 + 2)
            const track = part("tabTrack").mapToItem(root, 0, 0)
            compare(track.x, 24)
            compare(part("tabTrack").width, part("tabTimeline").width + part("tabOther").width + 4 + 4)
            const left = part("leftColumn").mapToItem(part("card"), 0, 0)
            compare(left.x, 0)
            compare(left.y, 16)
            const right = part("rightColumn").mapToItem(part("card"), 0, 0)
            compare(right.x, 400 + 24 + 1 + 24)

            // The window is grabbed once the window system has exposed it.
            tryVerify(() => grabImage(root).width === 897, 5000)
            const shot = grabImage(root)
            compare(shot.width, 897)
            compare(shot.height, 720)
            shot.save(screenshotDir + "/shortcuts_" + data.tag + ".png")
            verify(Qt.colorEqual(shot.pixel(10, 300), Theme.cutoutTaskPopoverBg), "window background")
            verify(Qt.colorEqual(shot.pixel(24 + 200, 120 + 4), Theme.shortcutsContentCardBg), "card fill")
            verify(Qt.colorEqual(shot.pixel(24 + 424, 120 + 30), Theme.cutoutStopButtonBorder), "divider")
            const activePill = part(data.tab === 0 ? "tabTimeline" : "tabOther").mapToItem(root, 0, 0)
            verify(Qt.colorEqual(shot.pixel(activePill.x + 3, activePill.y + 3), Theme.shortcutsTabActiveBg),
                   "active pill")
        }
    }
}
