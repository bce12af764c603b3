import QtQuick
import QtTest
import JX

Item {
    id: host
    width: 600
    height: 300

    LibrarySearchToolbar {
        id: toolbar
        x: 10
        y: 10
        width: 400
        importVisible: true
        importText: "Import"
        searchPlaceholder: "Search"
        filterOptions: [{ val: 0, label: "All" }, { val: 1, label: "Photo" }, { val: 2, label: "Video" }]
    }

    SignalSpy { id: searchSpy; target: toolbar; signalName: "searchChanged" }
    SignalSpy { id: filterSpy; target: toolbar; signalName: "filterChanged" }
    SignalSpy { id: importClickSpy; target: toolbar; signalName: "importClicked" }
    SignalSpy { id: importSpy; target: toolbar; signalName: "importRequested" }
    SignalSpy { id: sortSpy; target: toolbar; signalName: "sortToggled" }

    TestCase {
        name: "LibrarySearchToolbar"
        when: windowShown

        function typeText(text) {
            for (const ch of text)
                keyClick(ch)
        }

        function part(name) {
            const item = findChild(toolbar, name)
            verify(item !== null, "no item " + name)
            return item
        }

        function filterRows(popup) {
            const rows = []
            const children = popup.contentItem.children
            for (let i = 0; i < children.length; ++i)
                if (children[i].objectName === "filterRow")
                    rows.push(children[i])
            return rows
        }

        function field() {
            return findChild(part("searchField"), "searchInput")
        }

        function init() {
            toolbar.searchOnlyMode = false
            toolbar.filterEnabled = true
            toolbar.filterValue = 0
            if (toolbar._searchVisible)
                mouseClick(part("closeButton"))
            searchSpy.clear()
            filterSpy.clear()
            importClickSpy.clear()
            importSpy.clear()
            sortSpy.clear()
        }

        function test_burstOfEditsGivesOneSignalAfterThePause() {
            mouseClick(part("searchButton"))
            tryCompare(field(), "activeFocus", true, 5000)
            typeText("sunset")
            compare(searchSpy.count, 0, "nothing while typing")
            tryCompare(searchSpy, "count", 1, 5000)
            compare(searchSpy.signalArguments[0][0], "sunset")
            // The debounce restarts on each edit: nothing more arrives.
            keyClick(Qt.Key_Backspace)
            compare(searchSpy.count, 1)
            tryCompare(searchSpy, "count", 2, 5000)
            compare(searchSpy.signalArguments[1][0], "sunse")
        }

        function test_collapseCancelsThePendingSignal() {
            mouseClick(part("searchButton"))
            tryCompare(field(), "activeFocus", true, 5000)
            typeText("beach")
            mouseClick(part("closeButton"))
            compare(searchSpy.count, 1)
            compare(searchSpy.signalArguments[0][0], "")
            // Well past the debounce: still only the collapse's "".
            wait(400)
            compare(searchSpy.count, 1)
            verify(toolbar.activeFocus, "the toolbar takes the focus back")
            verify(!field().activeFocus)
            compare(part("searchField").text, "")
        }

        function test_collapseEmitsEvenWhenAlreadyEmpty() {
            mouseClick(part("searchButton"))
            mouseClick(part("closeButton"))
            compare(searchSpy.count, 1)
            compare(searchSpy.signalArguments[0][0], "")
        }

        function test_clearIconEmptiesWithoutCollapsing() {
            mouseClick(part("searchButton"))
            typeText("ab")
            const clear = findChild(part("searchField"), "clearIcon")
            verify(clear.visible)
            tryCompare(searchSpy, "count", 1, 5000)
            mouseClick(clear)
            verify(toolbar._searchVisible)
            verify(!clear.visible)
            tryCompare(searchSpy, "count", 2, 5000)
            compare(searchSpy.signalArguments[1][0], "")
        }

        function test_clearIconMovesTheTextEdge() {
            mouseClick(part("searchButton"))
            const input = field()
            const clear = findChild(part("searchField"), "clearIcon")
            const strip = input.parent
            compare(input.x + input.width, strip.width)
            typeText("a")
            compare(input.x + input.width, clear.x - 4)
        }

        function test_forms_data() {
            return [
                { tag: "collapsed", only: false, expand: false, pill: true, field: false, cluster: true, close: false },
                { tag: "expanded", only: false, expand: true, pill: false, field: true, cluster: false, close: true },
                { tag: "search only", only: true, expand: false, pill: true, field: true, cluster: false, close: false },
                { tag: "search only while expanded", only: true, expand: true, pill: false, field: true, cluster: false, close: true }
            ]
        }

        function test_forms(data) {
            if (data.expand)
                mouseClick(part("searchButton"))
            toolbar.searchOnlyMode = data.only
            compare(part("importPill").visible, data.pill, "pill")
            compare(part("searchField").visible, data.field, "field")
            compare(part("iconCluster").visible, data.cluster, "icons")
            compare(part("closeButton").visible, data.close, "close")
        }

        function test_formChangeKeepsTheTextSilently() {
            toolbar.searchOnlyMode = true
            part("searchField").text = "kept"
            tryCompare(searchSpy, "count", 1, 5000)
            toolbar.searchOnlyMode = false
            verify(!part("searchField").visible)
            compare(part("searchField").text, "kept")
            wait(400)
            compare(searchSpy.count, 1)
            part("searchField").text = ""
        }

        function test_filterPopupHangsBelowTheButton() {
            const button = part("filterButton")
            mouseClick(button)
            const popup = part("filterPopup")
            tryCompare(popup, "opened", true, 5000)
            const corner = button.mapToItem(toolbar, button.width, button.height)
            compare(popup.x, corner.x - 120)
            compare(popup.y, corner.y + 4)
            compare(popup.height, 3 * 24 + 8)
        }

        function test_filterRowEmitsAndOwnerMovesTheMark() {
            toolbar.filterValue = 1
            mouseClick(part("filterButton"))
            const popup = part("filterPopup")
            tryCompare(popup, "opened", true, 5000)
            waitForItemPolished(popup.contentItem)
            const rows = filterRows(popup)
            compare(rows.length, 3)
            verify(rows[1].marked)
            mouseClick(rows[1])
            compare(filterSpy.count, 1, "the marked row still emits")
            compare(filterSpy.signalArguments[0][0], 1)
            tryCompare(popup, "visible", false, 5000)
            verify(rows[1].marked, "the mark moves only with filterValue")
        }

        function test_filterMatchIsStrict() {
            toolbar.filterOptions = [{ val: "1", label: "Text one" }, { val: 1, label: "One" }, { val: 1, label: "Also one" }]
            toolbar.filterValue = 1
            mouseClick(part("filterButton"))
            const popup = part("filterPopup")
            tryCompare(popup, "opened", true, 5000)
            const marks = filterRows(popup).map(row => row.marked)
            compare(marks, [false, true, true])
            popup.close()
            toolbar.filterOptions = [{ val: 0, label: "All" }, { val: 1, label: "Photo" }, { val: 2, label: "Video" }]
        }

        function test_disabledFilterButtonIsInert() {
            toolbar.filterEnabled = false
            const button = part("filterButton")
            mouseMove(button, 5, 5)
            verify(!button.hovered)
            mouseClick(button)
            verify(!part("filterPopup").visible)
            compare(button.iconOpacity, 0.4)
        }

        function test_pillAndSortOnlyReport() {
            mouseClick(part("importPill"))
            compare(importClickSpy.count, 1)
            compare(importSpy.count, 0)
            mouseClick(part("sortButton"))
            compare(sortSpy.count, 1)
            verify(toolbar.sortAscending, "the owner flips the direction")
        }

        function test_acceptedPickerUrlsBecomePathsInOrder() {
            toolbar._acceptImportUrls(["file:///tmp/b%20clip.mp4", "file:///tmp/a.png", "https://example.org/x.mp4"])
            compare(importSpy.count, 1)
            compare(importSpy.signalArguments[0][0], ["/tmp/b clip.mp4", "/tmp/a.png", ""])
        }
    }
}
