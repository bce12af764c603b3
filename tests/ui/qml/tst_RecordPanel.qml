import QtQuick
import QtTest
import JX

// The voice-over sheet against a stand-in view model: what each recording
// state shows, when the record button takes a press, the bottom bar's calls
// and the slide on the open edges.
Item {
    id: host
    width: 900
    height: 420

    QtObject {
        id: fakeVm
        property bool isOpen: false
        property int state: 0
        property int countdownSeconds: 0
        property string editClipUuid: ""
        property bool canStartRecord: true
        property string timecodeText: "0:01.24 / 0:07.00"
        property var viewportStartUs: 0
        property var viewportDurationUs: 0
        property var calls: []
        signal mainTrackRevisionChanged()
        signal voiceClipsRevisionChanged()

        function voiceClips() { return [{ uuid: "take", startUs: 0, durationUs: 1000000, locked: false }] }
        function mainTrackThumbClips() { return [{ startTimeUs: 0, durationUs: 7000000, isPhoto: false }] }
        function recordStartUs() { return 0 }
        function requestStart() { calls = calls.concat(["requestStart"]) }
        function requestCancel() { calls = calls.concat(["requestCancel"]) }
        function requestApply() { calls = calls.concat(["requestApply"]) }
        function deleteEditClip(uuid) { calls = calls.concat(["deleteEditClip:" + uuid]) }
        function beginTrim(uuid) { calls = calls.concat(["beginTrim:" + uuid]) }
        function trimSliceLeft(dxMs, pxPerMs) { calls = calls.concat(["left:" + dxMs]) }
        function trimSliceRight(dxMs, pxPerMs) { calls = calls.concat(["right:" + dxMs]) }
        function endTrim(snap, wasLeft) { calls = calls.concat(["endTrim:" + snap + ":" + wasLeft]) }
        // The real view model notifies every mirrored property through one signal.
        onIsOpenChanged: stateChanged()
    }

    RecordPanel {
        id: panel
        vm: fakeVm
    }

    TestCase {
        name: "RecordPanel"
        when: windowShown

        function child(name) {
            return findChild(panel, name)
        }

        function init() {
            fakeVm.state = 0
            fakeVm.editClipUuid = ""
            fakeVm.canStartRecord = true
            fakeVm.calls = []
            fakeVm.isOpen = true
            tryCompare(panel, "y", 0, 3000)
        }

        function test_opensAndClosesBySliding() {
            verify(panel.enabled)
            compare(child("recordTimecode").text, "0:01.24 / 0:07.00")
            fakeVm.isOpen = false
            verify(!panel.enabled, "a closed sheet takes no input")
            tryCompare(panel, "y", panel.height, 3000)
        }

        function test_whatEachStateShows_data() {
            return [
                { tag: "idle", state: 0, edit: "", record: true, editRow: false, hint: true, bar: true, barEnabled: true },
                { tag: "idle on a take", state: 0, edit: "take", record: false, editRow: true, hint: false, bar: true, barEnabled: true },
                { tag: "preparing", state: 1, edit: "", record: true, editRow: false, hint: false, bar: false, barEnabled: true },
                { tag: "recording", state: 2, edit: "", record: true, editRow: false, hint: false, bar: false, barEnabled: true },
                { tag: "generating", state: 3, edit: "", record: true, editRow: false, hint: false, bar: true, barEnabled: false },
            ]
        }

        function test_whatEachStateShows(data) {
            fakeVm.state = data.state
            fakeVm.editClipUuid = data.edit
            compare(child("idleRecordButton").visible, data.record)
            compare(child("recordEditRow").visible, data.editRow)
            compare(child("recordHint").visible, data.hint)
            compare(child("recordCancelButton").visible, data.bar)
            compare(child("recordCancelButton").enabled, data.barEnabled)
            compare(child("recordCountdown").visible, data.state === 1)
            compare(child("recordStopSquare").visible, data.state === 2)
        }

        function test_recordButtonTakesAPressOnlyWhenItCanAct_data() {
            return [
                { tag: "idle, can start", state: 0, can: true, calls: 1 },
                { tag: "idle, no room at the playhead", state: 0, can: false, calls: 0 },
                { tag: "countdown: a press cancels", state: 1, can: false, calls: 1 },
                { tag: "recording: a press stops", state: 2, can: false, calls: 1 },
                { tag: "generating", state: 3, can: true, calls: 0 },
            ]
        }

        function test_recordButtonTakesAPressOnlyWhenItCanAct(data) {
            fakeVm.state = data.state
            fakeVm.canStartRecord = data.can
            const button = child("idleRecordButton")
            mousePress(button, button.width / 2, button.height / 2)
            mouseRelease(button, button.width / 2, button.height / 2)
            compare(fakeVm.calls.length, data.calls)
            compare(child("recordDisc").opacity, data.state === 0 && !data.can ? 0.35 : 1.0)
        }

        function test_barAndEditRowCallTheViewModel() {
            mouseClick(child("recordApplyButton"))
            mouseClick(child("recordCancelButton"))
            fakeVm.editClipUuid = "take"
            mouseClick(child("recordDeleteButton"))
            compare(fakeVm.calls, ["requestApply", "requestCancel", "deleteEditClip:take"])
        }

        function test_aTakesEdgesTrimThroughTheDragController() {
            const mini = child("recordMiniTimeline")
            const pxPerMs = mini.width / (fakeVm.viewportDurationUs / 1000)
            const right = findChild(mini, "recordTrimRight")
            verify(right !== null)
            // Whole pixels, as a pointer moves.
            const px = Math.round(1000 * pxPerMs)
            mousePress(right, 4, 4)
            mouseMove(right, 4 + px, 4)
            mouseRelease(right, 4 + px, 4)
            compare(fakeVm.calls[0], "beginTrim:take")
            compare(fakeVm.calls[fakeVm.calls.length - 2], "right:" + Math.round(px / pxPerMs))
            compare(fakeVm.calls[fakeVm.calls.length - 1], "endTrim:false:false")
            fakeVm.calls = []
            fakeVm.state = 2
            mousePress(findChild(mini, "recordTrimLeft"), 4, 4)
            compare(fakeVm.calls, [], "no trim while a take is being recorded")
        }

        function test_miniTimelineDrawsTheTakesAndTakesTheSpaceLeft() {
            const mini = child("recordMiniTimeline")
            compare(mini.height, Math.max(0, panel.height - 46 - 1 - 84 - 46))
            verify(findChild(mini, "recordClipOverlay") !== null, "the take is drawn")
            verify(fakeVm.viewportDurationUs > 0, "the sheet sets the window it shows")
        }
    }
}
