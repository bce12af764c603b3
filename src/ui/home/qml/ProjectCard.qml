import QtQuick
import QtQuick.Window

// One tile of the project grid: cover with duration, title (after the
// author's round avatar on an imported project), clip count and age, and the
// "more" glyph that asks for the project menu. Reports clicks only.
Item {
    id: card
    objectName: "projectCard"

    required property string projectId
    required property string title
    required property int clipCount
    required property string agoLabel
    required property var lastModifiedMs
    required property string durationLabel
    required property color thumbColor
    required property string coverPath
    required property bool isImported
    required property string avatarPath

    readonly property bool hovered: cardArea.containsMouse || moreArea.containsMouse
    readonly property real _dpr: (Screen.devicePixelRatio > 0) ? Screen.devicePixelRatio : 1.0

    signal activated(string projectId)
    signal menuRequested(string projectId, rect anchorRect)

    function _fill(key, n) {
        return i18n.tr(key).replace("%1", String(n))
    }

    // "just now", "3 mins ago", ... from an epoch time in milliseconds.
    // `now` is the clock's reading to measure against (the current time when
    // left out), so one reading serves a whole comparison.
    function formatRelativeTime(ms, now) {
        if (ms <= 0) return i18n.tr("home.just_now")
        const diff = (now === undefined ? Date.now() : now) - ms
        if (diff < 60000) return i18n.tr("home.just_now")
        if (diff < 3600000) {
            const m = Math.floor(diff / 60000)
            return m === 1 ? i18n.tr("home.1_min_ago") : _fill("home.n_mins_ago", m)
        }
        if (diff < 86400000) {
            const h = Math.floor(diff / 3600000)
            return h === 1 ? i18n.tr("home.1_hour_ago") : _fill("home.n_hours_ago", h)
        }
        const days = Math.floor(diff / 86400000)
        if (days === 1) return i18n.tr("home.yesterday")
        if (days < 7) return _fill("home.n_days_ago", days)
        if (days < 30) {
            const w = Math.floor(days / 7)
            return w === 1 ? i18n.tr("home.1_week_ago") : _fill("home.n_weeks_ago", w)
        }
        if (days < 365) {
            const mo = Math.floor(days / 30)
            return mo === 1 ? i18n.tr("home.1_month_ago") : _fill("home.n_months_ago", mo)
        }
        const yr = Math.floor(days / 365)
        return yr === 1 ? i18n.tr("home.1_year_ago") : _fill("home.n_years_ago", yr)
    }

    readonly property string _subtitle: (clipCount === 1 ? i18n.tr("home.1_clip") : _fill("home.n_clips", clipCount))
                                        + "  \u00b7  " + i18n.tr("home.updated_on") + " "
                                        + formatRelativeTime(lastModifiedMs)

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: Theme.homeCardBg
        border.width: 1
        border.color: card.hovered ? Theme.textOverlayBg : Theme.homeCardBorder
    }

    Rectangle {
        id: thumb
        x: 1; y: 1
        width: card.width - 2
        height: card.height - 60
        radius: 3
        color: Theme.homeCardBg

        Image {
            anchors.fill: parent
            source: card.coverPath
            fillMode: Image.PreserveAspectCrop
            smooth: true
            asynchronous: true
            cache: true
            visible: status === Image.Ready
        }
        Text {
            x: 10
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 8
            text: card.durationLabel
            color: Theme.textPrimary
            font.pixelSize: 14
            font.family: Theme.fontFamily
        }
    }

    MouseArea {
        id: cardArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        acceptedButtons: Qt.LeftButton
        onClicked: card.activated(card.projectId)
    }

    Item {
        id: band
        y: card.height - 60
        width: card.width
        height: 60

        Item {
            id: badge
            x: 12
            width: card.isImported ? 16 : 0
            height: 16
            visible: card.isImported
            anchors.verticalCenter: titleText.verticalCenter
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                antialiasing: true
                color: card.avatarPath !== "" ? Theme.homeAvatarBg : Theme.homeAvatarDefaultBg
            }
            Image {
                anchors.fill: parent
                visible: card.avatarPath !== ""
                source: card.avatarPath !== "" ? "image://avatar/" + card.avatarPath.replace(/\\/g, "/") : ""
                sourceSize: Qt.size(Math.min(300, Math.ceil(16 * card._dpr)), Math.min(300, Math.ceil(16 * card._dpr)))
                smooth: true
                mipmap: true
                asynchronous: true
                cache: true
            }
            Image {
                anchors.fill: parent
                visible: card.avatarPath === ""
                source: Theme.iconBase + "home/projectcard/avatar_default_white.svg"
                sourceSize: Qt.size(64, 64)
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: true
            }
        }

        Text {
            id: titleText
            x: card.isImported ? badge.x + badge.width + 6 : 12
            width: band.width - x - 40
            anchors.bottom: parent.verticalCenter
            anchors.bottomMargin: 2
            text: card.title
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.textPrimary
            font.pixelSize: 14
            font.bold: true
            font.family: Theme.fontFamily
        }

        Text {
            x: 12
            width: band.width - x - 40
            anchors.top: parent.verticalCenter
            anchors.topMargin: 2
            text: card._subtitle
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.homeTextSubtle
            font.pixelSize: 12
            font.family: Theme.fontFamily
        }

        Image {
            id: moreGlyph
            width: 24; height: 24
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            source: Theme.iconBase + "home/projectcard/more.svg"
            sourceSize: Qt.size(48, 48)
            fillMode: Image.PreserveAspectFit
            smooth: true
            opacity: 0.6
        }

        MouseArea {
            id: moreArea
            width: 36; height: 36
            anchors.centerIn: moreGlyph
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            acceptedButtons: Qt.LeftButton
            onClicked: {
                const p = moreGlyph.mapToItem(null, 0, 0)
                card.menuRequested(card.projectId, Qt.rect(p.x, p.y, moreGlyph.width, moreGlyph.height))
            }
        }
    }

    AppTooltip {
        visible: cardArea.containsMouse && titleText.truncated
        text: card.title
        x: titleText.x - 8
        y: card.height - 28
        maxTextWidth: card.width - x - 16
    }
}
