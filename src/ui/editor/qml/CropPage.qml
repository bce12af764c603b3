import QtQuick
import QtQuick.Controls
import QtQuick.Window
import JX

// The crop window: a frameless window, modal over the editor, that shows the
// clip's frame with the staged crop and offers the crop's controls. Every
// change is staged in the view model; Apply writes them as one undo entry,
// Cancel (the button, Escape, closing the window) drops them.
Window {
    id: win
    objectName: "cropPage"

    required property var vm
    required property var hostWindow

    readonly property bool _open: !!win.vm && win.vm.isOpen === true
    readonly property rect _crop: win._open ? win.vm.cropRectNorm : Qt.rect(0, 0, 1, 1)
    // Photos show their picture; other clips a neutral frame of their size.
    readonly property bool _isPhoto: win._open && win.vm.targetKind === 2 && win.vm.sourcePath !== ""

    width: 980
    height: 700
    minimumWidth: 980
    maximumWidth: 980
    minimumHeight: 700
    maximumHeight: 700
    flags: Qt.Dialog | Qt.FramelessWindowHint
    modality: Qt.WindowModal
    transientParent: win.hostWindow
    color: Theme.bgPanel
    visible: win._open

    // Aspect choices: 0 x 0 is free, -1 x -1 the source's own.
    readonly property var ratios: [{ label: i18n.tr("message.crop_free"), w: 0, h: 0 },
                                   { label: "1:1", w: 1, h: 1 }, { label: "16:9", w: 16, h: 9 },
                                   { label: "9:16", w: 9, h: 16 }, { label: "4:3", w: 4, h: 3 },
                                   { label: "3:4", w: 3, h: 4 }]

    function _centre() {
        const host = win.hostWindow
        if (!host)
            return
        win.x = host.x + Math.round((host.width - win.width) / 2)
        win.y = host.y + Math.round((host.height - win.height) / 2)
    }

    function _pickRatio(r) {
        if (!win.vm)
            return
        if (r.w === 0)
            win.vm.markAspectFree()
        else
            win.vm.setLockedAspect(r.w, r.h)
    }

    // The window system reports the shown state later: the editor's
    // shortcuts rest from the request on, so none slips through in between.
    on_OpenChanged: ModalDialogCounter.setOpen(win, win._open)
    onVisibleChanged: {
        if (win.visible)
            win._centre()
    }
    // Closing the window by any other way than Apply cancels.
    onClosing: close => {
        if (win._open)
            win.vm.cancel()
    }
    Component.onDestruction: ModalDialogCounter.setOpen(win, false)

    Shortcut {
        sequence: StandardKey.Cancel
        enabled: win._open
        onActivated: win.vm.cancel()
    }

    // The frame with the staged crop rectangle.
    Rectangle {
        id: stage
        objectName: "cropStage"
        x: 40
        y: 24
        width: parent.width - 80
        height: parent.height - 24 - 160
        color: Theme.bgSecondary

        readonly property size source: win._open && win.vm.sourceSize.width > 0 && win.vm.sourceSize.height > 0
                                      ? win.vm.sourceSize : Qt.size(16, 9)
        readonly property real fit: Math.min(stage.width / stage.source.width, stage.height / stage.source.height)

        Item {
            id: frame
            objectName: "cropFrame"
            width: stage.source.width * stage.fit
            height: stage.source.height * stage.fit
            anchors.centerIn: parent
            rotation: win._open ? win.vm.rotate90Steps * 90 + win.vm.straightenAngle : 0
            transform: Scale {
                origin.x: frame.width / 2
                origin.y: frame.height / 2
                xScale: win._open && win.vm.currentMirror ? -1 : 1
                yScale: win._open && win.vm.currentFlip ? -1 : 1
            }
            Rectangle {
                anchors.fill: parent
                color: "#2A2D33"
            }
            Image {
                anchors.fill: parent
                visible: win._isPhoto
                source: win._isPhoto ? PathUtils.localPathToUrl(win.vm.sourcePath) : ""
                fillMode: Image.Stretch
                asynchronous: true
                sourceSize: Qt.size(1024, 1024)
            }
        }
        Rectangle {
            objectName: "cropRect"
            x: frame.x + win._crop.x * frame.width
            y: frame.y + win._crop.y * frame.height
            width: win._crop.width * frame.width
            height: win._crop.height * frame.height
            color: "transparent"
            border.width: 2
            border.color: Theme.textPrimary
        }
    }

    // A flat button in the window's colours.
    component CropButton: Rectangle {
        id: button
        property string text: ""
        property bool highlighted: false
        signal clicked()
        width: Math.max(64, label.implicitWidth + 24)
        height: 32
        radius: Theme.radiusSm
        color: button.highlighted ? Theme.accent : (area.containsMouse ? Theme.neutralChipActiveBg : Theme.neutralChipBg)
        Text {
            id: label
            anchors.centerIn: parent
            text: button.text
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 12
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: button.clicked()
        }
    }

    Row {
        objectName: "ratioRow"
        x: 40
        y: stage.y + stage.height + 16
        spacing: 8
        Repeater {
            model: win.ratios
            delegate: CropButton {
                required property var modelData
                text: modelData.label
                highlighted: win._open && (modelData.w === 0 ? win.vm.aspectFree
                                                            : win.vm.isPresetActive(modelData.w, modelData.h, false))
                onClicked: win._pickRatio(modelData)
            }
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 40
        y: stage.y + stage.height + 16
        height: 32
        spacing: 12
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: i18n.tr("message.crop_straighten")
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 12
        }
        Slider {
            objectName: "straightenSlider"
            anchors.verticalCenter: parent.verticalCenter
            width: 260
            from: -45
            to: 45
            value: win._open ? win.vm.straightenAngle : 0
            onMoved: win.vm.setStraightenAngle(value)
        }
    }

    Row {
        x: 40
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        spacing: 8
        CropButton { objectName: "cropRotate"; text: i18n.tr("message.rotate"); onClicked: win.vm.rotateNative90() }
        CropButton { objectName: "cropMirror"; text: i18n.tr("message.mirror"); onClicked: win.vm.toggleMirrorLocal() }
        CropButton { objectName: "cropFlip"; text: i18n.tr("message.flip"); onClicked: win.vm.toggleFlipLocal() }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 40
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        spacing: 12
        CropButton { objectName: "cropReset"; text: i18n.tr("button.reset"); onClicked: win.vm.reset() }
        CropButton { objectName: "cropCancel"; text: i18n.tr("button.cancel"); onClicked: win.vm.cancel() }
        CropButton { objectName: "cropApply"; text: i18n.tr("button.apply"); highlighted: true; onClicked: win.vm.apply() }
    }
}
