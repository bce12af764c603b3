import QtQuick
import QtQuick.Controls
import Qt.labs.folderlistmodel
import JX

// The program's own dialog for picking files to open. It opens in the folder
// last used for its kind of file, else in the user's Videos, Pictures or
// Music folder (FileDialogFolders), shows its title, lists the folder with
// its sub-folders first, takes several files at once when `multiple` is set
// (Ctrl+click adds or removes one, Shift+click a run), and has a field where
// a path can be typed: a folder opens it, a file (or several names each in
// double quotes) is taken as the choice. `accepted` gives `selectedFiles` as
// file URLs, the way Qt's file dialog does, and remembers the folder.
Popup {
    id: root

    property string title: ""
    // "video", "picture", "audio", "subtitle": which standard folder to
    // start in, and under which name the last folder is kept.
    property string kind: "video"
    property bool multiple: false
    // Filters as "Label (*.a *.b)"; "All Files (*)" is always offered last.
    property var nameFilters: []
    property int selectedNameFilterIndex: 0
    // The folder shown, a local path.
    property string folder: ""
    property var selectedFiles: []
    readonly property url selectedFile: selectedFiles.length > 0 ? selectedFiles[0] : ""
    property string errorText: ""

    signal accepted()
    signal rejected()

    // Paths of the selected entries of the shown folder, in list order.
    property var _selection: []
    property int _anchorRow: -1
    // True while the path field shows the selection rather than what the
    // user typed.
    property bool _fieldFollowsSelection: true
    property bool _accepting: false

    readonly property var _filters: {
        const list = (nameFilters || []).map(f => String(f))
        list.push(_tr("file_dialog.all_files"))
        return list
    }
    readonly property var _globs: _globsOf(_filters[Math.max(0, Math.min(selectedNameFilterIndex, _filters.length - 1))])

    function _tr(key) {
        return typeof i18n !== "undefined" && i18n ? i18n.tr(key) : key
    }

    function _globsOf(filter) {
        const m = /\(([^()]*)\)\s*$/.exec(String(filter))
        const globs = m ? m[1].split(/\s+/).filter(g => g !== "") : []
        return globs.length > 0 ? globs : ["*"]
    }

    function setFolder(path) {
        if (!path)
            return
        folder = path
        _selection = []
        _anchorRow = -1
        errorText = ""
        _fieldFollowsSelection = true
        pathField.text = ""
    }

    function _fieldTextOfSelection() {
        const names = _selection.map(p => p.substring(p.lastIndexOf("/") + 1))
        if (names.length === 1)
            return names[0]
        return names.map(n => "\"" + n + "\"").join(" ")
    }

    function _syncField() {
        _fieldFollowsSelection = true
        pathField.text = _fieldTextOfSelection()
    }

    // A press on a row: alone, Ctrl toggles, Shift extends from the anchor.
    function selectRow(row, modifiers) {
        if (row < 0 || row >= folderModel.count)
            return
        const path = String(folderModel.get(row, "filePath"))
        const isDir = folderModel.get(row, "fileIsDir")
        const ctrl = multiple && (modifiers & Qt.ControlModifier)
        const shift = multiple && (modifiers & Qt.ShiftModifier) && _anchorRow >= 0
        if (isDir && !ctrl && !shift) {
            _selection = []
            _anchorRow = row
            list.currentIndex = row
            _syncField()
            return
        }
        if (shift) {
            const from = Math.min(_anchorRow, row), to = Math.max(_anchorRow, row)
            const run = []
            for (let r = from; r <= to; ++r)
                if (!folderModel.get(r, "fileIsDir"))
                    run.push(String(folderModel.get(r, "filePath")))
            _selection = run
        } else if (ctrl) {
            if (isDir)
                return
            _selection = _selection.indexOf(path) >= 0 ? _selection.filter(p => p !== path) : _selection.concat([path])
            _anchorRow = row
        } else {
            _selection = [path]
            _anchorRow = row
        }
        list.currentIndex = row
        _syncField()
    }

    function activateRow(row) {
        if (row < 0 || row >= folderModel.count)
            return
        const path = String(folderModel.get(row, "filePath"))
        if (folderModel.get(row, "fileIsDir")) {
            setFolder(path)
            return
        }
        _selection = [path]
        _finish([path])
    }

    // Open: what was typed when the field holds the user's own text, else
    // the selected files. A typed folder is opened, a missing entry named.
    function accept() {
        const typed = pathField.text.trim()
        if (!_fieldFollowsSelection && typed !== "") {
            const entries = FileDialogFolders.resolveTyped(typed, folder)
            if (entries.length === 1 && entries[0].isDir) {
                setFolder(entries[0].path)
                return
            }
            const missing = entries.filter(e => !e.exists || e.isDir)
            if (entries.length === 0 || missing.length > 0) {
                errorText = _tr("file_dialog.not_found_%1").arg(missing.length > 0 ? missing[0].path : typed)
                return
            }
            const paths = entries.map(e => e.path)
            _finish(multiple ? paths : paths.slice(0, 1))
            return
        }
        if (_selection.length > 0) {
            _finish(multiple ? _selection : _selection.slice(0, 1))
            return
        }
        const row = list.currentIndex
        if (row >= 0 && row < folderModel.count && folderModel.get(row, "fileIsDir"))
            setFolder(String(folderModel.get(row, "filePath")))
    }

    function _finish(paths) {
        selectedFiles = paths.map(p => PathUtils.localPathToUrl(p))
        const first = paths[0]
        FileDialogFolders.rememberFolder(kind, first.substring(0, first.lastIndexOf("/")) || "/")
        _accepting = true
        close()
        _accepting = false
        accepted()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    focus: true
    padding: 0
    width: Math.min(760, parent ? parent.width - 40 : 760)
    height: Math.min(520, parent ? parent.height - 40 : 520)
    closePolicy: Popup.CloseOnEscape

    onAboutToShow: {
        selectedFiles = []
        setFolder(FileDialogFolders.startFolder(kind))
        pathField.forceActiveFocus()
    }
    onClosed: {
        if (!_accepting)
            rejected()
    }

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.5) }

    background: Rectangle {
        color: Theme.bgPanel
        radius: Theme.radiusMd
        border.width: 1
        border.color: Theme.borderPrimary
    }

    FolderListModel {
        id: folderModel
        folder: root.folder !== "" ? PathUtils.localPathToUrl(root.folder) : ""
        nameFilters: root._globs
        caseSensitive: false
        showDirsFirst: true
        showDotAndDotDot: false
        sortCaseSensitive: false
    }

    contentItem: Item {

        Text {
            id: titleText
            objectName: "filePickerTitle"
            x: 20
            y: 16
            width: parent.width - 40
            text: root.title
            elide: Text.ElideRight
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 15
            font.bold: true
        }

        Row {
            id: folderRow
            x: 20
            y: 46
            spacing: 8
            DialogButton {
                objectName: "filePickerUp"
                text: root._tr("file_dialog.up")
                onClicked: root.setFolder(FileDialogFolders.parentFolder(root.folder))
            }
            Text {
                objectName: "filePickerFolder"
                width: root.width - 40 - 80 - 8
                anchors.verticalCenter: parent.verticalCenter
                text: root.folder
                elide: Text.ElideMiddle
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 12
            }
        }

        // The user's standard folders, one click away.
        Column {
            id: places
            x: 20
            y: 86
            width: 120
            spacing: 4
            Repeater {
                model: [["file_dialog.place.home", ""], ["file_dialog.place.videos", "video"],
                        ["file_dialog.place.pictures", "picture"], ["file_dialog.place.music", "audio"]]
                delegate: Rectangle {
                    required property var modelData
                    objectName: "filePickerPlace_" + (modelData[1] === "" ? "home" : modelData[1])
                    width: places.width
                    height: 26
                    radius: Theme.radiusSm
                    color: placeArea.containsMouse ? Theme.textOverlayBg : "transparent"
                    Text {
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: root._tr(modelData[0])
                        color: Theme.textPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                    }
                    MouseArea {
                        id: placeArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.setFolder(FileDialogFolders.standardFolder(modelData[1]))
                    }
                }
            }
        }

        Rectangle {
            x: places.x + places.width + 12
            y: 86
            width: parent.width - x - 20
            height: footer.y - y - 10
            color: Theme.bgSecondary
            radius: Theme.radiusSm
            clip: true

            ListView {
                id: list
                objectName: "filePickerList"
                anchors.fill: parent
                anchors.margins: 2
                model: folderModel
                currentIndex: -1
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                delegate: Rectangle {
                    id: entry
                    required property int index
                    required property string fileName
                    required property string filePath
                    required property bool fileIsDir
                    readonly property bool selected: root._selection.indexOf(filePath) >= 0
                    objectName: "filePickerEntry_" + fileName
                    width: ListView.view.width
                    height: 26
                    color: selected ? Qt.rgba(0, 0.44, 1, 0.35)
                                    : (entryArea.containsMouse ? Theme.textOverlayBg : "transparent")
                    Text {
                        x: 8
                        width: parent.width - 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: (entry.fileIsDir ? "\u25B8 " : "") + entry.fileName + (entry.fileIsDir ? "/" : "")
                        elide: Text.ElideMiddle
                        color: entry.fileIsDir ? Theme.textSecondary : Theme.textPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                    }
                    MouseArea {
                        id: entryArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: mouse => root.selectRow(entry.index, mouse.modifiers)
                        onDoubleClicked: root.activateRow(entry.index)
                    }
                }
            }
        }

        Item {
            id: footer
            x: 20
            width: parent.width - 40
            height: 78
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 12

            Text {
                id: nameLabel
                y: 6
                text: root._tr("file_dialog.file_name")
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: 12
            }
            TextField {
                id: pathField
                objectName: "filePickerPath"
                x: 90
                width: parent.width - x - filterBox.width - 10
                height: 28
                font.family: Theme.fontFamily
                font.pixelSize: 12
                color: Theme.textPrimary
                placeholderText: root._tr("file_dialog.type_a_path")
                placeholderTextColor: Theme.textTertiary
                selectByMouse: true
                background: Rectangle {
                    radius: Theme.radiusSm
                    color: Theme.bgSecondary
                    border.width: 1
                    border.color: pathField.activeFocus ? Theme.accent : Theme.borderPrimary
                }
                onTextEdited: {
                    root._fieldFollowsSelection = false
                    root.errorText = ""
                }
                onAccepted: root.accept()
            }
            ComboBox {
                id: filterBox
                objectName: "filePickerFilter"
                anchors.right: parent.right
                width: 180
                height: 28
                model: root._filters
                currentIndex: root.selectedNameFilterIndex
                font.pixelSize: 11
                onActivated: index => root.selectedNameFilterIndex = index
            }
            Text {
                objectName: "filePickerError"
                y: 44
                width: parent.width - buttons.width - 10
                visible: root.errorText !== ""
                text: root.errorText
                elide: Text.ElideMiddle
                color: "#FF6B6B"
                font.family: Theme.fontFamily
                font.pixelSize: 12
            }
            Row {
                id: buttons
                anchors.right: parent.right
                y: 40
                spacing: 10
                DialogButton {
                    objectName: "filePickerCancel"
                    text: root._tr("button.cancel")
                    onClicked: root.close()
                }
                DialogButton {
                    objectName: "filePickerOpen"
                    primary: true
                    text: root._tr("file_dialog.open")
                    onClicked: root.accept()
                }
            }
        }
    }
}
