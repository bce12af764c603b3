import QtQuick
import QtTest
import JX

// Also run under LANG zh_CN, zh_HK and en_US with JX_TEST_EXPECT_CHINA set.
Item {
    id: host
    width: 800
    height: 900

    Component {
        id: pageComp
        ContactUsContent {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "ContactUsContent"
        when: windowShown

        function init() {
            urlRecorder.clear()
        }

        function test_listFollowsTheRegion() {
            const page = createTemporaryObject(pageComp, host)
            if (expectChina !== "")
                compare(page.isChina, expectChina === "1")
            compare(page.channels.length, page.isChina ? 7 : 9, "no WhatsApp row without a group address")
            compare(page.channels[page.channels.length - 1].icon, "email.svg")
            compare(findChild(page, "contactList").count, page.channels.length)
        }

        function test_rowsActAndIconsLoad() {
            const page = createTemporaryObject(pageComp, host)
            const list = findChild(page, "contactList")
            for (let i = 0; i < list.count; ++i) {
                list.positionViewAtIndex(i, ListView.Contain)
                tryVerify(() => findChild(list, "contactRow_" + i) !== null, 5000, "row " + i)
                const row = findChild(list, "contactRow_" + i)
                tryCompare(findChild(row, "contactIcon"), "status", Image.Ready)
            }
            const email = page.channels.length - 1
            list.positionViewAtIndex(email, ListView.Contain)
            tryVerify(() => findChild(list, "contactRow_" + email) !== null)
            mouseClick(findChild(list, "contactRow_" + email))
            compare(urlRecorder.opened, ["mailto:" + page.supportEmail])
        }

        function test_urlRowsOpenOnlyWebAddresses() {
            const page = createTemporaryObject(pageComp, host)
            page.runAction("url", "https://example.org/a")
            page.runAction("url", "http://example.org/b")
            page.runAction("url", "file:///etc/passwd")
            page.runAction("url", "javascript:alert(1)")
            page.runAction("other", "https://example.org/c")
            compare(urlRecorder.opened, ["https://example.org/a", "http://example.org/b"])
            verify(!page.isWebUrl("  https://x"))
        }

        function test_copyPutsTheTextOnTheClipboardAndSaysSo() {
            const page = createTemporaryObject(pageComp, host)
            const toast = findChild(page, "contactToast")
            verify(toast)
            page.runAction("copy", "800012345")
            compare(toast.message, i18n.tr("settings.contact_us.copied"))
            compare(urlRecorder.opened, [])
        }
    }
}
