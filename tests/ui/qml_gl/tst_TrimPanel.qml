import QtQuick
import QtTest
import JX

// The trim sheet on the real trim view model over a real session with
// generated media: three main-track clips (a 10 s clip kept from 2 to 6 s,
// the same stretch reversed, a 3 s photo). The sheet stands in a 750 px wide
// clipped host, so the mask is 400 px wide from x 175.
Item {
    id: top
    width: 750
    height: 420

    property var fixture: null
    property var sheet: null
    property int wheelsBelow: 0

    // What lies under the sheet: it must never see the sheet's wheel events.
    MouseArea {
        anchors.fill: parent
        onWheel: top.wheelsBelow++
    }

    Item {
        id: host
        width: 750
        height: 300
        clip: true
    }

    Component {
        id: sheetComponent
        TrimPanel {}
    }

    TestCase {
        id: testCase
        name: "TrimPanel"
        when: windowShown

        function part(name) {
            const item = findChild(top.sheet, name)
            verify(item !== null, "no item " + name)
            return item
        }
        function vm() {
            return top.fixture.vm
        }
        function makeSheet() {
            top.sheet = createTemporaryObject(sheetComponent, host, { vm: vm() })
            verify(top.sheet !== null)
        }
        function open(uuid) {
            vm().openForUuid(uuid)
            verify(vm().isOpen, "the sheet did not open for " + uuid)
            tryCompare(top.sheet, "y", 0)
        }
        function pill(name) {
            return part(name)
        }
        function blankClick() {
            mouseClick(top.sheet, 4, 4)
        }
        function typeDuration(text) {
            const input = part("trimDurationInput")
            mouseClick(input)
            verify(input.activeFocus)
            for (const c of text)
                keyClick(c)
        }

        function init() {
            host.width = 750
            host.height = 300
            top.fixture = viewModels.newTrimSheetFixture()
            verify(top.fixture.ready, "the fixture's media or project could not be made")
            makeSheet()
        }
        function cleanup() {
            if (top.fixture && vm().isOpen)
                vm().cancel()
            top.sheet = null
            top.fixture = null
        }

        // After the open the kept window fills the mask whatever the clip's
        // direction: 175 to 575 px, 100 px a second, content at the window.
        function test_keptWindowFillsTheMask_data() {
            return [{ tag: "forward", uuid: "forward", contentX: 200 },
                    { tag: "reversed", uuid: "reversed", contentX: 400 }]
        }
        function test_keptWindowFillsTheMask(data) {
            open(data.uuid)
            const strip = part("trimStripArea")
            const kept = part("trimKeptWindow")
            compare(strip.pxPerSec, 100)
            fuzzyCompare(part("trimFlick").contentX, data.contentX, 1e-6)
            fuzzyCompare(kept.x, 175, 1e-6)
            fuzzyCompare(kept.x + kept.width, 575, 1e-6)
            fuzzyCompare(part("trimLeftHandle").x, 168, 1e-6)
            fuzzyCompare(part("trimRightHandle").x, 568, 1e-6)
            compare(part("trimBadgeText").text, "4.00")
        }

        // Panning the content moves the kept range along the source by the
        // content's travel over the scale, the other way for a reversed clip;
        // its length stays.
        function test_contentDragMovesTheRange_data() {
            return [{ tag: "forward", uuid: "forward", sign: 1 },
                    { tag: "reversed", uuid: "reversed", sign: -1 }]
        }
        function test_contentDragMovesTheRange(data) {
            open(data.uuid)
            const flick = part("trimFlick")
            const x0 = flick.contentX
            const begin0 = vm().workingBeginSeconds
            mouseDrag(flick, 400, 20, -90, 0)
            tryCompare(flick, "moving", false)
            const travel = flick.contentX - x0
            verify(travel > 20, "the content did not move: " + travel)
            compare(part("trimStripArea").pxPerSec, 100, "a pan keeps the scale")
            fuzzyCompare(vm().workingBeginSeconds - begin0, data.sign * travel / 100, 2e-6)
            fuzzyCompare(vm().workingDurationSeconds, 4, 1e-9)
            compare(part("trimBadgeText").text, "4.00")
        }

        // A wider sheet with the window at the source's end: the Flickable's
        // own correction of its bounds is no pan, so the range stays put and
        // the refit fits it into the wider mask.
        function test_resizeKeepsTheRange() {
            open("forward")
            vm().scrollToStart(6)
            part("trimStripArea").refit()
            compare(vm().workingBeginSeconds, 6)
            host.width = 900
            compare(vm().workingBeginSeconds, 6)
            compare(vm().workingEndSeconds, 10)
            const kept = part("trimKeptWindow")
            fuzzyCompare(kept.x, 210, 1e-6)
            fuzzyCompare(kept.x + kept.width, 690, 1e-6)
            host.width = 750
            compare(vm().workingBeginSeconds, 6)
        }

        // A right handle held in the strip's right edge zone extends the end
        // by at most 6 px of the frozen scale per tick, scrolling the strip
        // with it, up to the source's end; then the timer stops. The release
        // fits the new window into the mask.
        function test_heldRightHandleAutoScrollsToTheSourceEnd() {
            open("forward")
            const drag = part("trimRightDrag")
            const handle = part("trimRightHandle")
            const flick = part("trimFlick")
            let steps = []
            let last = vm().workingEndSeconds
            const record = () => { steps.push(vm().workingEndSeconds - last); last = vm().workingEndSeconds }
            mousePress(drag, drag.width / 2, drag.height / 2)
            verify(part("trimStripArea")._dragging)
            // Into the zone: 740 px in strip coordinates.
            mouseMove(drag, 740 - (handle.x + drag.x), drag.height / 2)
            const pointerEnd = vm().workingEndSeconds
            fuzzyCompare(pointerEnd, 6 + (740 - 575) / 100, 1e-5)
            last = pointerEnd
            vm().workingChanged.connect(record)
            const contentX0 = flick.contentX
            verify(drag.edgeTimer.running, "the edge zone did not start the timer")
            tryVerify(() => !drag.edgeTimer.running, 10000, "the timer never stopped")
            vm().workingChanged.disconnect(record)
            fuzzyCompare(vm().workingEndSeconds, 10, 1e-9)
            verify(steps.length >= 2, "too few ticks: " + steps.length)
            for (const s of steps)
                verify(s > 0 && s <= 0.06 + 1e-6, "a tick travelled " + s + " s")
            fuzzyCompare(flick.contentX - contentX0, (10 - pointerEnd) * 100, 1)
            mouseRelease(drag, 740 - (handle.x + drag.x), drag.height / 2)
            verify(!part("trimStripArea")._dragging)
            const kept = part("trimKeptWindow")
            fuzzyCompare(kept.x, 175, 1e-6)
            fuzzyCompare(kept.x + kept.width, 575, 1e-6)
            fuzzyCompare(vm().customDurationSeconds, 8, 1e-6)
        }

        // A typed duration is committed by the press on the handle before
        // the handle reads its anchor: the first move must not restore the
        // edge that the typed length replaced.
        function test_handlePressCommitsTheTypedLengthFirst() {
            open("forward")
            typeDuration("2")
            const drag = part("trimRightDrag")
            mousePress(drag, drag.width / 2, drag.height / 2)
            fuzzyCompare(vm().workingEndSeconds, 4, 1e-9)
            // One pixel at the 2 s window's scale (200 px a second) from the
            // typed end, not from the 6 s end read before the commit.
            compare(part("trimStripArea").pxPerSec, 200)
            mouseMove(drag, drag.width / 2 + 1, drag.height / 2)
            fuzzyCompare(vm().workingEndSeconds, 4.005, 1e-6)
            mouseRelease(drag, drag.width / 2 + 1, drag.height / 2)
        }

        // A photo's strip spans an hour; only the tiles about the viewport
        // exist, also after the strip is scrolled far along.
        function test_photoTilesStayWindowed() {
            open("photo")
            compare(vm().mediaSourceDurationSeconds, 3600)
            const tiles = part("trimPhotoTiles")
            const bound = Math.ceil(750 / 41) + 3
            verify(tiles.count > 0 && tiles.count <= bound, "tiles: " + tiles.count)
            mouseDrag(part("trimFlick"), 600, 20, -400, 0)
            tryCompare(part("trimFlick"), "moving", false)
            verify(tiles.count > 0 && tiles.count <= bound, "tiles after a pan: " + tiles.count)
            verify(!part("trimProgressLabel").visible, "a photo has no readout")
            verify(!part("trimPlay").visible, "a photo has no play button")
        }

        function test_middleClipShowsTwoOfThree() {
            open("reversed")
            compare(part("trimIndexLabel").text, "2/3")
            verify(part("trimPrev").enabled)
            verify(part("trimNext").enabled)
            open("forward")
            compare(part("trimIndexLabel").text, "1/3")
            verify(!part("trimPrev").enabled)
        }

        // Which pills light after each action, and which are enabled.
        function test_presetTable_data() {
            const all = ["trimPresetOriginal", "trimPreset0.1", "trimPreset0.3", "trimPreset1", "trimPreset2.5",
                         "trimPresetCustom"]
            return [
                { tag: "video as saved", uuid: "forward", click: "", lit: [], all: all },
                { tag: "video 1 s", uuid: "forward", click: "trimPreset1", lit: ["trimPreset1"], all: all },
                { tag: "video 2.5 s", uuid: "forward", click: "trimPreset2.5", lit: ["trimPreset2.5"], all: all },
                { tag: "video custom 3 s", uuid: "forward", click: "trimPresetCustom", lit: ["trimPresetCustom"], all: all },
                { tag: "video original", uuid: "forward", click: "trimPresetOriginal", lit: ["trimPresetOriginal"], all: all },
                { tag: "photo as saved is original", uuid: "photo", click: "", lit: ["trimPresetOriginal"], all: all },
                { tag: "photo 0.3 s", uuid: "photo", click: "trimPreset0.3", lit: ["trimPreset0.3"], all: all },
            ]
        }
        function test_presetTable(data) {
            open(data.uuid)
            if (data.click !== "")
                mouseClick(pill(data.click))
            for (const name of data.all) {
                const p = pill(name)
                verify(p.enabled, name + " disabled")
                compare(p.selected, data.lit.indexOf(name) >= 0, name)
            }
            if (data.click === "trimPresetOriginal")
                compare(vm().workingBeginSeconds, 0)
        }

        // A typed length that is no built-in preset becomes the custom
        // duration when the focus leaves the field; a built-in one does not.
        function test_typedDurationCommitsOnFocusLoss_data() {
            return [{ tag: "2.6", text: "2.6", applied: 2.6, custom: 2.6 },
                    { tag: "2.6s", text: "2.6s", applied: 2.6, custom: 2.6 },
                    { tag: "2.5 is a preset", text: "2.5", applied: 2.5, custom: 3 },
                    { tag: "0 clamps to the minimum", text: "0", applied: 0.05, custom: 0.05 },
                    { tag: "a lone point", text: ".", applied: 4, custom: 3 }]
        }
        function test_typedDurationCommitsOnFocusLoss(data) {
            open("forward")
            typeDuration(data.text)
            fuzzyCompare(vm().workingDisplayDurationSeconds, 4, 1e-9)
            blankClick()
            verify(!part("trimDurationInput").activeFocus)
            fuzzyCompare(vm().workingDisplayDurationSeconds, data.applied, 1e-6)
            fuzzyCompare(vm().customDurationSeconds, data.custom, 1e-6)
            compare(part("trimDurationInput").text, data.applied.toFixed(2))
        }

        // Escape, the scrim and Ctrl+T close the sheet while the field may
        // hold the focus: the closed sheet stores nothing.
        function test_typedDurationAfterCloseStoresNothing() {
            open("forward")
            typeDuration("7")
            vm().cancel()
            verify(!vm().isOpen)
            top.forceActiveFocus()
            verify(!part("trimDurationInput").activeFocus)
            compare(top.fixture.preferences.trimCustomDurationSec, 0)
            compare(vm().customDurationSeconds, 3)
        }

        // Presets on three clips reached by next and prev, then cancel: every
        // clip keeps its saved trim and the history is as before.
        function test_cancelRestoresEveryClipVisited() {
            const undo0 = top.fixture.undoCount()
            open("forward")
            mouseClick(pill("trimPreset1"))
            mouseClick(part("trimNext"))
            compare(vm().clipUuid, "reversed")
            mouseClick(pill("trimPreset2.5"))
            mouseClick(part("trimNext"))
            compare(vm().clipUuid, "photo")
            mouseClick(pill("trimPreset1"))
            mouseClick(part("trimPrev"))
            compare(vm().clipUuid, "reversed")
            compare(top.sheet.y, 0, "navigation does not slide")
            mouseClick(part("trimCancel"))
            verify(!vm().isOpen)
            compare(top.fixture.storedRange("forward"), [2, 6])
            compare(top.fixture.storedRange("reversed"), [2, 6])
            compare(top.fixture.storedRange("photo"), [0, 3])
            compare(top.fixture.undoCount(), undo0)
        }

        // Confirm turns the whole session, across clips, into one entry.
        function test_confirmIsOneUndoEntry() {
            const undo0 = top.fixture.undoCount()
            open("forward")
            mouseClick(pill("trimPreset1"))
            mouseClick(part("trimNext"))
            mouseClick(pill("trimPreset2.5"))
            mouseClick(part("trimConfirm"))
            verify(!vm().isOpen)
            compare(top.fixture.undoCount(), undo0 + 1)
            compare(top.fixture.storedRange("forward"), [2, 3])
            compare(top.fixture.storedRange("reversed"), [2, 4.5])
            top.fixture.undo()
            compare(top.fixture.storedRange("forward"), [2, 6])
            compare(top.fixture.storedRange("reversed"), [2, 6])
        }

        // A sheet made while its view model is open shows at once; a closed
        // one lies wholly below its host, also after the host grows.
        function test_createdOpenShowsAtOnce() {
            vm().openForUuid("forward")
            const late = createTemporaryObject(sheetComponent, host, { vm: vm() })
            compare(late.y, 0)
            compare(late._openOffset, 0)
            vm().cancel()
            tryCompare(late, "y", late.height)
            host.height = 340
            compare(late.y, late.height)
            host.height = 300
        }

        // Wheel and presses on blank parts of the open sheet stay on it.
        function test_wheelAndBlankPressesStayOnTheSheet() {
            open("forward")
            top.wheelsBelow = 0
            mouseWheel(top.sheet, 10, 100, 0, -120)
            mouseWheel(top.sheet, 700, 250, 0, 120)
            compare(top.wheelsBelow, 0)
            typeDuration("1")
            mouseClick(top.sheet, 700, 250, Qt.RightButton)
            verify(top.sheet.activeFocus, "a right click on a blank part takes the focus to the sheet")
        }

        // For a photo the readout is hidden but the presets keep their place.
        function test_photoRowsKeepTheirPlaces() {
            open("forward")
            const y = pill("trimPresetOriginal").mapToItem(top.sheet, 0, 0).y
            open("photo")
            compare(pill("trimPresetOriginal").mapToItem(top.sheet, 0, 0).y, y)
        }

        function test_screenshots_data() {
            return [{ tag: "video", uuid: "forward" }, { tag: "photo", uuid: "photo" }]
        }
        function test_screenshots(data) {
            open(data.uuid)
            waitForRendering(top.sheet)
            const shot = grabImage(top.sheet)
            shot.save(screenshotDir + "/trim_sheet_" + data.tag + ".png")
            // The kept window's yellow outline on the mask's left edge (the
            // grab is in device pixels).
            const dpr = shot.width / top.sheet.width
            const edge = shot.pixel(Math.round(176 * dpr), Math.round((99 + 20) * dpr))
            verify(Qt.colorEqual(edge, Theme.timelineClipSelected) || edge.r > 0.9 && edge.g > 0.7,
                   "no outline at the mask's edge: " + edge)
        }
    }
}
