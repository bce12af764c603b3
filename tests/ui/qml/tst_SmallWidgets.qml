import QtQuick
import QtQuick.Controls
import QtTest
import JX

Item {
    id: host
    width: 800
    height: 600

    Item {
        id: tipAnchor
        x: 100
        y: 100
        width: 40
        height: 24
        property bool want: false
        AppTooltip { id: tip; visible: tipAnchor.want; text: "Split" }
    }

    IconTapButton { id: iconButton; x: 300; y: 20; iconName: "star-01.svg"; restOpacity: 0.5 }
    IconTapButton { id: emptyIcon; x: 340; y: 20; iconName: "" }

    ApplyToAllButton { id: applyAll; x: 20; y: 200 }
    ResetButton { id: reset; x: 200; y: 200 }

    // The editor-wide empty-area handler and a property panel above it.
    MouseArea {
        id: editorSink
        anchors.fill: parent
        z: -100
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        property int presses: 0
        onPressed: presses++
    }

    Rectangle {
        id: panel
        x: 400
        y: 300
        width: 300
        height: 200
        color: "transparent"
        PropertyPressSink {}
        Text { id: panelLabel; x: 10; y: 10; text: "Opacity" }
        MouseArea {
            id: slider
            x: 10
            y: 100
            width: 200
            height: 20
            property int presses: 0
            onPressed: presses++
        }
    }

    LicenseTooltip {
        id: credit
        x: 20
        y: 300
        trackTitle: "Evening Tide"
        artist: "Mara <b>Lee</b>"
        license: "CC BY 4.0"
    }

    SignalSpy { id: tapSpy; target: iconButton; signalName: "tapped" }
    SignalSpy { id: emptyTapSpy; target: emptyIcon; signalName: "tapped" }
    SignalSpy { id: applySpy; target: applyAll; signalName: "clicked" }
    SignalSpy { id: resetSpy; target: reset; signalName: "clicked" }
    SignalSpy { id: copySpy; target: credit; signalName: "copyRequested" }

    TestCase {
        name: "SmallWidgets"
        when: windowShown

        function init() {
            tipAnchor.want = false
            credit.anchorHovered = false
            mouseMove(host, 790, 590)
        }

        // ---- AppTooltip

        function test_tooltipShowsAfterItsDelay() {
            tryCompare(tip, "opened", false, 5000)
            const started = Date.now()
            tipAnchor.want = true
            tryCompare(tip, "opened", true, 5000)
            // The delay runs on a coarse timer, which may fire up to 5% early;
            // load only makes it later, so the lower bound is the one to check.
            verify(Date.now() - started >= 370, "shown after " + (Date.now() - started) + " ms")
            tipAnchor.want = false
            tryCompare(tip, "opened", false, 5000)
        }

        function test_tooltipHiddenAgainBeforeTheDelayNeverShows() {
            tipAnchor.want = true
            tipAnchor.want = false
            wait(600)
            verify(!tip.opened)
        }

        function test_tooltipWidths_data() {
            return [
                { tag: "empty text", text: "", max: 0, width: 16 },
                { tag: "wrap width fixes the chip", text: "Hi", max: 200, width: 216 }
            ]
        }

        function test_tooltipWidths(data) {
            tip.text = data.text
            tip.maxTextWidth = data.max
            tipAnchor.want = true
            tryCompare(tip, "opened", true, 5000)
            tryCompare(tip, "implicitWidth", data.width, 5000)
            tip.text = "Split"
            tip.maxTextWidth = 0
        }

        function test_tooltipSubtitleRaisesPadding() {
            tipAnchor.want = true
            tryCompare(tip, "opened", true, 5000)
            compare(tip.topPadding, 3)
            compare(tip.bottomPadding, 3)
            const oneLine = tip.implicitHeight
            tip.subtitle = "Ctrl+B"
            compare(tip.topPadding, 6)
            compare(tip.bottomPadding, 6)
            const main = findChild(tip.contentItem, "mainLine")
            const sub = findChild(tip.contentItem, "subtitleLine")
            verify(sub.visible)
            tryCompare(sub, "y", main.height + 2, 5000)
            tip.subtitle = ""
            tryCompare(tip, "implicitHeight", oneLine, 5000)
        }

        // ---- IconTapButton

        function test_iconButtonTapsAndBrightens() {
            tapSpy.clear()
            compare(iconButton.opacity, 0.5)
            mouseMove(iconButton, 8, 8)
            tryCompare(iconButton, "opacity", 1.0, 5000)
            mouseClick(iconButton)
            compare(tapSpy.count, 1)
            mouseClick(iconButton, 8, 8, Qt.RightButton)
            compare(tapSpy.count, 1, "left button only")
            mouseMove(host, 790, 590)
            tryCompare(iconButton, "opacity", 0.5, 5000)
        }

        function test_iconButtonWithoutIconStillTaps() {
            emptyTapSpy.clear()
            mouseClick(emptyIcon)
            compare(emptyTapSpy.count, 1)
            compare(emptyIcon.width, 16)
        }

        function test_iconButtonNeedsItsIconName() {
            let failed = false
            try {
                Qt.createQmlObject("import JX; IconTapButton {}", host)
            } catch (e) {
                failed = String(e.qmlErrors[0].message).indexOf("iconName") >= 0
            }
            verify(failed, "creation without iconName fails")
        }

        // ---- Inspector pills

        function test_applyToAllWidthFollowsItsLabel() {
            const label = findChild(applyAll, "label")
            compare(applyAll.implicitWidth, 14 + 6 + label.implicitWidth + 18)
            compare(applyAll.implicitHeight, 24)
            compare(reset.implicitWidth, 56)
        }

        function test_pillsPressLookAndClick_data() {
            return [
                { tag: "apply to all", pill: applyAll, spy: applySpy },
                { tag: "reset", pill: reset, spy: resetSpy }
            ]
        }

        function test_pillsPressLookAndClick(data) {
            data.spy.clear()
            mousePress(data.pill, 10, 12)
            verify(Qt.colorEqual(data.pill.color, "#222324"))
            mouseMove(data.pill, 10, 80)
            verify(Qt.colorEqual(data.pill.color, "#222324"), "still pressed off the pill")
            mouseRelease(data.pill, 10, 80)
            verify(Qt.colorEqual(data.pill.color, "#353639"))
            compare(data.spy.count, 0, "released off the pill: no click")
            mouseClick(data.pill, 10, 12)
            compare(data.spy.count, 1)
        }

        // ---- Press sink

        function test_pressSinkSwallowsBlankPresses() {
            editorSink.presses = 0
            slider.presses = 0
            mousePress(panelLabel)
            mouseRelease(panelLabel)
            mousePress(panel, 250, 180)
            mouseRelease(panel, 250, 180)
            compare(editorSink.presses, 0, "the edited clip keeps its edit mode")
            mousePress(slider)
            mouseRelease(slider)
            compare(slider.presses, 1, "interactive children keep their presses")
            mousePress(panel, 250, 180, Qt.RightButton)
            mouseRelease(panel, 250, 180, Qt.RightButton)
            compare(editorSink.presses, 1, "other buttons pass through")
        }

        // ---- Music credit card

        function test_creditText_data() {
            return [
                { tag: "all three", title: "T", artist: "A", license: "L", text: "Music: T\nMusician: A\nLicense: L" },
                { tag: "no licence", title: "T", artist: "A", license: "", text: "Music: T\nMusician: A" },
                { tag: "artist only", title: "", artist: "A", license: "", text: "Musician: A" },
                { tag: "none", title: "", artist: "", license: "", text: "" }
            ]
        }

        function test_creditText(data) {
            const card = Qt.createComponent("qrc:/qt/qml/JX/LicenseTooltip.qml").createObject(host, {
                trackTitle: data.title, artist: data.artist, license: data.license })
            compare(card.creditText(), data.text)
            card.destroy()
        }

        function test_creditCardHoverWheelAndCopy() {
            copySpy.clear()
            verify(!credit.visible)
            credit.anchorHovered = true
            tryCompare(credit, "opened", true, 5000)
            // Catalogue text is shown as it is.
            const musician = findChild(credit.contentItem, "musicianLabel")
            compare(musician.textFormat, Text.PlainText)
            compare(musician.text, "Musician: Mara <b>Lee</b>")
            const copy = findChild(credit.contentItem, "copyLink")
            mouseClick(copy)
            compare(copySpy.count, 1)
            compare(copySpy.signalArguments[0][0], "Music: Evening Tide\nMusician: Mara <b>Lee</b>\nLicense: CC BY 4.0")
            verify(credit.visible, "Copy leaves the card open")

            mouseWheel(credit.contentItem, 20, 20, 0, -120)
            verify(credit.wheelDismissed)
            verify(!credit.visible)
            mouseMove(host, 790, 590)
            verify(!credit.visible, "stays closed while the anchor is hovered")
            credit.anchorHovered = false
            verify(!credit.wheelDismissed)
            credit.anchorHovered = true
            verify(credit.visible)
        }

        function test_creditCardIgnoresEscapeAndOutsidePress() {
            credit.anchorHovered = true
            tryCompare(credit, "opened", true, 5000)
            keyClick(Qt.Key_Escape)
            mouseClick(host, 790, 10)
            verify(credit.visible)
        }
    }
}
