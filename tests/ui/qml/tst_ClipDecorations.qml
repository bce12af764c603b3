import QtQuick
import QtTest
import JX

// The effect window tag and the fade envelope: placement and widths.
Item {
    width: 400
    height: 200

    Component {
        id: tagComponent
        FxTag { clipDurationMs: 4000; clipWidth: 200; rowHeight: 40 }
    }
    Component {
        id: envelopeComponent
        FadeEnvelopeOverlay { width: 100; height: 30; clipDurationUs: 1000000; fadeInUs: 0; fadeOutUs: 0 }
    }

    TestCase {
        name: "ClipDecorations"
        when: windowShown

        function test_fxTag_data() {
            return [
                {tag: "no effect", start: 0, length: 0, visible: false},
                {tag: "whole clip", start: 0, length: 4000, visible: true, x: 0, w: 200},
                {tag: "second quarter", start: 1000, length: 1000, visible: true, x: 50, w: 50},
                {tag: "very short", start: 2000, length: 1, visible: true, x: 100, w: 1},
                {tag: "not clamped", start: -1000, length: 2000, visible: true, x: -50, w: 100},
            ]
        }

        function test_fxTag(data) {
            const t = createTemporaryObject(tagComponent, parent, {"fxLocalStartMs": data.start, "fxLengthMs": data.length})
            compare(t.visible, data.visible)
            if (!data.visible)
                return
            compare(t.x, data.x)
            compare(t.width, data.w)
            compare(t.y, 4)
            fuzzyCompare(t.height, 11.3333, 0.001)
        }

        function test_fxTagHiddenWithoutDurationOrWhenInactive() {
            compare(createTemporaryObject(tagComponent, parent, {"fxLengthMs": 500, "clipDurationMs": 0}).visible, false)
            compare(createTemporaryObject(tagComponent, parent, {"fxLengthMs": 500, "active": false}).visible, false)
        }

        function test_envelopeWidths_data() {
            return [
                {tag: "head keeps its width, tail takes the rest", fin: 700000, fout: 500000, a: 70, b: 30},
                {tag: "no fades", fin: 0, fout: 0, a: 0, b: 0},
                {tag: "negative counts as 0", fin: -5, fout: 200000, a: 0, b: 20},
                {tag: "fade-in over the whole clip", fin: 2000000, fout: 100000, a: 100, b: 0},
                {tag: "no duration", fin: 500000, fout: 500000, dur: 0, a: 0, b: 0},
            ]
        }

        function test_envelopeWidths(data) {
            const e = createTemporaryObject(envelopeComponent, parent, {
                "fadeInUs": data.fin, "fadeOutUs": data.fout,
                "clipDurationUs": data.dur === undefined ? 1000000 : data.dur})
            compare(e._inSpan, data.a)
            compare(e._outSpan, data.b)
        }
    }
}
