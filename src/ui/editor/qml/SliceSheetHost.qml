import QtQuick

// The frame of a mask, mosaic or magnifier sheet: it fills the timeline block
// and slides its fixed-height sheet up from the block's bottom edge while the
// handle is shown. The sheet is loaded only while shown or sliding out, so an
// open after the slide-out starts a fresh sheet.
Item {
    id: host

    required property Item handle
    property real panelHeight: 0
    property alias sheet: loader.sourceComponent
    readonly property alias loadedSheet: loader.item
    // The sheet's top edge in the block, which the page's scrim ends at.
    readonly property real sheetY: loader.y
    property real _openOffset: handle.visible ? 0 : 1

    signal confirmRequested()
    signal cancelRequested()

    Behavior on _openOffset {
        NumberAnimation { duration: 260; easing.type: Easing.OutCubic }
    }

    anchors.fill: parent
    clip: true

    SheetLoader {
        id: loader
        anchors.left: parent.left
        anchors.right: parent.right
        height: host.panelHeight
        y: host.height - host.panelHeight + host.panelHeight * host._openOffset
        active: host.handle.visible || host._openOffset < 1
        // The loader slides; the sheet itself stays put inside it.
        open: true
    }

    Connections {
        target: loader.item
        ignoreUnknownSignals: true
        function onCloseRequested() {
            host.confirmRequested()
        }
        function onCancelRequested() {
            host.cancelRequested()
        }
    }
}
