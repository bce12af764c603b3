pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import JX

// The video cutout sheet: None / Cutout, the matte's feather and expand
// (while the cutout is on and no matting runs), and on the Outline tab the
// style tiles with the size, distance and opacity sliders the style allows
// and a row of colours. Sliders commit rounded values on release. It slides
// up while `open` holds.
Rectangle {
    id: sheet

    property var vm: null
    property bool open: false
    property int slideMs: 280
    property real _offset: open ? 0 : 1
    property bool outlineTab: false
    readonly property var strokeStyles: [0, 1, 3, 5, 6, 7, 8, 9]
    readonly property var strokeColors: ["FFFFFF", "000000", "FF3B30", "FFCC00", "34C759", "007AFF", "AF52DE"]

    function _tr(key) {
        return typeof i18n !== "undefined" && i18n ? i18n.tr(key) : key
    }

    Behavior on _offset {
        NumberAnimation {
            duration: sheet.slideMs
            easing.type: Easing.OutCubic
        }
    }

    objectName: "cutoutSheet"
    height: parent ? parent.height : 304
    y: height * _offset
    enabled: open
    color: Theme.bgPanel
    onOpenChanged: if (!open) outlineTab = false

    MouseArea {
        anchors.fill: parent
    }

    component Tile: Rectangle {
        id: tile
        property string label: ""
        property bool chosen: false
        signal picked()
        width: 72
        height: 36
        radius: Theme.radiusSm
        color: Theme.presetGridChipBg
        border.width: chosen ? 2 : 0
        border.color: Theme.presetGridChipSelectedBorder
        Text {
            anchors.centerIn: parent
            text: tile.label
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
        }
        MouseArea {
            anchors.fill: parent
            onClicked: tile.picked()
        }
    }

    component ValueSlider: Row {
        id: row
        property string label: ""
        property real from: 0
        property real to: 100
        property int value: 0
        signal committed(int value)
        spacing: 8
        Text {
            width: 80
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
        }
        Slider {
            id: slider
            objectName: row.objectName + "Slider"
            width: 220
            from: row.from
            to: row.to
            stepSize: 1
            value: row.value
            onPressedChanged: {
                if (pressed)
                    return
                row.committed(Math.round(value))
                value = Qt.binding(() => row.value)
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: Math.round(slider.value)
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
        }
    }

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 10

        Row {
            spacing: 8
            Tile {
                objectName: "cutoutTabCutout"
                label: sheet._tr("cutout.tab_cutout")
                chosen: !sheet.outlineTab
                onPicked: sheet.outlineTab = false
            }
            Tile {
                objectName: "cutoutTabOutline"
                label: sheet._tr("cutout.tab_outline")
                chosen: sheet.outlineTab
                opacity: sheet.vm && sheet.vm.enabled ? 1 : 0.4
                onPicked: if (sheet.vm && sheet.vm.enabled) sheet.outlineTab = true
            }
        }

        // ---- Cutout tab.
        Row {
            visible: !sheet.outlineTab
            spacing: 8
            Tile {
                objectName: "cutoutNone"
                label: sheet._tr("cutout.none")
                chosen: !!sheet.vm && !sheet.vm.enabled
                onPicked: if (sheet.vm) sheet.vm.setEnabled(false)
            }
            Tile {
                objectName: "cutoutOn"
                label: sheet._tr("cutout.on")
                chosen: !!sheet.vm && sheet.vm.enabled
                onPicked: if (sheet.vm) sheet.vm.setEnabled(true)
            }
        }
        ValueSlider {
            objectName: "cutoutFeather"
            visible: !sheet.outlineTab
            enabled: !!sheet.vm && sheet.vm.enabled && !sheet.vm.matting
            label: sheet._tr("cutout.feather")
            from: 0
            to: 100
            value: sheet.vm ? sheet.vm.feather : 0
            onCommitted: v => sheet.vm.setFeather(v)
        }
        ValueSlider {
            objectName: "cutoutExpand"
            visible: !sheet.outlineTab
            enabled: !!sheet.vm && sheet.vm.enabled && !sheet.vm.matting
            label: sheet._tr("cutout.expand")
            from: -20
            to: 20
            value: sheet.vm ? sheet.vm.expand : 0
            onCommitted: v => sheet.vm.setExpand(v)
        }

        // ---- Outline tab.
        Flow {
            visible: sheet.outlineTab
            width: parent.width
            spacing: 6
            Repeater {
                model: sheet.strokeStyles
                delegate: Tile {
                    required property int modelData
                    objectName: "cutoutStroke" + modelData
                    label: sheet._tr("cutout.stroke." + modelData)
                    chosen: !!sheet.vm && sheet.vm.strokeType === modelData
                    onPicked: if (sheet.vm) sheet.vm.setStrokeType(modelData)
                }
            }
        }
        ValueSlider {
            objectName: "cutoutStrokeSize"
            visible: sheet.outlineTab && !!sheet.vm && sheet.vm.strokeSizeAdjustable
            label: sheet._tr("cutout.size")
            from: sheet.vm ? sheet.vm.strokeSizeMin : 0
            to: sheet.vm ? sheet.vm.strokeSizeMax : 100
            value: sheet.vm ? sheet.vm.strokeSize : 0
            onCommitted: v => sheet.vm.setStrokeSize(v)
        }
        ValueSlider {
            objectName: "cutoutStrokeDistance"
            visible: sheet.outlineTab && !!sheet.vm && sheet.vm.strokeDistanceAdjustable
            label: sheet._tr("cutout.distance")
            from: sheet.vm ? sheet.vm.strokeDistanceMin : 0
            to: sheet.vm ? sheet.vm.strokeDistanceMax : 100
            value: sheet.vm ? sheet.vm.strokeDistance : 0
            onCommitted: v => sheet.vm.setStrokeDistance(v)
        }
        ValueSlider {
            objectName: "cutoutStrokeOpacity"
            visible: sheet.outlineTab && !!sheet.vm && sheet.vm.strokeType !== 0
            label: sheet._tr("cutout.opacity")
            value: sheet.vm ? sheet.vm.strokeOpacity : 100
            onCommitted: v => sheet.vm.setStrokeOpacity(v)
        }
        Row {
            visible: sheet.outlineTab && !!sheet.vm && sheet.vm.strokeType !== 0
            spacing: 8
            Repeater {
                model: sheet.strokeColors
                delegate: Rectangle {
                    id: swatch
                    required property string modelData
                    objectName: "cutoutColor" + modelData
                    width: 24
                    height: 24
                    radius: 12
                    color: "#" + modelData
                    border.width: sheet.vm && sheet.vm.strokeColor === modelData ? 2 : 1
                    border.color: border.width > 1 ? Theme.presetGridChipSelectedBorder : Theme.borderPrimary
                    MouseArea {
                        anchors.fill: parent
                        onClicked: if (sheet.vm) sheet.vm.setStrokeColor(swatch.modelData)
                    }
                }
            }
        }
    }

    Row {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        spacing: 8
        DialogButton {
            objectName: "cutoutCancel"
            text: sheet._tr("button.cancel")
            onClicked: if (sheet.vm) sheet.vm.cancel()
        }
        DialogButton {
            objectName: "cutoutConfirm"
            primary: true
            text: sheet._tr("button.confirm")
            onClicked: if (sheet.vm) sheet.vm.confirm()
        }
    }
}
