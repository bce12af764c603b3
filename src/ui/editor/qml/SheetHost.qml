import QtQuick

// A bottom sheet's frame inside the timeline block: bottom edge on the
// block's bottom edge, full width, clipping its panel, so a closed panel
// parks out of sight below it and can still play its slide-out.
Item {
    id: host

    property var vm: null
    property alias sheet: loader.sourceComponent
    readonly property alias loadedSheet: loader.item

    anchors.left: parent.left
    anchors.right: parent.right
    anchors.bottom: parent.bottom
    clip: true

    SheetLoader {
        id: loader
        anchors.left: parent.left
        anchors.right: parent.right
        height: host.height
        vm: host.vm
    }
}
