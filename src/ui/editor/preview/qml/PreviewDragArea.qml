import QtQuick

// A mouse area whose drag holds an override cursor and an undo macro between
// press and release, and gives back exactly what it took however the drag
// ends: released, cancelled (grab stolen), hidden, disabled or destroyed. A
// macro that someone else holds open at the press is joined, never closed.
MouseArea {
    id: area

    // The preview view model that keeps the cursor stack and the macros.
    property var vm: null
    // A selection frame whose handle state follows the drag (handle drags).
    property var handleFrame: null
    // Sizes committed during the drag are measured against the clip at the press.
    property bool measuresFromPress: false
    property bool dragging: false
    property bool _cursorPushed: false
    property bool _macroOpened: false

    // Called whenever the area is taken away (cancel, hidden, disabled,
    // destroyed), after a running drag has ended.
    function dragGone() {}

    // Starts the drag: pushes cursor (none when below 0) and opens the macro.
    function beginDrag(macroText, cursor) {
        dragging = true
        if (handleFrame)
            handleFrame._beginHandleDrag()
        if (!vm)
            return
        if (measuresFromPress)
            vm.beginTextResize()
        if (cursor >= 0) {
            vm.pushOverrideCursor(cursor)
            _cursorPushed = true
        }
        _macroOpened = vm.openGestureMacro(macroText)
    }

    // Ends a running drag; false when none was running.
    function endDrag() {
        if (!dragging)
            return false
        dragging = false
        if (handleFrame)
            handleFrame._endHandleDrag()
        if (_cursorPushed) {
            _cursorPushed = false
            if (vm)
                vm.popOverrideCursor()
        }
        const opened = _macroOpened
        _macroOpened = false
        if (vm) {
            if (measuresFromPress)
                vm.endTextResize()
            vm.closeGestureMacro(opened)
        }
        return true
    }

    function _takeAway() {
        endDrag()
        dragGone()
    }

    onCanceled: _takeAway()
    onVisibleChanged: if (!visible) _takeAway()
    onEnabledChanged: if (!enabled) _takeAway()
    Component.onDestruction: _takeAway()
}
