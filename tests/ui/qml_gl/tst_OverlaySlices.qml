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
            property var trimEdges: []
            function isInsertionAtMainTrimEdge(ms) { return trimEdges.indexOf(ms) >= 0 }
            function beginTrim(id) { _log("beginTrim " + id) }
            function trimSliceLeft(dxMs) { _log("trimLeft " + dxMs) }
            function trimSliceRight(dxMs) { _log("trimRight " + dxMs) }
            function endTrim(commit, left) { _log("endTrim " + commit + " " + left) }
            function setTrimHandleDragging(on) { trimHandleDragging = on }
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
            EditorSession.clipEdit.lockedIds = []
            EditorSession.clipLockRevision += 1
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
                mediaBeginUs: 0, mediaDurationUs: 0, audioType: 0, keyframes: [] }, props))
        }

        function subtitle(row, props) {
            return subtitleComponent.createObject(row, Object.assign({
                id: "text-1", startMs: 1000, durationMs: 500, selected: false, subLaneIndex: 0, concurrentCount: 1,
                timelineVM: vm, content: "Hello\nworld", autoCaptionGenerated: false, keyframes: [] }, props))
        }

        function photo(row, props) {
            return photoComponent.createObject(row, Object.assign({
                id: "pip-1", index: 0, startMs: 1000, durationMs: 2000, selected: false, subLaneIndex: 0,
                concurrentCount: 1, timelineVM: vm, assetPath: "", thumbPath: "", trim: false, fxLocalStartMs: 0,
                fxLengthMs: 0, thumbVersion: 0, useMainTrackLayout: false, keyframes: [] }, props))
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

        // ---- Chrome: borders, pills and keyframe markers

        function lock(id) {
            EditorSession.clipEdit.lockedIds = [id]
            EditorSession.clipLockRevision += 1
        }

        function chromeOf(s) {
            const shown = name => { const c = findChild(s, name); return !!c && c.visible }
            return {
                sel: shown("selectionBorder"), drag: shown("dragBorder"), trim: shown("trimBorder"),
                mainBorder: shown("mainLaneBorder"), frame: shown("outerTrimFrame") && shown("innerTrimFrame"),
                left: s.trimLeftHandle.visible, right: s.trimRightHandle.visible
            }
        }

        function test_musicAndTextChromeByState_data() {
            return [
                { tag: "inactive", sel: false, drag: false, handles: false },
                { tag: "selected", selected: true, sel: true, extended: true, drag: false, handles: true },
                { tag: "selected and locked", selected: true, locked: true, sel: true, extended: false, drag: false,
                  handles: false },
                { tag: "dragging", selected: true, dragging: true, sel: false, drag: true, handles: false }
            ]
        }

        function test_musicAndTextChromeByState(data) {
            const row = makeRow()
            for (const make of [music, subtitle]) {
                const s = make(row, { selected: !!data.selected })
                if (data.locked)
                    lock(s.id)
                if (data.dragging)
                    vm.draggingSliceId = s.id
                const c = chromeOf(s)
                compare([c.sel, c.drag, c.left, c.right], [data.sel, data.drag, data.handles, data.handles], s.sliceKind)
                compare([c.trim, c.mainBorder, c.frame], [false, false, false], "no photo chrome on " + s.sliceKind)
                const border = findChild(s, "selectionBorder")
                if (data.sel)
                    compare(border.extendToHandles, data.extended)
                compare(findChild(s, "dragBorder").extendToHandles, false)
                verify(Qt.colorEqual(border.borderColor, s.selectionColor))
                verify(Qt.colorEqual(s.trimLeftHandle.pillColor, s.selectionColor))
                verify(s.keyframeOverlay.visible, "keyframe markers show in every state")
                compare(s.trimLeftHandle.sliceState, "trim", "these slices never offer an add button")
                vm.draggingSliceId = ""
                EditorSession.clipEdit.lockedIds = []
                EditorSession.clipLockRevision += 1
                s.destroy()
            }
        }

        function test_chromeStacking() {
            const row = makeRow()
            const s = music(row, { selected: true })
            compare(s.keyframeOverlay.z, 0.5)
            compare(s.trimLeftHandle.z, 1000)
            compare(s.trimRightHandle.z, 1000)
            compare([findChild(s, "selectionBorder").z, findChild(s, "dragBorder").z, s.dragArea.z], [0, 0, 0])
            const kids = []
            for (let i = 0; i < s.children.length; ++i)
                kids.push(s.children[i])
            const at = o => kids.indexOf(o)
            verify(at(s.bodyClip) < at(s.keyframeOverlay) && at(s.keyframeOverlay) < at(findChild(s, "selectionBorder"))
                   && at(findChild(s, "selectionBorder")) < at(findChild(s, "dragBorder"))
                   && at(findChild(s, "dragBorder")) < at(s.dragArea) && at(s.dragArea) < at(s.trimLeftHandle)
                   && at(s.trimLeftHandle) < at(s.trimRightHandle), "declaration order")
            // Both pills stand wholly outside the slice.
            compare(s.trimLeftHandle.x + s.trimLeftHandle.width, 0)
            compare(s.trimRightHandle.x, s.width)
            compare(s.trimLeftHandle.width, 14)
        }

        function test_oneWideSliceStillShowsBothPills() {
            vm.pxPerMs = 1
            const row = makeRow()
            const s = music(row, { startMs: 100, durationMs: 1, selected: true })
            compare(s.width, 1)
            verify(s.trimLeftHandle.visible && s.trimRightHandle.visible)
            const border = findChild(s, "selectionBorder")
            compare(border.width, 15)
            compare(border.x, -7)
        }

        function test_dimmedMarkersButNotChrome() {
            const row = makeRow()
            const s = music(row, { selected: true })
            EditorSession.trimClipId = "someone-else"
            tryCompare(s.keyframeOverlay, "opacity", 0.4)
            compare(findChild(s, "selectionBorder").opacity, 1)
            const p = photo(row, { id: "pip-9" })
            compare(p.keyframeOverlay.opacity, 1, "a photo's markers never dim")
        }

        function test_trimHoverAndDragOnAPill() {
            vm.pxPerMs = 0.1
            const row = makeRow()
            const s = music(row, { selected: true, durationMs: 3000 })
            const right = s.trimRightHandle
            const border = findChild(s, "selectionBorder")
            mouseMove(right, 7, 10)
            verify(right.trimHoverActive)
            verify(!s.trimLeftHandle.visible, "the other pill gives way")
            verify(!border.visible, "so does the border")
            mousePress(right, 7, 10)
            compare(s._rightTrimHandleDragging, true)
            verify(vm.trimHandleDragging)
            mouseMove(right, 57, 10)
            mouseMove(right, 107, 60)
            verify(!s.trimLeftHandle.visible && !border.visible, "a pressed pill keeps trim hover off the handle")
            mouseRelease(right, 107, 60)
            compare(s._rightTrimHandleDragging, false)
            verify(!vm.trimHandleDragging)
            compare(vm.calls.filter(c => c.indexOf("rim") >= 0), ["beginTrim music-1", "trimRight 500", "trimRight 1000",
                                                                  "endTrim true false"])
            mouseMove(host, 5, 5)
            verify(s.trimLeftHandle.visible && border.visible, "both come back once the pointer leaves")
            // The left pill trims the head and never marks a right-edge trim.
            vm.calls = []
            mousePress(s.trimLeftHandle, 7, 10)
            compare(s._rightTrimHandleDragging, false)
            mouseMove(s.trimLeftHandle, -13, 10)
            mouseRelease(s.trimLeftHandle, -13, 10)
            compare(vm.calls.filter(c => c.indexOf("rim") >= 0), ["beginTrim music-1", "trimLeft -200", "endTrim true true"])
        }

        function test_movingHidesThePills() {
            const row = makeRow()
            const s = subtitle(row, { selected: true, durationMs: 5000 })
            verify(s.trimLeftHandle.visible)
            mousePress(s, 60, 10)
            mouseMove(s, 70, 10)
            verify(s.dragArea._isDragging)
            verify(!s.trimLeftHandle.visible && !s.trimRightHandle.visible)
            const c = chromeOf(s)
            compare([c.sel, c.drag], [false, true], "only the flush drag border during a move")
            mouseRelease(s, 70, 10)
        }

        function test_mainLanePhotoChrome_data() {
            return [
                { tag: "inactive", frame: false, border: false, handles: [true, true], pills: false },
                { tag: "selected", selected: true, frame: false, border: true, handles: [true, true], pills: false },
                { tag: "trim", trim: true, frame: true, border: false, handles: [true, true], pills: true, margin: -5 },
                { tag: "trim, locked", trim: true, locked: true, frame: true, border: false, handles: [false, false],
                  pills: true, margin: 0 },
                { tag: "left edge on the trim slice", otherTrim: true, edges: [1000], frame: false, border: false,
                  handles: [false, true], pills: false },
                { tag: "right edge on the trim slice", otherTrim: true, edges: [3000], frame: false, border: false,
                  handles: [true, false], pills: false },
                { tag: "right edge a hair under the trim slice's start", otherTrim: true, edges: [3000],
                  dur: 1999.9999999999998, frame: false, border: false, handles: [true, false], pills: false },
                { tag: "card mode", cards: true, selected: true, frame: false, border: false, handles: [false, false],
                  pills: false }
            ]
        }

        function test_mainLanePhotoChrome(data) {
            vm.pxPerMs = 0.05
            const row = makeRow({ height: 40 })
            vm.trimEdges = data.edges || []
            const p = photo(row, { id: "main-photo", useMainTrackLayout: true, startMs: 1000, durationMs: data.dur || 2000,
                                   selected: !!data.selected, trim: !!data.trim })
            if (data.trim)
                EditorSession.trimClipId = p.id
            if (data.otherTrim)
                EditorSession.trimClipId = "main-other"
            if (data.locked)
                lock(p.id)
            if (data.cards) {
                vm.draggingKind = "video"
                vm.draggingSliceId = "main-other"
            }
            const c = chromeOf(p)
            compare([c.frame, c.mainBorder, c.left, c.right], [data.frame, data.border].concat(data.handles))
            compare([c.sel, c.trim, c.drag], [false, false, false], "no overlay borders on the main lane")
            compare(p.trimLeftHandle._isDragger, data.pills)
            verify(Qt.colorEqual(p.trimLeftHandle.pillColor, Theme.timelineClipSelected))
            if (data.margin !== undefined)
                compare(findChild(p, "outerTrimFrame").x, data.margin)
            compare(p.keyframeOverlay.visible, !data.cards)
            verify(p.mainTrimLeftHandle === p.trimLeftHandle && p.mainTrimRightHandle === p.trimRightHandle)
        }

        function test_mainLanePhotoButtonsRoute_data() {
            return [
                { tag: "junction", left: false, junction: "next", call: "transition next" },
                { tag: "tail", left: false, last: true, call: "tail" },
                { tag: "add after", left: false, call: "add 3000" },
                { tag: "add before", left: true, call: "add 1000" },
                { tag: "an edge a hair under its millisecond", left: false, dur: 1999.9999999999998, call: "add 3000" }
            ]
        }

        function test_mainLanePhotoButtonsRoute(data) {
            vm.pxPerMs = 0.05
            vm.junctionRight = data.junction || ""
            vm.lastSlice = !!data.last
            const row = makeRow({ height: 40 })
            const p = photo(row, { id: "main-photo", useMainTrackLayout: true, startMs: 1000,
                                   durationMs: data.dur || 2000 })
            const h = data.left ? p.trimLeftHandle : p.trimRightHandle
            mouseClick(h, data.left ? 6 : 18, 12)
            compare(vm.calls, [data.call])
        }

        function test_pipPhotoChrome_data() {
            return [
                { tag: "inactive", sel: false, trim: false, handles: false },
                { tag: "selected", selected: true, sel: true, extended: true, trim: false, handles: true },
                { tag: "trim", trimFocus: true, sel: false, trim: true, extended: true, handles: true },
                { tag: "trim, locked", trimFocus: true, locked: true, sel: false, trim: true, extended: false,
                  handles: false },
                { tag: "dragging", selected: true, dragging: true, sel: true, extended: false, trim: false, handles: false }
            ]
        }

        function test_pipPhotoChrome(data) {
            const row = makeRow()
            const p = photo(row, { selected: !!data.selected, trim: !!data.trimFocus })
            if (data.trimFocus)
                EditorSession.trimClipId = p.id
            if (data.locked)
                lock(p.id)
            if (data.dragging)
                vm.draggingSliceId = p.id
            const c = chromeOf(p)
            compare([c.sel, c.trim, c.left, c.right], [data.sel, data.trim, data.handles, data.handles])
            compare([c.drag, c.mainBorder, c.frame], [false, false, false])
            const shownBorder = findChild(p, data.trim ? "trimBorder" : "selectionBorder")
            if (data.sel || data.trim)
                compare(shownBorder.extendToHandles, data.extended)
            verify(Qt.colorEqual(shownBorder.borderColor, Theme.timelineClipSelectedPhoto))
            compare(p.trimLeftHandle.sliceState, "trim")
            compare(p.keyframeOverlay.selected, !!data.selected || !!data.trimFocus, "trim focus counts as selection")
        }

        // ---- Music fades, photo tag and badge

        function test_musicWaveformAndFadeRamps_data() {
            return [
                { tag: "usable, one lane, fades", asset: "/m/a.wav", us: 3000000, fin: 500, wave: true, fade: true },
                { tag: "usable, no fades", asset: "/m/a.wav", us: 3000000, wave: true, fade: false },
                { tag: "fade out only", asset: "/m/a.wav", us: 3000000, fout: 300, wave: true, fade: true },
                { tag: "folded two lanes", asset: "/m/a.wav", us: 3000000, fin: 500, lanes: 2, wave: false, fade: false,
                  stripe: false },
                { tag: "expanded two lanes", asset: "/m/a.wav", us: 3000000, fin: 500, lanes: 2, expanded: true,
                  wave: true, fade: true },
                { tag: "no asset", asset: "", us: 3000000, fin: 500, wave: false, fade: false, stripe: true },
                { tag: "no duration", asset: "/m/a.wav", us: 0, fin: 500, wave: false, fade: false, stripe: true }
            ]
        }

        function test_musicWaveformAndFadeRamps(data) {
            vm.pxPerMs = 0.1
            const row = makeRow({ laneCount: data.lanes || 1, expandedDisplay: !!data.expanded })
            const s = music(row, { startMs: 0, durationMs: 3000, assetPath: data.asset, mediaDurationUs: data.us,
                                   fadeInMs: data.fin || 0, fadeOutMs: data.fout || 0 })
            compare(findChild(s, "musicWaveform").visible, data.wave)
            const fade = findChild(s, "fadeOverlay")
            compare(fade.visible, data.fade)
            compare(fade.z, 1, "the ramps shade the labels too")
            compare(fade.fadeInUs, (data.fin || 0) * 1000)
            compare(findChild(s, "placeholderStripe").visible, !!data.stripe)
        }

        function test_photoFxTagAndBadge() {
            vm.pxPerMs = 0.05
            const row = makeRow({ height: 40 })
            const p = photo(row, { id: "main-photo", useMainTrackLayout: true, startMs: 0, durationMs: 2000,
                                   fxLocalStartMs: 500, fxLengthMs: 1000 })
            const tag = findChild(p, "fxTag")
            verify(tag.visible)
            compare([tag.x, tag.width], [25, 50])
            const badge = findChild(p, "photoDurationBadge")
            const text = findChild(badge, "photoDurationText") || badge.children[0]
            compare(badge.width, text.implicitWidth + 10)
            compare([badge.x, badge.y], [4, 25])
            verify(badge.visible)
            verify(badge.parent === p, "the badge is outside the body")
            EditorSession.trimClipId = "main-other"
            compare(badge.opacity, 0.4, "dims at once")
            p.trim = true
            compare(badge.opacity, 1, "the trim clip itself stays bright")
            p.fxLengthMs = 0
            verify(!tag.visible, "no window, no tag")
            const pip = photo(row, { id: "pip-3", fxLengthMs: 1000 })
            verify(!findChild(pip, "fxTag").visible, "overlay photos show no FX tag")
            verify(!findChild(pip, "photoDurationBadge").visible)
            // The badge shows only when it fits with 4 px either side.
            vm.pxPerMs = 1
            const narrow = photo(row, { id: "main-narrow", useMainTrackLayout: true, startMs: 0, durationMs: 100 })
            const nb = findChild(narrow, "photoDurationBadge")
            narrow.durationMs = nb.width + 8
            verify(nb.visible)
            narrow.durationMs = nb.width + 7
            verify(!nb.visible)
        }

        // ---- Keyframe markers

        Component {
            id: fakeKeyframes
            QtObject {
                property var calls: []
                property bool accept: true
                function keyframeTimesForClip(id) { return [{ timeMs: 200, isCurve: false, isBoundary: false }] }
                function snapToleranceMs() { return 40 }
                function beginKeyframeDrag(id, t) { calls = calls.concat(["begin " + id + " " + t]); return accept }
                function previewKeyframeDragTimeMs(id, t) { calls = calls.concat(["preview " + t]); return Math.min(t, 300) }
                function endKeyframeDrag(id, t) { calls = calls.concat(["end " + id + " " + t]); return true }
            }
        }

        readonly property var threeKeys: [{ timeMs: 0, isCurve: false, isBoundary: true },
                                          { timeMs: 500, isCurve: true, isBoundary: false },
                                          { timeMs: 1000, isCurve: false, isBoundary: true }]

        function markersOf(s) {
            const out = []
            const kids = s.keyframeOverlay.children
            for (let i = 0; i < kids.length; ++i)
                if (kids[i].objectName === "keyframeMarker")
                    out.push(kids[i])
            return out.sort((a, b) => a.timeMs - b.timeMs)
        }

        function test_keyframeMarkerLooks_data() {
            return [
                { tag: "folded music: dots", make: "music", dot: true },
                { tag: "expanded music: 16 x 20", make: "music", expanded: true, w: 16, h: 20 },
                { tag: "expanded, unselected text too", make: "subtitle", expanded: true, w: 16, h: 20 },
                { tag: "folded pip photo: dots", make: "photo", dot: true },
                { tag: "main lane, unselected: dots", make: "main", dot: true },
                { tag: "main lane, selected: 20 x 24", make: "main", selected: true, w: 20, h: 24 }
            ]
        }

        function test_keyframeMarkerLooks(data) {
            vm.pxPerMs = 0.1
            const row = makeRow({ expandedDisplay: !!data.expanded, height: data.make === "main" ? 40 : 20 })
            const props = { startMs: 0, durationMs: 1000, keyframes: threeKeys, selected: !!data.selected }
            const s = data.make === "music" ? music(row, props) : data.make === "subtitle" ? subtitle(row, props)
                    : photo(row, Object.assign(props, data.make === "main" ? { id: "main-photo", useMainTrackLayout: true } : {}))
            const m = markersOf(s)
            compare(m.length, 3)
            const mid = m[1]
            if (data.dot) {
                compare([mid.width, mid.height], [3, 3])
                compare(mid.y, s.height - 4, "1 px above the bottom edge")
            } else {
                compare([mid.width, mid.height], [data.w, data.h])
                compare(mid.y, Math.floor((s.height - data.h) / 2 + 0.5))
            }
            compare(mid.x, Math.floor(50 - mid.width / 2 + 0.5), "centred on its keyframe, halves going up")
            compare(m[0].x, Math.floor(-m[0].width / 2 + 0.5), "a keyframe on the start shows its inner half")
        }

        function test_keyframeRowsUpdateInPlace() {
            vm.pxPerMs = 0.1
            const row = makeRow()
            const s = music(row, { startMs: 0, durationMs: 1000, keyframes: threeKeys })
            const before = markersOf(s)
            s.keyframes = [{ timeMs: 100 }, { timeMs: 600, isCurve: true }, { timeMs: 1000 }]
            const after = markersOf(s)
            verify(before[1] === after[1], "same count: the marker items stay")
            compare(after[1].timeMs, 600)
            s.keyframes = [{ timeMs: 100 }]
            compare(markersOf(s).length, 1)
            s.keyframes = []
            compare(markersOf(s).length, 0)
        }

        function test_keyframeClickSeeksAndGivesTrimFocus() {
            vm.pxPerMs = 0.1
            EditorSession.setPlaybackAttached(true)
            EditorSession.fakePlayback().clearSeeks()
            const duration = EditorSession.projectDurationMs
            EditorSession.projectDurationMs = 10000
            const row = makeRow({ expandedDisplay: true })
            const s = music(row, { startMs: 2000, durationMs: 1000, keyframes: threeKeys, selected: true })
            const mid = markersOf(s)[1]
            mouseClick(mid, mid.width / 2, mid.height / 2)
            compare(EditorSession.fakePlayback().seeks, [2500])
            compare(EditorSession.trimClipId, "music-1")
            compare(vm.calls.filter(c => c.startsWith("select") || c.startsWith("begin")), [],
                    "a press on a marker never reaches the body")
            EditorSession.setPlaybackAttached(false)
            EditorSession.projectDurationMs = duration
        }

        function test_keyframeDragThroughTheController_data() {
            return [
                { tag: "3 px: a click", moves: [3], calls: [] },
                { tag: "4 px: a drag", moves: [4, 24],
                  calls: ["begin music-1 200", "preview 240", "preview 440", "end music-1 300"] },
                { tag: "refused: a click", moves: [4, 6], refuse: true, calls: ["begin music-1 200"] },
                { tag: "vertical only: a click", moves: [0], dy: 6, calls: [] }
            ]
        }

        function test_keyframeDragThroughTheController(data) {
            vm.pxPerMs = 0.1
            const ctl = fakeKeyframes.createObject(host, { accept: !data.refuse })
            const row = makeRow({ expandedDisplay: true })
            const s = music(row, { startMs: 0, durationMs: 1000 })
            s.keyframeOverlay.keyframeController = ctl
            const m = markersOf(s)
            compare(m.length, 1, "the controller's list wins over the model's")
            const marker = m[0]
            const cx = marker.width / 2
            const pressScene = marker.mapToItem(host, cx, 10)
            mousePress(host, pressScene.x, pressScene.y)
            let last = 0
            for (const dx of data.moves) {
                mouseMove(host, pressScene.x + dx, pressScene.y + (data.dy || 0))
                last = dx
            }
            mouseRelease(host, pressScene.x + last, pressScene.y)
            compare(ctl.calls, data.calls)
            const dragged = data.calls.length === 4
            compare(EditorSession.trimClipId, dragged ? "" : "music-1", "a drag neither seeks nor gives trim focus")
            ctl.destroy()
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

        function test_junctionButtonsTurnGreyWhileAClipTrims() {
            vm.pxPerMs = 0.05
            const row = makeRow({ height: 40 })
            const p = photo(row, { id: "main-photo", useMainTrackLayout: true, startMs: 1000, durationMs: 2000 })
            const icon = findChild(p.trimRightHandle, "handleIconHost")
            verify(!icon.layer.enabled)
            compare(icon.opacity, 1)
            EditorSession.trimClipId = "main-other"
            verify(icon.layer.enabled, "flat grey at once")
            tryCompare(icon, "opacity", 0.5)
            verify(!p.enabled, "and the buttons take no clicks")
            EditorSession.trimClipId = ""
            verify(!icon.layer.enabled)
            tryCompare(icon, "opacity", 1)
        }

        function test_screenshotOfSelectionChrome() {
            vm.pxPerMs = 0.1
            const musicRow = makeRow({ x: 40 })
            const pipRow = makeRow({ x: 40, expandedDisplay: true, laneCount: 1 })
            const mainRow = makeRow({ x: 40, height: 40 })
            const keys = [{ timeMs: 0 }, { timeMs: 1200, isCurve: true }, { timeMs: 2400 }]
            music(musicRow, { startMs: 500, durationMs: 3000, selected: true, name: "Theme", keyframes: keys,
                              assetPath: "/m/theme.wav", mediaDurationUs: 3000000, fadeInMs: 600, fadeOutMs: 900 })
            subtitle(musicRow, { id: "text-9", startMs: 4200, durationMs: 2000 })
            photo(pipRow, { startMs: 1000, durationMs: 2500, selected: true, keyframes: keys })
            vm.trimEdges = [3000]
            const trimmed = photo(mainRow, { id: "main-a", useMainTrackLayout: true, startMs: 500, durationMs: 2500,
                                             trim: true, keyframes: keys })
            EditorSession.trimClipId = "main-a"
            photo(mainRow, { id: "main-b", useMainTrackLayout: true, startMs: 3000, durationMs: 2500, index: 1 })
            verify(waitForRendering(host))
            const shot = grabImage(host)
            shot.save(screenshotDir + "/overlay_chrome.png")
            verify(findChild(trimmed, "outerTrimFrame").visible && trimmed.trimLeftHandle._isDragger)
        }
    }
}
