pragma ComponentBehavior: Bound
import QtQuick
import JX

// The settings page: built on entry, destroyed on exit. It hands the home
// view model and the preferences to the settings composition; until that
// composition is built the page is an empty area.
Item {
    id: root

    required property var homeVM
    required property var appPreferences
}
