pragma ComponentBehavior: Bound
import QtQuick
import JX

// The home page: the permanent base of the main window's page stack. It
// holds the home page composition on the shared home view model, and lists
// the projects again whenever it comes back into view (after the editor).
Item {
    id: root

    required property var homeVM

    onVisibleChanged: if (visible && homeVM) homeVM.refreshProjects()

    HomePage {
        anchors.fill: parent
        homeVM: root.homeVM
    }
}
