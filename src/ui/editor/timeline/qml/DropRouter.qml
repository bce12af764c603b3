pragma Singleton
import QtQuick

// Decides what dropping something on a timeline row does: which row kinds
// take which files and library tiles, and which import call of the editor
// view model a drop becomes. Holds no state. Every function that takes a
// drag or drop also takes any object with a `urls` and/or `keys` list.
QtObject {
    id: router

    readonly property string kindVideo: "video"
    readonly property string kindPip: "pip"
    readonly property string kindMusic: "music"
    readonly property string kindText: "text"

    // The same suffix lists the editor view model checks imports against.
    readonly property var videoExts: [".mp4", ".mov", ".m4v", ".avi", ".mkv", ".webm", ".wmv", ".flv", ".gif",
        ".mpg", ".mpeg", ".f4v", ".rmvb", ".m2v", ".vob", ".mts", ".m2ts", ".m2t", ".ts", ".mxf"]
    readonly property var imageExts: [".jpg", ".jpeg", ".jfif", ".png", ".bmp", ".webp", ".svg", ".svgz", ".heic",
        ".heif", ".tiff", ".avif", ".jxl", ".ico", ".psd", ".cr2", ".cr3", ".arw", ".nef", ".raf", ".rw2", ".dng"]
    // The audio formats, then every video container but ".gif": the sound of
    // a video file may become a music clip.
    readonly property var audioExts: [".mp3", ".wav", ".aac", ".flac", ".ogg", ".m4a", ".caf", ".aiff", ".aif",
        ".wma", ".ac3", ".opus", ".spx", ".wmv", ".mp4", ".mov", ".m4v", ".avi", ".mkv", ".webm", ".flv", ".mpg",
        ".mpeg", ".f4v", ".rmvb", ".m2v", ".vob", ".mts", ".m2ts", ".m2t", ".ts", ".mxf"]
    readonly property var subtitleExts: [".srt"]

    // Marker keys of the in-app drags; their payload travels as further keys.
    readonly property string mediaTileMimeType: "application/x-jx-media-tile"
    readonly property string audioClipNameMimeType: "application/x-jx-audio-clip-name"
    readonly property string titleTemplateMimeType: "application/x-jx-titletemplate"
    readonly property string elementTileMimeType: "application/x-jx-element"

    readonly property string mismatchTitle: "Type Mismatch"

    // What a row of `kind` takes, for the alert shown when a drop fits none.
    function mismatchMessage(kind) {
        if (kind === kindMusic)
            return "This track only accepts audio files or video files with an audio track."
        if (kind === kindText)
            return "This track only accepts subtitle files (srt)."
        return "This track only accepts video or image files."
    }

    function _keys(o) {
        if (!o || !o.keys)
            return []
        return o.keys
    }

    function _ext(url) {
        const s = String(url).toLowerCase()
        const dot = s.lastIndexOf(".")
        return dot < 0 ? "" : s.substring(dot)
    }

    function _hasExt(url, exts) {
        return exts.indexOf(_ext(url)) >= 0
    }

    // The decoded local path of a "file:" URL (no host, or "localhost");
    // an empty string for any other URL. Kept here rather than through the
    // module's path helper: a singleton of the module cannot import it.
    function _urlToPath(url) {
        const s = String(url)
        if (s.substring(0, 5).toLowerCase() !== "file:")
            return ""
        let rest = s.substring(5)
        const cut = rest.search(/[?#]/)
        if (cut >= 0)
            rest = rest.substring(0, cut)
        if (rest.startsWith("//")) {
            const slash = rest.indexOf("/", 2)
            const host = rest.substring(2, slash < 0 ? rest.length : slash)
            if (host !== "" && host.toLowerCase() !== "localhost") {
                console.warn("DropRouter: not a local file:", s)
                return ""
            }
            rest = slash < 0 ? "" : rest.substring(slash)
        }
        try {
            return decodeURIComponent(rest)
        } catch (e) {
            console.warn("DropRouter: malformed file URL:", s)
            return ""
        }
    }

    // A URL that is no local file (a web link) fits no row: it would reach the
    // import calls as an empty path.
    function _allowsForKind(url, kind, fromAudioLibrary, fromMediaLibrary) {
        if (_urlToPath(url) === "")
            return false
        if (kind === kindMusic)
            return !fromMediaLibrary && _hasExt(url, audioExts)
        if (kind === kindText)
            return _hasExt(url, subtitleExts)
        if (kind === kindPip || kind === kindVideo)
            return !fromAudioLibrary && (_hasExt(url, videoExts) || _hasExt(url, imageExts))
        return false
    }

    function _isAudioLibraryDrag(o) {
        const prefix = audioClipNameMimeType + "="
        return _keys(o).some(k => typeof k === "string" && k.startsWith(prefix))
    }

    function _isMediaLibraryDrag(o) {
        return _keys(o).indexOf(mediaTileMimeType) >= 0
    }

    function isTitleTemplateDrag(o) {
        return _keys(o).indexOf(titleTemplateMimeType) >= 0
    }

    function isElementDrag(o) {
        return _keys(o).indexOf(elementTileMimeType) >= 0
    }

    function _payloadKey(o) {
        for (const k of _keys(o)) {
            if (typeof k === "string" && k !== "" && !k.startsWith("text/") && !k.startsWith("application/")
                    && !k.startsWith("file:"))
                return k
        }
        return ""
    }

    function titleTemplateKey(o) {
        return _payloadKey(o)
    }

    function elementItemId(o) {
        return _payloadKey(o)
    }

    function dragUrls(o) {
        if (!o)
            return []
        if (o.urls && o.urls.length > 0) {
            const out = []
            for (let i = 0; i < o.urls.length; ++i)
                out.push(o.urls[i])
            return out
        }
        return _keys(o).filter(k => typeof k === "string" && k.startsWith("file:"))
    }

    function dragClipName(o) {
        const prefix = audioClipNameMimeType + "="
        for (const k of _keys(o)) {
            if (typeof k === "string" && k.startsWith(prefix))
                return k.substring(prefix.length)
        }
        return ""
    }

    // A plain copy of what routing reads from a drag or drop: the event
    // object is gone once its handler returns, a queued drop is not.
    function snapshot(o) {
        return { urls: dragUrls(o).map(u => String(u)), keys: _keys(o).map(k => String(k)) }
    }

    function acceptsDrag(drag, kind) {
        if (!drag || !kind)
            return false
        if (isTitleTemplateDrag(drag))
            return kind === kindText
        if (isElementDrag(drag))
            return kind === kindPip
        const fromAudio = _isAudioLibraryDrag(drag)
        const fromMedia = _isMediaLibraryDrag(drag)
        return dragUrls(drag).some(u => _allowsForKind(u, kind, fromAudio, fromMedia))
    }

    function routeDrop(drop, kind, trackUuid, editorVM, insertionMs, textVM) {
        if (!drop || !editorVM)
            return ""
        const ms = insertionMs === undefined ? -1 : insertionMs
        if (kind === kindText && isTitleTemplateDrag(drop)) {
            const key = titleTemplateKey(drop)
            if (key === "")
                return ""
            if (key.startsWith("default:")) {
                if (!textVM)
                    return ""
                const style = parseInt(key.substring(8), 10)
                return String(textVM.insertDefaultStyleToTrackAtTime(style, trackUuid, ms) || "")
            }
            editorVM.insertTitleTemplateToTrackAtTime(key, trackUuid, ms)
            return ""
        }
        const urls = dragUrls(drop)
        if (urls.length === 0)
            return ""
        routeUrls(urls, kind, trackUuid, editorVM, ms, kind === kindMusic ? dragClipName(drop) : "")
        return ""
    }

    function routeUrls(urls, kind, trackUuid, editorVM, insertionMs, clipName) {
        if (!urls || urls.length === 0 || !editorVM || !kind)
            return
        const ms = insertionMs === undefined ? -1 : insertionMs
        const accepted = []
        for (let i = 0; i < urls.length; ++i) {
            if (_allowsForKind(urls[i], kind))
                accepted.push(urls[i])
        }
        if (accepted.length === 0)
            return
        if (kind === kindPip) {
            const images = accepted.filter(u => _hasExt(u, imageExts)).map(u => _urlToPath(u))
            const videos = accepted.filter(u => !_hasExt(u, imageExts)).map(u => _urlToPath(u))
            if (images.length >= 2)
                editorVM.importPipImageFilesToTrack(images, trackUuid, ms)
            else if (images.length === 1)
                editorVM.importPhotoFileToTrack(images[0], trackUuid, ms, true)
            if (videos.length >= 2)
                editorVM.importPipVideoFilesToTrack(videos, trackUuid, ms)
            else if (videos.length === 1)
                editorVM.importVideoOrPhotoFileToTrack(videos[0], trackUuid, ms, true)
        } else if (kind === kindVideo) {
            editorVM.importBatchToMainTrack(accepted.map(u => _urlToPath(u)), ms)
        } else if (kind === kindMusic) {
            const paths = accepted.map(u => _urlToPath(u))
            if (paths.length >= 2)
                editorVM.importMusicFilesAtTime(paths, ms)
            else
                editorVM.importMusicFileAtTime(paths[0], ms, clipName === undefined ? "" : clipName)
        } else if (kind === kindText) {
            for (const u of accepted)
                editorVM.importSubtitleFileToTrack(_urlToPath(u), trackUuid, ms, true)
        }
    }
}
