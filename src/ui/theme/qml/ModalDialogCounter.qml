pragma Singleton
import QtQuick
import JX

// Keeps the session's "a modal dialog is open" flag true while any modal
// window is shown. A plain flag written by each window would drop to false as
// soon as a nested window closed, re-enabling the editor's shortcuts under
// the outer one; this counts the holders instead. A holder is an object, so
// releasing twice (hide, then destruction) never unbalances the count.
QtObject {
    id: counter

    property var _holders: []
    readonly property int openCount: _holders.length

    function setOpen(holder, open) {
        if (!holder)
            return
        const at = _holders.indexOf(holder)
        if (open && at < 0)
            _holders = _holders.concat([holder])
        else if (!open && at >= 0)
            _holders = _holders.filter(h => h !== holder)
        _publish()
    }

    function _publish() {
        const open = _holders.length > 0
        if (EditorSession.hasModalDialogOpen !== open)
            EditorSession.hasModalDialogOpen = open
    }
}
