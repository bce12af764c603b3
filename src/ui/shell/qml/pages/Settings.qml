pragma ComponentBehavior: Bound
import QtQuick
import JX

// The settings page: built on entry, destroyed on exit. It hands the home
// view model and the preferences to the settings composition.
Item {
    id: root

    required property var homeVM
    required property var appPreferences

    SettingsRoot {
        anchors.fill: parent
        homeVM: root.homeVM
        appPreferences: root.appPreferences
    }
}
