import QtQuick
import QtQuick.Window
import QtTest
import JX

// The video clip delegate against a recording view model: its slice state,
// its geometry on the main lane, as a card and on overlay lanes, the click
// router, seam clicks and the hold-to-move gesture.
Item {
    id: top
    width: 1200
    height: 200

    QtObject {
        id: vm
        property real pxPerMs: 0.1
        property real viewportStartMs: 0
        property real mainTrackLeadingOffsetMs: 0
        property real viewportContentX: 0
        property real viewportWidthPx: 1000
        property bool zooming: false
        property var playheadOccupyingVideoClipIds: []
        property bool playheadOnMainLaneClip: false
        property string draggingSliceId: ""
        property string draggingKind: ""
        property real draggingDxPx: 0
        property int mainLaneOrderRevision: 0
        property var cardSlots: ({})
        property var calls: []
        property string junctionRight: ""
        property bool lastSlice: false
        property bool firstSlice: false
        signal autoScrollPulsed(real deltaPx)

        function note(name, args) { calls = calls.concat([[name].concat(args)]) }
        function isVideoClipUnderPlayhead(id) { return playheadOccupyingVideoClipIds.indexOf(id) >= 0 }
        function mainLaneCardIndex(id) { return cardSlots[id] === undefined ? -1 : cardSlots[id] }
        function beginMoveSlice(id, lane) {
            note("beginMoveSlice", [id, lane])
            draggingKind = lane >= 0 && id.indexOf("pip") === 0 ? "photo" : "video"
            draggingSliceId = id
        }
        function updateMoveSlice(dx, dy) { note("updateMoveSlice", [dx, dy]); draggingDxPx = dx }
        function endMoveSlice(commit, hint, lane, mode) {
            note("endMoveSlice", [commit, hint === undefined ? -1 : hint])
            draggingSliceId = ""
            draggingKind = ""
            draggingDxPx = 0
        }
        function setDragViewport(x, w) { note("setDragViewport", [x, w]) }
        function selectClipAt(id, ms) { note("selectClipAt", [id, ms]) }
        function junctionRightSliceUuid(id, left) { return junctionRight }
        function isLastMainTrackSlice(id) { return lastSlice }
        function isFirstMainTrackSlice(id) { return firstSlice }
        function requestTransitionAt(u) { note("requestTransitionAt", [u]) }
        function requestHeadTransition() { note("requestHeadTransition", []) }
        function requestTailTransition() { note("requestTailTransition", []) }
        function requestAddSliceAt(ms) { note("requestAddSliceAt", [ms]) }
        property var trimEdges: []
        property int scrollPolicy: 0
        function isInsertionAtMainTrimEdge(ms) { return trimEdges.indexOf(ms) >= 0 }
        property string handleIcon: ""
        function mainTrackHandleIconBasename(id, left) { return handleIcon }
        function beginTrim(id) { note("beginTrim", [id]) }
        function trimSliceLeft(ms) { note("trimSliceLeft", [ms]) }
        function trimSliceRight(ms) { note("trimSliceRight", [ms]) }
        function endTrim(snap, left) { note("endTrim", [snap, left]) }
        function setTrimHandleDragging(on) { note("setTrimHandleDragging", [on]) }
        function resolveDragTargetLane() { return 1 }
        function resolveDragDropMode() { return "gapFit" }
    }

    // A track row as the timeline view offers it.
    Item {
        id: row
        y: 20
        width: 1000
        height: 60
        property int itemCount: 3
        property int laneCount: 3
        property bool expandedDisplay: false
        property string trackUuid: "video-1"
    }

    // A timeline flickable around a row, for the viewport report and the trim follow.
    Flickable {
        id: flick
        objectName: "timelineFlick"
        x: 100
        y: 120
        width: 600
        height: 60
        contentWidth: 3000
        contentHeight: 60
        contentX: 500
        property bool _trimHandleDragging: false
        Item {
            id: flickRow
            width: 3000
            height: 60
            property int itemCount: 3
            property int laneCount: 2
            property bool expandedDisplay: true
            property string trackUuid: "video-1"
        }
    }

    Component {
        id: clipComponent
        ClipDelegate {
            index: 0
            model: ({"id": "A"})
            startMs: 2000
            durationMs: 3000
            assetPath: "/media/abcd1234.mp4"
            mediaBeginUs: 0
            mediaEndUs: 3000000
            isReverse: false
            selected: false
            trim: false
            subLaneIndex: 0
            mediaType: "Video"
            concurrentCount: 1
            timelineVM: vm
        }
    }

    TestCase {
        name: "ClipDelegate"
        when: windowShown

        function make(props) {
            const clip = createTemporaryObject(clipComponent, row, props || {})
            verify(clip)
            return clip
        }

        function init() {
            vm.calls = []
            vm.pxPerMs = 0.1
            vm.draggingSliceId = ""
            vm.draggingKind = ""
            vm.draggingDxPx = 0
            vm.playheadOccupyingVideoClipIds = []
            vm.playheadOnMainLaneClip = false
            vm.cardSlots = {}
            vm.junctionRight = ""
            vm.lastSlice = false
            vm.firstSlice = false
            vm.trimEdges = []
            vm.handleIcon = ""
            row.expandedDisplay = false
            EditorSession.selectedClipId = ""
            EditorSession.trimClipId = ""
            EditorSession.pipSliceIds = []
        }

        function names() { return vm.calls.map(function (c) { return c[0] }) }

        function test_sliceStatePrecedence() {
            const clip = make({"trim": true})
            compare(clip.sliceState, "trim")
            vm.draggingSliceId = "A"
            compare(clip.sliceState, "dragging", "a drag wins over trim mode")
            vm.draggingSliceId = ""
            compare(clip.sliceState, "trim")
            const other = make({"model": {"id": "B"}})
            compare(other.sliceState, "inactive")
            vm.playheadOccupyingVideoClipIds = ["B"]
            vm.playheadOnMainLaneClip = true
            compare(other.sliceState, "selected", "the playhead selects while nothing else is")
            EditorSession.selectedClipId = "music-1"
            compare(other.sliceState, "inactive")
            EditorSession.selectedClipId = ""
            EditorSession.pipSliceIds = ["pip-1"]
            vm.playheadOccupyingVideoClipIds = ["pip-1"]
            const pip = make({"model": {"id": "pip-1"}, "useMainTrackLayout": false})
            compare(pip.sliceState, "inactive", "overlay clips never take the playhead's selection")
            compare(pip._accentColor, Theme.timelineClipSelectedPhoto)
            compare(clip._accentColor, Theme.timelineClipSelected)
            compare(make({"mediaType": "Mosaic"})._noRealMedia, true)
        }

        function test_geometry_data() {
            return [
                {tag: "time-proportional", props: {}, kind: "", x: 200, y: 0, w: 300, h: 40},
                {tag: "shared pixel edge", props: {"startMs": 1010, "durationMs": 1003}, kind: "", x: 101, x15: 101.3333,
                 y: 0, w: 100, h: 40},
                {tag: "card slot 3", props: {}, kind: "video", slots: {"A": 3}, x: 123, y: 0, w: 40, h: 40},
                {tag: "sliver", props: {"startMs": 1010, "durationMs": 3}, kind: "", x: 101, x15: 101.3333, y: 0, w: 1,
                 h: 40},
                {tag: "overlay folded alone", props: {"useMainTrackLayout": false, "subLaneIndex": 1}, kind: "",
                 x: 200, y: 0, w: 300, h: 20},
                {tag: "overlay folded of two", props: {"useMainTrackLayout": false, "subLaneIndex": 1, "concurrentCount": 2},
                 kind: "", x: 200, y: 0, w: 300, h: 9},
                {tag: "overlay expanded lane 1 of 3", props: {"useMainTrackLayout": false, "subLaneIndex": 1},
                 expanded: true, kind: "", x: 200, y: 22, w: 300, h: 20},
                {tag: "overlay expanded lane 0 of 3", props: {"useMainTrackLayout": false, "subLaneIndex": 0},
                 expanded: true, kind: "", x: 200, y: 44, w: 300, h: 20},
            ]
        }

        function test_geometry(data) {
            row.expandedDisplay = data.expanded === true
            vm.cardSlots = data.slots || {}
            vm.draggingKind = data.kind
            const clip = make(data.props)
            // Edges fall on physical pixels: at a ratio of 1.5 (the ui.qml.dpr150
            // run) 151.5 physical pixels become 152, i.e. 101.3333 logical.
            const x = Screen.devicePixelRatio === 1.5 && data.x15 !== undefined ? data.x15 : data.x
            fuzzyCompare(clip.x, x, 0.001)
            compare(clip.y, data.y)
            compare(clip.width, data.w)
            compare(clip.height, data.h)
            verify(clip.visible)
        }

        function test_hiddenFoldedLaneAndBodyClip() {
            compare(make({"useMainTrackLayout": false, "subLaneIndex": 3}).visible, false)
            const early = make({"startMs": -300, "durationMs": 1000})
            compare(early._bodyClipLeftPx, 30)
            compare(early._bodyClipWidth, 70)
            const late = make({"startMs": 9900, "durationMs": 200})
            compare(late._bodyClipRightPx, 10)
            const pip = make({"useMainTrackLayout": false})
            fuzzyCompare(pip._pipThumbInset, 2.6667, 0.001)
        }

        function test_clickSelectsAndSeeksAtThePressPoint() {
            const clip = make()
            mouseClick(clip, 150, 20)
            compare(vm.calls.length, 1)
            compare(vm.calls[0][0], "selectClipAt")
            compare(vm.calls[0][1], "A")
            compare(vm.calls[0][2], 3500)
        }

        function test_seamClicks_data() {
            return [
                {tag: "right seam, junction", x: 295, junction: "B", last: false, first: false,
                 call: ["requestTransitionAt", "B"]},
                {tag: "right seam, last clip", x: 295, junction: "", last: true, first: false,
                 call: ["requestTailTransition"]},
                {tag: "right seam, add", x: 295, junction: "", last: false, first: false,
                 call: ["requestAddSliceAt", 5000]},
                {tag: "left seam, first clip", x: 3, junction: "", last: false, first: true,
                 call: ["requestHeadTransition"]},
                {tag: "left seam, add", x: 3, junction: "", last: false, first: false,
                 call: ["requestAddSliceAt", 2000]},
            ]
        }

        function test_seamClicks(data) {
            vm.junctionRight = data.junction
            vm.lastSlice = data.last
            vm.firstSlice = data.first
            const clip = make()
            mouseClick(clip, data.x, 20)
            compare(vm.calls.length, 1)
            compare(vm.calls[0], data.call)
        }

        function test_seamIsAnOrdinaryClickInTrimMode() {
            const clip = make({"trim": true})
            mouseClick(clip, 295, 20)
            compare(names(), ["selectClipAt"])
        }

        function test_holdDragAndDropAsACard() {
            vm.cardSlots = {"A": 1}
            const clip = make()
            EditorSession.trimClipId = "Z"
            mousePress(clip, 100, 20)
            wait(260)
            compare(EditorSession.trimClipId, "", "the hold ends trim mode")
            compare(vm.calls[0], ["beginMoveSlice", "A", 0])
            compare(clip._cardMode, true)
            compare(clip.sliceState, "dragging")
            compare(clip.opacity, 0.5)
            // The card sits on slot 1 (x 41); the pointer moves 100 px left,
            // which the row clamps to the row's start.
            mouseMove(clip, 0, 20)
            const update = vm.calls[vm.calls.length - 1]
            compare(update[0], "updateMoveSlice")
            compare(update[1], -41)
            compare(update[2], 0)
            mouseRelease(clip, 0, 20)
            compare(vm.calls[vm.calls.length - 1], ["endMoveSlice", true, 0])
            compare(clip._cardMode, false)
        }

        function test_quickSwipeIsNoDragAndAnInactiveOverlayNeedsAClickFirst() {
            const clip = make()
            mousePress(clip, 100, 20)
            mouseMove(clip, 110, 20)
            wait(260)
            mouseRelease(clip, 110, 20)
            compare(names(), ["selectClipAt"])
            vm.calls = []
            EditorSession.pipSliceIds = ["pip-2"]
            const pip = make({"model": {"id": "pip-2"}, "useMainTrackLayout": false})
            mousePress(pip, 100, 10)
            wait(260)
            mouseRelease(pip, 100, 10)
            compare(names(), ["selectClipAt"])
        }

        function test_selectedOverlayStartsOnTheSlopAndDropsOnTheResolvedLane() {
            EditorSession.pipSliceIds = ["pip-3"]
            const pip = make({"model": {"id": "pip-3"}, "useMainTrackLayout": false, "selected": true})
            mousePress(pip, 100, 10)
            mouseMove(pip, 106, 10)
            compare(names(), ["beginMoveSlice", "updateMoveSlice"])
            compare(vm.calls[1][1], 6)
            mouseRelease(pip, 106, 10)
            compare(vm.calls[vm.calls.length - 1][0], "endMoveSlice")
            compare(vm.calls[vm.calls.length - 1][1], true)
        }

        function handleOf(clip, left) {
            return findChild(clip, left ? "trimLeftHandle" : "trimRightHandle")
        }

        function test_edgeDragGivesTheTrimCalls() {
            vm.pxPerMs = 0.041
            const clip = make({"trim": true})
            const right = handleOf(clip, false)
            verify(right.visible)
            compare(right.width, 14)
            mousePress(right, 7, right.height / 2)
            mouseMove(right, 17, right.height / 2)
            mouseMove(right, -3, right.height / 2)
            mouseRelease(right, -3, right.height / 2)
            compare(vm.calls, [["setTrimHandleDragging", true], ["beginTrim", "A"], ["trimSliceRight", 243],
                               ["trimSliceRight", -243], ["endTrim", true, false], ["setTrimHandleDragging", false]])
        }

        function test_aTrimEndsOnceWhenTrimModeGoesMidDrag() {
            const clip = make({"trim": true})
            const left = handleOf(clip, true)
            mousePress(left, 7, left.height / 2)
            clip.trim = false
            mouseRelease(left, 7, left.height / 2)
            const ends = vm.calls.filter(function (c) { return c[0] === "endTrim" })
            compare(ends, [["endTrim", false, true]], "kept as one edit, without the playhead snap")
            compare(vm.calls[vm.calls.length - 1], ["setTrimHandleDragging", false])
        }

        function test_handleVisibility() {
            const main = make()
            verify(handleOf(main, true).visible)
            compare(handleOf(main, true).width, 24, "a junction handle outside trim mode")
            EditorSession.pipSliceIds = ["pip-4"]
            const pip = make({"model": {"id": "pip-4"}, "useMainTrackLayout": false})
            verify(!handleOf(pip, true).visible, "an inactive overlay clip offers no handles")
            pip.selected = true
            verify(handleOf(pip, true).visible)
            compare(handleOf(pip, true).width, 14, "overlay handles are always pills")
            EditorSession.trimClipId = "Z"
            vm.trimEdges = [2000]
            const neighbour = make()
            verify(!handleOf(neighbour, true).visible, "a '+' on the trim clip's edge gives way")
            verify(handleOf(neighbour, false).visible)
            vm.draggingKind = "video"
            verify(!handleOf(main, false).visible, "no handles on cards")
        }

        function test_junctionHandleClicks() {
            vm.junctionRight = "B"
            const clip = make()
            mouseClick(handleOf(clip, false), 12, 12)
            compare(vm.calls, [["requestTransitionAt", "B"]])
            vm.calls = []
            vm.junctionRight = ""
            vm.firstSlice = true
            mouseClick(handleOf(clip, true), 12, 12)
            compare(vm.calls, [["requestHeadTransition"]])
        }

        // A junction that holds a transition shows its picture on the main
        // track, a drawn SVG or PNG marker per kind of transition.
        function test_junctionShowsTheTransitionPicture_data() {
            return [
                { tag: "dissolve (svg)", icon: "small_dissolve.svg" },
                { tag: "spin (png)", icon: "small_spin_left.png" },
                { tag: "wipe (svg)", icon: "small_wipe_from_top.svg" },
                { tag: "shake (png)", icon: "small_shake_to_bottom_right.png" },
            ]
        }

        function test_junctionShowsTheTransitionPicture(data) {
            vm.junctionRight = "B"
            vm.handleIcon = data.icon
            const clip = make()
            const picture = findChild(handleOf(clip, false), "transitionImage")
            verify(picture)
            verify(picture.visible)
            tryCompare(picture, "status", Image.Ready, 5000, String(picture.source))
            verify(picture.implicitWidth > 0)
        }

        function test_badgeTexts() {
            const clip = make()
            const cases = [[0, "0.00"], [5, "0.01"], [125, "0.13"], [1005, "1.00"], [1500, "1.50"], [59999, "60.00"],
                           [65432, "65.43"], [3600000, "3600.00"]]
            for (const c of cases)
                compare(clip._durationText(c[0]), c[1], "duration " + c[0])
            const speeds = [[2, "2x"], [10, "10x"], [0.5, "0.5x"], [1.5, "1.5x"], [0.25, "0.3x"], [0.75, "0.8x"],
                            [1.97, "2.0x"], [0.96, "1.0x"], [1.04, "1.0x"]]
            for (const c of speeds)
                compare(clip._speedText(c[0]), c[1], "speed " + c[0])
        }

        function test_badgeChain() {
            const plain = make({"model": {"id": "A", "speed": 2}})
            const d = findChild(plain, "durationBadge")
            verify(d.visible)
            compare(d.x, 4)
            compare(d.y, 25)
            const speed = findChild(plain, "speedBadge")
            verify(speed.visible)
            compare(speed.x, d.x + d.width + 3)
            // An untouched custom curve shows neither tag nor speed; the voice badge moves up.
            const curve = make({"model": {"id": "A", "speed": 2, "curveSpeedPresetType": 1,
                                          "curveMatchesFactoryDefault": true, "hasVoiceEffect": true}})
            verify(!findChild(curve, "speedBadge").visible)
            verify(!findChild(curve, "curveSpeedTag").visible)
            const voice = findChild(curve, "voiceEffectBadge")
            verify(voice.visible)
            const cd = findChild(curve, "durationBadge")
            compare(voice.x, cd.x + cd.width + 3)
            verify(findChild(make({"model": {"id": "A", "curveSpeedPresetType": 3}}), "curveSpeedTag").visible)
            // Too narrow for the duration badge: no badge at all.
            const narrow = make({"durationMs": 100, "isReverse": true})
            verify(!findChild(narrow, "durationBadge").visible)
            verify(!findChild(narrow, "reverseBadge").visible)
            EditorSession.trimClipId = "Z"
            compare(d.opacity, 0.4, "another clip in trim mode dims the badges")
        }

        function test_chromeByLaneAndState() {
            const main = make({"trim": true})
            verify(findChild(main, "outerTrimFrame").visible)
            compare(findChild(main, "outerTrimFrame").x, -5)
            verify(findChild(main, "innerTrimFrame").visible)
            verify(!findChild(main, "selectionFrame").visible)
            main.trim = false
            main.selected = true
            verify(findChild(main, "selectionFrame").visible)
            vm.draggingKind = "video"
            verify(!findChild(main, "selectionFrame").visible, "no frame in card mode")
            vm.draggingKind = ""
            EditorSession.pipSliceIds = ["pip-5"]
            const pip = make({"model": {"id": "pip-5"}, "useMainTrackLayout": false, "selected": true})
            const frame = findChild(pip, "pipSelectionFrame")
            verify(frame.visible)
            compare(frame.x, -7, "reaches the pills")
            verify(!findChild(pip, "selectionFrame").visible)
        }

        function test_bodyLayersByMediaAndLane() {
            const blank = make({"mediaType": "Blank"})
            verify(findChild(blank, "blankCheckerboard").visible)
            verify(!findChild(blank, "thumbStrip").visible)
            verify(!findChild(blank, "durationBadge").visible)
            const mosaic = make({"mediaType": "Mosaic"})
            compare(findChild(mosaic, "mosaicIconTile").width, 16)
            verify(!findChild(mosaic, "atlasBusyOverlay").visible)
            const video = make()
            verify(findChild(video, "atlasBusyOverlay").visible, "a missing atlas spins")
            compare(findChild(video, "heroPlaceholder").visible, false, "no hero known yet")
            EditorSession.pipSliceIds = ["pip-6"]
            const pip = make({"model": {"id": "pip-6"}, "useMainTrackLayout": false})
            const label = findChild(pip, "pipDurationLabel")
            verify(label.visible)
            fuzzyCompare(label.x, 2.6667 + 14.6667 + 4, 0.001)
            compare(label.text, "3.00")
            verify(!findChild(pip, "thumbStrip").visible, "overlay lanes show one thumbnail, no strip")
            vm.draggingKind = "video"
            compare(findChild(video, "body").border.width, 2, "a card's accent border")
        }

        function test_hitMaskReachesTheHandles() {
            const clip = make()
            verify(clip.contains(Qt.point(-20, 20)))
            verify(!clip.contains(Qt.point(-25, 20)))
            verify(clip.contains(Qt.point(clip.width + 20, 20)))
        }

        function test_overlayDragReportsItsViewportAndDropsOnTheResolvedLane() {
            EditorSession.pipSliceIds = ["pip-7"]
            const pip = createTemporaryObject(clipComponent, flickRow,
                {"model": {"id": "pip-7"}, "useMainTrackLayout": false, "selected": true, "startMs": 6000})
            mousePress(pip, 50, 10)
            mouseMove(pip, 40, 10)
            const report = vm.calls.filter(function (c) { return c[0] === "setDragViewport" })
            compare(report.length, 1)
            // The clip starts at content x 600, the viewport at 500: the pointer
            // is 140 px into a 600 px wide viewport.
            compare(report[0][1], 140)
            compare(report[0][2], 600)
            vm.autoScrollPulsed(-5) // the view scrolled left: the press point follows
            compare(findChild(pip, "dragArea")._pressSceneX, flick.x + 600 - 500 + 50 + 5)
            mouseRelease(pip, 40, 10)
            compare(vm.calls[vm.calls.length - 1][0], "endMoveSlice")
        }

        function test_trimFollowScrollsNearTheViewportEdge() {
            vm.pxPerMs = 0.1
            const clip = createTemporaryObject(clipComponent, flickRow, {"trim": true, "startMs": 5300})
            // The clip starts at content x 530, 30 px inside the viewport's left edge.
            const left = findChild(clip, "trimLeftHandle")
            mousePress(left, 7, left.height / 2)
            compare(flick._trimHandleDragging, true)
            tryVerify(function () { return flick.contentX < 500 }, 1000, "the view follows the dragged edge")
            const steps = vm.calls.filter(function (c) { return c[0] === "trimSliceLeft" })
            verify(steps.length > 0)
            compare(steps[0][1], -240, "24 px left at 0.1 px/ms")
            mouseRelease(left, 7, left.height / 2)
            compare(flick._trimHandleDragging, false)
            flick.contentX = 500
        }

        function test_aDelegateDestroyedMidMoveEndsTheMoveOnce() {
            const clip = make()
            mousePress(clip, 100, 20)
            wait(260)
            compare(vm.draggingSliceId, "A")
            clip.destroy()
            wait(0)
            const ends = vm.calls.filter(function (c) { return c[0] === "endMoveSlice" })
            compare(ends.length, 1)
            compare(ends[0][1], false)
        }

        // ---- Keyframe markers drawn by the delegate itself

        readonly property var keys: [{"timeMs": 0, "isCurve": false, "isBoundary": true},
                                     {"timeMs": 1000, "isCurve": true, "isBoundary": false},
                                     {"timeMs": 2000, "isCurve": false, "isBoundary": false}]

        function markers(clip) {
            const out = []
            for (let i = 0; i < clip.children.length; ++i)
                if (clip.children[i].objectName === "keyframeMarker")
                    out.push(clip.children[i])
            return out.sort(function (a, b) { return a.timeMs - b.timeMs })
        }

        function test_mainTrackKeyframeMarkers_data() {
            return [
                {tag: "main lane, idle: dots even under the playhead", playhead: 3000, dot: true},
                {tag: "main lane, selected: 20 x 24 icons", selected: true, w: 20, h: 24, nudge: 1},
                {tag: "main lane, selected, playhead on it: filled big box", selected: true, playhead: 3000,
                 w: 20, h: 24, nudge: 1, filled: true, canvasW: 25, canvasH: 29},
                {tag: "main lane, trim alone fills too", trim: true, playhead: 3000, w: 20, h: 24, nudge: 1,
                 filled: true, canvasW: 25, canvasH: 29},
                {tag: "main lane, only the playhead selects: dots", playheadSelects: true, playhead: 3000, dot: true},
                {tag: "folded overlay: dots", pip: true, dot: true},
                {tag: "folded overlay, filled: an icon in its own box", pip: true, selected: true, playhead: 3000,
                 w: 16, h: 20, nudge: 0, filled: true, canvasW: 16, canvasH: 20},
                {tag: "expanded overlay: 16 x 20", pip: true, expanded: true, w: 16, h: 20, nudge: 0}
            ]
        }

        function test_mainTrackKeyframeMarkers(data) {
            row.expandedDisplay = !!data.expanded
            EditorSession.playheadMs = data.playhead === undefined ? 0 : data.playhead
            if (data.playheadSelects) {
                vm.playheadOccupyingVideoClipIds = ["A"]
                vm.playheadOnMainLaneClip = true
            }
            const clip = make({"model": {"id": "A", "keyframes": keys}, "selected": !!data.selected,
                               "trim": !!data.trim, "useMainTrackLayout": !data.pip})
            if (data.playheadSelects)
                compare(clip.sliceState, "selected")
            const m = markers(clip)
            compare(m.length, 3)
            const mid = m[1]
            compare(mid.z, 0.5)
            compare(mid._filled, !!data.filled)
            const dot = clip._snap(3)
            if (data.dot) {
                compare([mid.width, mid.height], [dot, dot])
                compare(mid.y, clip._snap(Math.max(0, clip.height - dot - 1)))
            } else {
                compare([mid.width, mid.height], [clip._snap(data.w), clip._snap(data.h)])
                compare(mid.y, clip._snap((clip.height - mid.height) / 2 + data.nudge))
                const canvas = findChild(mid, "markerCanvas")
                compare([canvas.width, canvas.height], [clip._snap(data.canvasW || data.w), clip._snap(data.canvasH || data.h)])
                if (data.canvasW === 25)
                    compare([canvas.x, canvas.y], [clip._snap(-2.5), clip._snap(-0.5)], "a curve keyframe's box")
            }
            compare(mid.x, clip._snap(100 - mid.width / 2))
            EditorSession.playheadMs = 0
        }

        function test_keyframeMarkersLeaveWithCardsAndBlanks() {
            const clip = make({"model": {"id": "A", "keyframes": keys}})
            compare(markers(clip).length, 3)
            vm.draggingKind = "video"
            vm.draggingSliceId = "B"
            compare(markers(clip).length, 0, "cards carry no markers")
            vm.draggingKind = ""
            vm.draggingSliceId = ""
            compare(markers(clip).length, 3, "they come back when the cards go")
            compare(markers(make({"model": {"id": "C", "keyframes": keys}, "mediaType": "Blank"})).length, 0)
            compare(markers(make({"model": {"id": "D", "keyframes": keys}, "mediaType": "Mosaic"})).length, 3)
        }

        function test_keyframeMarkersDimWhileAnotherClipTrims() {
            const clip = make({"model": {"id": "A", "keyframes": keys}, "selected": true})
            EditorSession.trimClipId = "B"
            tryCompare(markers(clip)[1], "opacity", 0.4)
            EditorSession.trimClipId = ""
            tryCompare(markers(clip)[1], "opacity", 1)
        }

        function test_keyframeMarkersWithoutScaleSitAtTheLeftEdge() {
            vm.pxPerMs = 0
            const clip = make({"model": {"id": "A", "keyframes": keys}, "selected": true})
            for (const m of markers(clip))
                compare(m.x, 0)
        }

        function test_keyframeClickSeeksAndEntersTrim() {
            EditorSession.setPlaybackAttached(true)
            EditorSession.fakePlayback().clearSeeks()
            const duration = EditorSession.projectDurationMs
            EditorSession.projectDurationMs = 100000
            const clip = make({"model": {"id": "A", "keyframes": keys}, "selected": true})
            const mid = markers(clip)[1]
            mouseClick(mid, mid.width / 2, mid.height / 2)
            compare(EditorSession.fakePlayback().seeks, [3000])
            compare(EditorSession.trimClipId, "A")
            compare(names().indexOf("selectClipAt"), -1, "the press never reached the body")
            EditorSession.setPlaybackAttached(false)
            EditorSession.projectDurationMs = duration
        }

        // ---- The atlas key while an import copies the asset

        function test_provisionalAtlasKeyDuringAnImport() {
            const clip = make({"model": {"id": "A"}})
            compare(clip._assetHash, "abcd1234", "the file's stem")
            EditorSession.setPendingAssetHash("A", "first-slice-uuid")
            compare(clip._assetHash, "first-slice-uuid", "the build under the provisional key")
            EditorSession.setPendingAssetHash("B", "other")
            compare(clip._assetHash, "first-slice-uuid", "another slice's key is not ours")
            clip.assetPath = "/project/assets/feedbeef.mp4"
            EditorSession.setPendingAssetHash("A", "")
            compare(clip._assetHash, "feedbeef", "the copy landed: its content hash")
            EditorSession.setPendingAssetHash("B", "")
            // A delegate made while the copy is pending starts on the provisional key.
            EditorSession.setPendingAssetHash("E", "first-slice-uuid")
            const e = make({"model": {"id": "E"}})
            compare(e._assetHash, "first-slice-uuid")
            EditorSession.setPendingAssetHash("E", "")
        }
    }
}
