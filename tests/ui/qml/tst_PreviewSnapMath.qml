import QtQuick
import QtTest
import JX

// The preview's snapping and hit-test arithmetic, as tables.
TestCase {
    name: "PreviewSnapMath"

    PreviewSnapMath { id: m }

    // Canvas 1080 x 1920, threshold 6 canvas pixels.
    function test_positionSnap_data() {
        return [
            { tag: "centre 537 snaps to the middle", cx: 537, hw: 150, layers: [], use: false, x: 540, snapped: true, target: 540 },
            { tag: "distance exactly 6 still snaps", cx: 546, hw: 150, layers: [], use: false, x: 540, snapped: true, target: 540 },
            { tag: "distance 7 moves freely", cx: 547, hw: 150, layers: [], use: false, x: 547, snapped: false, target: 0 },
            { tag: "left edge at 4 snaps to 0", cx: 104, hw: 100, layers: [], use: false, x: 100, snapped: true, target: 0 },
            { tag: "right edge snaps to the canvas edge", cx: 977, hw: 100, layers: [], use: false, x: 980, snapped: true, target: 1080 },
            { tag: "centre beats an equally near layer edge", cx: 543, hw: 100,
              layers: [{ x: 240, y: 0, w: 200, h: 100 }], use: true, x: 540, snapped: true, target: 540 },
            { tag: "a strictly nearer layer edge wins", cx: 545, hw: 100,
              layers: [{ x: 244, y: 0, w: 200, h: 100 }], use: true, x: 544, snapped: true, target: 444 },
            { tag: "layers ignored with object snapping off", cx: 300, hw: 10,
              layers: [{ x: 298, y: 0, w: 10, h: 10 }], use: false, x: 300, snapped: false, target: 0 },
            { tag: "layer centre with snapping on", cx: 300, hw: 10,
              layers: [{ x: 200, y: 0, w: 202, h: 10 }], use: true, x: 301, snapped: true, target: 301 },
            { tag: "empty rectangle tests only the centre", cx: 5, hw: 0, layers: [], use: false, x: 0, snapped: true, target: 0 },
        ]
    }
    function test_positionSnap(d) {
        const r = m.snapCenter(d.cx, 1000, d.hw, 50, 1080, 1920, d.layers, d.use, 6)
        compare(r.x, d.x)
        compare(r.snappedX, d.snapped)
        if (d.snapped)
            compare(r.targetX, d.target)
        // Y is free at 1000 (no target within 6 of 950, 1000 or 1050).
        compare(r.snappedY, false)
        compare(r.y, 1000)
    }

    function test_axesSnapIndependently() {
        const r = m.snapCenter(541, 700, 50, 50, 1080, 1920, [], false, 6)
        compare(r.snappedX, true)
        compare(r.snappedY, false)
        compare(r.y, 700)
    }

    function test_rotationSnap_data() {
        return [
            { tag: "41.9 free", raw: 41.9, was: false, deg: 41.9, snapped: false },
            { tag: "42 enters", raw: 42.0, was: false, deg: 45, snapped: true },
            { tag: "40.5 holds", raw: 40.5, was: true, deg: 45, snapped: true },
            { tag: "39.9 releases", raw: 39.9, was: true, deg: 39.9, snapped: false },
            { tag: "41.5 does not re-enter", raw: 41.5, was: false, deg: 41.5, snapped: false },
            { tag: "402 keeps its turn", raw: 402, was: false, deg: 405, snapped: true },
            { tag: "-358 snaps to -360", raw: -358, was: false, deg: -360, snapped: true },
            { tag: "-44 snaps to -45", raw: -44, was: false, deg: -45, snapped: true },
            { tag: "-1 snaps to 0, not -0", raw: -1, was: false, deg: 0, snapped: true },
        ]
    }
    function test_rotationSnap(d) {
        const r = m.snapRotationDeg(d.raw, d.was)
        compare(r.deg, d.deg)
        compare(r.snapped, d.snapped)
        if (d.deg === 0)
            verify(1 / r.deg > 0, "positive zero")
    }

    function test_titleFieldHit_data() {
        const outer = { index: 0, nx: 0.1, ny: 0.1, nw: 0.8, nh: 0.8 }
        const inner = { index: 1, nx: 0.4, ny: 0.4, nw: 0.2, nh: 0.2 }
        return [
            { tag: "inner box wins", fields: [outer, inner], x: 50, y: 50, index: 1 },
            { tag: "outer only", fields: [outer, inner], x: 20, y: 20, index: 0 },
            { tag: "right edge is inside", fields: [inner], x: 60, y: 50, index: 1 },
            { tag: "outside every box", fields: [outer], x: 95, y: 95, index: -1 },
            { tag: "no fields", fields: [], x: 50, y: 50, index: -1 },
        ]
    }
    function test_titleFieldHit(d) {
        compare(m.titleFieldIndexAt(d.fields, 100, 100, d.x, d.y), d.index)
    }

    function test_textHalo_data() {
        return [
            { tag: "bare text", stroke: 0, sh: false, blur: 0, bg: false, pad: 0, off: 0, sign: -1, halo: 2 },
            { tag: "stroke 6", stroke: 6, sh: false, blur: 0, bg: false, pad: 0, off: 0, sign: 1, halo: 8 },
            { tag: "stroke 6.2", stroke: 6.2, sh: false, blur: 0, bg: false, pad: 0, off: 0, sign: 1, halo: 9 },
            { tag: "shadow blur capped at 40", stroke: 0, sh: true, blur: 50, bg: false, pad: 0, off: 0, sign: 1, halo: 120 },
            { tag: "negative blur adds nothing", stroke: 0, sh: true, blur: -3, bg: false, pad: 0, off: 0, sign: 1, halo: 2 },
            { tag: "box shifted left widens the left", stroke: 6, sh: false, blur: 0, bg: true, pad: 10.2, off: -5, sign: -1, halo: 16 },
            { tag: "box shifted left, right side", stroke: 6, sh: false, blur: 0, bg: true, pad: 10.2, off: -5, sign: 1, halo: 11 },
            { tag: "offset 2.5 counts as 3", stroke: 0, sh: false, blur: 0, bg: true, pad: 0, off: 2.5, sign: 1, halo: 3 },
            { tag: "offset -2.5 counts as -2", stroke: 0, sh: false, blur: 0, bg: true, pad: 0, off: -2.5, sign: -1, halo: 2 },
        ]
    }
    function test_textHalo(d) {
        compare(m.textHalo(d.stroke, d.sh, d.blur, d.bg, d.pad, d.off, d.sign), d.halo)
    }

    function test_rotationBadge_data() {
        return [
            { tag: "-0.4 reads 0, not -0", raw: -0.4, keyframed: false, text: "0\u00B0" },
            { tag: "180.4 folds to -180", raw: 180.4, keyframed: false, text: "-180\u00B0" },
            { tag: "a half rounds upwards", raw: -2.5, keyframed: false, text: "-2\u00B0" },
            { tag: "450 folds to 90", raw: 450, keyframed: false, text: "90\u00B0" },
            { tag: "keyframed turns accumulate", raw: 720, keyframed: true, text: "720\u00B0" },
        ]
    }
    function test_rotationBadge(d) {
        compare(m.rotationBadgeText(d.raw, d.keyframed), d.text)
    }
}
