pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import JX

// The transition bottom sheet: one tile per transition family (at the head
// and tail only the families allowed there), a second click on the chosen
// tile cycles its variants; the duration slider writes once on release; the
// buttons cancel, spread the choice over every junction (junctions only) or
// confirm. It slides up while `open` holds.
Rectangle {
    id: sheet

    property var vm: null
    property bool open: false
    property int slideMs: 280
    property real _offset: open ? 0 : 1

    readonly property bool crossMode: !!vm && vm.mode === 0
    // Family numbers in tile order; the edges take the five allowed there.
    readonly property var families: crossMode ? [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20]
                                              : [0, 1, 2, 9, 10]
    readonly property int selectedFamily: vm ? vm.selectedFamily : 0

    function _tr(key) {
        return typeof i18n !== "undefined" && i18n ? i18n.tr(key) : key
    }

    Behavior on _offset {
        NumberAnimation {
            duration: sheet.slideMs
            easing.type: Easing.OutCubic
        }
    }

    objectName: "transitionSheet"
    height: parent ? parent.height : 240
    y: parent ? parent.height - height + height * _offset : 0
    enabled: open
    color: Theme.bgPanel
    onEnabledChanged: {
        if (!enabled && vm)
            vm.stopPreview()
    }

    // Presses on the sheet's body stay on the sheet.
    MouseArea {
        anchors.fill: parent
    }

    Text {
        id: title
        objectName: "transitionTitle"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 12
        text: !sheet.vm ? "" : sheet.vm.mode === 1 ? sheet._tr("transition.title_head")
                                                 : sheet.vm.mode === 2 ? sheet._tr("transition.title_tail")
                                                                       : sheet._tr("transition.title")
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontTitle
        font.bold: true
    }

    Flickable {
        id: tiles
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: title.bottom
        anchors.bottom: controls.top
        anchors.margins: 12
        contentHeight: grid.height
        clip: true

        Flow {
            id: grid
            width: tiles.width
            spacing: 8

            Repeater {
                model: sheet.families

                delegate: Rectangle {
                    id: tile
                    required property int modelData
                    readonly property bool chosen: sheet.selectedFamily === modelData

                    objectName: "transitionTile" + modelData
                    width: 76
                    height: 52
                    radius: Theme.radiusSm
                    color: tileMouse.containsMouse ? Theme.neutralChipActiveBg : Theme.presetGridChipBg
                    border.width: chosen ? 2 : 0
                    border.color: Theme.presetGridChipSelectedBorder

                    Text {
                        anchors.centerIn: parent
                        width: parent.width - 8
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: sheet._tr("transition.family." + tile.modelData)
                        color: Theme.textPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSmall
                    }
                    // Which variant of a cycling family is on.
                    Text {
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.margins: 3
                        visible: tile.chosen && !!sheet.vm && sheet.vm.selectedVariantCount > 1
                        text: sheet.vm ? (sheet.vm.selectedVariantIndex + 1) + "/" + sheet.vm.selectedVariantCount : ""
                        color: Theme.textSecondary
                        font.family: Theme.fontFamily
                        font.pixelSize: 9
                    }
                    MouseArea {
                        id: tileMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: {
                            if (sheet.vm && sheet.vm.selectFamily(tile.modelData))
                                sheet.vm.requestPreview(tile.modelData)
                        }
                    }
                }
            }
        }
    }

    Row {
        id: controls
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        height: 32
        spacing: 12

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: sheet._tr("transition.duration")
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
        }
        Slider {
            id: duration
            objectName: "transitionDurationSlider"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(120, sheet.width - 520)
            from: sheet.vm ? sheet.vm.minIntervalSeconds : 0.2
            to: sheet.vm ? Math.max(sheet.vm.minIntervalSeconds, sheet.vm.maxIntervalSeconds) : 5
            stepSize: sheet.vm ? sheet.vm.intervalStepSeconds : 0.1
            snapMode: Slider.SnapAlways
            value: sheet.vm ? sheet.vm.intervalSeconds : 0.2
            enabled: sheet.selectedFamily !== 0
            // One write per gesture, on release.
            onPressedChanged: {
                if (pressed || !sheet.vm)
                    return
                sheet.vm.setIntervalSeconds(value)
                // Dragging replaced the binding; show what was stored again.
                value = Qt.binding(() => sheet.vm ? sheet.vm.intervalSeconds : 0.2)
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            text: duration.value.toFixed(1) + "s"
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
        }
        DialogButton {
            objectName: "transitionCancel"
            anchors.verticalCenter: parent.verticalCenter
            text: sheet._tr("button.cancel")
            onClicked: if (sheet.vm) sheet.vm.cancel()
        }
        ApplyToAllButton {
            objectName: "transitionApplyAll"
            anchors.verticalCenter: parent.verticalCenter
            visible: sheet.crossMode
            onClicked: if (sheet.vm) sheet.vm.applyToAll()
        }
        DialogButton {
            objectName: "transitionConfirm"
            anchors.verticalCenter: parent.verticalCenter
            primary: true
            text: sheet._tr("button.confirm")
            onClicked: if (sheet.vm) sheet.vm.confirm()
        }
    }
}
