import QtQuick

// A transient message centred on its parent, shown by `show()` and faded out
// after its duration, with an optional link line. Clicks pass through except
// on the link. The message and link texts are the caller's data and are shown
// as plain text: a name holding "<" or "&" is never parsed as markup.
Rectangle {
    id: root

    property string message: ""
    property string linkText: ""
    property int durationMs: 2000
    readonly property int maxWidth: parent ? Math.trunc(Math.min(560, parent.width - 80)) : 560

    signal linkActivated()

    function show(text, duration, link) {
        message = text === undefined || text === null ? "" : String(text)
        linkText = link === undefined || link === null ? "" : String(link)
        hideTimer.interval = duration === undefined || duration === null ? durationMs : duration
        opacity = 1
        hideTimer.restart()
    }

    function _escaped(s) {
        return s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                .replace(/"/g, "&quot;").replace(/\r\n|\n/g, "<br>")
    }

    readonly property string _styledText: linkText === ""
                                          ? _escaped(message)
                                          : _escaped(message) + "<br><a href=\"link\">" + _escaped(linkText) + "</a>"

    anchors.centerIn: parent
    z: 5000
    radius: 8
    color: "#1F2933"
    border.width: 1
    border.color: "#3A4452"
    implicitWidth: Math.min(measure.implicitWidth + 32, maxWidth)
    implicitHeight: label.height + 24
    width: implicitWidth
    height: implicitHeight
    opacity: 0
    visible: opacity > 0

    Behavior on opacity {
        NumberAnimation { duration: 200; easing.type: Easing.Linear }
    }

    Timer {
        id: hideTimer
        repeat: false
        interval: root.durationMs
        onTriggered: root.opacity = 0
    }

    // The label's natural single-line width.
    Text {
        id: measure
        visible: false
        text: root._styledText
        textFormat: Text.StyledText
        font: label.font
    }

    Text {
        id: label
        objectName: "toastLabel"
        x: 12
        y: 12
        width: root.width - 24
        text: root._styledText
        textFormat: Text.StyledText
        color: "#FFFFFF"
        linkColor: Theme.accent
        font.family: Theme.fontFamily
        font.pixelSize: 13
        wrapMode: Text.WordWrap
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: root.linkText === "" ? Text.AlignHCenter : Text.AlignLeft
        renderType: Text.QtRendering
        onLinkActivated: root.linkActivated()

        HoverHandler {
            cursorShape: label.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
        }
    }
}
