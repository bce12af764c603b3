import QtQuick
import JX

// The rows of a clip's keyframe markers: {timeMs, isCurve, isBoundary} per
// keyframe. While the count holds, rows are overwritten in place, so a
// continuous edit moves the markers instead of rebuilding them every tick.
ListModel {
    // The keyframe controller: one handed in, else the session's. The rows
    // come from it when there is one, else from the list the clip's model
    // row carries.
    property var keyframeController: null
    readonly property var controller: {
        const k = keyframeController ? keyframeController : EditorSession.keyframes
        return k && typeof k.keyframeTimesForClip === "function" ? k : null
    }

    function reload(clipId, modelList) {
        if (controller)
            refresh(clipId === "" ? [] : (controller.keyframeTimesForClip(clipId) || []))
        else
            refresh(modelList || [])
    }

    function refresh(list) {
        const rows = []
        for (let i = 0; i < (list ? list.length : 0); ++i) {
            const e = list[i]
            rows.push({ timeMs: Number(e.timeMs) || 0, isCurve: e.isCurve === true, isBoundary: e.isBoundary === true })
        }
        if (rows.length === count) {
            for (let i = 0; i < rows.length; ++i)
                set(i, rows[i])
            return
        }
        clear()
        for (const r of rows)
            append(r)
    }
}
