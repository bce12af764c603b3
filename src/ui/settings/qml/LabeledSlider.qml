import QtQuick
import QtQuick.Controls.Basic
import JX

// A 224 px slider and a value chip (read-only or editable). Controlled: it
// proposes values through `valueEdited` and never assigns `value` itself.
Item {
    id: root

    required property real fromValue
    required property real toValue
    property real value: fromValue
    property string unit: ""
    property int decimals: 0
    property real stepSize: 0
    property int chipWidth: 68
    property bool showChip: true
    property bool chipEditable: false

    signal valueEdited(real newValue)

    readonly property string displayText: value.toFixed(decimals) + unit

    implicitWidth: 224 + 16 + chipWidth
    implicitHeight: 28

    function _clampAndSnap(v) {
        let out = Math.max(fromValue, Math.min(toValue, v))
        if (stepSize > 0) {
            const steps = Math.floor((out - fromValue) / stepSize + 0.5)
            out = fromValue + steps * stepSize
            out = Math.max(fromValue, Math.min(toValue, out))
        }
        return out
    }

    Slider {
        id: slider
        objectName: "slider"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: 224
        from: root.fromValue
        to: root.toValue
        value: root.value
        stepSize: root.stepSize

        onMoved: root.valueEdited(value)
        // The slider moves its own handle while dragged; once released it
        // shows what the owner adopted, which may differ (clamped, refused,
        // or unchanged so no change signal ever came back).
        onPressedChanged: {
            if (!pressed)
                value = Qt.binding(() => root.value)
        }

        background: Rectangle {
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - 2
            width: slider.availableWidth
            height: 4
            radius: 2
            color: Theme.textOverlayBg

            Rectangle {
                width: slider.visualPosition * parent.width
                height: parent.height
                radius: 2
                color: Theme.homeAccentBlue
            }
        }

        handle: Rectangle {
            x: slider.leftPadding + slider.visualPosition * slider.availableWidth - width / 2
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: 20
            height: 20
            radius: 10
            color: Theme.textPrimary
            border.width: 1
            border.color: "#1F000000"
        }
    }

    Rectangle {
        id: chip
        objectName: "chip"
        anchors.left: slider.right
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: root.chipWidth
        height: 30
        radius: Theme.radiusSm
        color: Theme.settingsValueChipBg
        visible: root.showChip

        Text {
            anchors.centerIn: parent
            text: root.displayText
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 14
            visible: !root.chipEditable
        }

        TextInput {
            id: chipInput
            objectName: "chipInput"
            anchors.fill: parent
            anchors.leftMargin: 6
            anchors.rightMargin: 6
            horizontalAlignment: TextInput.AlignHCenter
            verticalAlignment: TextInput.AlignVCenter
            clip: true
            text: root.displayText
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 14
            selectByMouse: true
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            visible: root.chipEditable
            enabled: root.chipEditable
            validator: DoubleValidator {
                bottom: root.fromValue
                top: root.toValue
                decimals: root.decimals
                notation: DoubleValidator.StandardNotation
                locale: "C"
            }

            // Set by the user's typing only, so that focusing the chip and
            // leaving it never rewrites a value the user did not touch.
            property bool dirty: false

            function _commit() {
                if (!dirty) {
                    text = Qt.binding(() => root.displayText)
                    return
                }
                dirty = false
                const raw = root.unit.length > 0 ? text.replace(root.unit, "") : text
                const parsed = parseFloat(raw)
                if (!isNaN(parsed)) {
                    const snapped = root._clampAndSnap(parsed)
                    if (Math.abs(snapped - root.value) > 1e-9)
                        root.valueEdited(snapped)
                }
                text = Qt.binding(() => root.displayText)
            }

            onTextEdited: dirty = true
            onActiveFocusChanged: {
                if (activeFocus)
                    selectAll()
                else
                    _commit()
            }
            onAccepted: _commit()
            Keys.onReturnPressed: _commit()
            Keys.onEnterPressed: _commit()
        }
    }

    Text {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: root.displayText
        color: Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: 14
        visible: !root.showChip
    }
}
