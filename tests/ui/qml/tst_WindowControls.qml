import QtQuick
import QtTest
import JX

Item {
    id: host
    width: 200
    height: 100

    Window {
        id: frameless
        x: 50
        y: 50
        width: 500
        height: 300
        flags: Qt.Window | Qt.FramelessWindowHint
        visible: true

        Rectangle {
            id: titleBar
            width: parent.width
            height: 36
            color: "#1c1e21"

            MouseArea {
                id: dragArea
                anchors.fill: parent
                property int presses: 0
                onPressed: presses++
            }

            WindowTopResizeBand { id: band; win: frameless }

            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0
                WindowControlButton { id: minCell; glyph: "minimize.svg"; barHeight: titleBar.height }
                WindowControlButton {
                    id: maxCell
                    glyph: frameless.visibility === Window.Maximized ? "restore.svg" : "maximize.svg"
                    barHeight: titleBar.height
                }
                WindowControlButton { id: closeCell; glyph: "close.svg"; hoverColor: "#E81123"; barHeight: titleBar.height }
            }
        }
    }

    SignalSpy { id: resizeSpy; target: band; signalName: "systemResizeRequested" }
    SignalSpy { id: closeSpy; target: closeCell; signalName: "clicked" }

    TestCase {
        name: "WindowControls"
        when: windowShown

        function init() {
            resizeSpy.clear()
            closeSpy.clear()
            dragArea.presses = 0
            if (frameless.visibility !== Window.Windowed)
                frameless.showNormal()
            // The window system reports state changes later than they are asked.
            tryCompare(band, "visible", true, 5000)
            tryCompare(band, "width", 500, 5000)
            mouseMove(titleBar, 200, 30)
        }

        function test_cellGeometry() {
            for (const cell of [minCell, maxCell, closeCell]) {
                compare(cell.width, 36)
                compare(cell.height, 36)
            }
            compare(closeCell.x + closeCell.width, 36 * 3)
        }

        function test_hoverFills_data() {
            return [
                { tag: "close", cell: closeCell, fill: "#E81123" },
                { tag: "minimise", cell: minCell, fill: "#2A2A2D" }
            ]
        }

        function test_hoverFills(data) {
            verify(Qt.colorEqual(data.cell.color, "transparent"))
            mouseMove(data.cell, 18, 30)
            tryVerify(() => Qt.colorEqual(data.cell.color, data.fill), 5000)
            mouseMove(titleBar, 200, 30)
            tryVerify(() => Qt.colorEqual(data.cell.color, "transparent"), 5000)
        }

        function test_clicksOnlyForCompleteLeftClicks() {
            mouseClick(closeCell, 18, 30)
            compare(closeSpy.count, 1)
            mouseClick(closeCell, 18, 30, Qt.RightButton)
            compare(closeSpy.count, 1, "right button")
            mousePress(closeCell, 18, 30)
            mouseMove(closeCell, -60, 30)
            mouseRelease(closeCell, -60, 30)
            compare(closeSpy.count, 1, "released outside the cell")
        }

        // Presses in window coordinates (the title bar starts at the top).
        function test_resizeZones_data() {
            const W = 500
            return [
                { tag: "top-right corner", x: W - 5, y: 3, edges: Qt.TopEdge | Qt.RightEdge },
                { tag: "top edge over the close cell", x: W - 20, y: 3, edges: Qt.TopEdge },
                { tag: "middle of the top edge", x: 250, y: 2, edges: Qt.TopEdge },
                { tag: "top-left corner reaches 10 px down", x: 5, y: 8, edges: Qt.TopEdge | Qt.LeftEdge },
                { tag: "below the band: close cell", x: W - 20, y: 8, edges: null },
                { tag: "below the band: drag area", x: 250, y: 8, edges: null }
            ]
        }

        function test_resizeZones(data) {
            mousePress(titleBar, data.x, data.y)
            mouseRelease(titleBar, data.x, data.y)
            if (data.edges === null) {
                compare(resizeSpy.count, 0)
                verify(closeSpy.count + dragArea.presses === 1)
            } else {
                compare(resizeSpy.count, 1)
                compare(resizeSpy.signalArguments[0][0], data.edges)
                compare(closeSpy.count, 0, "the band lies above the buttons")
                compare(dragArea.presses, 0)
            }
        }

        function test_maximisedWindowHasNoBand() {
            verify(band.visible)
            compare(maxCell.glyph, "maximize.svg")
            frameless.showMaximized()
            tryCompare(band, "visible", false, 5000)
            tryCompare(maxCell, "glyph", "restore.svg", 5000)
            mouseClick(titleBar, frameless.width - 20, 0)
            compare(resizeSpy.count, 0)
            compare(closeSpy.count, 1, "the top pixel row reaches the close cell")
        }

        function test_fullScreenKeepsTheBand() {
            frameless.showFullScreen()
            tryCompare(frameless, "visibility", Window.FullScreen, 5000)
            tryCompare(band, "width", frameless.width, 5000)
            verify(band.visible)
        }
    }
}
