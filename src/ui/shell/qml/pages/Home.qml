pragma ComponentBehavior: Bound
import QtQuick
import JX

// The home page: the permanent base of the main window's page stack. It
// hands the home view model to the home page composition; until that
// composition is built the page is an empty area.
Item {
    id: root

    required property var homeVM
}
