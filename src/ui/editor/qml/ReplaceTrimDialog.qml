pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import JX

// The replace window: the candidate video plays in the preview, looping over
// a fixed selection window that has the clip's length; under it the
// candidate's filmstrip scrolls behind that window, and where the window sits
// is the stretch that replaces the clip. Done replaces, the close button and
// Escape leave the clip alone. It opens itself when its view model opens and
// closes when the view model asks; every action goes through the view model.
Popup {
    id: root

    required property var vm
    required property var previewVM

    // The selection window's share of the strip's width.
    readonly property real selectionShare: 0.6
    readonly property real _selectionSec: root.vm ? Math.max(0, root.vm.selectionDurationSeconds) : 0
    readonly property real _assetSec: root.vm ? Math.max(0, root.vm.assetDurationSeconds) : 0
    readonly property real _selectionWidth: Math.round(strip.width * root.selectionShare)
    readonly property real _selectionX: Math.round((strip.width - root._selectionWidth) / 2)
    readonly property real pixelsPerSecond: root._selectionSec > 0 ? root._selectionWidth / root._selectionSec : 0
    // Set while the strip is moved to follow the view model, so that move is
    // not reported back as a scroll.
    property bool _syncing: false

    parent: Overlay.overlay
    anchors.centerIn: Overlay.overlay
    // Modal in the window's own overlay: it blocks the editor's shortcuts
    // beneath it by itself.
    modal: true
    dim: true
    focus: true
    // Escape closes the card; onClosed turns that into a cancel.
    closePolicy: Popup.CloseOnEscape
    padding: 0
    width: 760
    height: 600

    function _tr(key) {
        return typeof i18n !== "undefined" && i18n ? i18n.tr(key) : key
    }

    function _clock(seconds) {
        const t = Math.max(0, seconds)
        const m = Math.floor(t / 60)
        const s = t - m * 60
        return m + ":" + (s < 10 ? "0" : "") + s.toFixed(1)
    }

    function _syncStripToInPoint() {
        if (!root.vm || root.pixelsPerSecond <= 0)
            return
        root._syncing = true
        strip.contentX = root.vm.inPointSeconds * root.pixelsPerSecond
        root._syncing = false
    }

    function _openIfNeeded() {
        if (root.vm && root.vm.isOpen && !root.opened && !root.visible)
            root.open()
    }

    Connections {
        target: root.vm
        ignoreUnknownSignals: true
        function onStateChanged() { root._openIfNeeded() }
        function onWorkingChanged() {
            if (!strip.moving)
                root._syncStripToInPoint()
        }
        function onCloseRequested() { root.close() }
    }

    Component.onCompleted: root._openIfNeeded()
    onOpened: root._syncStripToInPoint()
    onPixelsPerSecondChanged: root._syncStripToInPoint()
    // Escape, or any close that the view model did not ask for, cancels.
    onClosed: {
        if (root.vm && root.vm.isOpen)
            root.vm.cancel()
    }

    background: Rectangle {
        color: Theme.bgPanel
        radius: Theme.radiusMd
        border.width: 1
        border.color: Theme.textOverlayBg
    }

    contentItem: Item {
        // ---- Header: title and close.
        Text {
            id: title
            x: 20
            y: 16
            text: root._tr("message.replace")
            color: Theme.textPrimary
            font.pixelSize: 14
            font.bold: true
        }

        IconTapButton {
            objectName: "replaceTrimClose"
            anchors.right: parent.right
            anchors.rightMargin: 16
            y: 18
            iconDir: "editor/dialog/"
            iconName: "close.svg"
            onTapped: {
                if (root.vm)
                    root.vm.cancel()
            }
        }

        // ---- The session's preview, which renders the candidate meanwhile.
        Rectangle {
            id: previewBox
            objectName: "replaceTrimPreview"
            x: 20
            y: 48
            width: parent.width - 40
            height: parent.height - y - bottomArea.height - 12
            color: Theme.bgBlack
            radius: 4
            clip: true

            PreviewFboItem {
                anchors.fill: parent
                visible: !!root.previewVM
                vm: root.previewVM
            }
        }

        Item {
            id: bottomArea
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 150

            // ---- Transport: play / pause and the time inside the selection.
            Item {
                objectName: "replaceTrimPlay"
                x: 20
                y: 4
                width: 24
                height: 24
                Image {
                    anchors.centerIn: parent
                    width: 16
                    height: 16
                    sourceSize: Qt.size(16, 16)
                    source: Theme.iconBase + "editor/transportbar/" + (root.vm && root.vm.playing ? "pause.svg" : "play.svg")
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        if (root.vm)
                            root.vm.togglePlay()
                    }
                }
            }

            Text {
                objectName: "replaceTrimReadout"
                x: 52
                y: 8
                color: Theme.textSecondary
                font.pixelSize: 12
                text: root._clock(root.vm ? root.vm.playheadInSelectionSeconds : 0) + " / "
                      + root._clock(root._selectionSec)
            }

            // ---- The candidate's filmstrip behind the fixed selection window.
            Flickable {
                id: strip
                objectName: "replaceTrimStrip"
                x: 20
                y: 36
                width: parent.width - 40
                height: 56
                clip: true
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                interactive: root.pixelsPerSecond > 0
                // The strip starts under the window's left edge and can move
                // until its end reaches the window's right edge.
                contentWidth: film.width + width - root._selectionWidth
                contentHeight: height
                onContentXChanged: {
                    if (!root._syncing && root.vm && root.pixelsPerSecond > 0 && root.opened)
                        root.vm.scrollToIn(contentX / root.pixelsPerSecond)
                }

                Rectangle {
                    x: root._selectionX
                    width: film.width
                    height: strip.height
                    color: Theme.itemBg
                }

                TimelineThumbStrip {
                    id: film
                    objectName: "replaceTrimFilmstrip"
                    x: root._selectionX
                    width: Math.max(0, Math.round(root._assetSec * root.pixelsPerSecond))
                    height: strip.height
                    atlasId: root.vm ? root.vm.assetHash : ""
                    mediaEndUs: Math.round(root._assetSec * 1000000)
                    pixelsPerSecond: root.pixelsPerSecond
                    viewportLeftPx: Math.max(0, strip.contentX - root._selectionX)
                    viewportWidthPx: strip.width
                    Component.onCompleted: {
                        if (EditorSession.atlasRegistry)
                            setRegistry(EditorSession.atlasRegistry)
                    }
                }
            }

            // A vertical wheel moves the strip too; presses pass through.
            Item {
                x: strip.x
                y: strip.y
                width: strip.width
                height: strip.height
                WheelHandler {
                    target: null
                    orientation: Qt.Vertical
                    onWheel: (event) => {
                        const max = Math.max(0, strip.contentWidth - strip.width)
                        strip.contentX = Math.max(0, Math.min(max, strip.contentX - event.angleDelta.y))
                    }
                }
            }

            // Dims outside the window, then the window and its playhead marker.
            Rectangle {
                x: strip.x
                y: strip.y
                width: root._selectionX
                height: strip.height
                color: "#99000000"
            }
            Rectangle {
                x: strip.x + root._selectionX + root._selectionWidth
                y: strip.y
                width: strip.width - root._selectionX - root._selectionWidth
                height: strip.height
                color: "#99000000"
            }
            Rectangle {
                objectName: "replaceTrimSelection"
                x: strip.x + root._selectionX
                y: strip.y - 2
                width: root._selectionWidth
                height: strip.height + 4
                color: "transparent"
                border.width: 2
                border.color: Theme.presetGridChipSelectedBorder
                radius: 4

                Rectangle {
                    objectName: "replaceTrimMarker"
                    width: 2
                    height: parent.height
                    color: Theme.textPrimary
                    x: root._selectionSec > 0 && root.vm
                       ? Math.min(1, Math.max(0, root.vm.playheadInSelectionSeconds / root._selectionSec))
                         * (parent.width - width)
                       : 0
                }
            }

            DialogButton {
                objectName: "replaceTrimDone"
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 16
                primary: true
                text: root._tr("button.done")
                onClicked: {
                    if (root.vm)
                        root.vm.confirm()
                }
            }
        }
    }
}
