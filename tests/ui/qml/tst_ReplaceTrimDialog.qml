import QtQuick
import QtTest
import JX

// The replace window over a recording stand-in of its view model: it opens
// when the model opens and closes when the model asks; Done confirms, the
// close button and Escape cancel, play toggles; dragging the filmstrip moves
// the in point, and a moved in point moves the strip.
Item {
    id: host
    width: 1000
    height: 800

    QtObject {
        id: fakeVm
        property bool isOpen: false
        property string assetHash: "0123456789abcdef"
        property real assetDurationSeconds: 10
        property real selectionDurationSeconds: 4
        property real inPointSeconds: 0
        property real playheadInSelectionSeconds: 1
        property bool playing: true
        property var calls: []
        signal stateChanged()
        signal workingChanged()
        signal closeRequested()
        function record(c) { calls = calls.concat([c]) }
        function open() { isOpen = true; stateChanged() }
        function close() { isOpen = false; stateChanged(); closeRequested() }
        function togglePlay() { record("toggle"); playing = !playing }
        function confirm() { record("confirm"); close() }
        function cancel() { record("cancel"); close() }
        function scrollToIn(s) { record("scroll:" + s.toFixed(2)); inPointSeconds = s; workingChanged() }
    }

    // Stands in for the editor's clip shortcuts beneath the window.
    property int deletes: 0
    Shortcut {
        sequence: "Delete"
        onActivated: host.deletes++
    }

    ReplaceTrimDialog {
        id: dialog
        vm: fakeVm
        previewVM: null
    }

    TestCase {
        name: "ReplaceTrimDialog"
        when: windowShown

        function part(name) {
            const item = findChild(dialog.contentItem, name)
            verify(item !== null, "no item " + name)
            return item
        }

        function openDialog() {
            fakeVm.open()
            tryCompare(dialog, "opened", true)
        }

        function init() {
            fakeVm.calls = []
            fakeVm.inPointSeconds = 0
            fakeVm.playing = true
        }

        function cleanup() {
            if (fakeVm.isOpen)
                fakeVm.close()
            tryCompare(dialog, "visible", false)
        }

        function test_followsTheModelsOpenAndCloseRequests() {
            verify(!dialog.visible)
            openDialog()
            fakeVm.close()
            tryCompare(dialog, "visible", false)
            compare(fakeVm.calls, [], "a close the model asked for calls nothing back")
        }

        function test_buttonsAndEscape_data() {
            return [
                { tag: "done", action: "replaceTrimDone", expected: "confirm" },
                { tag: "close button", action: "replaceTrimClose", expected: "cancel" },
                { tag: "escape", action: "", expected: "cancel" },
            ]
        }

        function test_buttonsAndEscape(data) {
            openDialog()
            if (data.action === "")
                keyClick(Qt.Key_Escape)
            else
                mouseClick(part(data.action))
            tryCompare(dialog, "visible", false)
            compare(fakeVm.calls, [data.expected])
        }

        function test_editorShortcutsBeneathAreBlockedWhileOpen() {
            host.deletes = 0
            openDialog()
            keyClick(Qt.Key_Delete)
            compare(host.deletes, 0)
            fakeVm.close()
            tryCompare(dialog, "visible", false)
            keyClick(Qt.Key_Delete)
            compare(host.deletes, 1)
        }

        function test_playButtonReadoutAndMarker() {
            openDialog()
            compare(part("replaceTrimReadout").text, "0:01.0 / 0:04.0")
            const selection = part("replaceTrimSelection")
            const marker = part("replaceTrimMarker")
            fuzzyCompare(marker.x, (selection.width - marker.width) / 4, 0.5)
            mouseClick(part("replaceTrimPlay"))
            compare(fakeVm.calls, ["toggle"])
            compare(fakeVm.playing, false)
        }

        function test_filmstripSpansTheCandidateBehindTheWindow() {
            openDialog()
            const film = part("replaceTrimFilmstrip")
            const selection = part("replaceTrimSelection")
            compare(film.atlasId, "0123456789abcdef")
            compare(film.mediaEndUs, 10000000)
            fuzzyCompare(film.width, selection.width * 10 / 4, 1)
        }

        function test_draggingTheStripMovesTheInPointAndBack() {
            openDialog()
            const strip = part("replaceTrimStrip")
            compare(strip.contentX, 0)
            mouseDrag(strip, strip.width / 2, strip.height / 2, -200, 0)
            tryVerify(() => !strip.moving)
            verify(strip.contentX > 0)
            const last = fakeVm.calls[fakeVm.calls.length - 1]
            compare(last, "scroll:" + (strip.contentX / dialog.pixelsPerSecond).toFixed(2))
            verify(fakeVm.calls.every(c => c.startsWith("scroll:")), fakeVm.calls)

            // The model moving the in point moves the strip, without a scroll back.
            fakeVm.calls = []
            fakeVm.inPointSeconds = 5
            fakeVm.workingChanged()
            fuzzyCompare(strip.contentX, 5 * dialog.pixelsPerSecond, 0.5)
            compare(fakeVm.calls, [])
        }
    }
}
