pragma ComponentBehavior: Bound
import QtQuick
import JX

// The sticker colour sheet: the colours already used in the project and a
// fixed row of quick colours, each previewing on a click; before and after
// chips with the apply-to-all prompt while other stickers show the colour
// being replaced; ✕ rolls back, ✓ commits. It slides up while `open` holds
// and gives up its session when it closes another way.
Rectangle {
    id: sheet

    property var vm: null
    property bool open: false
    property int slideMs: 280
    property real _offset: open ? 0 : 1
    readonly property var quickColors: ["#FFFFFF", "#000000", "#FF3B30", "#FF9500", "#FFCC00", "#34C759",
                                        "#00C7BE", "#007AFF", "#5856D6", "#AF52DE", "#FF2D55", "#8E8E93"]

    function _tr(key) {
        return typeof i18n !== "undefined" && i18n ? i18n.tr(key) : key
    }

    Behavior on _offset {
        NumberAnimation {
            duration: sheet.slideMs
            easing.type: Easing.OutCubic
        }
    }

    objectName: "elementColorSheet"
    height: parent ? parent.height : 270
    y: height * _offset
    enabled: open
    color: Theme.bgPanel
    Component.onDestruction: {
        if (vm && vm.isOpen)
            vm.closeSession()
    }

    MouseArea {
        anchors.fill: parent
    }

    component Swatch: Rectangle {
        id: swatch
        required property string colorHex
        width: 28
        height: 28
        radius: 14
        color: colorHex
        border.width: sheet.vm && sheet.vm.activeCurrent.toUpperCase() === colorHex.toUpperCase() ? 2 : 1
        border.color: border.width > 1 ? Theme.presetGridChipSelectedBorder : Theme.borderPrimary
        MouseArea {
            anchors.fill: parent
            onClicked: if (sheet.vm) sheet.vm.previewColor(swatch.colorHex)
        }
    }

    Column {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        Text {
            text: sheet._tr("element_color.document_colors")
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSmall
        }
        Row {
            objectName: "documentColorRow"
            spacing: 8
            Repeater {
                model: sheet.vm ? sheet.vm.documentColors : []
                delegate: Swatch {
                    required property string modelData
                    colorHex: modelData
                }
            }
        }
        Row {
            objectName: "quickColorRow"
            spacing: 8
            Repeater {
                model: sheet.quickColors
                delegate: Swatch {
                    required property string modelData
                    objectName: "quickColor" + modelData.substring(1)
                    colorHex: modelData
                }
            }
        }
        Row {
            objectName: "applyToAllPrompt"
            spacing: 8
            visible: !!sheet.vm && sheet.vm.canApplyToAll
            Rectangle { width: 20; height: 20; radius: 10; color: sheet.vm ? sheet.vm.activeOriginal : "transparent" }
            Text { text: "→"; color: Theme.textPrimary; font.pixelSize: Theme.fontBody }
            Rectangle { width: 20; height: 20; radius: 10; color: sheet.vm ? sheet.vm.activeCurrent : "transparent" }
            ApplyToAllButton {
                objectName: "elementColorApplyAll"
                onClicked: if (sheet.vm) sheet.vm.applyColorToAll()
            }
            DialogButton {
                objectName: "elementColorDismiss"
                text: sheet._tr("button.cancel")
                onClicked: if (sheet.vm) sheet.vm.dismissApplyToAll()
            }
        }
    }

    Row {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        spacing: 8
        DialogButton {
            objectName: "elementColorCancel"
            text: sheet._tr("button.cancel")
            onClicked: if (sheet.vm) sheet.vm.cancel()
        }
        DialogButton {
            objectName: "elementColorConfirm"
            primary: true
            text: sheet._tr("button.confirm")
            onClicked: if (sheet.vm) sheet.vm.confirm()
        }
    }
}
