pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import JX

// Settings page "Contact Us": the support channels for mainland China or for
// everyone else; a row opens a web page, writes a mail or copies an account.
Item {
    id: root

    implicitWidth: 708

    // The maker's channels: handles, addresses and the support mailbox.
    readonly property string supportEmail: "support@jx-video.com"
    readonly property string handleA: "@jx.video"
    readonly property string handleB: "@JXVideoEditor"
    readonly property string handleC: "@jx_video"
    readonly property string cnAccount: "@JX剪辑"

    // The launch configuration's zone decides once it is known; until that
    // service exists the local region guess decides.
    readonly property string zone: ""
    readonly property bool isChina: zone !== "" ? zone === "CN" : RegionHelper.isChinaRegion()
    // The group address from the launch configuration; none yet.
    readonly property string whatsAppGroupUrl: ""

    readonly property var chinaChannels: [
        { icon: "wechat.svg", label: "微信", action: "copy", detail: "JXVideo", value: "JXVideo" },
        { icon: "xiaohongshu.svg", label: "小红书", action: "url", detail: cnAccount,
          value: "https://www.xiaohongshu.com/user/profile/jxvideo" },
        { icon: "bilibili.svg", label: "Bilibili", action: "url", detail: cnAccount,
          value: "https://space.bilibili.com/jxvideo" },
        { icon: "qq.svg", label: "QQ", action: "copy", detail: "800012345", value: "800012345" },
        { icon: "weibo.svg", label: "微博", action: "url", detail: cnAccount, value: "https://weibo.com/jxvideo" },
        { icon: "tiktok.svg", label: "抖音", action: "url", detail: cnAccount, value: "https://v.douyin.com/jxvideo/" },
        { icon: "email.svg", label: i18n.tr("message.email"), action: "mailto", detail: supportEmail,
          value: supportEmail }
    ]

    readonly property var intlChannelsBase: [
        { icon: "instagram.svg", label: "Instagram", action: "url", detail: handleA,
          value: "https://www.instagram.com/jx.video" },
        { icon: "youtube.svg", label: "YouTube", action: "url", detail: handleB,
          value: "https://www.youtube.com/@JXVideoEditor" },
        { icon: "facebook.svg", label: "Facebook", action: "url", detail: handleB,
          value: "https://www.facebook.com/JXVideoEditor" },
        { icon: "x.svg", label: "X", action: "url", detail: handleC, value: "https://x.com/jx_video" },
        { icon: "tiktok.svg", label: "TikTok", action: "url", detail: handleA,
          value: "https://www.tiktok.com/@jx.video" },
        { icon: "telegram.svg", label: "Telegram", action: "url", detail: handleB,
          value: "https://t.me/JXVideoEditor" },
        { icon: "discord.svg", label: "Discord", action: "url", detail: handleC,
          value: "https://discord.gg/jxvideo" },
        { icon: "linkedin.svg", label: "LinkedIn", action: "url", detail: handleC,
          value: "https://www.linkedin.com/company/jx-video" },
        { icon: "email.svg", label: i18n.tr("message.email"), action: "mailto", detail: supportEmail,
          value: supportEmail }
    ]

    readonly property var whatsAppEntry: ({ icon: "whatsapp.svg", label: "WhatsApp", action: "url", detail: handleB,
                                            value: whatsAppGroupUrl })

    // WhatsApp goes just before Email, and only with a web address: the
    // group address comes from outside and must not open anything else.
    readonly property var intlChannels: isWebUrl(whatsAppGroupUrl)
                                        ? intlChannelsBase.slice(0, -1).concat([whatsAppEntry, intlChannelsBase[intlChannelsBase.length - 1]])
                                        : intlChannelsBase

    readonly property var channels: isChina ? chinaChannels : intlChannels

    function isWebUrl(text) {
        return /^https?:\/\/[^\s]+$/i.test(text)
    }

    function runAction(action, value) {
        if (action === "url") {
            if (isWebUrl(value))
                Qt.openUrlExternally(value)
        } else if (action === "mailto") {
            Qt.openUrlExternally("mailto:" + value)
        } else if (action === "copy") {
            if (ClipboardHelper.copyText(value))
                toast.show(i18n.tr("settings.contact_us.copied"))
        }
    }

    ListView {
        id: list
        objectName: "contactList"
        anchors.fill: parent
        anchors.topMargin: Theme.settingsPanelPaddingTop
        anchors.leftMargin: Theme.settingsPanelPaddingLeft
        anchors.rightMargin: Theme.settingsPanelPaddingRight
        anchors.bottomMargin: 20
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        spacing: 8
        model: root.channels

        delegate: Item {
            id: rowItem

            required property int index
            required property var modelData

            objectName: "contactRow_" + index
            width: list.width
            height: 46

            Rectangle {
                anchors.fill: parent
                anchors.leftMargin: -8
                anchors.rightMargin: -8
                radius: Theme.radiusMd
                color: rowHover.containsMouse ? Theme.textOverlayBg : "transparent"
            }

            Row {
                anchors.left: parent.left
                anchors.leftMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12

                Rectangle {
                    width: 32
                    height: 32
                    radius: 8
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.textOverlayBg

                    Image {
                        objectName: "contactIcon"
                        anchors.centerIn: parent
                        width: 18
                        height: 18
                        sourceSize: Qt.size(36, 36)
                        fillMode: Image.PreserveAspectFit
                        smooth: true
                        source: Theme.iconBase + "settings/contact_us/" + rowItem.modelData.icon
                    }
                }

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: rowItem.modelData.label
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                }
            }

            Row {
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: rowItem.modelData.detail
                    color: Theme.textTertiary
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                }

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u203A"
                    color: Theme.textTertiary
                    font.pixelSize: 18
                }
            }

            MouseArea {
                id: rowHover
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.runAction(rowItem.modelData.action, rowItem.modelData.value)
            }
        }
    }

    CenterToast {
        id: toast
        objectName: "contactToast"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
    }
}
