import QtQuick
import QtQuick.Controls
import QtTest
import JX

Item {
    id: host
    width: 800
    height: 600

    LoadingSpinner { id: small }
    LoadingSpinner { id: large; width: 48; height: 48 }
    ProgressRing { id: ring; width: 24; height: 24 }
    ProcessingPopup { id: popup }

    SignalSpy { id: cancelSpy; target: popup; signalName: "cancelled" }

    TestCase {
        name: "ProgressWidgets"
        when: windowShown

        function test_spinnerGeometry_data() {
            return [
                { tag: "32 uses factor 0.4", spinner: small, outer: 14, inner: 5.88, h: 8.12, w: 3.248 },
                { tag: "48 uses factor 0.32", spinner: large, outer: 22, inner: 9.24, h: 12.76, w: 4.0832 }
            ]
        }

        function test_spinnerGeometry(data) {
            fuzzyCompare(data.spinner.outerRadius, data.outer, 1e-9)
            fuzzyCompare(data.spinner.innerRadius, data.inner, 1e-9)
            fuzzyCompare(data.spinner.capsuleHeight, data.h, 1e-9)
            fuzzyCompare(data.spinner.capsuleWidth, data.w, 1e-9)
        }

        function test_spinnerTicksIn45DegreeStepsAndKeepsItsAngle() {
            compare(small.lineCount, 8)
            verify(!small.visible)
            small.angle = 0
            small.running = true
            verify(small.visible)
            tryCompare(small, "angle", 135, 5000)
            small.running = false
            const stoppedAt = small.angle
            verify(!small.visible)
            wait(300)
            compare(small.angle, stoppedAt, "stopping keeps the angle")
            verify(stoppedAt % 45 === 0)
        }

        function test_ringSweep_data() {
            return [
                { tag: "0 is a dot at 12", percent: 0, start: -90, sweep: 0.001 },
                { tag: "37", percent: 37, start: -90, sweep: 133.2 },
                { tag: "50 half ring", percent: 50, start: -90, sweep: 180 },
                { tag: "150 like 100", percent: 150, start: -90, sweep: 360 },
                { tag: "indeterminate wedge", percent: -1, start: null, sweep: 90 }
            ]
        }

        function test_ringSweep(data) {
            ring.percent = data.percent
            fuzzyCompare(ring.sweepAngle, data.sweep, 1e-9)
            if (data.start !== null)
                compare(ring.startAngle, data.start)
            compare(ring.indeterminate, data.percent < 0)
        }

        function test_ringSpinsOnlyWhileIndeterminateAndVisible() {
            ring.percent = -1
            tryVerify(() => ring.spin > 0, 5000)
            ring.visible = false
            const hiddenAt = ring.spin
            wait(200)
            compare(ring.spin, hiddenAt, "a hidden ring stops its animation")
            ring.visible = true
            tryVerify(() => ring.spin !== hiddenAt, 5000)
            ring.percent = 40
            compare(ring.startAngle, -90)
        }

        function test_popupShowsPercentAndPhase_data() {
            return [
                { tag: "zero is indeterminate", percent: 0, phase: "", ring: -1, label: "0%", phaseShown: "Processing..." },
                { tag: "37", percent: 37, phase: "Preparing", ring: 37, label: "37%", phaseShown: "Preparing" }
            ]
        }

        function test_popupShowsPercentAndPhase(data) {
            popup.percent = data.percent
            popup.phaseText = data.phase
            popup.open()
            tryCompare(popup, "opened", true, 5000)
            compare(findChild(popup.contentItem, "ring").percent, data.ring)
            compare(findChild(popup.contentItem, "percentLabel").text, data.label)
            compare(findChild(popup.contentItem, "phaseLabel").text, data.phaseShown)
            compare(popup.width, 200)
            popup.close()
            tryCompare(popup, "visible", false, 5000)
        }

        function test_popupCancelRowAndClosePolicy() {
            cancelSpy.clear()
            popup.cancelEnabled = true
            popup.open()
            tryCompare(popup, "opened", true, 5000)
            keyClick(Qt.Key_Escape)
            mouseClick(host, 5, 5)
            verify(popup.visible)
            const row = findChild(popup.contentItem, "cancelRow")
            mouseClick(row)
            compare(cancelSpy.count, 1)
            verify(popup.visible, "the popup never closes itself")
            popup.cancelEnabled = false
            compare(row.opacity, 0.5)
            mouseClick(row)
            compare(cancelSpy.count, 1)
            popup.close()
            tryCompare(popup, "visible", false, 5000)
        }
    }
}
