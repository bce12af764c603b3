import QtQuick
import QtTest
import JX

// The caption menu of the timeline: which entries a caption gets from the
// clip edit controller's answers when the menu opens, and what each entry
// calls.
TestCase {
    name: "CaptionClipMenu"
    width: 400
    height: 300
    when: windowShown

    Component {
        id: fakeEdit
        QtObject {
            property bool locked: false
            property bool textLocked: false
            property bool up: true
            property bool down: false
            property var calls: []
            function isClipLocked(id) { return locked }
            function isSubtitleTextLocked(id) { return textLocked }
            function canMergeSubtitleUp(id) { return up }
            function canMergeSubtitleDown(id) { return down }
            function mergeSubtitleUp(id) { calls = calls.concat(["up " + id]); return true }
            function mergeSubtitleDown(id) { calls = calls.concat(["down " + id]); return true }
            function splitSubtitleSentenceAtPlayhead(id) { calls = calls.concat(["split " + id]); return true }
        }
    }

    Component {
        id: menuComponent
        CaptionClipMenu {}
    }

    function makeMenu(edit, inside) {
        return createTemporaryObject(menuComponent, this, { clipId: "t1", clipEdit: edit, playheadInside: inside })
    }

    function ids(menu) {
        return menu.entries.map(e => e.id + (e.enabled ? "" : " (off)"))
    }

    function test_entriesFollowTheControllersAnswers_data() {
        return [
            { tag: "first of its group", up: false, down: true, inside: true, expected: ["merge_down", "split_sentence"] },
            { tag: "middle, playhead outside", up: true, down: true, inside: false,
              expected: ["merge_up", "merge_down", "split_sentence (off)"] },
            { tag: "a lone caption", up: false, down: false, inside: true, expected: ["split_sentence"] },
        ]
    }

    function test_entriesFollowTheControllersAnswers(data) {
        const edit = createTemporaryObject(fakeEdit, this, { up: data.up, down: data.down })
        const menu = makeMenu(edit, data.inside)
        verify(menu.openAt(10, 10))
        compare(ids(menu), data.expected)
        menu.close()
    }

    function test_lockedCaptionsOfferNothing() {
        for (const flag of ["locked", "textLocked"]) {
            const edit = createTemporaryObject(fakeEdit, this)
            edit[flag] = true
            const menu = makeMenu(edit, true)
            verify(!menu.openAt(10, 10), flag)
            verify(!menu.opened, flag)
        }
    }

    function test_entriesCallTheController() {
        const edit = createTemporaryObject(fakeEdit, this, { up: true, down: true })
        const menu = makeMenu(edit, true)
        for (const id of ["merge_up", "merge_down", "split_sentence"]) {
            verify(menu.openAt(10, 10))
            verify(menu.trigger(id), id)
            verify(!menu.visible, "the menu closes after " + id)
        }
        compare(edit.calls, ["up t1", "down t1", "split t1"])
    }

    function test_clickingAnEntryRunsIt() {
        const edit = createTemporaryObject(fakeEdit, this, { up: true, down: false })
        const menu = makeMenu(edit, true)
        verify(menu.openAt(10, 10))
        tryVerify(() => menu.opened)
        const row = findChild(menu.contentItem, "captionMenu_merge_up")
        verify(row)
        const split = findChild(menu.contentItem, "captionMenu_split_sentence")
        // The rows stack once the column has laid them out.
        tryVerify(() => split.y >= row.y + row.height && menu.height >= 2 * row.height)
        mouseClick(row)
        compare(edit.calls, ["up t1"])
    }
}
