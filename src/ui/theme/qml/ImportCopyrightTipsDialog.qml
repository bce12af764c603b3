import QtQuick
import JX

// "Import Tips": asks the user to confirm that imported content complies
// with the terms of use, with a "Do not show again" box. The caller decides
// whether to show it (AppSettings.shouldShowCopyrightTips) and goes on with
// the import only from its own `accepted` handler.
AlertDialog {
    id: root

    // One of "media", "audio", "filter".
    required property string identifier

    readonly property string termsOfUseUrl: "https://www.dezoruza.com/terms-of-use"

    titleText: i18n.tr("import_copyright.title")
    messageText: i18n.trLinkify("import_copyright.tips", "import_copyright.term_of_use", termsOfUseUrl)
    showCheckbox: true
    checkboxText: i18n.tr("import_copyright.do_not_show_again")
    cancelText: ""

    onLinkActivated: link => Qt.openUrlExternally(link)
    onAccepted: {
        if (checkboxChecked && typeof AppSettings !== "undefined" && AppSettings)
            AppSettings.dismissCopyrightTips(identifier)
    }
}
