import QtQuick
import JX

// A progress card that follows the session's background jobs of one kind by
// their key: it opens with the first job that starts, shows one job at a
// time (the earliest started that has not finished), and closes when the last
// one ends. A job's percentage is kept within 0..100 and never goes back.
ProcessingPopup {
    id: card

    // Keys of the running jobs in start order, and their percentages.
    property var _queue: []
    property var _percents: ({})
    readonly property string activeKey: card._queue.length > 0 ? card._queue[0] : ""
    readonly property int jobCount: card._queue.length
    // Seconds the shown job has run, for kinds that estimate what is left.
    property int elapsedSeconds: 0

    percent: card.activeKey !== "" ? (card._percents[card.activeKey] || 0) : 0

    function jobStarted(key) {
        if (card._queue.indexOf(key) < 0)
            card._queue = card._queue.concat([key])
        const p = card._percents
        p[key] = 0
        card._percents = p
        card._sync()
    }

    function jobProgress(key, percent) {
        if (card._queue.indexOf(key) < 0)
            return
        const p = card._percents
        p[key] = Math.max(p[key] || 0, Math.min(100, Math.max(0, Math.round(percent))))
        card._percents = p
    }

    function jobFinished(key) {
        const i = card._queue.indexOf(key)
        if (i < 0)
            return
        const shown = i === 0
        card._queue = card._queue.filter(k => k !== key)
        const p = card._percents
        delete p[key]
        card._percents = p
        if (shown)
            card.elapsedSeconds = 0
        card._sync()
    }

    // Forgets every job: a project change ends them without a signal each.
    function reset() {
        card._queue = []
        card._percents = ({})
        card.elapsedSeconds = 0
        card._sync()
    }

    function _sync() {
        if (card._queue.length > 0 && !card.visible)
            card.open()
        else if (card._queue.length === 0 && card.visible)
            card.close()
    }

    Timer {
        interval: 1000
        repeat: true
        running: card.activeKey !== ""
        onTriggered: card.elapsedSeconds += 1
    }
}
