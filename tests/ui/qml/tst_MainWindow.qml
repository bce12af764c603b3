import QtQuick
import QtTest

TestCase {
    name: "MainWindow"

    function test_mainWindowComponentLoads() {
        const component = Qt.createComponent("qrc:/qt/qml/JX/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        const props = { visible: false, shellVM: viewModels.newShellViewModel() }
        for (const n of ["homeVM", "accountVM", "appPreferences", "editorVM", "previewVM", "timelineVM",
                         "clipListModel", "musicListModel", "photoListModel", "resourceVM", "toolbarVM",
                         "controlBarVM", "inspectorVM", "fadePanelVM", "recordPanelVM", "transitionPanelVM",
                         "autoCaptionVM", "trimPanelVM", "replaceTrimVM", "fxPanelVM", "zoomPanelVM",
                         "cutoutPanelVM", "asyncTaskListModel", "elementColorPanelVM", "cropVM"])
            props[n] = null
        const window = component.createObject(null, props)
        verify(window !== null)
        compare(window.title, Qt.application.name)
        verify(window.minimumWidth >= 1020)
        window.destroy()
    }
}
