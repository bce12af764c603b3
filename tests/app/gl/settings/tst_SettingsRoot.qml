import QtQuick
import QtTest
import JX

Item {
    id: host
    width: 1200
    height: 800

    Component {
        id: rootComp
        SettingsRoot {
            anchors.fill: parent
            appPreferences: testPrefs
        }
    }

    Component {
        id: spyComp
        SignalSpy {}
    }

    TestCase {
        name: "SettingsRoot"
        when: windowShown

        function test_everyEntryShowsItsPage_data() {
            return ["preference", "preview_performance", "project_trash", "language", "contact_us", "about"].map(
                id => ({ tag: id, id: id }))
        }

        function test_everyEntryShowsItsPage(data) {
            const root = createTemporaryObject(rootComp, host, { homeVM: trashFixture.make(["A"]) })
            mouseClick(findChild(root, "nav_" + data.id))
            const loader = findChild(root, "page_" + data.id)
            tryCompare(loader, "status", Loader.Ready)
            verify(loader.item.width > 0 && loader.item.height > 0)
            for (const other of ["preference", "preview_performance", "project_trash", "language", "contact_us", "about"])
                if (other !== data.id)
                    compare(findChild(root, "page_" + other).item, null, other + " is destroyed")
        }

        function test_proxySwitchWritesThePreferenceOnce() {
            const root = createTemporaryObject(rootComp, host, { homeVM: trashFixture.make([]) })
            mouseClick(findChild(root, "nav_preview_performance"))
            const page = findChild(root, "page_preview_performance").item
            const sw = findChild(page, "proxySwitch")
            const before = testPrefs.proxiesEnabled
            const spy = createTemporaryObject(spyComp, host, { target: testPrefs, signalName: "proxiesEnabledChanged" })
            mouseClick(sw)
            compare(spy.count, 1)
            compare(testPrefs.proxiesEnabled, !before)
            compare(sw.checked, !before)
            mouseClick(sw)
            compare(testPrefs.proxiesEnabled, before)
        }

        function test_preferenceControlsWriteTheirPreferences() {
            const root = createTemporaryObject(rootComp, host, { homeVM: trashFixture.make([]) })
            const page = findChild(root, "page_preference").item
            verify(page)
            const dd = findChild(page, "mediaFillDropdown")
            dd.optionSelected("fill")
            compare(testPrefs.mediaFillMode, "fill")
            compare(dd.selectedId, "fill")
            dd.optionSelected("fit")
            const slider = findChild(page, "photoDurationSlider")
            slider.valueEdited(4.5)
            compare(testPrefs.defaultPhotoDurationSec, 4.5)
            compare(findChild(slider, "chipInput").text, "4.50")
        }
    }
}
