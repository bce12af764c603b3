pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import JX

// Single-choice pill with a drop-down list. Controlled: shows `selectedId`
// and reports a pick through `optionSelected`. Option records carry a string
// `id`, a `label` and an optional `groupLabel` that starts a group.
Item {
    id: root

    required property var options
    required property string selectedId
    property bool interactive: true

    signal optionSelected(string id)

    readonly property int _hPad: 12
    readonly property int _chevronSlot: 22
    readonly property int _rowHeight: 30
    readonly property int _menuOverhang: 8
    readonly property real _dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1.0
    readonly property alias menuOpen: menu.opened

    implicitWidth: Math.max(130, _measure.implicitWidth + 2 * _hPad + _chevronSlot)
    implicitHeight: 32

    // Rounds a length to whole device pixels, halves upward.
    function snap(v) {
        return Math.floor(v * _dpr + 0.5) / _dpr
    }

    function _labelFor(id) {
        for (let i = 0; i < options.length; ++i)
            if (options[i].id === id)
                return options[i].label
        return ""
    }

    function _longestLabel() {
        let pick = ""
        for (let i = 0; i < options.length; ++i) {
            const label = options[i].label
            if (typeof label === "string" && label.length > pick.length)
                pick = label
        }
        return pick
    }

    Text {
        id: _measure
        visible: false
        font.family: Theme.fontFamily
        font.pixelSize: 14
        text: root._longestLabel()
    }

    Rectangle {
        id: pill
        objectName: "pill"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: root.implicitWidth
        height: root.implicitHeight
        radius: 6
        color: Theme.settingsValueChipBg
        opacity: root.interactive ? 1.0 : 0.5
        border.width: (pillHover.containsMouse || menu.opened) ? root.snap(1) : 0
        border.color: Theme.textOverlayBg

        Text {
            objectName: "pillLabel"
            anchors.left: parent.left
            anchors.leftMargin: root._hPad
            anchors.verticalCenter: parent.verticalCenter
            text: root._labelFor(root.selectedId)
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 14
        }

        Text {
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: "\u25BE"
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 12
            opacity: 0.7
        }

        MouseArea {
            id: pillHover
            anchors.fill: parent
            enabled: root.interactive
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: menu.opened ? menu.close() : menu.open()
        }
    }

    Popup {
        id: menu
        objectName: "menu"
        parent: root
        x: pill.x - root._menuOverhang
        y: pill.y + pill.height + 4
        width: pill.width + 2 * root._menuOverhang
        padding: 4
        // A press on the pill (the popup's parent) is left to the pill, which
        // toggles the list; closing on it too would reopen the list at once.
        closePolicy: Popup.CloseOnPressOutsideParent | Popup.CloseOnEscape

        background: Rectangle {
            color: Theme.settingsValueChipBg
            radius: 6
            border.color: Theme.textOverlayBg
            border.width: root.snap(1)
        }

        contentItem: Column {
            spacing: 0

            Repeater {
                model: root.options

                delegate: Column {
                    id: rowWrap

                    required property var modelData
                    required property int index
                    readonly property bool grouped: typeof modelData.groupLabel === "string"
                                                    && modelData.groupLabel.length > 0

                    width: menu.availableWidth
                    spacing: 0

                    Item {
                        width: parent.width
                        height: rowWrap.grouped && rowWrap.index > 0 ? 9 : 0
                        visible: height > 0

                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width
                            height: root.snap(1)
                            color: Theme.separator
                        }
                    }

                    Item {
                        width: parent.width
                        height: rowWrap.grouped ? 24 : 0
                        visible: height > 0

                        Text {
                            anchors.left: parent.left
                            anchors.leftMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            text: rowWrap.grouped ? rowWrap.modelData.groupLabel : ""
                            color: Theme.textTertiary
                            font.family: Theme.fontFamily
                            font.pixelSize: 11
                            font.bold: true
                        }
                    }

                    Rectangle {
                        objectName: "optionRow"
                        width: parent.width
                        height: root._rowHeight
                        radius: 4
                        color: rowHover.containsMouse ? Theme.textOverlayBg : "transparent"

                        readonly property bool checked: rowWrap.modelData.id === root.selectedId

                        Image {
                            anchors.left: parent.left
                            anchors.leftMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            height: 16
                            visible: parent.checked
                            source: Theme.iconBase + "home/setting/preference/check.svg"
                            sourceSize: Qt.size(32, 32)
                            fillMode: Image.PreserveAspectFit
                            smooth: true
                        }

                        Text {
                            anchors.left: parent.left
                            anchors.leftMargin: 36
                            anchors.verticalCenter: parent.verticalCenter
                            text: rowWrap.modelData.label
                            color: Theme.textPrimary
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                        }

                        MouseArea {
                            id: rowHover
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: {
                                root.optionSelected(rowWrap.modelData.id)
                                menu.close()
                            }
                        }
                    }
                }
            }
        }
    }
}
