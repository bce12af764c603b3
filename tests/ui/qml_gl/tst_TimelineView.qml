import QtQuick
import QtTest
import JX

// The timeline view over a real session on a generated 10 s project: the
// document keys, imports and drops, the snapped scroll position, Ctrl+wheel
// zoom, the scrub bracket of a drag, the row stack and its heights.
Item {
    id: host
    width: 1000
    height: 400

    TestCase {
        id: tc
        name: "TimelineView"
        when: windowShown

        property var fixture: null
        property var view: null
        property var editor: null

        // The editor view model's import calls, recorded in order.
        Component {
            id: recordingEditor
            QtObject {
                property var calls: []
                signal importTypeMismatch(string title, string message)
                function _add(c) {
                    calls = calls.concat([c]);
                }
                function videoAndImageFileFilter() {
                    return "Video & Image Files (*.mp4 *.png)";
                }
                function importBatchToMainTrack(paths, ms) {
                    _add({
                            "f": "batch",
                            "paths": paths,
                            "ms": ms
                        });
                }
                function importVideoOrPhotoFileToTrack(path, track, ms, fromDrag) {
                    _add({
                            "f": "videoOrPhoto",
                            "paths": [path],
                            "track": track,
                            "ms": ms
                        });
                }
                function importPhotoFileToTrack(path, track, ms, fromDrag) {
                    _add({
                            "f": "photo",
                            "paths": [path],
                            "track": track,
                            "ms": ms
                        });
                }
                function importPipImageFilesToTrack(paths, track, ms) {
                    _add({
                            "f": "pipImages",
                            "paths": paths,
                            "track": track,
                            "ms": ms
                        });
                }
                function importPipVideoFilesToTrack(paths, track, ms) {
                    _add({
                            "f": "pipVideos",
                            "paths": paths,
                            "track": track,
                            "ms": ms
                        });
                }
                function importMusicFileAtTime(path, ms, name) {
                    _add({
                            "f": "music",
                            "paths": [path],
                            "ms": ms,
                            "name": name
                        });
                }
                function importMusicFilesAtTime(paths, ms) {
                    _add({
                            "f": "musics",
                            "paths": paths,
                            "ms": ms
                        });
                }
                function importSubtitleFileToTrack(path, track, ms, fromDrag) {
                    _add({
                            "f": "subtitle",
                            "paths": [path],
                            "track": track,
                            "ms": ms
                        });
                }
                function insertTitleTemplateToTrackAtTime(key, track, ms) {
                    _add({
                            "f": "template",
                            "key": key,
                            "track": track,
                            "ms": ms
                        });
                }
            }
        }

        Component {
            id: controlBar
            QtObject {
                property bool musicTrackVisible: true
                property bool textTrackVisible: true
                property bool photoTrackVisible: true
                property bool projectPlaying: false
                property real minScale: 0.000001
                property real maxScale: 50
                property real projectPlayheadMs: 0
            }
        }

        Component {
            id: dragSource
            Item {
                width: 1
                height: 1
                Drag.hotSpot.x: 0
                Drag.hotSpot.y: 0
            }
        }

        function makeView(width) {
            fixture = viewModels.newTimelineFixture();
            verify(fixture.ready, "the 10 s fixture project was generated");
            compare(fixture.durationMs, 10000);
            EditorSession.projectDurationMs = fixture.durationMs;
            EditorSession.hasProject = true;
            EditorSession.playheadMs = 0;
            EditorSession.setPlaybackAttached(true);
            EditorSession.fakePlayback().clearSeeks();
            editor = recordingEditor.createObject(tc);
            const component = Qt.createComponent("qrc:/qt/qml/JX/TimelineView.qml");
            compare(component.status, Component.Ready, component.errorString());
            view = component.createObject(host, {
                    "editorVM": editor,
                    "timelineVM": fixture.timelineVM,
                    "controlBarVM": controlBar.createObject(tc),
                    "toolbarVM": null,
                    "clipListModel": fixture.clipListModel,
                    "photoListModel": fixture.photoListModel,
                    "musicListModel": null,
                    "replaceTrimVM": null,
                    "width": width === undefined ? 1000 : width
                });
            verify(view !== null);
            const v = view;
            v.height = Qt.binding(() => v.contentHeight);
            verify(waitForRendering(view));
            return view;
        }

        function cleanup() {
            if (view)
                view.destroy();
            view = null;
            editor = null;
            fixture = null;
            EditorSession.hasProject = false;
            EditorSession.projectDurationMs = 0;
            EditorSession.playheadMs = 0;
            EditorSession.setPlaybackAttached(false);
            const tracker = EditorSession.tracker();
            while (tracker.active)
                tracker.finishItem(true);
            wait(0);
        }

        function flickOf() {
            return findChild(view, "timelineFlick");
        }

        function fileUrl(name) {
            return "file://" + fixture.folder + "/" + name;
        }

        // Every shown row of the stack, top to bottom.
        function rowsOf() {
            const tracks = findChild(view, "timelineTracks");
            const rows = [];
            for (let i = 0; i < tracks.children.length; ++i) {
                const r = tracks.children[i];
                if (r.objectName.endsWith("Row") || r.objectName === "mainVideoAudioRow")
                    rows.push(r);
            }
            rows.sort((a, b) => a.y - b.y);
            return rows;
        }

        // An in-app drag carrying `keys`, dropped at (x, y) of `target`.
        function dropKeysOn(target, x, y, keys) {
            const p = target.mapToItem(host, x, y);
            const src = dragSource.createObject(host, {
                    "x": p.x,
                    "y": p.y
                });
            src.Drag.keys = keys;
            src.Drag.active = true;
            const action = src.Drag.drop();
            src.Drag.active = false;
            src.destroy();
            return action;
        }

        // ---- Reachability

        function test_editorPageShowsTheTimelineFromMainsViewModels() {
            fixture = viewModels.newTimelineFixture();
            verify(fixture.ready);
            EditorSession.projectDurationMs = fixture.durationMs;
            const names = ["homeVM", "accountVM", "appPreferences", "editorVM", "previewVM", "timelineVM",
                "clipListModel", "musicListModel", "photoListModel", "resourceVM", "toolbarVM", "controlBarVM",
                "inspectorVM", "fadePanelVM", "recordPanelVM", "transitionPanelVM", "autoCaptionVM", "trimPanelVM",
                "replaceTrimVM", "fxPanelVM", "zoomPanelVM", "cutoutPanelVM", "asyncTaskListModel",
                "elementColorPanelVM", "cropVM"];
            const props = { shellVM: viewModels.newShellViewModel() };
            for (const n of names)
                props[n] = null;
            props.timelineVM = fixture.timelineVM;
            props.clipListModel = fixture.clipListModel;
            props.photoListModel = fixture.photoListModel;
            props.controlBarVM = controlBar.createObject(tc);
            const component = Qt.createComponent("qrc:/qt/qml/JX/Main.qml");
            compare(component.status, Component.Ready, component.errorString());
            const win = component.createObject(null, props);
            verify(win !== null);
            props.shellVM.navigateTo("editor");
            tryVerify(() => findChild(win.contentItem, "timelineView") !== null);
            const shown = findChild(win.contentItem, "timelineView");
            verify(shown.height >= shown.collapsedContentHeight, "the root layout gives the timeline at least its folded height");
            const main = findChild(shown, "mainVideoRow");
            compare(main.itemCount, 2, "the two main clips of the project");
            win.destroy();
            wait(0);
        }

        // ---- Document keys
        function test_documentKeysSeekToTheStartAndTheLastMillisecond() {
            makeView();
            const seeks = EditorSession.fakePlayback();
            keyClick(Qt.Key_End, Qt.ControlModifier);
            keyClick(Qt.Key_Home, Qt.ControlModifier);
            compare(seeks.seeks, [9999, 0]);
            EditorSession.hasProject = false;
            keyClick(Qt.Key_End, Qt.ControlModifier);
            compare(seeks.seeks.length, 2, "no seek without an open project");
        }

        // ---- Imports
        function test_importDialogAcceptance_data() {
            return [{
                    "tag": "three files for the main track",
                    "track": "",
                    "files": 3,
                    "calls": [{
                            "f": "batch",
                            "n": 3,
                            "track": undefined
                        }]
                }, {
                    "tag": "one file for the main track",
                    "track": "",
                    "files": 1,
                    "calls": [{
                            "f": "videoOrPhoto",
                            "n": 1,
                            "track": ""
                        }]
                }, {
                    "tag": "three files for an overlay track",
                    "track": "video-2",
                    "files": 3,
                    "calls": [{
                            "f": "videoOrPhoto",
                            "n": 1,
                            "track": "video-2"
                        }, {
                            "f": "videoOrPhoto",
                            "n": 1,
                            "track": "video-2"
                        }, {
                            "f": "videoOrPhoto",
                            "n": 1,
                            "track": "video-2"
                        }]
                }];
        }

        function test_importDialogAcceptance(data) {
            makeView();
            view.pendingTrackUuid = data.track;
            view.pendingInsertionMs = 4000;
            const urls = [];
            for (let i = 0; i < data.files; ++i)
                urls.push(fileUrl("clip" + i + ".mp4"));
            view._acceptImport(urls);
            compare(editor.calls.length, data.calls.length);
            let file = 0;
            for (let i = 0; i < data.calls.length; ++i) {
                const c = editor.calls[i], want = data.calls[i];
                compare(c.f, want.f);
                compare(c.paths.length, want.n);
                compare(c.ms, 4000);
                compare(c.track, want.track);
                for (const p of c.paths)
                    compare(p, fixture.folder + "/clip" + (file++) + ".mp4", "dialog order kept");
            }
            view._acceptImport([]);
            compare(editor.calls.length, data.calls.length, "no paths, no call");
        }

        // The header band's cells sit level with their rows, and their
        // clicks become the view's requests.
        function test_trackHeaderCellsSitLevelWithTheRowsAndRoute() {
            makeView();
            const header = findChild(view, "trackHeaderColumn");
            verify(header, "no track header column in the view");
            const videoCell = findChild(header, "videoCell");
            const main = findChild(view, "mainVideoRow");
            verify(videoCell && main);
            tryVerify(() => Math.abs(videoCell.mapToItem(view, 0, videoCell.height / 2).y
                                     - main.mapToItem(view, 0, main.height / 2).y) <= 1,
                      1000, "the main track's cell is level with its row");
            compare(videoCell.height, main.height);
            let texts = [], music = 0;
            view.addTextRequested.connect(uuid => texts.push(uuid));
            view.addMusicRequested.connect(() => ++music);
            header.addTextClicked("");
            header.addMusicClicked();
            compare(texts, [""]);
            compare(music, 1);
        }

        function test_threeFilesDroppedOnTheMainRowMakeOneBatchAtTheSlot() {
            makeView();
            const main = findChild(view, "mainVideoRow");
            const keys = ["text/uri-list", fileUrl("a.mp4"), fileUrl("b.png"), fileUrl("c.mov")];
            // Right half of the first clip (0 to 4 s): the slot after it, 4000 ms.
            const x = (3000 - Number(fixture.timelineVM.mainTrackLeadingOffsetMs)) * fixture.timelineVM.pxPerMs;
            compare(dropKeysOn(main, x, main.height / 2, keys), Qt.CopyAction);
            compare(editor.calls.length, 1);
            compare(editor.calls[0].f, "batch");
            compare(editor.calls[0].paths, [fixture.folder + "/a.mp4", fixture.folder + "/b.png", fixture.folder + "/c.mov"]);
            compare(editor.calls[0].ms, 4000);
        }

        function test_bodyDropRouting_data() {
            const mp4 = ["clip1.mp4", "clip2.mp4", "clip3.mp4"];
            return [{
                    "tag": "three videos over the main row",
                    "row": "mainVideoRow",
                    "files": mp4,
                    "calls": ["batch:3"]
                }, {
                    "tag": "three videos over an overlay row",
                    "row": "pipRow",
                    "files": mp4,
                    "calls": ["pipVideos:3"]
                }, {
                    "tag": "two photos and a video over an overlay row",
                    "row": "pipRow",
                    "files": ["a.png", "b.jpg", "c.mp4"],
                    "calls": ["pipImages:2", "videoOrPhoto:1"]
                }, {
                    "tag": "an audio file over a music row",
                    "row": "audioRow",
                    "files": ["song.mp3"],
                    "calls": ["music:1"]
                }, {
                    "tag": "subtitles over a text row",
                    "row": "subtitleRow",
                    "files": ["a.srt", "b.srt"],
                    "calls": ["subtitle:1", "subtitle:1"]
                }, {
                    "tag": "an audio file over the main row",
                    "row": "mainVideoRow",
                    "files": ["song.mp3"],
                    "calls": [],
                    "alert": "This track only accepts video or image files."
                }, {
                    "tag": "a text file over an overlay row",
                    "row": "pipRow",
                    "files": ["notes.txt"],
                    "calls": [],
                    "alert": "This track only accepts video or image files."
                }, {
                    "tag": "a web link over the main row",
                    "row": "mainVideoRow",
                    "files": [],
                    "links": ["https://example.com/a.mp4"],
                    "calls": [],
                    "alert": "This track only accepts video or image files."
                }];
        }

        function test_bodyDropRouting(data) {
            makeView();
            const row = rowsOf().find(r => r.objectName === data.row);
            const flick = flickOf();
            const p = row.mapToItem(flick, row.width / 4, row.height / 2);
            const urls = data.files.map(f => fileUrl(f)).concat(data.links || []);
            view._routeBodyDrop({
                    "urls": urls,
                    "keys": ["text/uri-list"]
                }, p.x, p.y);
            compare(editor.calls.map(c => c.f + ":" + c.paths.length), data.calls);
            const alert = findChild(view, "typeMismatchDialog");
            compare(alert.opened, data.alert !== undefined, "an unsupported drop says so");
            if (data.alert !== undefined) {
                compare(alert.titleText, "Type Mismatch");
                compare(alert.messageText, data.alert);
                alert.close();
                tryCompare(alert, "visible", false);
            }
        }

        function test_dropDuringAnImportWaitsForIt() {
            makeView();
            const tracker = EditorSession.tracker();
            tracker.beginBatch(1);
            const flick = flickOf();
            const main = findChild(view, "mainVideoRow");
            const p = main.mapToItem(flick, 10, 10);
            view._routeBodyDrop({
                    "urls": [fileUrl("late.mp4")],
                    "keys": ["text/uri-list"]
                }, p.x, p.y);
            view.pendingTrackUuid = "video-1";
            view._acceptImport([fileUrl("dialog.mp4")]);
            compare(editor.calls.length, 0, "nothing starts while an import runs");
            tracker.finishItem(true);
            compare(editor.calls.map(c => c.f), ["batch", "videoOrPhoto"], "queued imports run in order");
        }

        function test_mismatchSignalOpensTheAlert() {
            makeView();
            editor.importTypeMismatch("Type Mismatch", "This track only accepts video or image files.");
            const alert = findChild(view, "typeMismatchDialog");
            verify(alert.opened);
            compare(alert.titleText, "Type Mismatch");
            compare(alert.messageText, "This track only accepts video or image files.");
            alert.close();
        }

        // ---- Viewport
        function test_contentXSnapsToDevicePixels_data() {
            return [{
                    "tag": "ratio 1, 100.3",
                    "dpr": 1,
                    "ms": 1003,
                    "x": 100
                }, {
                    "tag": "ratio 1, 100.5 rounds up",
                    "dpr": 1,
                    "ms": 1005,
                    "x": 101
                }, {
                    "tag": "ratio 1.25, 100.3",
                    "dpr": 1.25,
                    "ms": 1003,
                    "x": 100
                }, {
                    "tag": "ratio 1.25, 100.5",
                    "dpr": 1.25,
                    "ms": 1005,
                    "x": 100.8
                }, {
                    "tag": "ratio 1.25, 100.7",
                    "dpr": 1.25,
                    "ms": 1007,
                    "x": 100.8
                }, {
                    "tag": "ratio 1.25, 0.2",
                    "dpr": 1.25,
                    "ms": 2,
                    "x": 0
                }];
        }

        function test_contentXSnapsToDevicePixels(data) {
            makeView(1001);
            const flick = flickOf();
            fixture.timelineVM.setPxPerMs(0.1);
            view.devicePixelRatio = data.dpr;
            view.sessionPlayheadMs = data.ms;
            compare(view.playheadMs, data.ms);
            fuzzyCompare(flick._rawDesiredContentX, data.ms / 10, 1e-9);
            compare(flick.contentX, data.x);
            // The needle on the odd-width viewport lands on a whole device pixel too.
            const needle = findChild(view, "timelinePlayhead");
            compare(needle.lineX * data.dpr, Math.round(needle.lineX * data.dpr));
            // An auto-scroll pulse keeps the snap.
            flick._applyAutoScroll(0.3);
            compare(flick.contentX * data.dpr, Math.round(flick.contentX * data.dpr));
        }

        function test_twoCtrlWheelNotchesDoubleTheScale() {
            makeView();
            const flick = flickOf();
            const vm = fixture.timelineVM;
            compare(vm.pxPerMs, 0.041);
            mouseWheel(flick, 500, 60, 0, 120, Qt.NoButton, Qt.ControlModifier);
            mouseWheel(flick, 500, 60, 0, 120, Qt.NoButton, Qt.ControlModifier);
            fuzzyCompare(vm.pxPerMs, 0.082, 1e-9);
            mouseWheel(flick, 500, 60, 120, 0, Qt.NoButton, Qt.ControlModifier);
            fuzzyCompare(vm.pxPerMs, 0.082, 1e-9);
            mouseWheel(flick, 500, 60, 0, -120, Qt.NoButton, Qt.ControlModifier);
            fuzzyCompare(vm.pxPerMs, 0.082 / Math.SQRT2, 1e-9);
            // The playhead's time stays under the centre at the new scale.
            compare(flick.contentX, flick._desiredContentX);
        }

        function test_dragScrubsAndEndsWithThePlayheadAtTheCentreTime_data() {
            return [{ tag: "released at rest", coast: false }, { tag: "released moving, then coasting", coast: true }];
        }

        function test_dragScrubsAndEndsWithThePlayheadAtTheCentreTime(data) {
            makeView();
            const flick = flickOf();
            const vm = fixture.timelineVM;
            vm.setPxPerMs(0.1);
            view.sessionPlayheadMs = 5000;
            compare(flick.contentX, 500);
            vm.clearScrubCalls();
            const y = flick.height - 70;
            mousePress(flick, 600, y);
            for (let i = 1; i <= 10; ++i)
                mouseMove(flick, 600 - 20 * i, y, 16);
            // Events carry their own clock: a release 200 ms after the last
            // move makes no flick, one 16 ms after it coasts.
            mouseRelease(flick, 400, y, Qt.LeftButton, Qt.NoModifier, data.coast ? 16 : 200);
            // A coast may begin after the drag's own movement has ended.
            tryVerify(() => !flick.moving && !flick.flicking && !flick.dragging, 5000);
            const calls = vm.scrubCalls;
            compare(calls[0], "begin");
            compare(calls[calls.length - 1], "end");
            const scrubs = calls.filter(c => c.startsWith("scrub:"));
            verify(scrubs.length >= 9, "every step scrubs: " + calls);
            verify(view.playheadMs > 5000, "the content moved left, the playhead later");
            const centreMs = Math.round(flick.contentX / vm.pxPerMs + Number(vm.mainTrackLeadingOffsetMs));
            compare(view.playheadMs, centreMs);
            compare(scrubs[scrubs.length - 1], "scrub:" + centreMs);
            if (!data.coast)
                compare(view.playheadMs, 6600, "200 px at 0.1 px/ms");
            // Settled: the content rests on whole pixels under the playhead.
            compare(flick.contentX, flick._desiredContentX);
        }

        function test_contentPanScrubsBeyondHalfAPixelAndOneMillisecond() {
            makeView();
            const flick = flickOf();
            const vm = fixture.timelineVM;
            vm.setPxPerMs(1);
            view.sessionPlayheadMs = 1000;
            compare(flick.contentX, 1000);
            vm.clearScrubCalls();
            flick.contentX = 1000.3;
            compare(vm.scrubCalls, [], "within half a pixel of the target: no pan");
            flick.contentX = 1000.6;
            compare(vm.scrubCalls, ["begin", "scrub:1000"], "a pan opens a scrub, under 1 ms keeps the playhead");
            wait(0);
            flick.contentX = 1002;
            compare(view.playheadMs, 1002);
            // A session answer during the pan does not pull the playhead back.
            view.sessionPlayheadMs = 1001;
            compare(view.playheadMs, 1002);
            tryCompare(vm.scrubCalls, "length", 5, 1000);
            compare(vm.scrubCalls.slice(2), ["scrub:1002", "scrub:1002", "end"], "150 ms later the pan ends");
        }

        function test_revealBringsTheNearerEndToTheCentreWithoutSeeking() {
            makeView();
            const flick = flickOf();
            const vm = fixture.timelineVM;
            vm.setPxPerMs(0.1);
            view.sessionPlayheadMs = 5000;
            vm.clearScrubCalls();
            flick._revealTimelineRange(8000, 4000);
            compare(flick.contentX, 400, "4000 ms under the centre");
            compare(view.playheadMs, 5000);
            compare(vm.scrubCalls, []);
            // The next accepted playhead change brings the content back.
            view.sessionPlayheadMs = 6000;
            compare(flick._programmaticRevealActive, false);
            compare(flick.contentX, 600);
        }

        // ---- Rows
        function test_rowOrderUuidsAndHeights() {
            makeView();
            const expected = [{
                    "name": "audioRow",
                    "uuid": "audio-0",
                    "kind": "music"
                }, {
                    "name": "audioRow",
                    "uuid": "audio-1",
                    "kind": "music"
                }, {
                    "name": "subtitleRow",
                    "uuid": "text-0",
                    "kind": "text"
                }, {
                    "name": "pipRow",
                    "uuid": "video-3",
                    "kind": "pip"
                }, {
                    "name": "pipRow",
                    "uuid": "video-2",
                    "kind": "pip"
                }, {
                    "name": "pipRow",
                    "uuid": "video-1",
                    "kind": "pip"
                }, {
                    "name": "mainVideoRow",
                    "uuid": "",
                    "kind": "video",
                    "height": 40
                }, {
                    "name": "mainVideoAudioRow",
                    "uuid": "",
                    "kind": ""
                }];
            const rows = rowsOf();
            compare(rows.length, expected.length);
            for (let i = 0; i < rows.length; ++i) {
                compare(rows[i].objectName, expected[i].name, "row " + i);
                compare(rows[i].trackUuid, expected[i].uuid, "row " + i);
                compare(rows[i].rowKind, expected[i].kind, "row " + i);
                compare(rows[i].height, expected[i].height || 20, "row " + i);
            }
            compare(rows[5].laneCount, 2, "the first overlay track has two lanes");
            // Six foldable rows: 140 + 26 * 6.
            compare(view.collapsedContentHeight, 296);
            compare(view.contentHeight, 296);
            compare(findChild(view, "timelineTracks").y, 0, "the rows sit flush with the viewport top");
            fixture.timelineVM.setExpandedTrack("video-1");
            tryCompare(rows[5], "height", 42);
            // The content height follows the row's settle animation: wait for
            // it to land too, not only the row.
            tryVerify(() => Math.abs(view.contentHeight - 318) < 1e-9, 5000, "content height " + view.contentHeight);
            compare(view.collapsedContentHeight, 296, "the folded height ignores the expanded row");
            fixture.timelineVM.setExpandedTrack("");
            tryCompare(rows[5], "height", 20);
            view.controlBarVM.photoTrackVisible = false;
            compare(view.collapsedContentHeight, 218);
            compare(rowsOf().filter(r => r.objectName === "pipRow").length, 0);
        }

        // ---- Main-lane reorder by dragging a clip

        // The main track split into three clips A (0-4 s), B (4-7 s) and C
        // (7-10 s); a clip is pressed in the viewport, held until the lane
        // turns into cards, dragged by dx px and released.
        function test_reorderDropLandsWhereTheCaretShows_data() {
            return [
                { tag: "third clip one card left lands between the first two", from: 2, dx: -41,
                  boundary: 1, order: [0, 2, 1] },
                { tag: "third clip far left lands first", from: 2, dx: -300, boundary: 0, order: [2, 0, 1] },
                { tag: "first clip one card right lands after the second", from: 0, dx: 41, boundary: 2,
                  order: [1, 0, 2] },
                { tag: "first clip far right lands last", from: 0, dx: 400, boundary: 3, order: [1, 2, 0] },
                { tag: "just over half a card right moves one slot", from: 1, dx: 21, boundary: 3,
                  order: [0, 2, 1] },
                { tag: "just under half a card left stays", from: 1, dx: -20, boundary: -1, order: [0, 1, 2] },
            ];
        }

        function test_reorderDropLandsWhereTheCaretShows(data) {
            makeView();
            const vm = fixture.timelineVM;
            verify(fixture.splitMainAt(7000), "the second clip split at 7 s");
            const ids = fixture.mainTrackOrder();
            compare(ids.length, 3);
            const row = findChild(view, "mainVideoRow");
            tryVerify(() => row.itemCount === 3);
            // The pressed clip under the viewport's centre.
            const flick = flickOf();
            vm.setPxPerMs(0.05);
            let clip = null;
            tryVerify(() => {
                clip = null;
                for (let i = 0; i < row.children.length; ++i)
                    if (row.children[i].clipId === ids[data.from])
                        clip = row.children[i];
                return clip !== null && clip.width > 0;
            });
            const clipRect = clip.mapToItem(flick, 0, 0, clip.width, clip.height);
            const left = Math.max(0, clipRect.x), right = Math.min(flick.width, clipRect.x + clipRect.width);
            verify(right - left > 4, "the clip shows in the viewport");
            const press = flick.mapToItem(host, (left + right) / 2, clipRect.y + clipRect.height / 2);
            const heightBefore = view.contentHeight;
            const undoBefore = fixture.undoCount();

            mousePress(host, press.x, press.y);
            tryCompare(vm, "draggingKind", "video", 3000, "holding the clip turns the lane into cards");
            // The picked card stands under the pointer.
            const card = clip.mapToItem(host, clip.width / 2, 0);
            verify(Math.abs(card.x - press.x) <= 1, "card centre " + card.x + ", pointer " + press.x);
            const steps = 8;
            for (let k = 1; k <= steps; ++k)
                mouseMove(host, press.x + Math.round(data.dx * k / steps), press.y, -1, Qt.LeftButton);
            const at = press.x + data.dx;
            compare(row._showRippleInsertCaret, data.boundary >= 0, "caret shown");
            compare(row._showSourcePlaceholder, true, "the source slot is marked");
            if (data.boundary >= 0) {
                compare(row._previewBoundarySlot, data.boundary);
                const caret = findChild(row, "insertCaret");
                const caretX = caret.mapToItem(host, caret.width / 2, 0).x;
                verify(Math.abs(caretX - at) <= 41 || Math.abs(data.dx) > 82,
                       "the caret at " + caretX + " is within a card of the pointer at " + at);
            }
            compare(view.contentHeight, heightBefore, "the timeline keeps its height in card mode");
            const strip = findChild(view, "mainVideoAudioRow");
            verify(strip.visible, "the audio strip keeps its slot");
            tryCompare(strip, "opacity", 0, 2000, "the audio strip fades out");
            mouseRelease(host, at, press.y);
            tryCompare(vm, "draggingSliceId", "");
            const expected = data.order.map(i => ids[i]);
            compare(fixture.mainTrackOrder(), expected);
            compare(fixture.undoCount(), undoBefore + (data.boundary >= 0 ? 1 : 0), "one undo entry per reorder");
        }

        function test_screenshotOfTheWholeTimeline() {
            makeView();
            fixture.timelineVM.setPxPerMs(0.09);
            view.sessionPlayheadMs = 3000;
            verify(waitForRendering(view));
            const shot = grabImage(view);
            shot.save(screenshotDir + "/timeline_view.png");
            // The main row's first clip is drawn under the centred needle.
            const main = findChild(view, "mainVideoRow");
            const p = main.mapToItem(view, 0, main.height / 2);
            const flick = flickOf();
            verify(!Qt.colorEqual(shot.pixel(flick.width / 2 + 20, p.y), Theme.bgPanel), "a clip under the playhead");
        }
    }
}
