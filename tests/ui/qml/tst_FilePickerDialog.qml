import QtQuick
import QtQuick.Controls
import QtTest
import JX

// The file picker as a user works it, over this test folder: it opens in the
// folder last used for its kind with its title, takes several files by
// Ctrl+click and Shift+click, opens typed folders and takes typed paths, and
// names what it cannot find.
Item {
    id: host
    width: 1000
    height: 700

    readonly property string here: {
        const p = PathUtils.urlToLocalPath(Qt.resolvedUrl("."))
        return p.endsWith("/") ? p.substring(0, p.length - 1) : p
    }
    readonly property string glFolder: FileDialogFolders.parentFolder(here) + "/qml_gl"

    FilePickerDialog {
        id: dialog
        title: "Add videos and photos"
        kind: "qmltest"
        multiple: true
        nameFilters: ["QML tests (tst_*.QML)"]
    }

    SignalSpy { id: acceptedSpy; target: dialog; signalName: "accepted" }
    SignalSpy { id: rejectedSpy; target: dialog; signalName: "rejected" }

    TestCase {
        name: "FilePickerDialog"
        when: windowShown

        function part(name) {
            const item = findChild(dialog.contentItem, name)
            verify(item !== null, "no item " + name)
            return item
        }

        function entry(fileName) {
            let found = null
            tryVerify(function() {
                found = findChild(dialog.contentItem, "filePickerEntry_" + fileName)
                return found !== null
            }, 5000, "no entry " + fileName)
            return found
        }

        function openDialog() {
            FileDialogFolders.rememberFolder("qmltest", host.here)
            dialog.multiple = true
            dialog.selectedNameFilterIndex = 0
            dialog.open()
            tryCompare(dialog, "opened", true, 5000)
            entry("tst_FilePickerDialog.qml")
        }

        function typeIntoField(text) {
            const field = part("filePickerPath")
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_Delete)
            for (const ch of text)
                keyClick(ch)
            keyClick(Qt.Key_Return)
        }

        function init() {
            acceptedSpy.clear()
            rejectedSpy.clear()
        }

        function cleanup() {
            if (dialog.visible) {
                dialog.close()
                tryCompare(dialog, "visible", false, 5000)
            }
        }

        function paths() {
            return dialog.selectedFiles.map(u => PathUtils.urlToLocalPath(u))
        }

        function test_opensInTheFolderLastUsedWithItsTitle() {
            openDialog()
            compare(dialog.folder, host.here)
            compare(part("filePickerTitle").text, "Add videos and photos")
            compare(part("filePickerFolder").text, host.here)
            verify(part("filePickerPath").visible, "a field to type a path in")
        }

        function test_severalFilesByCtrlAndShiftClick() {
            openDialog()
            mouseClick(entry("tst_CenterToast.qml"))
            mouseClick(entry("tst_ExportDialog.qml"), 5, 5, Qt.LeftButton, Qt.ControlModifier)
            compare(part("filePickerPath").text, "\"tst_CenterToast.qml\" \"tst_ExportDialog.qml\"")
            // Ctrl+click again takes one back out.
            mouseClick(entry("tst_ExportDialog.qml"), 5, 5, Qt.LeftButton, Qt.ControlModifier)
            compare(part("filePickerPath").text, "tst_CenterToast.qml")
            mouseClick(entry("tst_ExportDialog.qml"), 5, 5, Qt.LeftButton, Qt.ControlModifier)
            mouseClick(part("filePickerOpen"))
            tryCompare(dialog, "visible", false, 5000)
            compare(acceptedSpy.count, 1)
            compare(paths(), [host.here + "/tst_CenterToast.qml", host.here + "/tst_ExportDialog.qml"])
            compare(FileDialogFolders.startFolder("qmltest"), host.here)

            // Shift+click takes the run between the two rows.
            openDialog()
            mouseClick(entry("tst_CenterToast.qml"))
            mouseClick(entry("tst_ClipDelegate.qml"), 5, 5, Qt.LeftButton, Qt.ShiftModifier)
            mouseClick(part("filePickerOpen"))
            tryCompare(dialog, "visible", false, 5000)
            compare(paths(), ["tst_CenterToast.qml", "tst_ClipDecorations.qml", "tst_ClipDelegate.qml"]
                             .map(n => host.here + "/" + n))
        }

        function test_oneFileOnlyWhenNotMultiple() {
            openDialog()
            dialog.multiple = false
            mouseClick(entry("tst_CenterToast.qml"))
            mouseClick(entry("tst_ExportDialog.qml"), 5, 5, Qt.LeftButton, Qt.ControlModifier)
            mouseDoubleClickSequence(entry("tst_ExportDialog.qml"))
            tryCompare(dialog, "visible", false, 5000)
            compare(paths(), [host.here + "/tst_ExportDialog.qml"])
        }

        function test_typedEntries_data() {
            return [
                { tag: "a relative folder opens", typed: "../qml_gl", folder: host.glFolder, files: null },
                { tag: "a file by name", typed: "tst_Theme.qml", folder: null, files: [host.here + "/tst_Theme.qml"] },
                { tag: "an absolute path", typed: host.glFolder + "/tst_EditorRoot.qml", folder: null,
                  files: [host.glFolder + "/tst_EditorRoot.qml"] },
                { tag: "quoted names", typed: "\"tst_Theme.qml\" \"tst_InputDialog.qml\"", folder: null,
                  files: [host.here + "/tst_Theme.qml", host.here + "/tst_InputDialog.qml"] },
                { tag: "a missing file is named", typed: "nothing-here.mp4", folder: host.here, files: null,
                  error: "No such file: " + host.here + "/nothing-here.mp4" },
            ]
        }

        function test_typedEntries(data) {
            openDialog()
            typeIntoField(data.typed)
            if (data.files === null) {
                verify(dialog.visible)
                compare(acceptedSpy.count, 0)
                compare(dialog.folder, data.folder)
                if (data.error)
                    compare(part("filePickerError").text, data.error)
                return
            }
            tryCompare(dialog, "visible", false, 5000)
            compare(acceptedSpy.count, 1)
            compare(paths(), data.files)
        }

        function test_filtersIgnoreCaseAndAllFilesShowsTheRest() {
            openDialog()
            // "tst_*.QML" finds the lower-case files.
            entry("tst_Theme.qml")
            const filters = part("filePickerFilter")
            compare(filters.count, 2)
            compare(filters.textAt(1), "All Files (*)")
        }

        function test_escapeAndCancelCloseWithoutAChoice() {
            openDialog()
            keyClick(Qt.Key_Escape)
            tryCompare(dialog, "visible", false, 5000)
            openDialog()
            mouseClick(part("filePickerCancel"))
            tryCompare(dialog, "visible", false, 5000)
            compare(rejectedSpy.count, 2)
            compare(acceptedSpy.count, 0)
        }

        function test_upAndPlaces() {
            openDialog()
            mouseClick(part("filePickerUp"))
            compare(dialog.folder, FileDialogFolders.parentFolder(host.here))
            mouseClick(part("filePickerPlace_home"))
            compare(dialog.folder, FileDialogFolders.standardFolder(""))
        }
    }
}
