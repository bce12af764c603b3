import QtQuick
import QtQuick.Controls
import JX

// The right-click menu of a caption on the timeline: merge it into the
// caption before or after it of the same group, or cut it in two at the
// playhead. The merge queries have no change signal, so they are asked once
// when the menu opens; a locked caption, or one whose text a preset fixes,
// offers nothing and the menu stays shut.
Popup {
    id: menu
    objectName: "captionClipMenu"

    property string clipId: ""
    // The clip edit controller (EditorSession.clipEdit by default).
    property var clipEdit: EditorSession.clipEdit
    property bool playheadInside: false
    // The entries shown since the last open: { id, label, enabled }.
    property var entries: []

    width: 160
    padding: 4

    function _tr(key) {
        return typeof i18n !== "undefined" && i18n ? i18n.tr(key) : key
    }

    function _ask(name) {
        return !!clipEdit && typeof clipEdit[name] === "function" && clipEdit[name](clipId) === true
    }

    // The entries for the caption as it is now; empty when it may not change.
    function entriesNow() {
        if (clipId === "" || !clipEdit || _ask("isClipLocked") || _ask("isSubtitleTextLocked"))
            return []
        const list = []
        if (_ask("canMergeSubtitleUp"))
            list.push({ id: "merge_up", label: _tr("button.merge_up"), enabled: true })
        if (_ask("canMergeSubtitleDown"))
            list.push({ id: "merge_down", label: _tr("button.merge_down"), enabled: true })
        list.push({ id: "split_sentence", label: _tr("button.split_sentence"), enabled: playheadInside })
        return list
    }

    function openAt(px, py) {
        entries = entriesNow()
        if (entries.length === 0)
            return false
        x = px
        y = py
        open()
        return true
    }

    function trigger(id) {
        close()
        if (!clipEdit)
            return false
        switch (id) {
        case "merge_up": return clipEdit.mergeSubtitleUp(clipId) === true
        case "merge_down": return clipEdit.mergeSubtitleDown(clipId) === true
        case "split_sentence": return clipEdit.splitSubtitleSentenceAtPlayhead(clipId) === true
        default: return false
        }
    }

    background: Rectangle {
        color: "#36373c"
        border.width: 1
        border.color: "#2d2f33"
        radius: 4
    }

    contentItem: Column {
        spacing: 0

        Repeater {
            model: menu.entries
            delegate: Rectangle {
                id: row
                required property var modelData
                objectName: "captionMenu_" + modelData.id
                width: menu.width - 2 * menu.padding
                height: 26
                radius: 4
                color: rowArea.containsMouse && modelData.enabled ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
                opacity: modelData.enabled ? 1 : 0.4

                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.label
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                }

                MouseArea {
                    id: rowArea
                    anchors.fill: parent
                    hoverEnabled: true
                    enabled: row.modelData.enabled
                    onClicked: menu.trigger(row.modelData.id)
                }
            }
        }
    }
}
