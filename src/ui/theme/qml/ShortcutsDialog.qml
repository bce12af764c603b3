import QtQuick
import QtQuick.Controls

// Read-only reference card of the editor's keyboard shortcuts in a frameless,
// application-modal window of its own with two tabs. The table is fixed
// content; rows run nothing. While shown it holds the modal-dialog gate, so
// the main window's shortcuts stay inactive.
Window {
    id: root

    property var hostWindow: null
    property int activeTabIndex: 0

    // 24 top padding + 24 header + 20 + 32 tab bar + 20 + 24 bottom padding
    readonly property int _chromeHeight: 144
    // The longest column: 14 rows of 24, 13 gaps of 16, 32 card padding.
    readonly property int _maxCardHeight: 576
    readonly property var _tabs: _buildTabs()
    readonly property var _activeTab: _tabs[activeTabIndex] || _tabs[0]

    function open() {
        activeTabIndex = 0
        // The window system reports the change later; hold the gate now so
        // no shortcut slips through in between.
        ModalDialogCounter.setOpen(root, true)
        // A window declared inside an item is made transient for that item's
        // window; the host given is the one that counts.
        if (transientParent !== hostWindow)
            transientParent = hostWindow
        show()
    }

    function _stripped(key) {
        return Theme.stripKeyHint(i18n.tr(key))
    }

    function _row(label, keys) {
        return { label: label, keys: keys }
    }

    function _buildTabs() {
        const s = _stripped
        const r = _row
        return [
            {
                left: [
                    r(s("message.split"), ["Ctrl", "B"]),
                    r(s("message.trim"), ["Ctrl", "T"]),
                    r(i18n.tr("message.delete"), ["Delete"]),
                    r(s("message.duplicate"), ["Ctrl", "D"]),
                    r(s("message.keyframe_add") + " / " + s("message.keyframe_remove"), ["="]),
                    r(s("ui_element.track_linkage_ctrl_l"), ["Ctrl", "L"]),
                    r(i18n.tr("shortcuts.action_frame_back"), ["\u2190"]),
                    r(i18n.tr("shortcuts.action_frame_forward"), ["\u2192"]),
                    r(s("message.crop"), ["Ctrl", "Shift", "C"]),
                    r(s("message.mirror"), ["Ctrl", "Shift", "F"]),
                    r(s("message.flip"), ["Ctrl", "Shift", "V"]),
                    r(s("message.rotate"), ["R"]),
                    r(s("message.extract_audio"), ["Ctrl", "M"]),
                    r(s("message.fx"), ["Ctrl", "F"])
                ],
                right: [
                    r(s("message.play_space") + " / " + s("message.pause_space"), ["Space"]),
                    r(s("message.previous_edit_shift"), ["Shift", "\u2190"]),
                    r(s("message.next_edit_shift"), ["Shift", "\u2192"]),
                    r(i18n.tr("shortcuts.action_go_to_start"), ["Ctrl", "\u2190"]),
                    r(i18n.tr("shortcuts.action_go_to_end"), ["Ctrl", "\u2192"]),
                    r(i18n.tr("shortcuts.action_slice_up"), ["\u2191"]),
                    r(i18n.tr("shortcuts.action_slice_down"), ["\u2193"]),
                    r(s("message.zoom_in_ctrl"), ["Ctrl", "="]),
                    r(s("message.zoom_out_ctrl"), ["Ctrl", "-"]),
                    r(s("message.zoom_to_fit"), ["Ctrl", "0"]),
                    r(s("message.undo_ctrl_z"), ["Ctrl", "Z"]),
                    r(s("message.redo_ctrl_y"), ["Ctrl", "Shift", "Z"])
                ]
            },
            {
                left: [
                    r(i18n.tr("tooltip.save"), ["Ctrl", "S"]),
                    r(s("tooltip.back_esc"), ["Ctrl", "W"]),
                    r(i18n.tr("button.export"), ["Ctrl", "E"]),
                    r(i18n.tr("shortcuts.dialog_title"), ["Ctrl", "/"]),
                    r(s("message.record_voiceover_ctrl_shift_r"), ["Ctrl", "Shift", "R"])
                ],
                right: [
                    r(i18n.tr("button.cancel"), ["Esc"]),
                    r(i18n.tr("button.done"), ["Return"])
                ]
            }
        ]
    }

    title: "Shortcuts"
    flags: Qt.Window | Qt.Dialog | Qt.FramelessWindowHint | Qt.MSWindowsFixedSizeDialogHint
    modality: Qt.ApplicationModal
    transientParent: hostWindow
    color: Theme.cutoutTaskPopoverBg
    visible: false
    width: 897
    minimumWidth: 897
    maximumWidth: 897
    height: hostWindow ? Math.min(_chromeHeight + _maxCardHeight, hostWindow.height * 0.9)
                       : Math.min(_chromeHeight + _maxCardHeight, 900)

    onVisibleChanged: {
        ModalDialogCounter.setOpen(root, visible)
        if (visible && hostWindow) {
            x = hostWindow.x + Math.round((hostWindow.width - width) / 2)
            y = hostWindow.y + Math.round((hostWindow.height - height) / 2)
        }
    }
    Component.onDestruction: ModalDialogCounter.setOpen(root, false)

    Shortcut {
        sequence: "Esc"
        context: Qt.WindowShortcut
        onActivated: root.close()
    }

    component TabPill: Rectangle {
        id: pill
        required property int tabIndex
        required property string label
        readonly property bool active: root.activeTabIndex === tabIndex

        radius: 4
        width: pillLabel.implicitWidth + 24
        height: pillLabel.implicitHeight + 8
        color: active ? Theme.shortcutsTabActiveBg : "transparent"

        Text {
            id: pillLabel
            anchors.centerIn: parent
            text: pill.label
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.letterSpacing: -0.42
            renderType: Text.QtRendering
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.activeTabIndex = pill.tabIndex
        }
    }

    component ShortcutRow: Item {
        id: row
        required property string label
        required property var keys

        width: 400
        height: 24

        Row {
            id: caps
            objectName: "keyCaps"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12

            Repeater {
                model: row.keys
                delegate: Text {
                    required property string modelData
                    text: modelData
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                    font.bold: true
                    font.letterSpacing: -0.48
                    renderType: Text.QtRendering
                }
            }
        }

        Text {
            objectName: "rowLabel"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.right: caps.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            elide: Text.ElideRight
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.letterSpacing: -0.48
            renderType: Text.QtRendering
        }
    }

    Item {
        id: contentArea
        objectName: "contentArea"
        anchors.fill: parent
        clip: true

        Column {
            anchors.fill: parent
            topPadding: 24
            bottomPadding: 24
            spacing: 20

            Item {
                objectName: "header"
                width: contentArea.width
                height: 24

                Text {
                    anchors.centerIn: parent
                    text: i18n.tr("shortcuts.dialog_title")
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                    font.bold: true
                    font.letterSpacing: -0.48
                    renderType: Text.QtRendering
                }

                Image {
                    objectName: "closeButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 24
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    sourceSize: Qt.size(40, 40)
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    source: Theme.iconBase + "editor/dialog/close.svg"

                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.close()
                    }
                }
            }

            Item {
                objectName: "tabBar"
                width: contentArea.width
                height: 32

                Rectangle {
                    objectName: "tabTrack"
                    x: 24
                    anchors.verticalCenter: parent.verticalCenter
                    width: pills.width + 4
                    height: pills.height + 4
                    radius: 6
                    color: Theme.bgPrimary

                    Row {
                        id: pills
                        anchors.centerIn: parent
                        spacing: 4
                        TabPill { objectName: "tabTimeline"; tabIndex: 0; label: i18n.tr("shortcuts.tab_timeline") }
                        TabPill { objectName: "tabOther"; tabIndex: 1; label: i18n.tr("shortcuts.tab_other") }
                    }
                }
            }

            Flickable {
                id: scroller
                objectName: "scrollArea"
                width: contentArea.width
                height: root.height - root._chromeHeight
                clip: true
                contentWidth: width
                contentHeight: card.height
                flickableDirection: Flickable.VerticalFlick
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                Rectangle {
                    id: card
                    objectName: "card"
                    x: (scroller.width - width) / 2
                    width: 849
                    height: columns.height + 32
                    radius: 8
                    color: Theme.shortcutsContentCardBg

                    Row {
                        id: columns
                        objectName: "columns"
                        anchors.centerIn: parent
                        spacing: 24

                        Column {
                            id: leftColumn
                            objectName: "leftColumn"
                            spacing: 16
                            Repeater {
                                model: root._activeTab.left
                                delegate: ShortcutRow {
                                    required property var modelData
                                    label: modelData.label
                                    keys: modelData.keys
                                }
                            }
                        }

                        Rectangle {
                            objectName: "divider"
                            visible: root._activeTab.right.length > 0
                            width: 1
                            height: Math.max(leftColumn.height, rightColumn.height)
                            color: Theme.cutoutStopButtonBorder
                        }

                        Column {
                            id: rightColumn
                            objectName: "rightColumn"
                            visible: root._activeTab.right.length > 0
                            spacing: 16
                            Repeater {
                                model: root._activeTab.right
                                delegate: ShortcutRow {
                                    required property var modelData
                                    label: modelData.label
                                    keys: modelData.keys
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
