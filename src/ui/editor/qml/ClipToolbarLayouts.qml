pragma Singleton
import QtQuick

// Every cell table the clip toolbar can show, chosen by clip kind, track,
// reversal and blankness. The tables are shared by every consumer: callers
// never change them, and `withSwatches` builds a new array instead.
//
// A cell is { ty: "act", actionId, icon, w, lab, ins }, { ty: "sep" },
// { ty: "swatch", idx, w } or { ty: "gap", w }. Icons are relative to the
// editor icon folder; `lab` is the tooltip, translated once when a table is
// built.
QtObject {
    id: layouts

    // The video cutout cell follows a debug switch; the four video tables are
    // rebuilt (as new arrays) when it flips, every other table is built once.
    // The switch is read through a small object made after start-up: importing
    // the module here would make two of its singletons load each other.
    property QtObject _debugProbe: null
    readonly property bool _videoCutoutOn: _debugProbe ? _debugProbe.videoCutoutEnabled : true

    Component.onCompleted: {
        _debugProbe = Qt.createQmlObject('import QtQuick; import JX; QtObject { readonly property bool videoCutoutEnabled: '
                                         + 'typeof DebugOptions === "undefined" || !DebugOptions || DebugOptions.videoCutoutEnabled !== false }',
                                         layouts, "ClipToolbarLayoutsDebugProbe")
    }

    // actionId -> [icon, tooltip key, icon inset]. The cutout glyph fills its
    // own view box edge to edge, so it is inset to read at its neighbours' size.
    readonly property var _catalogue: ({
        "trim": ["cliptoolbar/trim.svg", "message.trim", 0],
        "fx": ["cliptoolbar/fx.svg", "message.fx", 0],
        "extract_audio": ["cliptoolbar/extract_audio.svg", "message.extract_audio", 0],
        "auto_caption": ["cliptoolbar/auto_caption.svg", "message.auto_captions", 0],
        "fade": ["cliptoolbar/fade.svg", "message.fade", 0],
        "cutout": ["cliptoolbar/cutout/cutout.svg", "message.cutout", 6],
        "photo_cutout": ["cliptoolbar/cutout/cutout.svg", "message.cutout", 6],
        "duplicate": ["cliptoolbar/duplicate.svg", "message.duplicate", 0],
        "split": ["cliptoolbar/split.svg", "message.split", 0],
        "delete": ["cliptoolbar/delete.svg", "button.delete", 0],
        "crop": ["cliptoolbar/crop.svg", "message.crop", 0],
        "rotate": ["cliptoolbar/rotate.svg", "message.rotate", 0],
        "mirror": ["cliptoolbar/mirror.svg", "message.mirror", 0],
        "flip": ["cliptoolbar/flip.svg", "message.flip", 0],
        "fill": ["cliptoolbar/fill.svg", "message.fit", 0],
        "mosaic": ["cliptoolbar/mosaic.svg", "message.mosaic", 0],
        "magnifier": ["cliptoolbar/magnifier.svg", "message.magnifier", 0],
        "reverse": ["cliptoolbar/reverse.svg", "message.reverse", 0],
        "freeze": ["cliptoolbar/freeze.svg", "message.freeze", 0],
        "pip": ["cliptoolbar/pip.svg", "ui_element.pip_track", 0],
        "mask": ["cliptoolbar/mask_clip.svg", "message.mask", 0],
        "main_track": ["cliptoolbar/main_track.svg", "ui_element.main_track", 0]
    })

    function _tr(key) {
        return typeof i18n !== "undefined" && i18n ? i18n.tr(key) : key
    }

    function act(ident, iconPath, slotW, lab, iconInset) {
        return { ty: "act", actionId: ident, icon: iconPath, w: slotW, lab: lab, ins: iconInset ? iconInset : 0 }
    }
    function sep() { return { ty: "sep" } }
    function swatch(idx) { return { ty: "swatch", idx: idx, w: 32 } }
    function gap(w) { return { ty: "gap", w: w } }

    // Builds a table from a compact spec: action ids, "|" for a separator and
    // "[cutout]" for the video cutout cell that exists only while it is on.
    function _build(spec, cutoutOn) {
        const out = []
        for (const id of spec.split(" ")) {
            if (id === "|") {
                out.push(sep())
                continue
            }
            let ident = id
            if (id === "[cutout]") {
                if (!cutoutOn)
                    continue
                ident = "cutout"
            }
            const entry = _catalogue[ident]
            out.push(act(ident, entry[0], 32, _tr(entry[1]), entry[2]))
        }
        return out
    }

    readonly property var emptyProject: _build("split", false)
    readonly property var videoMainOpen: _build("trim fx extract_audio auto_caption fade [cutout] | duplicate split delete"
                                                + " | crop rotate mirror flip fill | mosaic magnifier reverse freeze pip",
                                                _videoCutoutOn)
    readonly property var videoMainOpenReversed: _build("trim fx [cutout] | duplicate split delete"
                                                        + " | crop rotate mirror flip fill | mosaic magnifier reverse freeze pip",
                                                        _videoCutoutOn)
    readonly property var videoPipOpen: _build("trim fx extract_audio auto_caption fade [cutout]"
                                               + " | split crop rotate mirror flip fill | mask main_track", _videoCutoutOn)
    readonly property var videoPipOpenReversed: _build("trim fx [cutout] | split crop rotate mirror flip fill | mask main_track",
                                                       _videoCutoutOn)
    readonly property var photoMainOpen: _build("trim fx photo_cutout | duplicate split delete"
                                                + " | crop rotate mirror flip fill | mosaic magnifier pip", false)
    readonly property var photoPipOpen: _build("trim fx photo_cutout | split crop rotate mirror flip fill | mask main_track", false)
    readonly property var blankPipOpen: _build("split delete", false)
    readonly property var mosaicOpen: _build("split", false)
    readonly property var magnifierOpen: _build("split", false)
    readonly property var subtitleOpen: _build("split mask", false)
    readonly property var audioOpen: _build("fade split", false)

    // The table of a clip kind (0 none, 1 video, 2 photo, 3 audio, 4 text,
    // 5 mosaic, 6 magnifier); the flags matter only for video and photo.
    function pickLayout(kindNum, isPip, isReversed, isBlank) {
        if (kindNum === 1) {
            if (isBlank)
                return blankPipOpen
            if (isReversed)
                return isPip ? videoPipOpenReversed : videoMainOpenReversed
            return isPip ? videoPipOpen : videoMainOpen
        }
        if (kindNum === 2)
            return isPip ? photoPipOpen : photoMainOpen
        if (kindNum === 3)
            return audioOpen
        if (kindNum === 4)
            return subtitleOpen
        if (kindNum === 5)
            return mosaicOpen
        if (kindNum === 6)
            return magnifierOpen
        return videoMainOpen
    }

    // A new array: `count` swatches and their own separator right after the
    // first separator of `base` (or in front of it when it has none).
    function withSwatches(base, count) {
        if (!(count > 0))
            return base
        const group = []
        for (let i = 0; i < count; ++i)
            group.push(swatch(i))
        group.push(sep())
        let firstSep = -1
        for (let i = 0; i < base.length; ++i) {
            if (base[i].ty === "sep") {
                firstSep = i
                break
            }
        }
        if (firstSep < 0)
            return group.concat(base)
        return base.slice(0, firstSep + 1).concat(group, base.slice(firstSep + 1))
    }
}
