import QtQuick
import QtTest
import JX

Item {
    id: host
    width: 800
    height: 700

    Component {
        id: pageComp
        AboutJxContent {
            anchors.fill: parent
        }
    }

    property int panelRequests: 0

    Connections {
        target: DebugOptions
        function onPanelOpenRequested() { host.panelRequests += 1 }
    }

    TestCase {
        name: "AboutJxContent"
        when: windowShown

        function test_gesture_data() {
            return [
                { tag: "5 clicks then hold", clicks: 5, gapAfter: -1, opens: false },
                { tag: "6 clicks then hold", clicks: 6, gapAfter: -1, opens: true },
                { tag: "7 clicks then hold", clicks: 7, gapAfter: -1, opens: true },
                { tag: "6 clicks with a pause over 3 s after the 3rd", clicks: 6, gapAfter: 3, opens: false }
            ]
        }

        function test_gesture(data) {
            const page = createTemporaryObject(pageComp, host)
            host.panelRequests = 0
            const logo = findChild(page, "logo")
            const timer = findChild(page, "tapReset")
            for (let i = 0; i < data.clicks; ++i) {
                mouseClick(logo)
                // The pause is the reset timer running out, not a real wait.
                if (i + 1 === data.gapAfter)
                    timer.triggered()
            }
            mousePress(logo)
            tryVerify(() => host.panelRequests > 0 || page.tapCount === 0, 3000)
            mouseRelease(logo)
            compare(host.panelRequests, data.opens ? 1 : 0)
            compare(page.tapCount, 0, "the hold ends the series and its release is no tap")
        }

        function test_versionAndIconShown() {
            const page = createTemporaryObject(pageComp, host)
            compare(findChild(page, "versionText").text, Qt.application.version)
            tryCompare(findChild(page, "logoImage"), "status", Image.Ready)
        }
    }
}
