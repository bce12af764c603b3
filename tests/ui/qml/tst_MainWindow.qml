import QtQuick
import QtTest

TestCase {
    name: "MainWindow"

    function test_mainWindowComponentLoads() {
        const component = Qt.createComponent("qrc:/qt/qml/JX/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        const window = component.createObject(null, { visible: false, appPreferences: null, homeVM: null })
        verify(window !== null)
        compare(window.title, "DE Zoruza")
        verify(window.minimumWidth >= 960)
        window.destroy()
    }
}
