import QtQuick
import QtTest
import JX

Item {
    id: host
    width: 800
    height: 600

    MouseArea {
        id: beneath
        anchors.fill: parent
        property int clicks: 0
        onClicked: clicks++
    }

    CenterToast { id: toast }

    Item {
        id: narrow
        width: 400
        height: 300
        CenterToast { id: narrowToast }
    }

    SignalSpy { id: linkSpy; target: toast; signalName: "linkActivated" }

    TestCase {
        name: "CenterToast"
        when: windowShown

        function label(t) {
            return findChild(t || toast, "toastLabel")
        }

        function linkPoint(t) {
            const l = label(t)
            for (let y = 1; y < l.height; y += 2)
                for (let x = 1; x < l.width; x += 2)
                    if (l.linkAt(x, y) !== "")
                        return { x: x, y: y }
            return null
        }

        function init() {
            linkSpy.clear()
            beneath.clicks = 0
        }

        function cleanup() {
            toast.opacity = 0
            tryCompare(toast, "visible", false, 5000)
        }

        function test_showFadesInAndHidesAfterItsDuration() {
            verify(!toast.visible)
            const started = Date.now()
            toast.show("Copied", 600)
            tryCompare(toast, "opacity", 1, 5000)
            tryCompare(toast, "visible", false, 5000)
            // It cannot be gone before its interval has run.
            verify(Date.now() - started >= 600)
        }

        function test_defaultDurationIsUsedWithoutOne() {
            toast.durationMs = 250
            const started = Date.now()
            toast.show("Saved")
            tryCompare(toast, "visible", true, 5000)
            tryCompare(toast, "visible", false, 5000)
            verify(Date.now() - started >= 250)
            toast.durationMs = 2000
        }

        function test_secondShowReplacesAndRestarts() {
            toast.show("First", 1000)
            tryCompare(toast, "opacity", 1, 5000)
            const second = Date.now()
            toast.show("Second", 700, "View Details")
            compare(toast.message, "Second")
            compare(toast.linkText, "View Details")
            compare(label().horizontalAlignment, Text.AlignLeft)
            tryCompare(toast, "visible", false, 5000)
            verify(Date.now() - second >= 700, "the new interval counts from the second call")
        }

        function test_showDuringFadeOutComesBack() {
            toast.show("Going", 400)
            tryCompare(toast, "opacity", 1, 5000)
            tryVerify(() => toast.opacity < 0.95, 5000)
            toast.show("Back", 5000)
            tryCompare(toast, "opacity", 1, 5000)
            verify(toast.visible)
        }

        function test_withoutLinkTextIsCentredAndHasNoLink() {
            toast.show("Saved", 5000)
            compare(label().horizontalAlignment, Text.AlignHCenter)
            compare(linkPoint(), null)
        }

        // Caller data is shown as it is: markup in a name is neither parsed
        // nor turned into a link.
        function test_callerDataIsPlainText_data() {
            return [
                { tag: "bold tag", text: "<b>Anna</b> & Bob", shown: "&lt;b&gt;Anna&lt;/b&gt; &amp; Bob" },
                { tag: "anchor", text: "<a href=\"link\">click</a>", shown: "&lt;a href=&quot;link&quot;&gt;click&lt;/a&gt;" },
                { tag: "entity", text: "&lt;", shown: "&amp;lt;" },
                { tag: "line break kept", text: "one\ntwo", shown: "one<br>two" }
            ]
        }

        function test_callerDataIsPlainText(data) {
            toast.show(data.text, 5000)
            compare(label().text, data.shown)
            compare(linkPoint(), null)
        }

        function test_linkTextIsPlainTooAndTheLinkWorks() {
            toast.show("Export is blocked", 5000, "<i>View</i>")
            tryCompare(toast, "opacity", 1, 5000)
            compare(label().text, "Export is blocked<br><a href=\"link\">&lt;i&gt;View&lt;/i&gt;</a>")
            waitForItemPolished(toast)
            const at = linkPoint()
            verify(at !== null)
            mouseClick(label(), at.x, at.y)
            compare(linkSpy.count, 1)
            compare(beneath.clicks, 0)
            verify(toast.visible, "a link click does not close the toast")
        }

        function test_clickOutsideTheLinkPassesThrough() {
            toast.show("Saved", 5000)
            tryCompare(toast, "opacity", 1, 5000)
            mouseClick(label(), 2, label().height / 2)
            compare(beneath.clicks, 1)
        }

        function test_widthIsCappedByTheParent() {
            compare(narrowToast.maxWidth, 320)
            compare(toast.maxWidth, 560)
            narrowToast.show("A long notice that certainly does not fit on one line of a narrow parent", 5000)
            compare(narrowToast.width, 320)
            verify(label(narrowToast).lineCount > 1)
            compare(narrowToast.height, label(narrowToast).height + 24)
            narrowToast.opacity = 0
        }

        function test_shortMessageTakesItsNaturalWidth() {
            toast.show("Hi", 5000)
            verify(toast.width < 100)
            fuzzyCompare(toast.x, (host.width - toast.width) / 2, 0.5)
        }
    }
}
