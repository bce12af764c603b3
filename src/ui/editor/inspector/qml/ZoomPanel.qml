pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import JX

// The inspector's zoom panel for one main-track clip: a tile per zoom
// preset, the intensity slider (previews while dragged, one entry on
// release), the intensity field (two decimals, committed on Enter) and
// apply-to-all. It writes at once and has no cancel. The host opens `vm`
// for the selection when it shows the panel and closes it when it hides it.
Rectangle {
    id: panel

    property var vm: null
    readonly property int selectedType: vm ? vm.selectedType : 1000
    readonly property real minIntensity: 0.1
    readonly property real maxIntensity: 3.0
    // The intensity when the slider was pressed: the drag's one entry starts there.
    property real _pressIntensity: 1.0

    function _tr(key) {
        return typeof i18n !== "undefined" && i18n ? i18n.tr(key) : key
    }

    objectName: "zoomPanel"
    implicitWidth: 256
    implicitHeight: column.implicitHeight + 24
    color: Theme.bgPanel

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 10

        Text {
            text: panel._tr("zoom.title")
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            font.bold: true
        }

        Flow {
            width: parent.width
            spacing: 6
            Repeater {
                model: [1000, 1001, 1002, 1003, 1004, 1005, 1006]
                delegate: Rectangle {
                    id: tile
                    required property int modelData
                    objectName: "zoomTile" + modelData
                    width: 72
                    height: 40
                    radius: Theme.radiusSm
                    color: Theme.presetGridChipBg
                    border.width: panel.selectedType === modelData ? 2 : 0
                    border.color: Theme.presetGridChipSelectedBorder
                    Text {
                        anchors.centerIn: parent
                        width: parent.width - 6
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: panel._tr("zoom.type." + tile.modelData)
                        color: Theme.textPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSmall
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: if (panel.vm) panel.vm.setSelected(tile.modelData)
                    }
                }
            }
        }

        Row {
            spacing: 8
            enabled: panel.selectedType !== 1000
            opacity: enabled ? 1.0 : 0.4

            Slider {
                id: slider
                objectName: "zoomIntensitySlider"
                width: 160
                from: panel.minIntensity
                to: panel.maxIntensity
                value: panel.vm ? panel.vm.intensity : 1.0
                onPressedChanged: {
                    if (!panel.vm)
                        return
                    if (pressed) {
                        panel._pressIntensity = panel.vm.intensity
                        panel.vm.previewIntensity(value)
                        return
                    }
                    panel.vm.commitIntensityDrag(panel._pressIntensity, value)
                    // Dragging replaced the binding; show what was stored again.
                    value = Qt.binding(() => panel.vm ? panel.vm.intensity : 1.0)
                }
                onMoved: if (panel.vm) panel.vm.previewIntensity(value)
            }
            TextField {
                id: field
                objectName: "zoomIntensityField"
                width: 56
                text: (panel.vm ? panel.vm.intensity : 1.0).toFixed(2)
                validator: DoubleValidator { bottom: 0; top: 100; decimals: 2 }
                onEditingFinished: {
                    const v = Math.min(panel.maxIntensity, Math.max(panel.minIntensity, Number(text)))
                    if (panel.vm && isFinite(v))
                        panel.vm.setIntensity(v)
                    text = Qt.binding(() => (panel.vm ? panel.vm.intensity : 1.0).toFixed(2))
                }
            }
        }

        ApplyToAllButton {
            objectName: "zoomApplyAll"
            onClicked: if (panel.vm) panel.vm.applyToAll()
        }
    }
}
