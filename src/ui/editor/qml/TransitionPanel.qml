pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import JX

// The transition sheet: the transition at a junction of the main track, or
// at its head or tail, and its length. One tile per family (at the head and
// tail only the five families allowed there); a click on the selected tile
// steps through its variants. The length is written once per slider
// gesture, on release. The sheet keeps no selection of its own: all of it
// is read back from the view model after each write.
Rectangle {
    id: root

    required property TransitionPanelViewModel vm

    readonly property int _famNone: 0
    readonly property int _famBlack: 1
    readonly property int _famWhite: 2
    readonly property int _famDissolve1: 3
    readonly property int _famDissolve2: 4
    readonly property int _famLight: 5
    readonly property int _famBlur: 6
    readonly property int _famPixelate: 7
    readonly property int _famBlink: 8
    readonly property int _famVertical: 9
    readonly property int _famHorizontal: 10
    readonly property int _famZoom1: 11
    readonly property int _famZoom2: 12
    readonly property int _famShake1: 13
    readonly property int _famShake2: 14
    readonly property int _famCircle: 15
    readonly property int _famPush: 16
    readonly property int _famRotate1: 17
    readonly property int _famRotate2: 18
    readonly property int _famSlide: 19
    readonly property int _famWipe: 20

    readonly property bool _isHeadTail: root.vm.mode !== TransitionPanelViewModel.Cross
    readonly property var _headTailFamilies: [_famNone, _famBlack, _famWhite, _famVertical, _famHorizontal]

    function _tile(family, key, dots, glyph) {
        return { family: family, label: i18n.tr(key), dots: dots, glyph: glyph }
    }

    // The catalogue in display order; `dots` is the length of the family's
    // variant cycle (0 for a single type).
    readonly property var _tiles: [
        _tile(_famNone, "message.none", 0, "none"),
        _tile(_famBlack, "message.black", 0, "solid"),
        _tile(_famWhite, "message.white", 0, "solid"),
        _tile(_famZoom1, "message.zoom_1", 2, "zoom"),
        _tile(_famZoom2, "message.zoom_2", 2, "zoom"),
        _tile(_famDissolve1, "message.dissolve_1", 0, "diss1"),
        _tile(_famDissolve2, "message.dissolve_2", 0, "diss2"),
        _tile(_famShake1, "message.shake_1", 4, "shake"),
        _tile(_famShake2, "message.shake_2", 4, "shake"),
        _tile(_famLight, "message.light", 0, "light"),
        _tile(_famBlur, "message.blur", 0, "blur"),
        _tile(_famPixelate, "message.pixelate", 0, "pixel"),
        _tile(_famCircle, "message.circle", 2, "circle"),
        _tile(_famPush, "message.push", 4, "push"),
        _tile(_famRotate1, "message.rotate_1", 2, "rot"),
        _tile(_famRotate2, "message.rotate_2", 2, "rot"),
        _tile(_famSlide, "message.slide", 4, "slide"),
        _tile(_famWipe, "message.wipe", 4, "wipe"),
        _tile(_famBlink, "message.blink", 0, "blink"),
        _tile(_famVertical, "message.vertical", 0, "vert"),
        _tile(_famHorizontal, "message.horizontal", 0, "horiz")
    ]
    // At the head and tail only the families allowed there, in catalogue order.
    readonly property var _displayedTiles: _isHeadTail
                                           ? _tiles.filter(t => _headTailFamilies.indexOf(t.family) >= 0)
                                           : _tiles

    // 0 while open, 1 while closed; the Behavior slides it, and skips the
    // value the sheet is created with, so a sheet made while open shows at once.
    property real _openOffset: root.vm.isOpen ? 0.0 : 1.0

    objectName: "transitionSheet"
    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    height: parent ? parent.height : 0
    y: _openOffset * height
    color: Theme.bgPanel
    enabled: root.vm.isOpen
    // A running preview stops with the sheet.
    onEnabledChanged: {
        if (!enabled)
            root.vm.stopPreview()
    }

    Behavior on _openOffset {
        NumberAnimation {
            id: slideAnim
            duration: 280
            easing.type: Easing.OutCubic
        }
    }

    // Swallows presses and hovers on the sheet's empty parts.
    MouseArea {
        id: backdrop
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
    }

    Rectangle {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: 1
        color: Theme.separator
    }

    Item {
        id: tabBar
        anchors.top: parent.top
        anchors.topMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        width: tabText.implicitWidth + 24
        height: 24

        Text {
            id: tabText
            anchors.centerIn: parent
            text: i18n.tr("message.basic")
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 12
            font.bold: true
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            width: tabText.width
            height: 2
            radius: 1
            color: "#E2A93A"
        }
    }

    Flickable {
        id: tileStrip
        objectName: "transitionTileStrip"
        anchors.top: tabBar.bottom
        anchors.topMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(root.width - 40, tileRow.width)
        height: 96
        contentWidth: tileRow.width
        contentHeight: tileRow.height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: tileRow
            objectName: "transitionTileRow"
            spacing: 12

            Repeater {
                objectName: "transitionTiles"
                model: root._displayedTiles

                Item {
                    id: tile

                    required property var modelData
                    required property int index
                    readonly property bool _selected: root.vm.selectedFamily === modelData.family
                    readonly property int _activeDot: _selected ? root.vm.selectedVariantIndex : 0

                    objectName: "transitionTile" + modelData.family
                    width: 56
                    height: 96

                    Rectangle {
                        objectName: "selectionRing"
                        anchors.centerIn: tileBody
                        width: tileBody.width + 4
                        height: tileBody.height + 4
                        color: "transparent"
                        border.color: "#E2A93A"
                        border.width: 1.5
                        radius: 7
                        visible: tile._selected
                    }

                    Rectangle {
                        id: tileBody

                        readonly property string _panelBasename: EditorSession.transitionPanelIconBasename(
                                EditorSession.transitionTypeForFamilyVariant(tile.modelData.family, tile._activeDot),
                                root.vm.mode)

                        function _glyphSymbol(g) {
                            return g === "none" ? "\u2014" : ""
                        }

                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 4
                        width: 48
                        height: 48
                        radius: 6
                        color: "#2A2A2C"
                        border.color: "#3A3A3C"
                        border.width: 1

                        Image {
                            objectName: "tileIcon"
                            anchors.fill: parent
                            anchors.margins: 4
                            sourceSize.width: 96
                            sourceSize.height: 96
                            fillMode: Image.PreserveAspectFit
                            smooth: true
                            asynchronous: true
                            visible: tileBody._panelBasename !== ""
                            source: tileBody._panelBasename !== ""
                                    ? Theme.iconBase + "editor/transition/panel/" + tileBody._panelBasename + ".svg"
                                    : ""
                        }
                        Text {
                            anchors.centerIn: parent
                            visible: tileBody._panelBasename === ""
                            text: tileBody._glyphSymbol(tile.modelData.glyph)
                            color: Theme.textPrimary
                            font.family: Theme.fontFamily
                            font.pixelSize: 18
                        }
                        Row {
                            objectName: "dotRow"
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 4
                            anchors.horizontalCenter: parent.horizontalCenter
                            spacing: 3
                            z: 2
                            visible: tile._selected && tile.modelData.dots > 0

                            Repeater {
                                model: tile.modelData.dots

                                Rectangle {
                                    required property int index
                                    width: 4
                                    height: 4
                                    radius: 2
                                    color: index === tile._activeDot ? "#FFFFFF" : "#5A5A5C"
                                }
                            }
                        }
                    }

                    Text {
                        objectName: "tileLabel"
                        anchors.top: tileBody.bottom
                        anchors.topMargin: 6
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: tile.modelData.label
                        font.family: Theme.fontFamily
                        font.pixelSize: 10
                        font.bold: tile._selected
                        color: tile._selected ? Theme.textPrimary : Qt.darker(Theme.textPrimary, 1.4)
                    }

                    // Hover only changes the cursor: previews start on a click.
                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            if (root.vm.selectFamily(tile.modelData.family))
                                root.vm.requestPreview(tile.modelData.family)
                        }
                    }
                }
            }
        }
    }

    Item {
        id: durationRow
        objectName: "transitionDurationRow"

        readonly property bool _enabled: root.vm.selectedFamily !== root._famNone

        anchors.top: tileStrip.bottom
        anchors.topMargin: 18
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(root.width - 80, 520)
        height: 32

        Text {
            id: durLabel
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: 64
            text: i18n.tr("ui_element.duration")
            color: Theme.textPrimary
            opacity: durationRow._enabled ? 0.85 : 0.4
            font.family: Theme.fontFamily
            font.pixelSize: 11
        }

        Slider {
            id: slider
            objectName: "transitionDurationSlider"

            // The pointer's value in the running gesture: the release
            // commits this (the model's value is not shown while held).
            property real _dragValue: 0

            anchors.left: durLabel.right
            anchors.right: timeLabel.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            implicitHeight: 18
            from: root.vm.minIntervalSeconds
            to: Math.max(root.vm.maxIntervalSeconds, root.vm.minIntervalSeconds + 0.0001)
            stepSize: root.vm.intervalStepSeconds
            enabled: durationRow._enabled
            opacity: durationRow._enabled ? 1.0 : 0.4

            background: Rectangle {
                x: slider.leftPadding
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                width: slider.availableWidth
                height: 2
                radius: 1
                color: Theme.separator

                Rectangle {
                    width: slider.visualPosition * parent.width
                    height: parent.height
                    radius: 1
                    color: "#E2A93A"
                }
            }
            handle: Rectangle {
                x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                implicitWidth: 10
                implicitHeight: 10
                radius: 5
                color: "white"
            }

            onMoved: _dragValue = value
            // One write per gesture, at release, with the dragged value.
            onPressedChanged: {
                if (pressed)
                    _dragValue = value
                else
                    root.vm.setIntervalSeconds(_dragValue)
            }
        }

        // Follows the model while the handle is not held. RestoreNone: on
        // press the slider keeps its value instead of jumping to `from`.
        Binding {
            target: slider
            property: "value"
            when: !slider.pressed
            value: Math.max(slider.from, Math.min(slider.to, root.vm.intervalSeconds))
            restoreMode: Binding.RestoreNone
        }

        Text {
            id: timeLabel
            objectName: "transitionDurationTime"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 38
            horizontalAlignment: Text.AlignRight
            text: (slider.pressed ? slider.value : root.vm.intervalSeconds).toFixed(1)
            color: Theme.textPrimary
            opacity: durationRow._enabled ? 0.85 : 0.4
            font.family: Theme.fontFamily
            font.pixelSize: 11
        }
    }

    Item {
        id: actionBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 48

        RowLayout {
            anchors.centerIn: parent
            spacing: 36

            GlyphButton {
                objectName: "transitionCancel"
                glyph: "x"
                onClicked: root.vm.cancel()
            }
            ApplyToAllButton {
                objectName: "transitionApplyAll"
                color: "transparent"
                visible: !root._isHeadTail
                onClicked: root.vm.applyToAll()
            }
            GlyphButton {
                objectName: "transitionConfirm"
                glyph: "check"
                onClicked: root.vm.confirm()
            }
        }
    }

    // The sheet's footer button: a 28 px glyph drawn in white ("x" or "check").
    component GlyphButton: Item {
        id: btn

        property string glyph

        signal clicked()

        implicitWidth: 28
        implicitHeight: 28
        onGlyphChanged: canvas.requestPaint()

        Canvas {
            id: canvas
            anchors.fill: parent
            antialiasing: true
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.strokeStyle = "white"
                ctx.fillStyle = "white"
                ctx.lineWidth = 1.6
                ctx.lineCap = "round"
                ctx.lineJoin = "round"
                const cx = width / 2
                const cy = height / 2
                ctx.beginPath()
                if (btn.glyph === "x") {
                    ctx.moveTo(cx - 6, cy - 6)
                    ctx.lineTo(cx + 6, cy + 6)
                    ctx.moveTo(cx + 6, cy - 6)
                    ctx.lineTo(cx - 6, cy + 6)
                } else if (btn.glyph === "check") {
                    ctx.moveTo(cx - 6, cy)
                    ctx.lineTo(cx - 1, cy + 5)
                    ctx.lineTo(cx + 7, cy - 4)
                }
                ctx.stroke()
            }
        }
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: btn.clicked()
        }
    }
}
