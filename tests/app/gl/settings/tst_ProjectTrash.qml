import QtQuick
import QtTest
import JX

Item {
    id: host
    width: 900
    height: 700

    Component {
        id: pageComp
        ProjectTrashContent {
            anchors.fill: parent
        }
    }

    Component {
        id: spyComp
        SignalSpy {}
    }

    TestCase {
        name: "ProjectTrash"
        when: windowShown

        function makePage(names) {
            const vm = trashFixture.make(names)
            const page = createTemporaryObject(pageComp, host, { homeVM: vm })
            tryCompare(page, "trashCount", names.length)
            // The list makes its rows when it is first laid out.
            tryVerify(() => rows(page).length === names.length)
            return page
        }

        function rows(page) {
            const list = findChild(page, "trashList")
            const out = []
            for (let i = 0; i < list.contentItem.children.length; ++i) {
                const c = list.contentItem.children[i]
                if (c.objectName === "trashRow")
                    out.push(c)
            }
            out.sort((a, b) => a.y - b.y)
            return out
        }

        function rowOf(page, name) {
            return rows(page).find(r => r.title === name)
        }

        function test_clickOrderIsSelectionOrder() {
            const page = makePage(["A", "B", "C"])
            mouseClick(rowOf(page, "B"))
            mouseClick(rowOf(page, "A"))
            compare(page.selectedIds.map(id => id.split("/").pop()), ["B", "A"])
            mouseClick(rowOf(page, "B"))
            compare(page.selectedIds.map(id => id.split("/").pop()), ["A"], "a second click deselects")
        }

        function test_selectAllFollowsRowOrder() {
            const page = makePage(["A", "B", "C"])
            mouseClick(rowOf(page, "C"))
            const button = findChild(page, "selectAllBtn")
            mouseClick(button)
            compare(page.selectedIds.map(id => id.split("/").pop()), ["A", "B", "C"])
            compare(findChild(page, "selectAllText").text, "Deselect All")
            mouseClick(button)
            compare(page.selectedCount, 0)
        }

        function test_restoreAllEmptiesTheTrash() {
            const page = makePage(["A", "B"])
            page.selectAll()
            mouseClick(findChild(page, "restoreHalf"))
            compare(page.trashCount, 0)
            compare(page.selectedCount, 0)
            verify(findChild(page, "emptyState").visible)
            verify(!findChild(page, "selectAllBtn").visible)
            compare(page.homeVM.projects.rowCount(), 2, "both are back on the home grid")
        }

        function test_failedRestoreKeepsTheRowSelectedAndSaysSo() {
            const page = makePage(["A", "B"])
            mouseClick(rowOf(page, "B"))
            mouseClick(rowOf(page, "A"))
            const selected = page.selectedIds
            trashFixture.setDiskFull(true)
            mouseClick(findChild(page, "restoreHalf"))
            trashFixture.setDiskFull(false)
            compare(page.trashCount, 2)
            compare(page.selectedIds, selected, "what failed stays selected, in its order")
            compare(findChild(page, "trashToast").message, i18n.tr("settings.trash.restore_failed"))
        }

        function test_deleteThenCancelChangesNothing() {
            const page = makePage(["A", "B"])
            mouseClick(rowOf(page, "A"))
            mouseClick(findChild(page, "deleteHalf"))
            const dialog = findChild(page, "deleteConfirmDialog")
            tryVerify(() => dialog.opened)
            dialog.cancelled()
            dialog.close()
            tryVerify(() => !dialog.opened)
            compare(page.trashCount, 2)
            compare(page.selectedCount, 1)
        }

        function test_deleteThenOkRemovesRowsAtOnce() {
            const page = makePage(["A", "B"])
            mouseClick(rowOf(page, "A"))
            mouseClick(findChild(page, "deleteHalf"))
            const dialog = findChild(page, "deleteConfirmDialog")
            tryVerify(() => dialog.opened)
            dialog.accepted()
            tryCompare(page, "trashCount", 1)
            compare(page.selectedCount, 0)
        }

        function test_refusedDeleteKeepsTheRowAndShowsTheMessage() {
            const page = makePage(["A", "outside:B"])
            page.selectAll()
            page.deleteSelectedForever()
            tryCompare(page, "trashCount", 1)
            compare(page.selectedIds.length, 1)
            verify(page.selectedIds[0].endsWith("B"))
            verify(findChild(page, "trashToast").message !== "")
        }

        function test_emptyTrashBarIsInert() {
            const vm = trashFixture.make([])
            const page = createTemporaryObject(pageComp, host, { homeVM: vm })
            compare(page.trashCount, 0)
            verify(findChild(page, "emptyState").visible)
            mouseClick(findChild(page, "restoreHalf"))
            mouseClick(findChild(page, "deleteHalf"))
            verify(!findChild(page, "deleteConfirmDialog").opened)
        }

        function test_iconsLoad() {
            const page = makePage(["A"])
            mouseClick(rowOf(page, "A"))
            const images = []
            const collect = item => {
                for (let i = 0; i < item.children.length; ++i) {
                    const c = item.children[i]
                    if (c.source !== undefined && c.status !== undefined
                            && /project(%20| )trash\//.test(String(c.source)))
                        images.push(c)
                    collect(c)
                }
            }
            collect(page)
            verify(images.length >= 3)
            for (const img of images)
                tryCompare(img, "status", Image.Ready)
        }
    }
}
