import QtQuick
import QtTest
import JX

// The embedded-audio row: cells under the main-track items, their visible
// windows, focus, mute and placeholders.
Item {
    width: 1200
    height: 200

    QtObject {
        id: vm
        property real pxPerMs: 0.1
        property real viewportStartMs: 0
        property real mainTrackLeadingOffsetMs: 0
        property real viewportContentX: 0
        property real viewportWidthPx: 1000
        property var playheadOccupyingVideoClipIds: []
    }

    // The "id" role cannot be written in a ListElement (QML keeps the name).
    ListModel { id: clips }
    ListModel { id: photos }
    Component.onCompleted: {
        const clip = function (id, start, dur, extra) {
            const c = {id: id, startMs: start, durationMs: dur, assetPath: "/m/" + id + ".mp4", mediaBeginUs: 0,
                       mediaEndUs: dur * 1000, audioMuted: false, isBlank: false, hasAudio: true, isReverse: false,
                       curveSpeedPresetType: 0, fadeInUs: 0, fadeOutUs: 0}
            for (const k in extra)
                c[k] = extra[k]
            clips.append(c)
        }
        clip("A", 0, 2000, {fadeInUs: 200000})
        clip("B", 2000, 3000, {hasAudio: false})
        clip("C", 20000, 1000, {audioMuted: true})
        photos.append({id: "P", startMs: 5000, durationMs: 2000, selected: false})
    }

    Component {
        id: rowComponent
        MainVideoAudioStripRow {
            width: 1100
            height: Theme.trackRowThin
            clipListModel: clips
            photoListModel: photos
            timelineVM: vm
        }
    }

    TestCase {
        name: "MainVideoAudioStripRow"
        when: windowShown

        function cells(row, name) {
            const out = []
            const walk = function (item) {
                for (let i = 0; i < item.children.length; ++i) {
                    const c = item.children[i]
                    if (c.objectName === name)
                        out.push(c)
                    walk(c)
                }
            }
            walk(row)
            return out
        }

        function init() {
            EditorSession.selectedClipId = ""
            EditorSession.trimClipId = ""
            EditorSession.mainVideoEmbeddedAudioMuted = false
            vm.playheadOccupyingVideoClipIds = []
            vm.viewportContentX = 0
        }

        function test_cellsSitUnderTheirItems() {
            const row = createTemporaryObject(rowComponent, parent)
            const video = cells(row, "audioCell")
            compare(video.length, 3)
            compare(video[0].x, 0)
            compare(video[0].width, 199, "one pixel short of the clip's right edge")
            compare(video[1].x, 200)
            compare(video[1].width, 299)
            const photo = cells(row, "photoCell")[0]
            compare(photo.x, 500)
            compare(photo.width, 200)
        }

        function test_windowsFocusMuteAndPlaceholders() {
            vm.viewportContentX = 100
            vm.viewportWidthPx = 250
            const row = createTemporaryObject(rowComponent, parent)
            const a = cells(row, "audioCell")[0]
            compare(a._waveWindowLeftPx, 100)
            compare(a._waveWindowWidthPx, 99)
            const strips = cells(row, "cellStrip")
            verify(strips[0].visible)
            verify(!strips[1].visible, "no audio: no strip")
            verify(cells(row, "videoPlaceholder")[1].visible)
            verify(!strips[2].visible, "a cell outside the viewport draws no whole-clip bitmap")
            compare(strips[2].opacity, 0.35, "a muted clip keeps a dimmed waveform")
            verify(cells(row, "fadeEnvelope")[0].visible)
            compare(strips[0].tint, Theme.timelineWaveformIdle)
            vm.playheadOccupyingVideoClipIds = ["A"]
            compare(strips[0].tint, Theme.timelineWaveformSelectedBar, "the clip under the playhead with nothing selected")
            EditorSession.selectedClipId = "music-1"
            compare(strips[0].tint, Theme.timelineWaveformIdle)
            EditorSession.selectedClipId = "A"
            EditorSession.mainVideoEmbeddedAudioMuted = true
            compare(strips[0].tint, Theme.timelineWaveformIdle, "muted: idle bars even when focused")
            compare(strips[0].opacity, 0.35)
        }

        function test_trimModeDimsTheRow() {
            const row = createTemporaryObject(rowComponent, parent)
            EditorSession.trimClipId = "A"
            tryCompare(row, "opacity", 0.4)
        }
    }
}
