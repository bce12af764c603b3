import QtQuick
import JX
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts

// The toolbar of the resource-library tabs: an optional Import pill, an
// expandable search field with a 250 ms debounce, and search / sort / filter
// buttons. It only reports intent; the owner feeds `sortAscending` and
// `filterValue` back.
Item {
    id: root

    property bool importVisible: false
    property string importText: ""
    property string importDialogTitle: ""
    property var importNameFilters: []
    property string searchPlaceholder: ""
    property bool searchOnlyMode: false
    property bool sortAscending: true
    property bool filterVisible: true
    property bool filterEnabled: true
    property int filterValue: 0
    property var filterOptions: []

    property bool _searchVisible: false

    signal importClicked()
    signal importRequested(var paths)
    signal searchChanged(string text)
    signal sortToggled()
    signal filterChanged(int val)

    function openImportPicker() {
        filePicker.open()
    }

    // The picker's accepted URLs, turned into local paths in the same order.
    function _acceptImportUrls(urls) {
        importRequested(PathUtils.urlsToLocalPaths(urls))
    }

    function _expandSearch() {
        _searchVisible = true
        searchField.focusInput()
    }

    function _collapseSearch() {
        _searchVisible = false
        searchField.text = ""
        // Clearing restarted the debounce; the collapse reports "" itself, now.
        debounce.stop()
        searchChanged("")
        // The hidden field must not keep the keys the editor's shortcuts need.
        root.forceActiveFocus()
    }

    function _openFilterPopup() {
        const corner = filterButton.mapToItem(root, filterButton.width, filterButton.height)
        filterPopup.x = corner.x - filterPopup.width
        filterPopup.y = corner.y + 4
        filterPopup.open()
    }

    implicitHeight: 24

    component ToolbarIconButton: Item {
        id: iconButton
        property alias iconSource: iconImage.source
        property real iconOpacity: 0.7
        readonly property bool hovered: iconMouse.containsMouse && enabled
        signal clicked()

        implicitWidth: 20
        implicitHeight: 20

        Rectangle {
            anchors.fill: parent
            radius: 4
            color: iconButton.hovered ? Qt.rgba(1, 1, 1, 0.1) : "transparent"
        }

        Image {
            id: iconImage
            anchors.centerIn: parent
            width: 14
            height: 14
            sourceSize: Qt.size(14, 14)
            fillMode: Image.PreserveAspectFit
            opacity: iconButton.iconOpacity
        }

        MouseArea {
            id: iconMouse
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton
            cursorShape: Qt.PointingHandCursor
            onClicked: iconButton.clicked()
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 8

        Rectangle {
            id: importPill
            objectName: "importPill"
            visible: root.importVisible && !root._searchVisible
            Layout.alignment: Qt.AlignVCenter
            implicitHeight: 24
            implicitWidth: pillContent.width + 16
            radius: 4
            color: "#282b2f"

            Rectangle {
                anchors.fill: parent
                radius: 4
                color: Qt.rgba(1, 1, 1, 0.1)
                visible: pillMouse.containsMouse
            }

            Row {
                id: pillContent
                anchors.centerIn: parent
                spacing: 2

                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 14
                    height: 14
                    sourceSize: Qt.size(14, 14)
                    fillMode: Image.PreserveAspectFit
                    source: Theme.iconBase + "editor/library/plus.svg"
                }

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.importText
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    font.letterSpacing: -0.36
                    renderType: Text.QtRendering
                }
            }

            MouseArea {
                id: pillMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.importClicked()
            }
        }

        SearchField {
            id: searchField
            objectName: "searchField"
            visible: root.searchOnlyMode || root._searchVisible
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            placeholderText: root.searchPlaceholder
            onTextChanged: debounce.restart()
        }

        Timer {
            id: debounce
            interval: 250
            repeat: false
            onTriggered: root.searchChanged(searchField.text)
        }

        Item {
            objectName: "spacer"
            visible: !root._searchVisible && !root.searchOnlyMode
            Layout.fillWidth: true
        }

        Row {
            objectName: "iconCluster"
            visible: !root._searchVisible && !root.searchOnlyMode
            Layout.alignment: Qt.AlignVCenter
            spacing: 8

            ToolbarIconButton {
                objectName: "searchButton"
                iconSource: Theme.iconBase + "editor/library/search.svg"
                onClicked: root._expandSearch()
            }

            ToolbarIconButton {
                objectName: "sortButton"
                iconSource: Theme.iconBase + (root.sortAscending ? "editor/library/sort-ascending.svg"
                                                                 : "editor/library/sort-descending.svg")
                onClicked: root.sortToggled()
            }

            ToolbarIconButton {
                id: filterButton
                objectName: "filterButton"
                visible: root.filterVisible
                enabled: root.filterEnabled
                iconOpacity: root.filterEnabled ? 1.0 : 0.4
                iconSource: Theme.iconBase + "editor/library/filter.svg"
                onClicked: root._openFilterPopup()
            }
        }

        ToolbarIconButton {
            objectName: "closeButton"
            visible: root._searchVisible
            Layout.alignment: Qt.AlignVCenter
            iconSource: Theme.iconBase + "editor/library/x-close.svg"
            onClicked: root._collapseSearch()
        }
    }

    Popup {
        id: filterPopup
        objectName: "filterPopup"
        width: 120
        padding: 4

        background: Rectangle {
            color: "#36373c"
            border.width: 1
            border.color: "#2d2f33"
            radius: 4
        }

        contentItem: Column {
            width: 112
            spacing: 0

            Repeater {
                model: root.filterOptions
                delegate: Rectangle {
                    id: optionRow
                    required property var modelData
                    readonly property bool marked: modelData.val === root.filterValue
                    objectName: "filterRow"
                    width: 112
                    height: 24
                    radius: 4
                    color: marked ? Qt.rgba(1, 1, 1, 0.08) : "transparent"

                    Row {
                        anchors.left: parent.left
                        anchors.leftMargin: 6
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6

                        Text {
                            visible: optionRow.marked
                            width: 12
                            text: "\u2713"
                            color: Theme.textPrimary
                            font.pixelSize: 11
                        }

                        Item {
                            visible: !optionRow.marked
                            width: 12
                            height: 1
                        }

                        Text {
                            text: optionRow.modelData.label
                            color: Theme.textPrimary
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                            font.letterSpacing: -0.36
                            renderType: Text.QtRendering
                        }
                    }

                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.LeftButton
                        onClicked: {
                            root.filterChanged(optionRow.modelData.val)
                            filterPopup.close()
                        }
                    }
                }
            }
        }
    }

    FilePickerDialog {
        id: filePicker
        title: root.importDialogTitle
        multiple: true
        nameFilters: root.importNameFilters
        onAccepted: root._acceptImportUrls(selectedFiles)
    }
}
