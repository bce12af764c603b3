import QtQuick
import QtTest
import JX

Item {
    id: host
    width: 1000
    height: 700

    ProjectMenuPopup { id: menu; anchors.fill: parent }

    SignalSpy { id: renameSpy; target: menu; signalName: "renameRequested" }
    SignalSpy { id: trashSpy; target: menu; signalName: "trashRequested" }

    Component {
        id: cardComponent
        ProjectCard {
            width: 300; height: 250
            projectId: "/p/a"; title: "A"; clipCount: 0; agoLabel: ""; lastModifiedMs: 0
            durationLabel: "0:00"; thumbColor: "#1C1E21"; coverPath: ""; isImported: false; avatarPath: ""
        }
    }

    TestCase {
        name: "HomeProjectMenuAndCard"
        when: windowShown

        function cardOf() { return findChild(menu, "projectMenuCard") }

        // The card is 192 px high: four action rows (sharing joins with packages).
        function test_placement_data() {
            return [
                { tag: "below, clamped left", w: 1000, h: 700, ax: 200, ay: 100, x: 8, y: 130 },
                { tag: "above", w: 1000, h: 700, ax: 900, ay: 650, x: 634, y: 452 },
                { tag: "left of the glyph", w: 1000, h: 300, ax: 500, ay: 130, x: 204, y: 46 },
                { tag: "narrow page", w: 300, h: 700, ax: 250, ay: 100, x: 8, y: 130 },
            ]
        }

        function test_placement(d) {
            host.width = d.w
            host.height = d.h
            menu.openFor("/p/a", Qt.rect(d.ax, d.ay, 24, 24))
            compare(cardOf().height, 4 * 44 + 16)
            compare(cardOf().x, d.x)
            compare(cardOf().y, d.y)
            menu.close()
        }

        function test_rowsEmitOnceForTheOpenedProjectAndClose() {
            host.width = 1000
            host.height = 700
            renameSpy.clear()
            trashSpy.clear()
            menu.openFor("/p/a", Qt.rect(200, 100, 24, 24))
            menu.openFor("/p/b", Qt.rect(600, 100, 24, 24))
            const c = cardOf()
            // The first row (rename) and the third (move to trash).
            mouseClick(c, 8 + 50, 8 + 22)
            compare(renameSpy.count, 1)
            compare(renameSpy.signalArguments[0][0], "/p/b")
            verify(!menu.visible)
            menu.openFor("/p/b", Qt.rect(600, 100, 24, 24))
            mouseClick(c, 4, 4) // the card's inside margin
            verify(menu.visible)
            mouseClick(c, 8 + 50, 8 + 2 * 44 + 22)
            compare(trashSpy.count, 1)
            verify(!menu.visible)
            menu.openFor("/p/b", Qt.rect(600, 100, 24, 24))
            mouseClick(host, 5, 690)
            verify(!menu.visible)
        }

        function test_relativeTime_data() {
            const day = 86400000
            return [
                { tag: "zero", age: null, text: "just now" },
                { tag: "future", age: -10000, text: "just now" },
                { tag: "59999", age: 59999, text: "just now" },
                { tag: "1 min", age: 60000, text: "1 min ago" },
                { tag: "2 mins", age: 120000, text: "2 mins ago" },
                { tag: "1 hour", age: 3600000, text: "1 hour ago" },
                { tag: "23 hours", age: 23 * 3600000 + 59 * 60000, text: "23 hours ago" },
                { tag: "47 h", age: 47 * 3600000, text: "yesterday" },
                { tag: "2 days", age: 2 * day, text: "2 days ago" },
                { tag: "13 days", age: 13 * day, text: "1 week ago" },
                { tag: "29 days", age: 29 * day, text: "4 weeks ago" },
                { tag: "364 days", age: 364 * day, text: "12 months ago" },
                { tag: "730 days", age: 730 * day, text: "2 years ago" },
            ]
        }

        function test_relativeTime(d) {
            const card = createTemporaryObject(cardComponent, host)
            // One clock reading: a second one could move a boundary case
            // (59999 ms) past its boundary on a busy machine.
            const now = Date.now()
            const ms = d.age === null ? 0 : now - d.age
            compare(card.formatRelativeTime(ms, now), d.text)
        }
    }
}
