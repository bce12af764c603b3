import QtQuick
import QtTest
import JX

// The fade sheet over the real view model and session (three 10 s clips of a
// generated tone, "v3" locked where a test says so): live writes per slider
// tick, one undo entry on confirm, cancel and apply-to-all, and the strip's
// scrubbing against the session's seek-recording playback.
Item {
    id: host
    width: 900
    height: 330

    property var fixture: viewModels.newFadeSheetFixture()

    FadePanel {
        id: sheet
        vm: host.fixture.vm
    }

    Component {
        id: lateSheet
        FadePanel {}
    }

    TestCase {
        name: "FadePanel"
        when: windowShown

        function part(name) {
            const item = findChild(sheet, name)
            verify(item !== null, "no item " + name)
            return item
        }
        function playback() {
            return EditorSession.fakePlayback()
        }

        function init() {
            EditorSession.setPlaybackAttached(true)
            EditorSession.projectDurationMs = 30000
            EditorSession.playing = false
            EditorSession.playheadMs = 0
        }
        function cleanup() {
            if (sheet.vm.isOpen)
                sheet.vm.cancel()
            tryVerify(() => sheet._openOffset === 1)
            EditorSession.setPlaybackAttached(false)
        }

        // Opens the sheet for a clip as the page would: the view model opens
        // and the playhead moves to the clip's start.
        function openFor(uuid, startMs) {
            sheet.vm.openForUuid(uuid)
            EditorSession.playheadMs = startMs
            tryCompare(sheet, "_openOffset", 0)
            playback().clearSeeks()
        }

        // Drags a slider's handle by dx pixels in steps, so each step is a tick.
        function dragHandle(slider, dx) {
            const h = slider.handle
            const x0 = h.x + h.width / 2
            const y0 = h.y + h.height / 2
            mousePress(slider, x0, y0)
            const steps = 10
            for (let i = 1; i <= steps; ++i)
                mouseMove(slider, x0 + dx * i / steps, y0)
            return { x: x0 + dx, y: y0 }
        }

        function test_formatTime_data() {
            return [
                { tag: "zero", secs: 0, text: "0.00" },
                { tag: "0.29", secs: 0.29, text: "0.29" },
                { tag: "1.15", secs: 1.15, text: "1.15" },
                { tag: "3.5", secs: 3.5, text: "3.50" },
                { tag: "9.99", secs: 9.99, text: "9.99" },
                { tag: "59.999", secs: 59.999, text: "59.99" },
                { tag: "65.5", secs: 65.5, text: "1:05.50" },
                { tag: "600", secs: 600, text: "10:00.00" },
                { tag: "3599.5", secs: 3599.5, text: "59:59.50" }
            ]
        }
        function test_formatTime(data) {
            compare(sheet.formatTime(data.secs), data.text)
        }

        // Every centisecond time below 10 s prints as itself.
        function test_formatTimeEveryCentisecondBelowTenSeconds() {
            for (let cs = 0; cs < 1000; ++cs) {
                const s = Math.floor(cs / 100)
                const rest = cs % 100
                const expected = s + "." + (rest < 10 ? "0" : "") + rest
                compare(sheet.formatTime(cs / 100), expected, "at " + cs + " cs")
            }
        }

        // A sheet made while its view model is open shows at once; the
        // state changes of live writes do not replay the slide.
        function test_createdOpenShowsAtOnceWithoutSliding() {
            fuzzyCompare(sheet.y, sheet.height, 1e-9)
            verify(!sheet.enabled)
            openFor("v1", 0)
            const late = lateSheet.createObject(host, { vm: sheet.vm })
            compare(late._openOffset, 0)
            compare(late.y, 0)
            sheet.vm.setFadeIn(1.0)
            compare(late._openOffset, 0)
            compare(sheet._openOffset, 0)
            late.destroy()
        }

        // Each tick writes at once without an undo entry; confirm keeps the
        // dragged length as one entry; the press does not throw the knob to 0.
        function test_sliderTicksThenConfirmMakeOneUndoEntry() {
            const before = host.fixture.undoCount()
            openFor("v1", 0)
            const slider = part("fadeInRowSlider")
            fuzzyCompare(slider.to, 4.9, 1e-9)
            const end = dragHandle(slider, 100)
            verify(slider.pressed)
            verify(slider.value > 0.5, "dragged to " + slider.value)
            compare(part("fadeInRowTime").text, slider.value.toFixed(1))
            fuzzyCompare(host.fixture.fadeInSeconds("v1"), slider.value, 0.1)
            compare(host.fixture.undoCount(), before)
            const dragged = slider.value
            mouseRelease(slider, end.x, end.y)
            fuzzyCompare(sheet.vm.fadeInSeconds, dragged, 0.1)
            fuzzyCompare(slider.value, sheet.vm.fadeInSeconds, 1e-9)
            const stored = sheet.vm.fadeInSeconds

            // A press on the handle keeps its value.
            const h = slider.handle
            mousePress(slider, h.x + h.width / 2, h.y + h.height / 2)
            fuzzyCompare(slider.value, stored, 0.05)
            mouseRelease(slider, h.x + h.width / 2, h.y + h.height / 2)

            mouseClick(part("fadeConfirm"))
            verify(!sheet.vm.isOpen)
            compare(host.fixture.undoCount(), before + 1)
            fuzzyCompare(host.fixture.fadeInSeconds("v1"), stored, 0.05)
            host.fixture.undo()
            compare(host.fixture.fadeInSeconds("v1"), 0)
        }

        function test_cancelRestoresTheOpeningLengths() {
            const before = host.fixture.undoCount()
            openFor("v2", 10000)
            const slider = part("fadeOutRowSlider")
            const end = dragHandle(slider, 120)
            mouseRelease(slider, end.x, end.y)
            verify(host.fixture.fadeOutSeconds("v2") > 0.5)
            mouseClick(part("fadeCancel"))
            verify(!sheet.vm.isOpen)
            compare(host.fixture.fadeOutSeconds("v2"), 0)
            compare(host.fixture.undoCount(), before)
            tryCompare(sheet, "_openOffset", 1)
        }

        function test_applyToAllCoversTheUnlockedClips() {
            host.fixture.lock("v3")
            const before = host.fixture.undoCount()
            openFor("v1", 0)
            const slider = part("fadeInRowSlider")
            const end = dragHandle(slider, 80)
            mouseRelease(slider, end.x, end.y)
            const length = sheet.vm.fadeInSeconds
            verify(length > 0)
            mouseClick(part("fadeApplyAll"))
            verify(!sheet.vm.isOpen)
            compare(host.fixture.undoCount(), before + 1)
            fuzzyCompare(host.fixture.fadeInSeconds("v1"), length, 1e-6)
            fuzzyCompare(host.fixture.fadeInSeconds("v2"), length, 1e-6)
            compare(host.fixture.fadeInSeconds("v3"), 0)
            host.fixture.undo()
            compare(host.fixture.fadeInSeconds("v2"), 0)
        }

        // A 50 px drag of the strip is one second either way; it pauses a
        // running playback for the gesture.
        function test_stripDragSeeksFiftyPixelsPerSecond() {
            openFor("v2", 10000)
            const flick = part("fadeStripFlick")
            compare(flick.contentX, 0)
            EditorSession.playheadMs = 12000
            compare(flick.contentX, 100)
            playback().clearSeeks()
            EditorSession.playing = true

            const y = flick.height / 2
            let x = flick.width / 2
            mousePress(flick, x, y)
            // Past the drag threshold first: the movement starts there.
            for (let i = 0; i < 5 && !flick.moving; ++i) {
                x -= 10
                mouseMove(flick, x, y)
            }
            verify(flick.moving)
            verify(!EditorSession.playing, "the drag pauses playback")
            const startMs = EditorSession.playheadMs
            for (let i = 0; i < 10; ++i) {
                x -= 5
                mouseMove(flick, x, y)
            }
            compare(EditorSession.playheadMs, startMs + 1000)
            for (let i = 0; i < 10; ++i) {
                x += 5
                mouseMove(flick, x, y)
            }
            compare(EditorSession.playheadMs, startMs)
            verify(playback().seeks.length > 0)
            // The gesture ends without its end reported, as when the window
            // loses focus mid-drag: the rescue ends it and stops any glide.
            part("fadeStripArea")._endInterruptedScrub()
            verify(!part("fadeStripArea")._scrubbing)
            mouseRelease(flick, x, y)
            tryCompare(flick, "moving", false)
            verify(!part("fadeStripArea")._scrubbing)
        }

        // A press and release without movement neither seeks nor pauses.
        function test_tapOnTheStripChangesNothing() {
            openFor("v1", 0)
            EditorSession.playheadMs = 3000
            playback().clearSeeks()
            EditorSession.playing = true
            mouseClick(part("fadeStripFlick"))
            compare(playback().seeks.length, 0)
            verify(EditorSession.playing)
            compare(EditorSession.playheadMs, 3000)
        }

        // Ten seconds of playback (a playhead step per frame) move the strip
        // 500 px and issue no seek, as in the editor with the sheet closed.
        function test_playbackMakesNoStripSeek() {
            function play(fromMs) {
                EditorSession.playing = true
                for (let t = 0; t <= 10000; t += 16)
                    EditorSession.playheadMs = fromMs + t
                EditorSession.playing = false
            }
            play(0)
            compare(playback().seeks.length, 0, "bare editor")

            openFor("v2", 10000)
            play(10000)
            compare(playback().seeks.length, 0, "sheet open")
            fuzzyCompare(part("fadeStripFlick").contentX, 500, 1e-6)
        }

        // The strip sits on whole device pixels at any scroll position.
        function test_stripSnapsToDevicePixels() {
            openFor("v2", 10000)
            const r = sheet.devicePixelRatio
            const group = part("fadeStripGroup")
            for (const ms of [10007, 10013, 10333, 12345, 19999]) {
                EditorSession.playheadMs = ms
                const physical = group.x * r
                fuzzyCompare(physical, Math.round(physical), 1e-6, "x " + group.x + " at ratio " + r)
                fuzzyCompare(group.x, part("fadeStripArea").centerX - part("fadeStripFlick").contentX, 0.5 / r + 1e-6)
            }
            compare(group.width, 500)
        }

        function test_rulerMarksAndEnvelope() {
            openFor("v1", 0)
            compare(part("fadeRuler").count, 11)
            verify(part("fadeWaveform").visible, "the tone has a waveform")
            verify(!part("fadeEnvelope").visible, "no fades, no envelope")
            sheet.vm.setFadeIn(1.0)
            verify(part("fadeEnvelope").visible)
        }

        function test_screenshot() {
            openFor("v1", 0)
            sheet.vm.setFadeIn(2.0)
            sheet.vm.setFadeOut(1.5)
            EditorSession.playheadMs = 2600
            waitForRendering(sheet)
            grabImage(sheet).save(screenshotDir + "/fade_sheet_dpr" + sheet.devicePixelRatio + ".png")
        }
    }
}
