import QtQuick
import JX

// The project cover card left of the header column, level with the main
// video row: the pinned cover faintly behind a pencil and "Cover". A click
// asks for the cover dialog; the card itself changes nothing.
Item {
    id: root

    readonly property var _session: EditorSession
    readonly property bool _disabled: !_session || !!_session.trimClipId || !(_session.projectDurationMs > 0)
    // Plain values re-read when the session announces a new cover: with the
    // file's time in the address and no cache, each saved cover shows at once.
    property url _coverUrl: ""
    property int _coverType: 0

    signal clicked()

    function _readCover() {
        const s = _session
        _coverUrl = s && s.currentCoverImageUrl ? s.currentCoverImageUrl() : ""
        _coverType = s && s.currentCoverType ? s.currentCoverType() : 0
    }

    width: 40
    height: 40
    opacity: _disabled ? 0.3 : 1

    Behavior on opacity {
        NumberAnimation { duration: 120; easing.type: Easing.OutQuad }
    }

    Component.onCompleted: _readCover()

    Connections {
        target: root._session
        ignoreUnknownSignals: true
        function onCoverChanged() {
            root._readCover()
        }
    }

    Rectangle {
        id: card
        anchors.fill: parent
        radius: 4
        color: "#17191D"
        border.width: 1
        border.color: "#1FFFFFFF"
        antialiasing: true
        clip: true

        Image {
            objectName: "coverImage"
            anchors.fill: parent
            source: root._coverType !== 0 ? root._coverUrl : ""
            visible: root._coverType !== 0 && String(root._coverUrl) !== ""
            opacity: 0.20
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            cache: false
            smooth: true
        }

        Image {
            objectName: "pencil"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 8
            width: 14
            height: 14
            sourceSize: Qt.size(28, 28)
            source: Theme.iconBase + "editor/trackheader/cover_edit.svg"
            smooth: true
            opacity: area.containsMouse ? 1.0 : 0.70
        }

        Text {
            objectName: "label"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 6
            text: typeof i18n !== "undefined" && i18n ? i18n.tr("message.cover") : "Cover"
            color: "#FFFFFF"
            font.family: Theme.fontFamily
            font.pixelSize: 10
            opacity: area.containsMouse ? 1.0 : 0.70
        }

        Rectangle {
            objectName: "hoverRing"
            anchors.fill: parent
            radius: card.radius
            color: "transparent"
            border.width: 1
            border.color: "#3FFFFFFF"
            visible: area.containsMouse
        }

        MouseArea {
            id: area
            objectName: "coverArea"
            anchors.fill: parent
            enabled: !root._disabled
            hoverEnabled: !root._disabled
            cursorShape: root._disabled ? Qt.ArrowCursor : Qt.PointingHandCursor
            onClicked: root.clicked()
        }
    }
}
