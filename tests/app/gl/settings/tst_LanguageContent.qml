import QtQuick
import QtTest
import JX

Item {
    id: host
    width: 800
    height: 1000

    Component {
        id: pageComp
        LanguageContent {
            anchors.fill: parent
            appPreferences: testPrefs
        }
    }

    TestCase {
        name: "LanguageContent"
        when: windowShown

        function init() {
            AppRestartVM.reset()
        }

        function makePage() {
            const page = createTemporaryObject(pageComp, host)
            // The list makes its rows when it is first laid out.
            tryVerify(() => findChild(page, "languageRow_ko") !== null)
            return page
        }

        function chooseAndConfirm(page, code) {
            const row = findChild(page, "languageRow_" + code)
            verify(row, code)
            mouseClick(row)
            const dialog = findChild(page, "restartDialog")
            tryVerify(() => dialog.opened)
            dialog.accepted()
            dialog.close()
            return dialog
        }

        function test_rowsAndActiveCheck() {
            const page = makePage()
            compare(page.languages.length, 18)
            compare(page.languages[0].nativeName, "Deutsch")
            compare(page.activeCode, "en", "empty preference: the loaded language")
            tryVerify(() => findChild(findChild(page, "languageRow_en"), "check").visible)
            mouseClick(findChild(page, "languageRow_en"))
            verify(!findChild(page, "restartDialog").opened, "the active row does nothing")
        }

        function test_outcomes_data() {
            return [
                { tag: "export in progress refused", outcome: "export", error: "settings.language.export_in_progress",
                  active: "en" },
                { tag: "failed launch re-enables the rows", outcome: "fail", error: "settings.language.restart_failed",
                  active: "en" },
                { tag: "success moves the check", outcome: "ok", error: "", active: "de" }
            ]
        }

        function test_outcomes(data) {
            const page = makePage()
            AppRestartVM.outcome = data.outcome
            chooseAndConfirm(page, "de")
            compare(AppRestartVM.lastCode, "de")
            const errorDialog = findChild(page, "restartErrorDialog")
            if (data.error !== "") {
                tryVerify(() => errorDialog.opened)
                compare(errorDialog.n, i18n.tr(data.error))
                errorDialog.close()
                verify(findChild(findChild(page, "languageRow_de"), "rowHover").enabled, "rows enabled again")
            } else {
                verify(!errorDialog.opened)
            }
            compare(page.activeCode, data.active)
            verify(findChild(findChild(page, "languageRow_" + data.active), "check").visible)
        }

        function test_restartingDisablesEveryRow() {
            const page = makePage()
            AppRestartVM.outcome = "ok"
            chooseAndConfirm(page, "fr")
            // The fake stays "restarting" after a success, as the real one does until it quits.
            verify(AppRestartVM.restarting)
            verify(!findChild(findChild(page, "languageRow_de"), "rowHover").enabled)
        }
    }
}
