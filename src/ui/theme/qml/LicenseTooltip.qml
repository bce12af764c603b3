import QtQuick
import QtQuick.Controls

// The hover card of a credited cloud music track: title, an advisory, the
// musician and licence lines and a Copy link that hands the credit block to
// the host. It stays open while the pointer is over the anchor or the card; a
// wheel tick over it hides it until the pointer has left both.
Popup {
    id: root

    property string trackTitle: ""
    property string artist: ""
    property string license: ""
    property bool anchorHovered: false
    property bool wheelDismissed: false
    readonly property int cardWidth: 240
    readonly property bool hoverWantsVisible: anchorHovered || _cardHovered
    // A hidden card gets no leave event, so its hover is dropped on hiding;
    // otherwise a wheel-dismissed card would count as hovered for ever.
    property bool _cardHovered: false

    signal copyRequested(string text)

    function creditText() {
        const lines = []
        if (trackTitle !== "")
            lines.push(i18n.tr("audio.license.music_%1").arg(trackTitle))
        if (artist !== "")
            lines.push(i18n.tr("audio.license.musician_%1").arg(artist))
        if (license !== "")
            lines.push(i18n.tr("audio.license.license_%1").arg(license))
        return lines.join("\n")
    }

    onVisibleChanged: {
        if (!visible)
            _cardHovered = false
    }

    onHoverWantsVisibleChanged: {
        if (!hoverWantsVisible)
            wheelDismissed = false
    }

    visible: hoverWantsVisible && !wheelDismissed
    width: cardWidth
    padding: 0
    modal: false
    dim: false
    closePolicy: Popup.NoAutoClose
    enter: null
    exit: null

    background: Rectangle {
        color: Theme.homePopupBg
        radius: Theme.radiusSm
    }

    contentItem: Column {
        padding: 10
        spacing: 6

        HoverHandler {
            onHoveredChanged: root._cardHovered = hovered && root.visible
        }

        WheelHandler {
            onWheel: root.wheelDismissed = true
        }

        // Track names, artists and licences come from the catalogue: shown
        // as plain text, never interpreted as markup.
        Text {
            objectName: "titleLabel"
            width: root.cardWidth - 20
            text: root.trackTitle
            textFormat: Text.PlainText
            color: "#ffffff"
            font.family: Theme.fontFamily
            font.pixelSize: 12
            font.bold: true
            elide: Text.ElideRight
            renderType: Text.QtRendering
        }

        Text {
            width: root.cardWidth - 20
            text: i18n.tr("audio.license.advisory")
            color: "#d9ffffff"
            font.family: Theme.fontFamily
            font.pixelSize: 11
            wrapMode: Text.Wrap
            renderType: Text.QtRendering
        }

        Text {
            objectName: "musicianLabel"
            visible: root.artist !== ""
            width: root.cardWidth - 20
            text: i18n.tr("audio.license.musician_%1").arg(root.artist)
            textFormat: Text.PlainText
            color: "#d9ffffff"
            font.family: Theme.fontFamily
            font.pixelSize: 11
            wrapMode: Text.Wrap
            renderType: Text.QtRendering
        }

        Text {
            objectName: "licenseLabel"
            visible: root.license !== ""
            width: root.cardWidth - 20
            text: i18n.tr("audio.license.license_%1").arg(root.license)
            textFormat: Text.PlainText
            color: "#d9ffffff"
            font.family: Theme.fontFamily
            font.pixelSize: 11
            wrapMode: Text.Wrap
            renderType: Text.QtRendering
        }

        Text {
            objectName: "copyLink"
            text: i18n.tr("button.copy")
            color: Theme.accent
            font.family: Theme.fontFamily
            font.pixelSize: 11
            font.bold: true
            renderType: Text.QtRendering

            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.copyRequested(root.creditText())
            }
        }
    }
}
