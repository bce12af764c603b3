import QtQuick
import QtTest
import JX

Item {
    id: host
    width: 600
    height: 200

    Component {
        id: toggleComp
        SegmentedToggle {
            width: 400
            options: [{ id: "a", label: "Auto", width: 80 }, { id: "b", label: "On", width: 64 },
                      { id: 1, label: "Off", width: 64 }]
            selectedId: "a"
        }
    }

    Component {
        id: stripComp
        TransitionStrip {
            y: 100
            items: [{ id: "fade", glyph: "F" }, { id: "wipe", glyph: "W" }, { id: "zoom", glyph: "Z" }]
            selectedId: "wipe"
        }
    }

    Component {
        id: spyComp
        SignalSpy {}
    }

    TestCase {
        name: "PillsAndTiles"
        when: windowShown

        function test_toggleReportsIdsWithoutMovingTheMark() {
            const toggle = createTemporaryObject(toggleComp, host)
            compare(toggle.implicitWidth, 224)
            const spy = createTemporaryObject(spyComp, host, { target: toggle, signalName: "optionSelected" })
            const b = findChild(toggle, "pill_b")
            mouseClick(b)
            mouseClick(b, 5, 5, Qt.RightButton)
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], "b")
            compare(b.border.width, 0, "the mark moves only when the caller writes the id back")
            compare(findChild(toggle, "pill_a").border.width, 2)
            toggle.selectedId = "1"
            compare(findChild(toggle, "pill_1").border.width, 0, "a number 1 is not the string \"1\"")
        }

        function test_stripReportsIdsWithoutMovingTheMark() {
            const strip = createTemporaryObject(stripComp, host)
            tryVerify(() => findChild(strip, "tile_zoom") !== null)
            const spy = createTemporaryObject(spyComp, host, { target: strip, signalName: "transitionSelected" })
            mouseClick(findChild(strip, "tile_zoom"))
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], "zoom")
            compare(findChild(strip, "tile_zoom").border.width, 0)
            compare(findChild(strip, "tile_wipe").border.width, 2)
        }
    }
}
