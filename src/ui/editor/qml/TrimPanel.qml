pragma ComponentBehavior: Bound
import QtQuick
import JX

// The trim sheet: the kept range of one clip, picked on a filmstrip of its
// whole source. The kept range is scaled into a fixed window (the mask) in
// the middle of the strip; the source scrolls under it and two handles move
// its edges. Presets, a typed duration and navigation between the main
// track's clips sit around the strip. Every change goes through `vm`, which
// previews it live and keeps the whole sheet session as one undo entry.
Rectangle {
    id: root

    required property TrimPanelViewModel vm

    // Bound to the open state; the Behavior animates each genuine open or
    // close edge (prev/next keep isOpen true and slide nothing), and a sheet
    // created open starts at rest because a Behavior skips the first value.
    property real _openOffset: vm && vm.isOpen ? 0.0 : 1.0
    readonly property string playGlyph: EditorSession.playing ? "pause" : "play"

    function _tr(key) {
        return typeof i18n !== "undefined" && i18n ? i18n.tr(key) : key
    }

    Behavior on _openOffset {
        NumberAnimation {
            id: slideAnim
            duration: 280
            easing.type: Easing.OutCubic
        }
    }

    objectName: "trimPanel"
    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    height: parent ? parent.height : 0
    y: _openOffset * height
    enabled: !!vm && vm.isOpen
    color: Theme.bgPanel

    // Blank parts of the open sheet take every press, hover and wheel, so the
    // timeline beneath never sees them; a press takes the focus to the sheet,
    // which commits a duration being typed.
    MouseArea {
        objectName: "trimAbsorb"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onPressed: root.forceActiveFocus()
        onWheel: wheel => wheel.accepted = true
    }

    Rectangle {
        id: topBorder
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 1
        color: Theme.separator
    }

    // ---- Header: previous / i of N / next.
    Item {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: topBorder.bottom
        anchors.topMargin: 12
        height: 32

        TrackHeaderButton {
            id: prevBtn
            objectName: "trimPrev"
            anchors.left: parent.left
            anchors.leftMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            iconSource: Theme.iconBase + "editor/transportbar/next.svg"
            mirror: true
            iconSize: 22
            boxSize: 32
            enabled: root.vm.totalCount > 1 && root.vm.currentIndex > 0
            onClicked: root.vm.prev()
        }
        Text {
            id: indexLabel
            objectName: "trimIndexLabel"
            anchors.centerIn: parent
            visible: root.vm.totalCount > 0
            text: (root.vm.currentIndex + 1) + "/" + root.vm.totalCount
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 13
            font.bold: true
        }
        TrackHeaderButton {
            id: nextBtn
            objectName: "trimNext"
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            iconSource: Theme.iconBase + "editor/transportbar/next.svg"
            iconSize: 22
            boxSize: 32
            enabled: root.vm.totalCount > 1 && root.vm.currentIndex < root.vm.totalCount - 1
            onClicked: root.vm.next()
        }
    }

    // ---- Duration: label and the typed value.
    Item {
        id: durationRow
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.topMargin: 16
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        height: 24

        Text {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: root._tr("ui_element.duration")
            color: Theme.textPrimary
            opacity: 0.75
            font.family: Theme.fontFamily
            font.pixelSize: 12
        }
        Rectangle {
            id: durationPill
            objectName: "trimDurationPill"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 64
            height: 22
            radius: 4
            color: "#353639"
            border.width: 1
            border.color: durationInput.activeFocus ? Theme.timelineClipSelected : "transparent"

            TextInput {
                id: durationInput
                objectName: "trimDurationInput"
                anchors.centerIn: parent
                anchors.verticalCenterOffset: 1
                width: parent.width - 4
                horizontalAlignment: TextInput.AlignHCenter
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 11
                font.bold: true
                selectionColor: Qt.rgba(1, 1, 1, 0.25)
                selectedTextColor: Theme.textPrimary
                selectByMouse: true
                maximumLength: 8
                validator: RegularExpressionValidator { regularExpression: /^[0-9]*\.?[0-9]*s?$/ }
                text: root.vm.workingDisplayDurationSeconds.toFixed(2)

                // Runs when the field loses focus. A sheet that closed while
                // the field held the focus (Escape, the scrim, Ctrl+T) takes
                // nothing: the view model is empty then, and its maximum of 0
                // would store a clamped 0 s custom duration.
                function commit() {
                    const vm = root.vm
                    if (vm.isOpen) {
                        const value = parseFloat(text)
                        if (!isNaN(value)) {
                            const maximum = vm.isPhoto ? Math.max(3600.0, vm.mediaSourceDurationSeconds)
                                                         : vm.mediaSourceDisplayDurationSeconds
                            const clamped = Math.max(vm.minDurationSeconds, Math.min(maximum, value))
                            vm.applyPreset(clamped)
                            const builtIn = [presets._fullLengthSec, 0.1, 0.3, 1.0, 2.5]
                            if (!builtIn.some(v => Math.abs(clamped - v) <= presets._tolSec))
                                vm.setCustomDurationSeconds(clamped)
                        }
                    }
                    text = vm.workingDisplayDurationSeconds.toFixed(2)
                }

                onActiveFocusChanged: {
                    if (activeFocus)
                        selectAll()
                    else
                        commit()
                }
                Keys.onReturnPressed: durationPill.forceActiveFocus()
                Keys.onEnterPressed: durationPill.forceActiveFocus()

                Connections {
                    target: root.vm
                    enabled: !durationInput.activeFocus
                    function onWorkingChanged() {
                        durationInput.text = root.vm.workingDisplayDurationSeconds.toFixed(2)
                    }
                }
            }
        }
    }

    // ---- Filmstrip: the source scrolls under a fixed window in the middle.
    Item {
        id: stripArea
        objectName: "trimStripArea"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: durationRow.bottom
        anchors.topMargin: 14
        height: 40

        readonly property real sourceSec: Math.max(0.001, root.vm.mediaSourceDurationSeconds)
        readonly property real lengthSec: Math.max(0.001, root.vm.workingDurationSeconds)
        readonly property real viewW: width
        readonly property real maskW: viewW * 200 / 375
        readonly property real maskLeft: (viewW - maskW) / 2
        readonly property real handleW: Theme.sliceSideTrimHitHalfWidth * 2
        property real pxPerSec: 1
        readonly property real _contentW: sourceSec * pxPerSec
        readonly property real _windowBeginContentSec: root.vm.isReverse ? mirrorSec(root.vm.workingEndSeconds)
                                                                         : root.vm.workingBeginSeconds
        readonly property real _windowEndContentSec: root.vm.isReverse ? mirrorSec(root.vm.workingBeginSeconds)
                                                                       : root.vm.workingEndSeconds
        readonly property real frameLeft: maskLeft + _windowBeginContentSec * pxPerSec - flick.contentX
        readonly property real frameRight: maskLeft + _windowEndContentSec * pxPerSec - flick.contentX
        readonly property real frameLeftClamped: Math.max(0, Math.min(viewW, frameLeft))
        readonly property real frameRightClamped: Math.max(frameLeftClamped, Math.min(viewW, frameRight))
        readonly property real leftHandleX: Math.max(0, Math.min(viewW - handleW, frameLeft - handleW / 2))
        readonly property real rightHandleX: Math.max(0, Math.min(viewW - handleW, frameRight - handleW / 2))
        readonly property real contentLeftVp: maskLeft - flick.contentX
        readonly property real contentRightVp: maskLeft + _contentW - flick.contentX
        property bool _dragging: false
        property bool _scrolling: false
        property bool _refitting: false
        readonly property string _assetHash: root.vm.assetPath !== ""
                                             ? EditorSession.assetHashFromImagePath(root.vm.assetPath) : ""

        function mirrorSec(sec) {
            return sourceSec - sec
        }

        // Scales the kept window to fill the mask and puts it on the mask.
        // It reads the view model directly: on an open, the bindings above
        // may still hold the closed state (a 0.001 s length would make a
        // content over a billion pixels wide for one turn of the loop). An
        // empty working range is never fitted.
        function refit() {
            const vm = root.vm
            if (!vm.isOpen || viewW <= 0)
                return
            const length = vm.workingDurationSeconds
            if (!(length > 0))
                return
            _refitting = true
            pxPerSec = maskW / length
            const source = Math.max(0.001, vm.mediaSourceDurationSeconds)
            const beginContentSec = vm.isReverse ? source - vm.workingEndSeconds : vm.workingBeginSeconds
            flick.contentX = beginContentSec * pxPerSec
            _refitting = false
        }

        Component.onCompleted: refit()
        onWidthChanged: {
            if (!_dragging && !_scrolling)
                refit()
        }

        Connections {
            target: root.vm
            function onWorkingChanged() {
                if (!stripArea._dragging && !stripArea._scrolling)
                    stripArea.refit()
            }
            function onStateChanged() {
                stripArea.refit()
            }
        }

        Flickable {
            id: flick
            objectName: "trimFlick"
            anchors.fill: parent
            clip: true
            contentWidth: 2 * stripArea.maskLeft + stripArea._contentW
            contentHeight: height
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.HorizontalFlick
            interactive: !stripArea._dragging

            // The content's left edge in content seconds, as a forward start.
            function _panToContentX() {
                if (stripArea._refitting || stripArea._dragging || stripArea.pxPerSec <= 0)
                    return
                const contentBeginSec = contentX / stripArea.pxPerSec
                const forwardBeginSec = root.vm.isReverse
                                        ? stripArea.mirrorSec(contentBeginSec) - stripArea.lengthSec
                                        : contentBeginSec
                root.vm.scrollToStart(forwardBeginSec)
            }

            // Only the user's pan moves the trim start: a correction the
            // Flickable makes itself when its width or its content width
            // changes (a resize, a new clip) is not a choice of the user.
            onContentXChanged: {
                if (moving || dragging)
                    _panToContentX()
            }
            onMovementStarted: {
                root.forceActiveFocus()
                stripArea._scrolling = true
                root.vm.beginGesture()
                // The first step of the drag may have moved the content
                // before the movement was reported.
                _panToContentX()
            }
            onMovementEnded: {
                stripArea._scrolling = false
                root.vm.endGesture()
            }

            TimelineThumbStrip {
                id: thumbStrip
                objectName: "trimThumbStrip"
                x: stripArea.maskLeft
                y: 0
                width: stripArea._contentW
                height: stripArea.height
                visible: !root.vm.isPhoto
                atlasId: stripArea._assetHash
                // mediaBeginUs stays 0: the strip spans the whole source, so the
                // trimmed-off head and tail can be scrolled into the mask.
                mediaEndUs: {
                    const us = Math.trunc(stripArea.sourceSec * 1000000)
                    return isNaN(us) ? 0 : us
                }
                pixelsPerSecond: stripArea.pxPerSec
                viewportLeftPx: Math.max(0, flick.contentX - stripArea.maskLeft)
                viewportWidthPx: stripArea.viewW
                isReverse: root.vm.isReverse
                Component.onCompleted: {
                    if (EditorSession.atlasRegistry)
                        setRegistry(EditorSession.atlasRegistry)
                }
            }

            // A photo's 3600 s strip is tens of thousands of tiles wide: only
            // the tiles around the viewport exist.
            Item {
                id: photoStrip
                objectName: "trimPhotoStrip"
                x: stripArea.maskLeft
                y: 0
                width: stripArea._contentW
                height: stripArea.height
                visible: root.vm.isPhoto && root.vm.thumbPath !== ""

                readonly property int _cellQuad: Math.max(1, Math.round(height))
                readonly property int _cellPitch: _cellQuad + 1
                readonly property int _stripWidth: Math.max(0, Math.floor(width))
                readonly property int _fullCount: Math.max(0, Math.floor(_stripWidth / _cellPitch))
                readonly property int _residual: _stripWidth - _fullCount * _cellPitch
                readonly property int _seamPx: _cellPitch - _cellQuad
                readonly property int _trailingWidth: _residual > _seamPx ? Math.min(_residual, _cellQuad) : 0
                readonly property real _cellY: Math.max(0, (height - _cellQuad) / 2)
                readonly property int _viewLeftPx: Math.max(0, Math.floor(flick.contentX - stripArea.maskLeft))
                readonly property int _firstVisible: Math.min(_fullCount, Math.floor(_viewLeftPx / _cellPitch))
                readonly property int _windowSpan: Math.ceil(stripArea.viewW / _cellPitch) + 2
                readonly property int _windowCount: Math.max(0, Math.min(_windowSpan, _fullCount - _firstVisible))

                Repeater {
                    id: photoTiles
                    objectName: "trimPhotoTiles"
                    model: root.vm.isPhoto ? photoStrip._windowCount : 0
                    delegate: Image {
                        required property int index
                        x: (photoStrip._firstVisible + index) * photoStrip._cellPitch
                        y: photoStrip._cellY
                        width: photoStrip._cellQuad
                        height: photoStrip._cellQuad
                        source: root.vm.thumbUrl
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        cache: true
                        mipmap: true
                        visible: root.vm.thumbPath !== "" && status === Image.Ready
                    }
                }
                Item {
                    x: photoStrip._fullCount * photoStrip._cellPitch
                    y: photoStrip._cellY
                    width: photoStrip._trailingWidth
                    height: photoStrip._cellQuad
                    clip: true
                    visible: root.vm.isPhoto && photoStrip._trailingWidth > 0
                    Image {
                        width: photoStrip._cellQuad
                        height: photoStrip._cellQuad
                        source: root.vm.thumbUrl
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        cache: true
                        mipmap: true
                        visible: root.vm.thumbPath !== "" && status === Image.Ready
                    }
                }
            }
        }

        Rectangle {
            id: dimLeft
            objectName: "trimDimLeft"
            readonly property real _from: Math.max(0, stripArea.contentLeftVp)
            x: _from
            width: Math.max(0, Math.min(stripArea.frameLeftClamped, stripArea.viewW) - _from)
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            color: "#000000"
            opacity: 0.45
            visible: width > 0
        }
        Rectangle {
            id: dimRight
            objectName: "trimDimRight"
            readonly property real _from: Math.max(0, Math.min(stripArea.frameRightClamped, stripArea.viewW))
            x: _from
            width: Math.max(0, Math.min(stripArea.viewW, stripArea.contentRightVp) - _from)
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            color: "#000000"
            opacity: 0.45
            visible: width > 0
        }

        Rectangle {
            id: keptWindow
            objectName: "trimKeptWindow"
            x: stripArea.frameLeftClamped
            width: Math.max(0, stripArea.frameRightClamped - stripArea.frameLeftClamped)
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            color: "transparent"
            border.color: Theme.timelineClipSelected
            border.width: 2
            radius: 2

            Rectangle {
                objectName: "trimBadge"
                anchors.centerIn: parent
                width: durationText.implicitWidth + 10
                height: durationText.implicitHeight + 4
                radius: 2
                color: Theme.clipBadgeBg
                Text {
                    id: durationText
                    objectName: "trimBadgeText"
                    anchors.centerIn: parent
                    text: root.vm.workingDisplayDurationSeconds.toFixed(2)
                    color: Theme.clipBadgeText
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    font.bold: true
                }
            }
        }

        Rectangle {
            id: panelPlayhead
            objectName: "trimPlayhead"
            readonly property real _elapsedIntoWindowSec: root.vm.sourceSecondsForElapsedDisplaySeconds(
                                                              EditorSession.playheadMs / 1000 - root.vm.savedStartSeconds)
            readonly property real _playheadSrcSec: root.vm.isReverse
                                                    ? root.vm.workingEndSeconds - _elapsedIntoWindowSec
                                                    : root.vm.workingBeginSeconds + _elapsedIntoWindowSec
            readonly property real _playheadContentSec: root.vm.isReverse ? stripArea.mirrorSec(_playheadSrcSec)
                                                                          : _playheadSrcSec
            readonly property real _x: stripArea.maskLeft + _playheadContentSec * stripArea.pxPerSec - flick.contentX
            readonly property real _xClamped: Math.max(stripArea.frameLeft + stripArea.handleW / 2,
                                                       Math.min(stripArea.frameRight - stripArea.handleW / 2, _x))
            x: _xClamped - 1
            width: 2
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            color: "white"
            z: 4
            visible: !root.vm.isPhoto && !stripArea._dragging
                     && stripArea.frameLeft - 1 <= _x && _x <= stripArea.frameRight + 1
        }

        TrimHandle {
            id: leftHandle
            objectName: "trimLeftHandle"
            leftSide: true
            strip: stripArea
            scroller: flick
            sheet: root
            vm: root.vm
            x: stripArea.leftHandleX
        }
        TrimHandle {
            id: rightHandle
            objectName: "trimRightHandle"
            leftSide: false
            strip: stripArea
            scroller: flick
            sheet: root
            vm: root.vm
            x: stripArea.rightHandleX
        }
    }

    Text {
        id: progressLabel
        objectName: "trimProgressLabel"
        anchors.top: stripArea.bottom
        anchors.topMargin: 6
        anchors.horizontalCenter: parent.horizontalCenter
        readonly property real _withinWorkingSec: EditorSession.playheadMs / 1000.0 - root.vm.savedStartSeconds
        readonly property real _playingSec: stripArea._dragging ? 0 : Math.max(0, _withinWorkingSec)
        visible: !root.vm.isPhoto
        text: _playingSec.toFixed(2) + " / " + root.vm.workingDisplayDurationSeconds.toFixed(2)
        color: Theme.textPrimary
        opacity: 0.55
        font.family: Theme.fontFamily
        font.pixelSize: 11
    }

    // ---- Presets: Original, four fixed lengths and the custom duration.
    Row {
        id: presets
        objectName: "trimPresets"
        anchors.top: progressLabel.bottom
        anchors.topMargin: 14
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8

        readonly property real _tolSec: 0.001
        readonly property real _fullLengthSec: root.vm.isPhoto ? 3.0 : root.vm.mediaSourceDisplayDurationSeconds
        readonly property bool _isOriginal: root.vm.isPhoto
                                            ? Math.abs(root.vm.workingDisplayDurationSeconds - 3.0) <= _tolSec
                                            : Math.abs(root.vm.workingBeginSeconds) <= _tolSec
                                              && Math.abs(root.vm.workingDisplayDurationSeconds
                                                          - root.vm.mediaSourceDisplayDurationSeconds) <= _tolSec
        readonly property real _pipMaxSec: root.vm.pipMaxDurationSeconds
        readonly property bool _originalFits: _pipMaxSec <= 0 || _fullLengthSec <= _pipMaxSec + _tolSec

        function _matches(seconds) {
            return !_isOriginal && Math.abs(root.vm.workingDisplayDurationSeconds - seconds) <= _tolSec
        }

        PresetPill {
            objectName: "trimPresetOriginal"
            label: root._tr("preset.original")
            enabled: presets._originalFits
            selected: presets._originalFits && presets._isOriginal
            onClicked: root.vm.applyOriginal()
        }
        Repeater {
            model: [0.1, 0.3, 1.0, 2.5]
            delegate: PresetPill {
                required property real modelData
                objectName: "trimPreset" + modelData
                label: String(modelData)
                enabled: modelData <= presets._fullLengthSec + presets._tolSec
                selected: presets._matches(modelData)
                onClicked: root.vm.applyPreset(modelData)
            }
        }
        Rectangle {
            id: customPill
            objectName: "trimPresetCustom"
            readonly property real _value: root.vm.customDurationSeconds
            readonly property real _liveValue: root.vm.workingDisplayDurationSeconds
            readonly property real _shownValue: stripArea._dragging ? _liveValue : _value
            readonly property bool _canApply: _value <= presets._fullLengthSec + presets._tolSec
            readonly property bool _selected: !presets._isOriginal
                                              && Math.abs(root.vm.workingDisplayDurationSeconds - _value) <= presets._tolSec
            readonly property bool selected: _canApply && _selected
            height: 22
            width: Math.max(44, customRow.implicitWidth + 18)
            radius: 4
            enabled: _canApply
            opacity: _canApply ? 1.0 : 0.4
            color: _canApply && customMouse.containsMouse ? "#454649" : "#353639"

            Row {
                id: customRow
                anchors.centerIn: parent
                Text {
                    id: customLabel
                    objectName: "trimCustomLabel"
                    // Two decimals at most, no trailing zeros: 2.50 reads 2.5.
                    text: String(Number(customPill._shownValue.toFixed(2)))
                    color: customPill.selected ? Theme.timelineClipSelected : Theme.textPrimary
                    opacity: customPill.selected ? 1.0 : 0.9
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                }
            }
            MouseArea {
                id: customMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.vm.applyCustom()
            }
        }
    }

    // ---- Footer: cancel, play or pause, confirm. Each takes the focus first,
    // so a duration being typed is committed before the call.
    Item {
        id: actionBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 48

        Row {
            anchors.centerIn: parent
            spacing: 64
            GlyphButton {
                objectName: "trimCancel"
                glyph: "x"
                onClicked: {
                    root.forceActiveFocus()
                    root.vm.cancel()
                }
            }
            GlyphButton {
                objectName: "trimPlay"
                glyph: root.playGlyph
                visible: !root.vm.isPhoto
                onClicked: {
                    root.forceActiveFocus()
                    root.vm.togglePlay()
                }
            }
            GlyphButton {
                objectName: "trimConfirm"
                glyph: "check"
                onClicked: {
                    root.forceActiveFocus()
                    root.vm.confirm()
                }
            }
        }
    }

    // A trim handle: a yellow pill on one edge of the kept window. Dragging
    // it moves that edge; holding the pointer in the strip's outer 24 px
    // keeps extending the edge and scrolls the filmstrip along.
    component TrimHandle: Rectangle {
        id: handle

        required property bool leftSide
        required property Item strip
        required property Flickable scroller
        required property Item sheet
        required property TrimPanelViewModel vm

        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: handle.strip.handleW
        color: Theme.timelineClipSelected
        radius: 3

        Image {
            anchors.centerIn: parent
            width: 6
            height: 10
            sourceSize: Qt.size(12, 20)
            fillMode: Image.PreserveAspectFit
            smooth: true
            source: Theme.iconBase + (handle.leftSide ? "editor/clip/dragger_arrow_left.svg"
                                                      : "editor/clip/dragger_arrow_right.svg")
        }

        MouseArea {
            id: drag
            objectName: handle.leftSide ? "trimLeftDrag" : "trimRightDrag"
            anchors.fill: parent
            anchors.margins: -6
            cursorShape: Qt.SizeHorCursor
            preventStealing: true
            acceptedButtons: Qt.LeftButton

            property real _pressStripX: 0
            property real _pressAnchorSec: 0
            property real _cursorDxSec: 0
            property real _autoScrollSec: 0
            readonly property real _edgeThreshold: 24
            readonly property alias edgeTimer: edgeTimer

            function _cursorStripX(mouseX) {
                return handle.x + drag.x + mouseX
            }
            // Which edge of the working range this handle drives: a reversed
            // clip's strip is mirrored, so its left handle holds the end.
            function _drivesBegin() {
                return handle.leftSide !== handle.vm.isReverse
            }
            function _edgeSec() {
                return _drivesBegin() ? handle.vm.workingBeginSeconds : handle.vm.workingEndSeconds
            }
            function _apply() {
                const dx = _cursorDxSec + _autoScrollSec
                const signedDx = handle.vm.isReverse ? -dx : dx
                if (_drivesBegin())
                    handle.vm.dragLeftBy(signedDx, _pressAnchorSec)
                else
                    handle.vm.dragRightBy(signedDx, _pressAnchorSec)
            }
            function _atSourceBound() {
                return _drivesBegin() ? handle.vm.workingBeginSeconds <= 0.0001
                                      : handle.vm.workingEndSeconds >= handle.strip.sourceSec - 0.0001
            }
            function _finish() {
                edgeTimer.stop()
                if (!handle.strip._dragging)
                    return
                handle.strip._dragging = false
                handle.strip.refit()
                handle.vm.endGesture()
            }

            // The focus goes first: a typed duration commits (and refits the
            // strip) before the anchors are read, so the first move cannot
            // restore the edge the typed value replaced.
            onPressed: mouse => {
                handle.sheet.forceActiveFocus()
                _pressStripX = _cursorStripX(mouse.x)
                _pressAnchorSec = _edgeSec()
                _cursorDxSec = 0
                _autoScrollSec = 0
                handle.strip._dragging = true
                handle.vm.beginGesture()
            }
            onPositionChanged: mouse => {
                if (!pressed || handle.strip.pxPerSec <= 0)
                    return
                const stripX = _cursorStripX(mouse.x)
                _cursorDxSec = (stripX - _pressStripX) / handle.strip.pxPerSec
                _apply()
                const inZone = handle.leftSide ? stripX <= _edgeThreshold
                                               : stripX >= handle.strip.viewW - _edgeThreshold
                if (inZone) {
                    if (!edgeTimer.running)
                        edgeTimer.start()
                } else {
                    edgeTimer.stop()
                }
            }
            onReleased: _finish()
            onCanceled: _finish()

            // Each tick asks for 6 px more travel towards the border and
            // scrolls the strip by what the view model granted, so the handle
            // stays put while new content slides in.
            Timer {
                id: edgeTimer
                interval: 16
                repeat: true
                onTriggered: {
                    const pps = handle.strip.pxPerSec
                    if (pps <= 0 || drag._atSourceBound()) {
                        stop()
                        return
                    }
                    const before = drag._edgeSec()
                    drag._autoScrollSec += (handle.leftSide ? -6 : 6) / pps
                    drag._apply()
                    const moved = Math.abs(drag._edgeSec() - before)
                    if (moved <= 0) {
                        stop()
                        return
                    }
                    if (handle.leftSide) {
                        handle.scroller.contentX = Math.max(0, handle.scroller.contentX - moved * pps)
                    } else {
                        const maxContentX = Math.max(0, handle.scroller.contentWidth - handle.scroller.width)
                        handle.scroller.contentX = Math.min(maxContentX, handle.scroller.contentX + moved * pps)
                    }
                }
            }
        }
    }

    component PresetPill: Rectangle {
        id: pill

        property string label: ""
        property bool selected: false
        signal clicked()

        width: pillLabel.implicitWidth + 18
        height: 22
        radius: 4
        opacity: enabled ? 1.0 : 0.4
        color: enabled && pillMouse.containsMouse ? "#454649" : "#353639"

        Text {
            id: pillLabel
            anchors.centerIn: parent
            text: pill.label
            color: pill.selected ? Theme.timelineClipSelected : Theme.textPrimary
            opacity: pill.selected ? 1.0 : 0.9
            font.family: Theme.fontFamily
            font.pixelSize: 11
        }
        MouseArea {
            id: pillMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: pill.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: pill.clicked()
        }
    }

    component GlyphButton: Item {
        id: btn

        property string glyph: ""
        signal clicked()

        width: 28
        height: 28
        onGlyphChanged: canvas.requestPaint()

        Canvas {
            id: canvas
            anchors.fill: parent
            antialiasing: true
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.strokeStyle = "white"
                ctx.fillStyle = "white"
                ctx.lineWidth = 1.6
                ctx.lineCap = "round"
                ctx.lineJoin = "round"
                const cx = width / 2
                const cy = height / 2
                ctx.beginPath()
                if (btn.glyph === "x") {
                    ctx.moveTo(cx - 6, cy - 6)
                    ctx.lineTo(cx + 6, cy + 6)
                    ctx.moveTo(cx + 6, cy - 6)
                    ctx.lineTo(cx - 6, cy + 6)
                    ctx.stroke()
                } else if (btn.glyph === "play") {
                    ctx.moveTo(cx - 4, cy - 6)
                    ctx.lineTo(cx + 6, cy)
                    ctx.lineTo(cx - 4, cy + 6)
                    ctx.closePath()
                    ctx.fill()
                } else if (btn.glyph === "pause") {
                    ctx.fillRect(cx - 5, cy - 6, 3, 12)
                    ctx.fillRect(cx + 2, cy - 6, 3, 12)
                } else if (btn.glyph === "check") {
                    ctx.moveTo(cx - 6, cy)
                    ctx.lineTo(cx - 1, cy + 5)
                    ctx.lineTo(cx + 7, cy - 4)
                    ctx.stroke()
                }
            }
        }
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: btn.clicked()
        }
    }
}
