import QtQuick
import QtTest
import JX

// What each row kind takes, what a drop becomes, and which URLs are local
// files, on plain {urls, keys} objects as the preview and the tests pass them.
TestCase {
    name: "DropRouter"

    Component {
        id: recordingEditor
        QtObject {
            property var calls: []
            function _add(c) { calls = calls.concat([c]) }
            function importBatchToMainTrack(paths, ms) { _add("batch " + paths.join(",") + " @" + ms) }
            function importVideoOrPhotoFileToTrack(p, t, ms, d) { _add("video " + p + " " + t + " @" + ms) }
            function importPhotoFileToTrack(p, t, ms, d) { _add("photo " + p + " " + t + " @" + ms) }
            function importPipImageFilesToTrack(paths, t, ms) { _add("photos " + paths.join(",") + " " + t + " @" + ms) }
            function importPipVideoFilesToTrack(paths, t, ms) { _add("videos " + paths.join(",") + " " + t + " @" + ms) }
            function importMusicFileAtTime(p, ms, name) { _add("music " + p + " @" + ms + " '" + name + "'") }
            function importMusicFilesAtTime(paths, ms) { _add("musics " + paths.join(",") + " @" + ms) }
            function importSubtitleFileToTrack(p, t, ms, d) { _add("srt " + p + " " + t + " @" + ms) }
            function insertTitleTemplateToTrackAtTime(k, t, ms) { _add("template " + k + " " + t + " @" + ms) }
        }
    }

    readonly property string audioLib: DropRouter.audioClipNameMimeType + "=Rain"

    function test_acceptsByRowKind_data() {
        const files = f => ({ urls: f.map(n => "file:///m/" + n), keys: ["text/uri-list"] })
        const inApp = (f, marker) => ({ keys: ["text/uri-list"].concat(f.map(n => "file:///m/" + n), [marker]) })
        return [
            { tag: "video", drag: files(["a.mp4"]), video: true, pip: true, music: true, text: false },
            { tag: "gif is video only", drag: files(["a.GIF"]), video: true, pip: true, music: false, text: false },
            { tag: "image", drag: files(["a.png"]), video: true, pip: true, music: false, text: false },
            { tag: "audio", drag: files(["a.mp3"]), video: false, pip: false, music: true, text: false },
            { tag: "subtitle", drag: files(["a.srt"]), video: false, pip: false, music: false, text: true },
            { tag: "mixed takes the first fit", drag: files(["a.txt", "b.mp3"]), video: false, pip: false, music: true, text: false },
            { tag: "unknown", drag: files(["a.tif"]), video: false, pip: false, music: false, text: false },
            { tag: "web link", drag: { urls: ["https://example.com/a.mp4"] }, video: false, pip: false, music: false, text: false },
            { tag: "other host", drag: { urls: ["file://server/share/a.mp4"] }, video: false, pip: false, music: false, text: false },
            { tag: "audio library video", drag: inApp(["a.mp4"], audioLib), video: false, pip: false, music: true, text: false },
            { tag: "media library video", drag: inApp(["a.mp4"], DropRouter.mediaTileMimeType), video: true, pip: true, music: false, text: false },
            { tag: "title template", drag: { keys: [DropRouter.titleTemplateMimeType] }, video: false, pip: false, music: false, text: true },
            { tag: "sticker", drag: { keys: [DropRouter.elementTileMimeType, "42"] }, video: false, pip: true, music: false, text: false },
            { tag: "nothing", drag: { keys: [] }, video: false, pip: false, music: false, text: false }
        ]
    }

    function test_acceptsByRowKind(data) {
        compare(DropRouter.acceptsDrag(data.drag, DropRouter.kindVideo), data.video, "video")
        compare(DropRouter.acceptsDrag(data.drag, DropRouter.kindPip), data.pip, "pip")
        compare(DropRouter.acceptsDrag(data.drag, DropRouter.kindMusic), data.music, "music")
        compare(DropRouter.acceptsDrag(data.drag, DropRouter.kindText), data.text, "text")
        compare(DropRouter.acceptsDrag(data.drag, ""), false, "an empty kind takes nothing")
    }

    function test_routing_data() {
        const urls = n => n.map(f => "file:///m/" + f)
        return [
            { tag: "main row: one batch, other files skipped", kind: "video", drop: { urls: urls(["a.mp4", "b.mp3", "c.png"]) },
              calls: ["batch /m/a.mp4,/m/c.png @4000"] },
            { tag: "overlay: photos first, then the video", kind: "pip", drop: { urls: urls(["a.png", "b.mp4", "c.jpg"]) },
              calls: ["photos /m/a.png,/m/c.jpg T @4000", "video /m/b.mp4 T @4000"] },
            { tag: "overlay: one photo", kind: "pip", drop: { urls: urls(["a.png"]) }, calls: ["photo /m/a.png T @4000"] },
            { tag: "overlay: three videos", kind: "pip", drop: { urls: urls(["a.mp4", "b.mov", "c.mkv"]) },
              calls: ["videos /m/a.mp4,/m/b.mov,/m/c.mkv T @4000"] },
            { tag: "music: one library item keeps its name", kind: "music",
              drop: { keys: ["text/uri-list", "file:///m/rain.wav", "application/x-jx-audio-clip-name=Rain"] },
              calls: ["music /m/rain.wav @4000 'Rain'"] },
            { tag: "music: several files, one call", kind: "music", drop: { urls: urls(["a.mp3", "b.mp4"]) },
              calls: ["musics /m/a.mp3,/m/b.mp4 @4000"] },
            { tag: "text: one import per file", kind: "text", drop: { urls: urls(["a.srt", "b.srt"]) },
              calls: ["srt /m/a.srt T @4000", "srt /m/b.srt T @4000"] },
            { tag: "text: a template", kind: "text", drop: { keys: [DropRouter.titleTemplateMimeType, "abc123"] },
              calls: ["template abc123 T @4000"] },
            { tag: "percent-encoded names decode", kind: "video", drop: { urls: ["file:///m/a%20b%23.mp4"] },
              calls: ["batch /m/a b#.mp4 @4000"] },
            { tag: "a web link imports nothing", kind: "video", drop: { urls: ["https://example.com/a.mp4"] }, calls: [] }
        ]
    }

    function test_routing(data) {
        const editor = recordingEditor.createObject(this)
        compare(DropRouter.routeDrop(data.drop, data.kind, "T", editor, 4000), "")
        compare(editor.calls, data.calls)
    }

    function test_defaultTextTileGoesToTheTextPanel() {
        const editor = recordingEditor.createObject(this)
        const textVM = { asked: [], insertDefaultStyleToTrackAtTime: function(style, track, ms) {
            this.asked.push([style, track, ms]); return "new-clip" } }
        const drop = { keys: [DropRouter.titleTemplateMimeType, "default:7"] }
        compare(DropRouter.routeDrop(drop, "text", "T", editor, 1500, textVM), "new-clip")
        compare(textVM.asked, [[7, "T", 1500]])
        compare(DropRouter.routeDrop(drop, "text", "T", editor, 1500), "", "without the panel nothing is inserted")
        compare(editor.calls, [])
    }
}
