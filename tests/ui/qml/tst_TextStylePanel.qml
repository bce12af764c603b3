import QtQuick
import QtQuick.Controls
import QtTest
import JX

// The text style panel over a real session and inspector view model: each
// control writes the selected text item's style as one undo entry, a slider
// drag stays one entry, and the font list previews on hover and commits on
// click.
Item {
    id: host
    width: 300
    height: 1400

    Component {
        id: panelComponent
        TextStylePanel {
            width: 256
            height: 1400
        }
    }

    // The inspector rail with the text panel, as the editor page declares it.
    Component {
        id: railComponent
        Item {
            id: page
            property var inspectorVM: null
            property alias rail: rail
            property list<Item> railPanels: [
                RailPanel {
                    panelId: "textInput"
                    sourceComponent: Component {
                        TextStylePanel {
                            vm: page.inspectorVM
                        }
                    }
                }
            ]
            width: 256
            height: 1400
            InspectorRail {
                id: rail
                inspectorVM: page.inspectorVM
                panels: page.railPanels
            }
        }
    }

    TestCase {
        name: "TextStylePanel"
        when: windowShown

        property var fixture: null
        property var panel: null

        function init() {
            fixture = viewModels.newTextInspectorFixture()
            verify(fixture.ready)
            panel = createTemporaryObject(panelComponent, host, { vm: fixture.vm })
            verify(panel)
            tryVerify(() => panel.active)
        }

        function cleanup() {
            panel = null
            fixture = null
        }

        function item(name) {
            const found = findChild(panel, name)
            verify(found, "no child " + name)
            return found
        }

        // A click on the selected text asks to edit it: the rail shows the
        // text panel, its field takes the keys with the whole text selected,
        // so typing replaces the text; the timeline chip follows every key.
        function test_anEditRequestOpensThePanelAndTypingReplacesTheText() {
            const page = createTemporaryObject(railComponent, host, { inspectorVM: fixture.vm })
            verify(page)
            const rail = page.rail
            verify(!rail.isShown("textInput"))
            fixture.requestEditText()
            tryVerify(() => rail.isShown("textInput"), 2000, "the text panel opened")
            const edit = findChild(rail.panel("textInput").item, "textContentEdit")
            verify(edit)
            tryVerify(() => edit.activeFocus, 2000, "the content field took the keys")
            compare(edit.selectedText, "Hello", "the whole text is selected")
            const updatesBefore = fixture.chipUpdates()
            keyClick("W")
            keyClick("o")
            compare(fixture.stored("content"), "Wo")
            compare(fixture.chipText(), "Wo")
            verify(fixture.chipUpdates() > updatesBefore, "the chip was told its text changed")
            fixture.undo()
            compare(fixture.chipText(), "Hello", "one undo entry for the typing")
        }

        function test_flagsAndChoicesWriteOneEntryEach() {
            const before = fixture.undoCount()
            mouseClick(item("boldChip"))
            compare(fixture.stored("bold"), true)
            tryCompare(item("boldChip"), "checked", true)
            mouseClick(item("alignChip_2"))
            compare(fixture.stored("alignment"), 2)
            tryCompare(item("alignChip_2"), "checked", true)
            verify(!item("alignChip_1").checked)
            mouseClick(item("caseChip_1"))
            compare(fixture.stored("textCase"), 1)
            mouseClick(item("fillSwatch_2"))
            verify(Qt.colorEqual(fixture.stored("fillColor"), "#FF3B30"))
            // Style writes of one item fold into the entry on top; undo takes them back together.
            compare(fixture.undoCount(), before + 1)
            fixture.undo()
            compare(fixture.stored("bold"), false)
            tryCompare(item("boldChip"), "checked", false)
            compare(fixture.stored("alignment"), 1)
        }

        function test_shadowSliderDragIsOneEntry() {
            const before = fixture.undoCount()
            mouseClick(item("shadowSwitch"))
            compare(fixture.stored("shadowEnabled"), true)
            const slider = item("shadowBlurSlider")
            tryVerify(() => slider.visible && slider.width > 0)
            const y = slider.height / 2
            mousePress(slider, 4, y)
            for (let x = 10; x <= slider.width - 4; x += 20)
                mouseMove(slider, x, y)
            mouseRelease(slider, slider.width - 4, y)
            verify(fixture.stored("shadowBlur") > 90, "blur " + fixture.stored("shadowBlur"))
            // The switch and every move of the drag fold into one entry.
            compare(fixture.undoCount(), before + 1)
            // The slider follows an undo.
            fixture.undo()
            compare(fixture.stored("shadowEnabled"), false)
            compare(fixture.stored("shadowBlur"), 50)
            tryCompare(slider, "value", 50)
        }

        function test_resetClearsTheEffects() {
            mouseClick(item("strokeSwitch"))
            compare(fixture.stored("borderEnabled"), true)
            mouseClick(item("resetTextEffects"))
            compare(fixture.stored("borderEnabled"), false)
            compare(fixture.stored("strokeWidth"), 6)
            tryCompare(item("strokeSwitch"), "checked", false)
        }

        function test_fontListPreviewsOnHoverAndCommitsOnClick() {
            const search = item("fontSearch")
            search.forceActiveFocus()
            search.text = "DejaVu Serif"
            const list = item("fontList")
            tryVerify(() => list.count >= 1)
            const row = findChild(list, "fontRow_DejaVu Serif")
            verify(row, "no DejaVu Serif row")
            const undoBefore = fixture.undoCount()
            mouseMove(row, 10, 10)
            tryCompare(fixture.vm, "fontFamily", "DejaVu Serif")
            compare(fixture.undoCount(), undoBefore)
            // Leaving the list restores the font it had.
            mouseMove(host, 290, 1390)
            tryCompare(fixture.vm, "fontFamily", "")
            compare(fixture.undoCount(), undoBefore)
            mouseMove(row, 10, 10)
            mouseClick(row, 10, 10)
            compare(fixture.stored("fontFamily"), "DejaVu Serif")
            compare(fixture.undoCount(), undoBefore + 1)
            // The click expanded the family: its styles follow its row.
            tryVerify(() => list.count > 1)
        }

        function test_contentEditsTheText() {
            const edit = item("textContentEdit")
            compare(edit.text, "Hello")
            edit.forceActiveFocus()
            edit.selectAll()
            keyClick(Qt.Key_W)
            compare(fixture.stored("content"), "w")
        }

        function test_titleFieldsEditTheirOwnTextWithinTheirBox() {
            fixture.addTitleTemplate()
            tryCompare(fixture.vm, "titleTemplateCount", 2)
            verify(!item("textContentEdit").visible)
            const top = item("titleField_0")
            const bottom = item("titleField_1")
            compare(top.text, "one")
            compare(bottom.text, "two")
            mouseClick(bottom)
            compare(fixture.vm.activeTitleField, 1)
            bottom.selectAll()
            keyClick(Qt.Key_X)
            compare(fixture.titleTexts(), ["one", "x"])
            // The top field holds one line of its narrow box: typing past it is cut.
            mouseClick(top)
            compare(fixture.vm.activeTitleField, 0)
            top.selectAll()
            for (let i = 0; i < 40; ++i)
                keyClick(Qt.Key_W)
            const kept = fixture.titleTexts()[0]
            verify(kept.length > 0 && kept.length < 40, "kept '" + kept + "'")
            compare(top.text, kept)
            // An undo shows again in the field that is not being edited.
            mouseClick(bottom)
            fixture.undo()
            tryCompare(top, "text", "one")
        }

        function test_colourStylesApplySaveAndShowTheMatch() {
            const styles = item("colorStyles")
            tryVerify(() => findChild(styles, "colorStyle_1") !== null)
            mouseClick(item("colorStyle_1"))
            tryCompare(styles, "matched", 1)
            // The current look saved becomes the first style, and matches it;
            // saving changes the settings, not the project.
            mouseClick(item("fillSwatch_6"))
            const before = fixture.undoCount()
            mouseClick(item("saveColorStyle"))
            tryCompare(styles, "matched", 0)
            compare(fixture.undoCount(), before)
            mouseClick(item("colorStyle_0"), 5, 5, Qt.RightButton)
            tryVerify(() => styles.matched !== 0)
        }

        function test_otherSelectionsShowThePrompt() {
            fixture.select("")
            tryCompare(panel, "active", false)
            verify(item("textStyleEmpty").visible)
            verify(!item("textStyleFlick").visible)
        }
    }
}
