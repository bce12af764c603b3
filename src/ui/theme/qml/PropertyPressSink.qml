import QtQuick

// Swallows left presses on a property panel's blank surface (gaps, labels,
// icons) so they never reach the editor-wide empty-area handler, which would
// drop the edited clip's edit mode. It sits behind the panel's own children.
MouseArea {
    anchors.fill: parent
    z: -1
    hoverEnabled: false
    onPressed: mouse => mouse.accepted = true
}
