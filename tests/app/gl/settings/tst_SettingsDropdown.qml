import QtQuick
import QtQuick.Window
import QtTest
import JX

// Run again under QT_SCALE_FACTOR 1.25, 1.5 and 2.25.
Item {
    width: 300
    height: 100

    SettingsDropdown {
        id: dd
        options: [{ id: "a", label: "A" }]
        selectedId: "a"
    }

    TestCase {
        name: "SettingsDropdownSnap"
        when: windowShown

        function test_snapOneCoversWholeDevicePixels() {
            const expected = { "1": 1, "1.25": 0.8, "1.5": 1.3333, "2": 1, "2.25": 0.8889 }
            const dpr = String(Screen.devicePixelRatio)
            verify(expected[dpr] !== undefined, "unexpected ratio " + dpr)
            fuzzyCompare(dd.snap(1), expected[dpr], 1e-4)
        }
    }
}
