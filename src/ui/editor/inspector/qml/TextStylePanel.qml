pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import JX

// The inspector's text panel for a selected text item: its content (or the
// fields of a title template), the font with a searchable list, the size,
// the weight and slant, underline, alignment, letter case, list style,
// spacing, and the fill, stroke, shadow and background of the glyphs.
// Every control writes the inspector view model (`vm`), which records the
// undo entries; the controls show what the view model reads back. A slider
// drag writes on every move and the stack folds it into one entry.
Item {
    id: root
    objectName: "textStylePanel"

    // The inspector view model; the panel shows itself for text items only.
    property var vm: null
    readonly property bool active: !!vm && vm.kind === 4

    // The colours the swatch rows offer, opaque.
    readonly property var palette: ["#FFFFFF", "#000000", "#FF3B30", "#FF9500", "#FFCC00", "#34C759", "#007AFF",
                                    "#AF52DE"]

    function tr(key) {
        return typeof i18n !== "undefined" && i18n ? i18n.tr(key) : key
    }

    // The font the pointer previews over the list restores to this when it
    // leaves without a click.
    property string _familyBeforePreview: ""
    property bool _boldBeforePreview: false
    property bool _italicBeforePreview: false
    property bool _previewing: false

    function _startPreview() {
        if (_previewing)
            return
        _familyBeforePreview = vm.fontFamily
        _boldBeforePreview = vm.bold
        _italicBeforePreview = vm.italic
        _previewing = true
    }
    function _endPreview() {
        if (!_previewing)
            return
        _previewing = false
        vm.previewFontRestore(_familyBeforePreview, _boldBeforePreview, _italicBeforePreview)
    }
    // A click commits, so the pointer leaving afterwards restores nothing.
    function _commitFontRow(type, family, style, isStyleVariant) {
        _previewing = false
        if (type === "family") {
            const preferred = vm.fontListModel.defaultStyleFor(family)
            if (preferred !== "")
                vm.setFontFamilyAndStyle(family, preferred)
            else
                vm.fontFamily = family
            fontList.expandedFamily = fontList.expandedFamily === family ? "" : family
        } else if (!isStyleVariant) {
            vm.fontFamily = family
        } else {
            vm.setFontFamilyAndStyle(family, style)
        }
        vm.rebuildFontList(fontSearch.text, fontList.expandedFamily)
    }

    // Bumped on every change of the text, so bindings over the per-row
    // functions (which have no notify signal of their own) read again.
    property int _revision: 0

    Connections {
        target: root.vm
        ignoreUnknownSignals: true
        function onSubtitleChanged() {
            root._revision++
        }
        function onRequestFocusTextEditor() {
            // The rail shows this panel on the same request; the field takes
            // the focus once it is shown, with its whole text selected so the
            // first keystroke replaces a default text rather than adding to it.
            Qt.callLater(root.focusContent)
        }
    }

    // Puts the caret in the content field with its text selected; false
    // when the panel is hidden or the text takes no typing.
    function focusContent() {
        if (!root.active || !root.visible || root.vm.isTitleTemplate || root.vm.isTextLocked)
            return false
        contentEdit.forceActiveFocus()
        contentEdit.selectAll()
        return contentEdit.activeFocus
    }

    onVmChanged: {
        if (vm && typeof vm.rebuildFontList === "function")
            vm.rebuildFontList("", vm.fontFamily)
    }

    Text {
        objectName: "textStyleEmpty"
        anchors.centerIn: parent
        visible: !root.active
        text: root.tr("text_style.select_text")
        color: Theme.textTertiary
        font.pixelSize: 12
    }

    component SectionLabel: Text {
        color: Theme.textSecondary
        font.pixelSize: 11
        font.bold: true
        Layout.topMargin: 6
    }

    // A labelled slider; `commit(value)` is called on every user move.
    component StyleSlider: RowLayout {
        id: sliderRow
        property alias label: sliderLabel.text
        property alias from: slider.from
        property alias to: slider.to
        property alias stepSize: slider.stepSize
        property real value: 0
        property alias slider: slider
        signal commit(real value)
        Layout.fillWidth: true
        spacing: 4
        Text {
            id: sliderLabel
            color: Theme.textTertiary
            font.pixelSize: 10
            Layout.preferredWidth: 64
            elide: Text.ElideRight
        }
        Slider {
            id: slider
            objectName: sliderRow.objectName + "Slider"
            Layout.fillWidth: true
            onMoved: sliderRow.commit(value)
            // Follows the stored value except while the user holds the handle.
            Binding on value {
                when: !slider.pressed
                value: sliderRow.value
                restoreMode: Binding.RestoreNone
            }
        }
        Text {
            color: Theme.textTertiary
            font.pixelSize: 10
            Layout.preferredWidth: 28
            horizontalAlignment: Text.AlignRight
            text: slider.stepSize >= 1 ? Math.round(slider.value) : slider.value.toFixed(1)
        }
    }

    // A row of colour swatches; `current` is the colour shown as chosen.
    component SwatchRow: Row {
        id: swatches
        property color current: "white"
        signal picked(color c)
        spacing: 4
        Repeater {
            model: root.palette
            Rectangle {
                required property string modelData
                required property int index
                objectName: swatches.objectName + "_" + index
                width: 20
                height: 20
                radius: 10
                color: modelData
                border.width: Qt.colorEqual(swatches.current, modelData) ? 2 : 1
                border.color: Qt.colorEqual(swatches.current, modelData) ? Theme.accent : Theme.borderPrimary
                MouseArea {
                    anchors.fill: parent
                    onClicked: swatches.picked(parent.modelData)
                }
            }
        }
    }

    // A checkable chip for a flag or one choice of a set.
    component Chip: Button {
        id: chip
        checkable: true
        implicitWidth: 30
        implicitHeight: 24
        font.pixelSize: 11
        background: Rectangle {
            radius: 4
            color: chip.checked ? Theme.neutralChipActiveBg : Theme.neutralChipBg
            border.width: chip.checked ? 1 : 0
            border.color: Theme.accent
        }
        contentItem: Text {
            text: chip.text
            color: Theme.textPrimary
            font: chip.font
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    Flickable {
        id: flick
        objectName: "textStyleFlick"
        anchors.fill: parent
        visible: root.active
        clip: true
        contentHeight: column.implicitHeight + 16
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            x: 8
            y: 8
            width: flick.width - 16
            spacing: 6

            // ---- Content --------------------------------------------------
            SectionLabel { text: root.tr("text_style.content") }
            TextArea {
                id: contentEdit
                objectName: "textContentEdit"
                Layout.fillWidth: true
                visible: root.active && !root.vm.isTitleTemplate
                enabled: root.active && !root.vm.isTextLocked
                placeholderText: root.active ? root.vm.textPlaceholder : ""
                wrapMode: TextEdit.Wrap
                color: Theme.textPrimary
                font.pixelSize: 12
                background: Rectangle { color: Theme.btnBg; radius: 4 }
                Binding on text {
                    when: !contentEdit.activeFocus
                    value: root.active ? root.vm.textContent : ""
                    restoreMode: Binding.RestoreNone
                }
                onTextChanged: {
                    if (activeFocus && root.active && text !== root.vm.textContent)
                        root.vm.textContent = text
                }
            }
            Repeater {
                id: fieldRepeater
                objectName: "titleFieldRepeater"
                model: root.active && root.vm.isTitleTemplate ? root.vm.titleTemplateCount : 0
                TextField {
                    id: field
                    required property int index
                    objectName: "titleField_" + index
                    Layout.fillWidth: true
                    placeholderText: root.vm.titleTemplatePlaceholderAt(index)
                    color: Theme.textPrimary
                    font.pixelSize: 12
                    background: Rectangle {
                        color: Theme.btnBg
                        radius: 4
                        border.width: root.vm.activeTitleField === field.index ? 1 : 0
                        border.color: Theme.accent
                    }
                    Binding on text {
                        when: !field.activeFocus
                        value: root._revision >= 0 ? root.vm.titleTemplateTextAt(field.index) : ""
                        restoreMode: Binding.RestoreNone
                    }
                    onActiveFocusChanged: if (activeFocus) root.vm.activeTitleField = index
                    onTextEdited: {
                        // Typing stops at the field's box: the limiter keeps what fits.
                        const kept = root.vm.titleTemplateEnforcedTextAt(index, text)
                        if (kept !== text)
                            text = kept
                        root.vm.setTitleTemplateText(index, text)
                    }
                }
            }

            // ---- Font ------------------------------------------------------
            SectionLabel { text: root.tr("text_style.font") }
            TextField {
                id: fontSearch
                objectName: "fontSearch"
                Layout.fillWidth: true
                placeholderText: root.active && root.vm.fontFamily !== "" ? root.vm.fontFamily
                                                                            : root.tr("text_style.font_search")
                color: Theme.textPrimary
                font.pixelSize: 12
                background: Rectangle { color: Theme.btnBg; radius: 4 }
                onTextChanged: if (root.active) root.vm.rebuildFontList(text, fontList.expandedFamily)
            }
            ListView {
                id: fontList
                objectName: "fontList"
                property string expandedFamily: ""
                Layout.fillWidth: true
                Layout.preferredHeight: 160
                clip: true
                model: root.vm && root.vm.fontListModel ? root.vm.fontListModel : null
                boundsBehavior: Flickable.StopAtBounds
                delegate: Rectangle {
                    id: fontRow
                    required property int index
                    required property string itemType
                    required property string itemFamily
                    required property string itemStyle
                    required property int itemStyleCount
                    required property bool itemIsStyleVariant
                    readonly property bool current: root.active && itemFamily === root.vm.fontFamily
                                                    && (itemType === "family" || itemStyle === root.vm.fontStyle)
                    objectName: "fontRow_" + itemFamily + (itemType === "variant" ? "_" + itemStyle : "")
                    width: ListView.view.width
                    height: 24
                    color: rowMouse.containsMouse ? Theme.tabSelectedBg : (current ? Theme.neutralChipBg : "transparent")
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        x: fontRow.itemType === "variant" ? 20 : 6
                        width: parent.width - x - 6
                        elide: Text.ElideRight
                        text: fontRow.itemType === "variant" ? fontRow.itemStyle
                              : fontRow.itemFamily + (fontRow.itemStyleCount > 1 ? "  (" + fontRow.itemStyleCount + ")" : "")
                        font.family: fontRow.itemFamily
                        font.pixelSize: 12
                        color: Theme.textPrimary
                    }
                    MouseArea {
                        id: rowMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        onEntered: {
                            if (!root.active)
                                return
                            root._startPreview()
                            root.vm.previewFontFamilyAndStyle(fontRow.itemFamily,
                                                              fontRow.itemType === "variant" && fontRow.itemIsStyleVariant
                                                              ? fontRow.itemStyle : "")
                        }
                        onClicked: {
                            if (root.active)
                                root._commitFontRow(fontRow.itemType, fontRow.itemFamily, fontRow.itemStyle,
                                                    fontRow.itemIsStyleVariant)
                        }
                    }
                }
                // Leaving the list without a click puts the font back.
                HoverHandler {
                    onHoveredChanged: if (!hovered && root.active) root._endPreview()
                }
            }

            StyleSlider {
                objectName: "fontSize"
                label: root.tr("text_style.size")
                from: 1
                to: 300
                stepSize: 1
                value: root.active ? root.vm.fontPointSize : 36
                onCommit: (v) => root.vm.fontPointSize = v
            }

            RowLayout {
                spacing: 4
                Chip {
                    objectName: "boldChip"
                    text: "B"
                    font.bold: true
                    checked: root.active && root.vm.bold
                    onToggled: root.vm.bold = checked
                }
                Chip {
                    objectName: "italicChip"
                    text: "I"
                    font.italic: true
                    checked: root.active && root.vm.italic
                    onToggled: root.vm.italic = checked
                }
                Chip {
                    objectName: "underlineChip"
                    text: "U"
                    font.underline: true
                    checked: root.active && root.vm.underline
                    onToggled: root.vm.underline = checked
                }
                Item { Layout.preferredWidth: 6 }
                Repeater {
                    model: [{ label: "L", value: 0 }, { label: "C", value: 1 }, { label: "R", value: 2 }]
                    Chip {
                        required property var modelData
                        objectName: "alignChip_" + modelData.value
                        text: modelData.label
                        checkable: false
                        checked: root.active && root.vm.alignment === modelData.value
                        onClicked: root.vm.alignment = modelData.value
                    }
                }
            }

            RowLayout {
                spacing: 4
                Repeater {
                    model: [{ label: "Aa", value: 0 }, { label: "AA", value: 1 }, { label: "aa", value: 2 },
                            { label: "Ab", value: 3 }]
                    Chip {
                        required property var modelData
                        objectName: "caseChip_" + modelData.value
                        text: modelData.label
                        checkable: false
                        checked: root.active && root.vm.textCase === modelData.value
                        onClicked: root.vm.textCase = modelData.value
                    }
                }
                Item { Layout.preferredWidth: 6 }
                Repeater {
                    model: [{ label: "–", value: 0 }, { label: "•", value: 1 }, { label: "1.", value: 2 }]
                    Chip {
                        required property var modelData
                        objectName: "listChip_" + modelData.value
                        text: modelData.label
                        checkable: false
                        checked: root.active && root.vm.listStyle === modelData.value
                        onClicked: root.vm.listStyle = modelData.value
                    }
                }
            }

            StyleSlider {
                objectName: "letterSpacing"
                label: root.tr("text_style.letter_spacing")
                from: -20
                to: 100
                stepSize: 1
                value: root.active ? root.vm.letterSpacing : 0
                onCommit: (v) => root.vm.letterSpacing = Math.round(v)
            }
            StyleSlider {
                objectName: "lineHeight"
                label: root.tr("text_style.line_height")
                from: -50
                to: 200
                stepSize: 1
                value: root.active ? root.vm.lineHeight : 0
                onCommit: (v) => root.vm.lineHeight = Math.round(v)
            }

            // ---- Colour styles: the user's own first, then the presets ---------
            SectionLabel { text: root.tr("text_style.styles") }
            Flow {
                id: colorStyles
                objectName: "colorStyles"
                Layout.fillWidth: true
                spacing: 4
                // Read again when the text or the list of styles changes.
                readonly property int matched: root.active && root._revision >= 0 && styleRepeater.count >= 0
                                               ? root.vm.matchColorStyleTemplate() : -1
                Rectangle {
                    objectName: "saveColorStyle"
                    width: 36
                    height: 36
                    radius: 4
                    color: Theme.btnBg
                    Text {
                        anchors.centerIn: parent
                        text: "+"
                        color: Theme.textSecondary
                        font.pixelSize: 18
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.vm.saveCurrentColorStyleAsTemplate()
                    }
                }
                Repeater {
                    id: styleRepeater
                    model: root.vm && root.vm.colorStyleTemplates ? root.vm.colorStyleTemplates : null
                    Rectangle {
                        id: styleCell
                        required property int index
                        required property url swatchUrl
                        required property bool isDefault
                        objectName: "colorStyle_" + index
                        width: 36
                        height: 36
                        radius: 4
                        color: Theme.btnBg
                        border.width: colorStyles.matched === index ? 2 : 0
                        border.color: Theme.presetGridChipSelectedBorder
                        Image {
                            anchors.fill: parent
                            anchors.margins: 2
                            source: styleCell.swatchUrl
                            fillMode: Image.PreserveAspectFit
                            asynchronous: true
                        }
                        MouseArea {
                            anchors.fill: parent
                            acceptedButtons: Qt.LeftButton | Qt.RightButton
                            // A right click removes one of the user's own styles.
                            onClicked: (mouse) => {
                                if (mouse.button === Qt.RightButton) {
                                    if (!styleCell.isDefault)
                                        root.vm.removeColorStyleTemplate(styleCell.index)
                                } else {
                                    root.vm.applyColorStyleTemplate(styleCell.index)
                                }
                            }
                        }
                    }
                }
            }

            // ---- Fill --------------------------------------------------------
            SectionLabel { text: root.tr("text_style.fill") }
            SwatchRow {
                objectName: "fillSwatch"
                current: root.active ? root.vm.fillColor : "white"
                onPicked: (c) => root.vm.fillColor = c
            }

            // ---- Stroke ------------------------------------------------------
            RowLayout {
                SectionLabel { text: root.tr("text_style.stroke"); Layout.fillWidth: true }
                Switch {
                    objectName: "strokeSwitch"
                    checked: root.active && root.vm.borderEnabled
                    onToggled: root.vm.borderEnabled = checked
                }
            }
            SwatchRow {
                objectName: "strokeSwatch"
                visible: root.active && root.vm.borderEnabled
                current: root.active ? root.vm.strokeColor : "black"
                onPicked: (c) => root.vm.strokeColor = c
            }
            StyleSlider {
                objectName: "strokeWidth"
                visible: root.active && root.vm.borderEnabled
                label: root.tr("text_style.width")
                from: 0
                to: 30
                stepSize: 0.5
                value: root.active ? root.vm.strokeWidth : 6
                onCommit: (v) => root.vm.strokeWidth = v
            }

            // ---- Shadow ------------------------------------------------------
            RowLayout {
                SectionLabel { text: root.tr("text_style.shadow"); Layout.fillWidth: true }
                Switch {
                    objectName: "shadowSwitch"
                    checked: root.active && root.vm.shadowEnabled
                    onToggled: root.vm.shadowEnabled = checked
                }
            }
            ColumnLayout {
                visible: root.active && root.vm.shadowEnabled
                Layout.fillWidth: true
                spacing: 4
                SwatchRow {
                    objectName: "shadowSwatch"
                    current: root.active ? root.vm.shadowColor : "black"
                    onPicked: (c) => root.vm.shadowColor = c
                }
                StyleSlider {
                    objectName: "shadowBlur"
                    label: root.tr("text_style.blur")
                    from: 0
                    to: 100
                    stepSize: 1
                    value: root.active ? root.vm.shadowBlur : 50
                    onCommit: (v) => root.vm.shadowBlur = Math.round(v)
                }
                StyleSlider {
                    objectName: "shadowOffsetX"
                    label: root.tr("text_style.offset_x")
                    from: -10
                    to: 10
                    stepSize: 0.1
                    value: root.active ? root.vm.shadowOffsetX : 0
                    onCommit: (v) => root.vm.shadowOffsetX = v
                }
                StyleSlider {
                    objectName: "shadowOffsetY"
                    label: root.tr("text_style.offset_y")
                    from: -10
                    to: 10
                    stepSize: 0.1
                    value: root.active ? root.vm.shadowOffsetY : 1.2
                    onCommit: (v) => root.vm.shadowOffsetY = v
                }
            }

            // ---- Background --------------------------------------------------
            RowLayout {
                SectionLabel { text: root.tr("text_style.background"); Layout.fillWidth: true }
                Switch {
                    objectName: "backgroundSwitch"
                    checked: root.active && root.vm.backgroundEnabled
                    onToggled: root.vm.backgroundEnabled = checked
                }
            }
            ColumnLayout {
                visible: root.active && root.vm.backgroundEnabled
                Layout.fillWidth: true
                spacing: 4
                SwatchRow {
                    objectName: "backgroundSwatch"
                    current: root.active ? root.vm.backgroundColor : "black"
                    onPicked: (c) => root.vm.backgroundColor = c
                }
                StyleSlider {
                    objectName: "backgroundRadius"
                    label: root.tr("text_style.radius")
                    from: 0
                    to: 50
                    stepSize: 1
                    value: root.active ? root.vm.backgroundRadius : 0
                    onCommit: (v) => root.vm.backgroundRadius = Math.round(v)
                }
                StyleSlider {
                    objectName: "backgroundPaddingX"
                    label: root.tr("text_style.padding_x")
                    from: 0
                    to: 10
                    stepSize: 0.1
                    value: root.active ? root.vm.backgroundPaddingX : 0.6
                    onCommit: (v) => root.vm.backgroundPaddingX = v
                }
                StyleSlider {
                    objectName: "backgroundPaddingY"
                    label: root.tr("text_style.padding_y")
                    from: 0
                    to: 10
                    stepSize: 0.1
                    value: root.active ? root.vm.backgroundPaddingY : 0.6
                    onCommit: (v) => root.vm.backgroundPaddingY = v
                }
                StyleSlider {
                    objectName: "backgroundOffsetX"
                    label: root.tr("text_style.offset_x")
                    from: -10
                    to: 10
                    stepSize: 0.1
                    value: root.active ? root.vm.backgroundOffsetX : 0
                    onCommit: (v) => root.vm.backgroundOffsetX = v
                }
                StyleSlider {
                    objectName: "backgroundOffsetY"
                    label: root.tr("text_style.offset_y")
                    from: -10
                    to: 10
                    stepSize: 0.1
                    value: root.active ? root.vm.backgroundOffsetY : 0
                    onCommit: (v) => root.vm.backgroundOffsetY = v
                }
            }

            ResetButton {
                objectName: "resetTextEffects"
                Layout.topMargin: 6
                onClicked: root.vm.resetTextEffects()
            }
        }
    }
}
