import QtQuick
import QtTest
import JX

// The music, subtitle and photo slices on stand-in track rows, against a
// timeline view model that records the calls the gesture makes: placement
// on the device-pixel grid, lanes, culling, the body window, the gesture's
// call sequences and the colour families.
Item {
    id: host
    width: 1200
    height: 400

    Component {
        id: fakeVM
        QtObject {
            property real pxPerMs: 0.041
            property real viewportStartMs: 0
            property real mainTrackLeadingOffsetMs: 0
            property string draggingSliceId: ""
            property string draggingKind: ""
            property real draggingDxPx: 0
            property real draggingDyPx: 0
            property bool zooming: false
            property real viewportContentX: 0
            property real viewportWidthPx: 1200
            property bool trimHandleDragging: false
            property int mainLaneOrderRevision: 0
            property var cardSlots: ({})
            property string junctionRight: ""
            property bool lastSlice: false
            property bool refuseMoves: false
            property var calls: []
            signal autoScrollPulsed(real deltaPx)
            function _log(c) { calls = calls.concat([c]) }
            function beginMoveSlice(id, lane) {
                _log("begin " + id + " " + lane)
                if (refuseMoves)
                    return
                draggingKind = kindOf(id)
                draggingSliceId = id
            }
            function kindOf(id) { return id.startsWith("main") ? "video" : id.startsWith("pip") ? "photo" : "music" }
            function updateMoveSlice(dx, dy) { draggingDxPx = dx; draggingDyPx = dy; _log("update " + dx + " " + dy) }
            function setDragViewport(x, w) { _log("viewport " + w) }
            function resolveDragTargetLane(track, id, lane, dur, items, lanes, pxPerLane) {
                _log("lane " + track + " " + id + " " + lane + " " + items + " " + lanes)
                return 1
            }
            function resolveDragDropMode(track, id, lane, dur, items, lanes, pxPerLane) { _log("mode"); return "gapFit" }
            function endMoveSlice(commit, row, lane, mode) {
                _log("end " + commit + (commit ? " " + row + (lane === undefined ? "" : " " + lane + " " + mode) : ""))
                draggingSliceId = ""
                draggingKind = ""
                draggingDxPx = 0
            }
            function selectClipAt(id, ms) { _log("select " + id + " " + ms) }
            function mainLaneCardIndex(id) { return cardSlots[id] === undefined ? -1 : cardSlots[id] }
            function mainLaneClipCount() { return 6 }
            function junctionRightSliceUuid(id, left) { return junctionRight }
            function requestTransitionAt(u) { _log("transition " + u) }
            function requestTailTransition() { _log("tail") }
            function requestHeadTransition() { _log("head") }
            function requestAddSliceAt(ms) { _log("add " + ms) }
            function isLastMainTrackSlice(id) { return lastSlice }
            function isFirstMainTrackSlice(id) { return false }
            function isVideoClipUnderPlayhead(id) { return false }
        }
    }

    // What a slice reads of its track row.
    Component {
        id: fakeRow
        Rectangle {
            property bool expandedDisplay: false
            property int laneCount: 1
            property int itemCount: 2
            property string trackUuid: "track-1"
            color: Theme.timelineTrackBg
            width: 1000
            height: expandedDisplay ? laneCount * Theme.trackLaneExpandedStep - Theme.trackLaneGap : Theme.trackRowThin
        }
    }

    Component {
        id: musicComponent
        MusicClipDelegate {}
    }
    Component {
        id: subtitleComponent
        SubtitleClipDelegate {}
    }
    Component {
        id: photoComponent
        PhotoClipDelegate {}
    }

    TestCase {
        id: tc
        name: "OverlaySlices"
        when: windowShown

        property var vm: null
        property var rows: []

        function init() {
            vm = fakeVM.createObject(host)
            EditorSession.trimClipId = ""
        }

        function cleanup() {
            for (const r of rows)
                r.destroy()
            rows = []
            vm.destroy()
            vm = null
            EditorSession.trimClipId = ""
            wait(0)
        }

        function makeRow(props) {
            const r = fakeRow.createObject(host, Object.assign({ y: 40 + 60 * rows.length }, props || {}))
            rows = rows.concat([r])
            return r
        }

        function music(row, props) {
            return musicComponent.createObject(row, Object.assign({
                id: "music-1", startMs: 1000, durationMs: 500, selected: false, subLaneIndex: 0, concurrentCount: 1,
                timelineVM: vm, assetPath: "", volume: 1, fadeInMs: 0, fadeOutMs: 0, name: "Theme",
                mediaBeginUs: 0, mediaDurationUs: 0, audioType: 0 }, props))
        }

        function subtitle(row, props) {
            return subtitleComponent.createObject(row, Object.assign({
                id: "text-1", startMs: 1000, durationMs: 500, selected: false, subLaneIndex: 0, concurrentCount: 1,
                timelineVM: vm, content: "Hello\nworld", autoCaptionGenerated: false }, props))
        }

        function photo(row, props) {
            return photoComponent.createObject(row, Object.assign({
                id: "pip-1", index: 0, startMs: 1000, durationMs: 2000, selected: false, subLaneIndex: 0,
                concurrentCount: 1, timelineVM: vm, assetPath: "", thumbPath: "", trim: false, fxLocalStartMs: 0,
                fxLengthMs: 0, thumbVersion: 0, useMainTrackLayout: false }, props))
        }

        // ---- Geometry

        function test_placementOnTheDevicePixelGrid_data() {
            return [
                { tag: "0.041 px/ms, ratio 1.25", ppm: 0.041, dpr: 1.25, start: 1000, dur: 500, x: 40.8, w: 20.8 },
                { tag: "the next clip starts where it ends", ppm: 0.041, dpr: 1.25, start: 1500, dur: 500, x: 61.6 },
                { tag: "0.041 px/ms, ratio 1", ppm: 0.041, dpr: 1, start: 1000, dur: 500, x: 41, w: 21 },
                { tag: "next at ratio 1", ppm: 0.041, dpr: 1, start: 1500, dur: 500, x: 62 },
                { tag: "halves round up", ppm: 0.5, dpr: 1, start: 5, dur: 10, x: 3, w: 5 },
                { tag: "below zero too", ppm: 0.5, dpr: 1, origin: 5, start: 0, dur: 10, x: -2, w: 5 },
                { tag: "never under one pixel", ppm: 0.041, dpr: 1, start: 0, dur: 10, x: 0, w: 1 }
            ]
        }

        function test_placementOnTheDevicePixelGrid(data) {
            vm.pxPerMs = data.ppm
            vm.mainTrackLeadingOffsetMs = data.origin || 0
            const row = makeRow()
            for (const make of [music, subtitle, photo]) {
                const s = make(row, { startMs: data.start, durationMs: data.dur, _dpr: data.dpr })
                fuzzyCompare(s.x, data.x, 1e-9)
                if (data.w !== undefined)
                    fuzzyCompare(s.width, data.w, 1e-9)
                s.destroy()
            }
        }

        function test_lanesFoldedAndExpanded_data() {
            return [
                { tag: "alone, lane 2", cc: 1, lane: 2, y: 0, h: 20, shown: true },
                { tag: "two deep, lane 0", cc: 2, lane: 0, y: 11, h: 9, shown: true },
                { tag: "two deep, lane 1", cc: 2, lane: 1, y: 0, h: 9, shown: true },
                { tag: "three deep, lane 0", cc: 3, lane: 0, y: 13, h: 7, shown: true },
                { tag: "three deep, lane 1", cc: 3, lane: 1, y: 5, h: 6, shown: true },
                { tag: "three deep, lane 2", cc: 4, lane: 2, y: 0, h: 3, shown: true },
                { tag: "folded lane 3 is hidden", cc: 4, lane: 3, shown: false },
                { tag: "expanded lane 0 of 3", expanded: true, cc: 3, lane: 0, y: 44, h: 20, shown: true },
                { tag: "expanded lane 1 of 3", expanded: true, cc: 3, lane: 1, y: 22, h: 20, shown: true },
                { tag: "expanded lane 2 of 3", expanded: true, cc: 3, lane: 2, y: 0, h: 20, shown: true }
            ]
        }

        function test_lanesFoldedAndExpanded(data) {
            const row = makeRow({ expandedDisplay: !!data.expanded, laneCount: 3 })
            for (const make of [music, subtitle, photo]) {
                const s = make(row, { subLaneIndex: data.lane, concurrentCount: data.cc, startMs: 0 })
                compare(s.visible, data.shown)
                if (data.shown) {
                    compare(s.y, data.y)
                    compare(s.height, data.h)
                }
                s.destroy()
            }
        }

        function test_aDraggedSliceIsNeverHidden() {
            const row = makeRow()
            for (const make of [music, subtitle, photo]) {
                const s = make(row, { subLaneIndex: 3, concurrentCount: 4, startMs: 0 })
                compare(s.visible, false, "folded lane 3 is hidden at rest")
                vm.draggingSliceId = s.id
                compare(s.visible, true, "the dragged slice follows the pointer from any lane")
                vm.draggingSliceId = ""
                s.destroy()
            }
        }

        function test_subtitleCullingAtTheViewportEdges_data() {
            return [
                { tag: "at 1807", start: 1807, dur: 50, shown: true },
                { tag: "at 1808", start: 1808, dur: 50, shown: false },
                { tag: "93 px ending in view", start: 900, dur: 93, shown: true },
                { tag: "92 px ending before", start: 900, dur: 92, shown: false },
                { tag: "selected far away", start: 5000, dur: 50, selected: true, shown: true },
                { tag: "dragged far away", start: 5000, dur: 50, dragged: true, shown: true }
            ]
        }

        function test_subtitleCullingAtTheViewportEdges(data) {
            vm.pxPerMs = 1
            vm.viewportContentX = 1000
            vm.viewportWidthPx = 800
            const row = makeRow({ width: 10000 })
            const s = subtitle(row, { startMs: data.start, durationMs: data.dur, selected: !!data.selected })
            if (data.dragged)
                vm.draggingSliceId = s.id
            compare(s.visible, data.shown)
            const m = music(row, { startMs: data.start, durationMs: data.dur })
            verify(m.visible, "a music slice is never culled")
        }

        function test_bodyWindowCutToTheRow_data() {
            return [
                { tag: "left overhang", start: -30, left: 30, width: 70 },
                { tag: "right overhang", start: 950, left: 0, width: 50 },
                { tag: "wholly left", start: -150, left: 100, width: 0 }
            ]
        }

        function test_bodyWindowCutToTheRow(data) {
            vm.pxPerMs = 1
            vm.mainTrackLeadingOffsetMs = 0
            const row = makeRow({ width: 1000 })
            const s = music(row, { startMs: data.start, durationMs: 100 })
            compare(s.bodyClip.x, data.left)
            compare(s.bodyClip.width, data.width)
            compare(s.body.x, -data.left, "the body keeps the slice's own coordinates")
        }

        function test_stateZAndOpacity() {
            const row = makeRow()
            const s = music(row, {})
            compare([s.sliceState, s.z, s.opacity], ["inactive", 0, 1])
            s.selected = true
            compare([s.sliceState, s.z, s.opacity], ["selected", 10, 1])
            vm.draggingSliceId = s.id
            compare([s.sliceState, s.z, s.opacity], ["dragging", 100, 0.5])
            vm.draggingSliceId = ""
            const p = photo(row, { trim: true, selected: true })
            compare([p.sliceState, p.z], ["trim", 50])
        }

        function test_mainLaneCardSitsAtItsSlot() {
            const row = makeRow({ width: 1000, height: 40 })
            vm.cardSlots = { "main-photo": 3 }
            const p = photo(row, { id: "main-photo", useMainTrackLayout: true, startMs: 9000, durationMs: 1000 })
            compare(p.height, Theme.trackRowMain)
            vm.draggingKind = "video"
            vm.draggingSliceId = "main-other"
            tryCompare(p, "x", 123)
            compare(p.width, 40)
            compare(p.z, 1)
            const pip = photo(row, { id: "pip-2" })
            compare(pip.visible, false, "overlay photos step back while the main lane is reordered")
        }

        // ---- Gesture

        function test_clickSelectsAtThePressTime() {
            vm.pxPerMs = 0.1
            const row = makeRow()
            const s = music(row, {})
            mouseClick(s, 30, 10)
            compare(vm.calls, ["select music-1 1300"])
        }

        function test_holdBeginsAMoveOnlyOnASelectedSlice() {
            const row = makeRow()
            const s = music(row, { durationMs: 5000 })
            mousePress(s, 30, 10)
            wait(260)
            mouseRelease(s, 30, 10)
            compare(vm.calls.length, 1)
            verify(vm.calls[0].startsWith("select"), "an inactive slice is clicked into selection first")
            vm.calls = []
            s.selected = true
            mousePress(s, 30, 10)
            wait(260)
            compare(vm.calls, ["begin music-1 0"])
            mouseRelease(s, 30, 10)
            compare(vm.calls, ["begin music-1 0", "lane track-1 music-1 0 2 1", "mode", "end true -1 1 gapFit"],
                    "lane and mode are resolved while the move is live, then it commits")
        }

        function test_earlyStartPastFourPixels_data() {
            return [{ tag: "4 px", dx: 4, begins: false }, { tag: "5 px", dx: 5, begins: true }]
        }

        function test_earlyStartPastFourPixels(data) {
            vm.pxPerMs = 0.1
            const row = makeRow()
            const s = subtitle(row, { selected: true, durationMs: 3000 })
            mousePress(s, 50, 10)
            mouseMove(s, 50 + data.dx, 10)
            const began = vm.calls.some(c => c.startsWith("begin"))
            compare(began, data.begins)
            if (data.begins)
                verify(vm.calls.some(c => c === "update " + data.dx + " 0"), "the same event carries the offsets: " + vm.calls)
            mouseRelease(s, 50 + data.dx, 10)
        }

        function test_cancelEndsTheMoveOnceAndDestructionAddsNothing() {
            const row = makeRow()
            const s = music(row, { selected: true, durationMs: 5000 })
            mousePress(s, 30, 10)
            wait(260)
            mouseMove(s, 60, 10)
            // The area loses the pointer mid-move.
            s.dragArea.visible = false
            compare(vm.calls.filter(c => c.startsWith("end")), ["end false"])
            s.destroy()
            wait(0)
            compare(vm.calls.filter(c => c.startsWith("end")), ["end false"])
        }

        function test_sliceDestroyedMidMoveEndsTheMove() {
            const row = makeRow()
            const s = music(row, { selected: true, durationMs: 5000 })
            mousePress(s, 30, 10)
            wait(260)
            verify(s.dragArea._isDragging)
            s.destroy()
            wait(0)
            compare(vm.calls.filter(c => c.startsWith("end")), ["end false"])
            compare(vm.draggingSliceId, "")
        }

        function test_lockedSliceNeverMoves() {
            // A refused move leaves the gesture held; the release is a click.
            vm.refuseMoves = true
            const row = makeRow()
            const s = music(row, { selected: true, durationMs: 5000 })
            mousePress(s, 30, 10)
            wait(260)
            mouseMove(s, 80, 10)
            mouseRelease(s, 80, 10)
            compare(vm.calls.filter(c => !c.startsWith("begin")).length, 1)
            verify(vm.calls[vm.calls.length - 1].startsWith("select"))
        }

        function test_cardCommitSlots_data() {
            return [
                { tag: "+61.5 from slot 3", slot: 3, dx: 61.5, to: 5 },
                { tag: "-61.5 from slot 3", slot: 3, dx: -61.5, to: 2 },
                { tag: "-100 from slot 0", slot: 0, dx: -100, to: 0 },
                { tag: "far right stops at the last card", slot: 3, dx: 900, to: 5 }
            ]
        }

        function test_cardCommitSlots(data) {
            const row = makeRow({ height: 40 })
            vm.cardSlots = { "main-photo": data.slot }
            const p = photo(row, { id: "main-photo", useMainTrackLayout: true })
            vm.beginMoveSlice("main-photo", 0)
            p.dragArea._isDragging = true
            vm.draggingDxPx = data.dx
            vm.calls = []
            p._commitCard()
            compare(vm.calls, ["end true " + data.to])
        }

        function test_junctionThresholds_data() {
            return [
                { tag: "92 right junction", x: 92, call: "tail", last: true },
                { tag: "92 transition", x: 92, call: "transition next", junction: "next" },
                { tag: "92 add after", x: 92, call: "add 3000" },
                { tag: "91.9 selects", x: 91.9, call: null },
                { tag: "7.9 left junction", x: 7.9, call: "add 1000" },
                { tag: "8 selects", x: 8, call: null }
            ]
        }

        function test_junctionThresholds(data) {
            vm.pxPerMs = 0.05
            const row = makeRow({ height: 40 })
            vm.lastSlice = !!data.last
            vm.junctionRight = data.junction || ""
            const p = photo(row, { id: "main-photo", useMainTrackLayout: true, startMs: 1000, durationMs: 2000 })
            compare(p.width, 100)
            compare(p._junctionClick(data.x), data.call !== null)
            compare(vm.calls, data.call === null ? [] : [data.call])
        }

        function test_subtitleDoubleClickSelectsThreeTimes() {
            vm.pxPerMs = 0.1
            const row = makeRow()
            const s = subtitle(row, { durationMs: 3000 })
            mouseDoubleClickSequence(s, 20, 10)
            compare(vm.calls, ["select text-1 1200", "select text-1 -1", "select text-1 1200"])
        }

        function test_onlyTheRowsFirstItemMovesInTimeAlone() {
            const row = makeRow({ itemCount: 1, laneCount: 2 })
            const s = music(row, { selected: true, durationMs: 5000 })
            mousePress(s, 30, 10)
            wait(260)
            mouseMove(s, 60, -20)
            verify(vm.calls.some(c => c === "update 30 0"), "alone on its track: no vertical offset " + vm.calls)
            mouseRelease(s, 60, -20)
        }

        // ---- Colours

        function test_colourFamilies_data() {
            return [
                { tag: "voice", type: 2, fill: Theme.trackVoiceFill, sel: Theme.trackVoiceBorder, label: "Record" },
                { tag: "sound effect", type: 1, fill: Theme.trackSoundFxFill, sel: Theme.trackSoundFxBorder, label: "Rain" },
                { tag: "music", type: 0, fill: Theme.trackBgmFill, sel: Theme.trackBgmBorder, label: "Rain" },
                { tag: "unknown is music", type: 3, fill: Theme.trackBgmFill, sel: Theme.trackBgmBorder, label: "Rain" },
                { tag: "none is music", type: -1, fill: Theme.trackBgmFill, sel: Theme.trackBgmBorder, label: "Rain" }
            ]
        }

        function test_colourFamilies(data) {
            const row = makeRow()
            const s = music(row, { audioType: data.type, name: "Rain" })
            verify(Qt.colorEqual(s.body.color, data.fill))
            verify(Qt.colorEqual(s.selectionColor, data.sel))
            compare(findChild(s, "nameLabel").text, data.label)
        }

        function test_textColoursAndSeam() {
            const row = makeRow()
            const typed = subtitle(row, { durationMs: 4000 })
            const auto = subtitle(row, { id: "text-2", startMs: 6000, durationMs: 4000, autoCaptionGenerated: true })
            verify(Qt.colorEqual(typed.body.color, Theme.trackTextBg))
            verify(Qt.colorEqual(typed.selectionColor, Theme.timelineClipSelectedText))
            verify(Qt.colorEqual(auto.body.color, Theme.trackSubtitleAutoCaptionBg))
            verify(Qt.colorEqual(auto.selectionColor, Theme.trackSubtitleAutoCaptionBorder))
            compare(findChild(typed, "textLabel").text, "Hello", "the first line only")
            typed.content = ""
            compare(findChild(typed, "textLabel").text, "Text", "an empty text says what it is")
            compare(findChild(typed, "durationLabel").text, "4.00")
            verify(findChild(typed, "durationLabel").visible)
            verify(!findChild(auto, "durationLabel").visible, "automatic captions show no duration")
            for (const [dpr, seam] of [[1, 1], [1.25, 0.8], [1.5, 4 / 3]]) {
                typed._dpr = dpr
                fuzzyCompare(typed.width - typed.body.width, seam, 1e-9)
            }
        }

        function test_offScreenMusicAsksForNoWaveform() {
            vm.pxPerMs = 1
            vm.viewportContentX = 0
            vm.viewportWidthPx = 400
            const row = makeRow({ width: 5000 })
            const near = music(row, { startMs: 100, durationMs: 1000, assetPath: "/m/a b#.wav", mediaDurationUs: 1000000 })
            const far = music(row, { id: "music-2", startMs: 3000, durationMs: 1000, assetPath: "/m/b.wav",
                                     mediaDurationUs: 1000000 })
            const wave = findChild(near, "musicWaveform")
            compare(wave.x, 0)
            compare(wave.width, 300, "only the on-screen 300 px")
            const url = String(wave.source)
            verify(url.startsWith("image://jxwave/%2Fm%2Fa") && url.indexOf("b%23.wav?us=0&dur=300000&w=300&h=20") > 0, url)
            compare(String(findChild(far, "musicWaveform").source), "", "a slice off screen asks for nothing")
        }

        function test_photoCellOnAnOverlayRow() {
            const row = makeRow()
            const p = photo(row, { startMs: 0, durationMs: 2000 })
            compare(p.width, 82)
            const thumb = findChild(p, "photoThumb")
            fuzzyCompare(thumb.x, 8 / 3, 1e-9)
            fuzzyCompare(thumb.width, 44 / 3, 1e-9)
            const label = findChild(p, "pipDurationLabel")
            fuzzyCompare(label.x, 64 / 3, 1e-9)
            compare(label.text, "2.00")
            verify(label.visible)
            verify(!findChild(p, "tiledStrip").visible)
            verify(Qt.colorEqual(p.body.color, Theme.trackPipBgFilled))
        }

        function test_mainLaneCells_data() {
            return [
                { tag: "41", w: 41, full: 1, trailing: 0 },
                { tag: "42", w: 42, full: 1, trailing: 0 },
                { tag: "43", w: 43, full: 1, trailing: 2 },
                { tag: "81", w: 81, full: 1, trailing: 40 },
                { tag: "83", w: 83, full: 2, trailing: 0 },
                { tag: "100", w: 100, full: 2, trailing: 18 },
                { tag: "40", w: 40, full: 0, trailing: 40 },
                { tag: "2", w: 2, full: 0, trailing: 2 },
                { tag: "1", w: 1, full: 0, trailing: 0 }
            ]
        }

        function test_mainLaneCells(data) {
            vm.pxPerMs = 1
            const row = makeRow({ height: 40, width: 2000 })
            const p = photo(row, { id: "main-photo", useMainTrackLayout: true, startMs: 0, durationMs: data.w })
            const strip = findChild(p, "tiledStrip")
            compare(strip._fullCount, data.full)
            compare(strip.cellCount, data.full)
            compare(strip._trailingWidth, data.trailing)
            compare(findChild(p, "trailingCell").x, 41 * data.full)
        }

        function test_longPhotoMakesOnlyTheVisibleCells() {
            vm.pxPerMs = 50
            vm.viewportContentX = 100000
            vm.viewportWidthPx = 1000
            const row = makeRow({ height: 40, width: 3000000 })
            const p = photo(row, { id: "main-photo", useMainTrackLayout: true, startMs: 0, durationMs: 60000 })
            const strip = findChild(p, "tiledStrip")
            compare(strip._fullCount, Math.floor(3000000 / 41))
            compare(strip.firstCell, Math.floor(100000 / 41))
            verify(strip.cellCount <= 26, "one screen of cells, not " + strip.cellCount)
            const named = photo(row, { id: "named-photo", startMs: 0, durationMs: 1000,
                                       thumbPath: "file:///m/thumb%20%231.png?v=3" })
            compare(String(named._thumbUrl), "file:///m/thumb %231.png?v=3",
                    "the model's file URL is used as it stands, never wrapped again")
        }

        // ---- Picture

        function test_screenshotOfMusicTextAndOverlayRows() {
            vm.pxPerMs = 0.1
            const musicRow = makeRow()
            const textRow = makeRow()
            const pipRow = makeRow({ expandedDisplay: true, laneCount: 2 })
            music(musicRow, { startMs: 500, durationMs: 3000, selected: true, name: "Theme" })
            music(musicRow, { id: "music-2", startMs: 4000, durationMs: 2500, audioType: 1, name: "Door" })
            subtitle(textRow, { startMs: 1000, durationMs: 2500 })
            subtitle(textRow, { id: "text-2", startMs: 3500, durationMs: 3000, autoCaptionGenerated: true,
                                content: "Caption" })
            photo(pipRow, { startMs: 2000, durationMs: 2000, concurrentCount: 2 })
            const dragged = photo(pipRow, { id: "pip-2", startMs: 3000, durationMs: 2000, subLaneIndex: 1,
                                            concurrentCount: 2 })
            vm.draggingSliceId = "pip-2"
            vm.draggingKind = "photo"
            vm.draggingDxPx = 60
            verify(waitForRendering(host))
            const shot = grabImage(host)
            shot.save(screenshotDir + "/overlay_slices.png")
            compare(dragged.x, 360)
            compare(dragged.opacity, 0.5)
        }
    }
}
