import QtQml

// The pure arithmetic of the preview's direct editing: magnetic snapping of a
// dragged rectangle in canvas pixels, the 45-degree rotation snap with its
// hysteresis, and the hit test of title-field boxes. No state and no view
// model, so every rule can be checked by tables.
QtObject {
    // Snaps one axis: the candidates (centre, low edge, high edge) against the
    // targets in scan order; a later pair wins only when strictly nearer, so
    // the centre beats an edge at equal distance and canvas targets beat layers.
    function snapAxis(c, half, targets, threshold) {
        const candidates = [c, c - half, c + half]
        let taken = false, best = 0, deflection = 0, target = 0
        for (let i = 0; i < candidates.length; ++i) {
            for (let j = 0; j < targets.length; ++j) {
                const d = Math.abs(candidates[i] - targets[j])
                if (d <= threshold && (!taken || d < best)) {
                    taken = true
                    best = d
                    deflection = targets[j] - candidates[i]
                    target = targets[j]
                }
            }
        }
        return { snapped: taken, value: c + deflection, target: target }
    }

    // The snapped centre of a rectangle hw x hh (half sizes) whose raw centre
    // is (cx, cy), all in canvas pixels of a canvas cw x ch. `layers` are the
    // other layers' rectangles ({x, y, w, h}) captured at the press; they count
    // only when `useLayers` is true.
    function snapCenter(cx, cy, hw, hh, cw, ch, layers, useLayers, threshold) {
        const xs = [0, cw / 2, cw], ys = [0, ch / 2, ch]
        if (useLayers && layers) {
            for (let i = 0; i < layers.length; ++i) {
                const t = layers[i]
                xs.push(t.x, t.x + t.w, t.x + t.w / 2)
                ys.push(t.y, t.y + t.h, t.y + t.h / 2)
            }
        }
        const sx = snapAxis(cx, hw, xs, threshold)
        const sy = snapAxis(cy, hh, ys, threshold)
        return { x: sx.value, y: sy.value, snappedX: sx.snapped, snappedY: sy.snapped,
                 targetX: sx.target, targetY: sy.target }
    }

    // Pulls an angle onto the nearest multiple of 45 degrees, keeping whole
    // turns. Entering needs 3 degrees, leaving more than 5: one threshold
    // would flicker in and out at its edge during a slow drag.
    // The rotate badge's reading of a drag's angle: accumulated when the clip
    // has keyframes (turns count there), else folded into (-180, 180]; whole
    // degrees, halves rounded upwards, never "-0".
    function rotationBadgeText(rawDeg, hasKeyframe) {
        let deg = rawDeg
        if (!hasKeyframe) {
            const live = ((rawDeg % 360) + 360) % 360
            deg = live <= 180 ? live : live - 360
        }
        const r = Math.round(deg)
        return (r === 0 ? 0 : r) + "\u00B0"
    }

    function snapRotationDeg(rawDeg, wasSnapped) {
        const nearest = Math.round(rawDeg / 45) * 45
        const snapped = Math.abs(rawDeg - nearest) <= (wasSnapped ? 5 : 3)
        return { deg: snapped ? nearest + 0 : rawDeg, snapped: snapped }
    }

    // The index of the smallest field box (fractions of a w x h rectangle,
    // edges included) that contains (mx, my); -1 when none does.
    function titleFieldIndexAt(fields, w, h, mx, my) {
        let found = -1, area = 0
        if (!fields)
            return -1
        for (let i = 0; i < fields.length; ++i) {
            const f = fields[i]
            const inside = mx >= f.nx * w && mx <= (f.nx + f.nw) * w && my >= f.ny * h && my <= (f.ny + f.nh) * h
            const a = f.nw * f.nh
            if (inside && (found < 0 || a < area)) {
                found = f.index
                area = a
            }
        }
        return found
    }

    // Padding around rendered text for stroke, shadow and background box, in
    // canvas pixels, on the side given by sign (-1 left/top, +1 right/bottom).
    function textHalo(strokeWidth, shadowEnabled, shadowBlur, bgEnabled, bgPadding, bgOffset, sign) {
        let halo = Math.max(2, Math.ceil(strokeWidth) + 2)
        if (shadowEnabled)
            halo = Math.max(halo, Math.min(40, Math.max(0, shadowBlur)) * 3)
        if (bgEnabled)
            halo = Math.max(halo, Math.max(0, Math.ceil(bgPadding)) + Math.max(0, sign * Math.round(bgOffset)))
        return halo
    }
}
