import QtQuick

// One keyframe marker's icon: a rounded diamond for a linear keyframe, an
// hourglass for a curve one. Plain it is white with a soft shadow; filled it
// is the accent shape with a white ring, and in the three-layer style also a
// shadow and an inner accent shape edged in a darker accent. Only the part
// that lies inside the clip is painted, so a keyframe on either end of the
// clip shows half a marker. Outlines are in their own view-box units and
// scaled to the canvas.
Canvas {
    id: canvas

    property bool filled: false
    property bool curve: false
    property color accent: "#FFCC01"
    property bool threeLayer: false
    property real dpr: 1
    // The canvas's left edge and the clip's width, in the clip's coordinates.
    property real canvasAbsX: 0
    property real overlayWidth: 0

    readonly property var _linearPath: ({ w: 22, h: 28, d: "M 17.72,11.0433 C 18.0933,11.6226 18.0933,12.3774 17.72,12.9567 L 12.3872,21.2318 C 11.8764,22.0244 10.8413,22.2385 10.0752,21.7102 C 9.89209,21.5839 9.73494,21.4213 9.61284,21.2318 L 4.28,12.9567 C 3.90667,12.3774 3.90667,11.6226 4.28,11.0433 L 9.61284,2.76817 C 10.1236,1.97564 11.1587,1.76149 11.9248,2.28984 C 12.1079,2.41614 12.2651,2.57872 12.3872,2.76817 Z" })
    readonly property var _curvePath: ({ w: 22, h: 27, d: "M 5.40203,3 L 16.598,3 C 17.7512,3 18.4095,4.41115 17.7176,5.4 L 13.0992,12 L 17.7176,18.6 C 18.4095,19.5889 17.7512,21 16.598,21 L 5.40203,21 C 4.24879,21 3.59049,19.5889 4.28244,18.6 L 8.90076,12 L 4.28244,5.4 C 3.59049,4.41115 4.24879,3 5.40203,3 Z" })
    readonly property var _selectedFillPath: ({ w: 25, h: 29, d: "M 6.90203,3.5 L 18.098,3.5 C 19.2512,3.5 19.9095,4.91115 19.2176,5.9 L 14.5992,12.5 L 19.2176,19.1 C 19.9095,20.0889 19.2512,21.5 18.098,21.5 L 6.90203,21.5 C 5.74879,21.5 5.09049,20.0889 5.78244,19.1 L 10.4008,12.5 L 5.78244,5.9 C 5.09049,4.91115 5.74879,3.5 6.90203,3.5 Z" })
    readonly property var _selectedStrokePath: ({ w: 25, h: 29, d: "M 18.0977,2.75 C 19.0105,2.75 19.704,3.3147 20.0293,4.01172 C 20.3537,4.70704 20.3461,5.59539 19.832,6.33008 L 15.5137,12.5 L 19.832,18.6699 C 20.3461,19.4046 20.3537,20.293 20.0293,20.9883 C 19.704,21.6853 19.0105,22.25 18.0977,22.25 L 6.90234,22.25 C 5.9895,22.25 5.29601,21.6853 4.9707,20.9883 C 4.64634,20.293 4.65388,19.4046 5.16797,18.6699 L 9.48535,12.5 L 5.16797,6.33008 C 4.65388,5.59539 4.64634,4.70704 4.9707,4.01172 C 5.29601,3.3147 5.9895,2.75 6.90234,2.75 Z" })
    readonly property var _selectedCurveInnerPath: ({ w: 25, h: 29, d: "M 6.90234,4 L 18.0977,4 C 18.45,4 18.7429,4.21182 18.8965,4.54102 C 19.0505,4.8714 19.0414,5.27914 18.8076,5.61328 L 14.1895,12.2129 L 13.9893,12.5 L 14.1895,12.7871 L 18.8076,19.3867 C 19.0414,19.7209 19.0505,20.1286 18.8965,20.459 C 18.7429,20.7882 18.45,21 18.0977,21 L 6.90234,21 C 6.54997,21 6.25708,20.7882 6.10352,20.459 C 5.94953,20.1286 5.95857,19.7209 6.19238,19.3867 L 10.8105,12.7871 L 11.0107,12.5 L 10.8105,12.2129 L 6.19238,5.61328 C 5.95857,5.27914 5.94953,4.8714 6.10352,4.54102 C 6.25708,4.21182 6.54997,4 6.90234,4 Z" })
    readonly property var _selectedLinearFillPath: ({ w: 25, h: 31, d: "M 19.22,12.5441 C 19.5933,13.1234 19.5933,13.8781 19.22,14.4574 L 13.8872,22.7326 C 13.3764,23.5251 12.3413,23.7392 11.5752,23.2109 C 11.3921,23.0846 11.2349,22.922 11.1128,22.7326 L 5.78,14.4574 C 5.40667,13.8781 5.40667,13.1234 5.78,12.5441 L 11.1128,4.2689 C 11.6236,3.47638 12.6587,3.26222 13.4248,3.79057 C 13.6079,3.91688 13.7651,4.07945 13.8872,4.2689 Z" })
    readonly property var _selectedLinearOuterStrokePath: ({ w: 25, h: 31, d: "M 10.4824,3.86304 C 11.2173,2.72275 12.728,2.39938 13.8506,3.17358 C 14.1162,3.35681 14.3426,3.59158 14.5176,3.86304 L 19.8506,12.1375 C 20.3833,12.9642 20.3833,14.0373 19.8506,14.864 L 14.5176,23.1384 C 13.7827,24.2787 12.272,24.6021 11.1494,23.8279 C 10.8838,23.6447 10.6574,23.4099 10.4824,23.1384 L 5.14941,14.864 C 4.61666,14.0373 4.61666,12.9642 5.14941,12.1375 Z" })
    readonly property var _selectedLinearInnerPath: ({ w: 25, h: 31, d: "M 11.5332,4.53979 C 11.8945,3.97922 12.6122,3.83773 13.1406,4.2019 C 13.2687,4.29025 13.38,4.40505 13.4668,4.53979 L 18.7998,12.8152 C 19.0667,13.2295 19.0667,13.772 18.7998,14.1863 L 13.4668,22.4617 C 13.1055,23.0222 12.3878,23.1637 11.8594,22.7996 C 11.7313,22.7112 11.62,22.5964 11.5332,22.4617 L 6.2002,14.1863 C 5.93335,13.772 5.93335,13.2295 6.2002,12.8152 Z" })

    function snap(v) { return Math.floor(v * dpr + 0.5) / dpr }

    // Builds an outline given as M/L/C/Z path data, scaled from its view box.
    function _build(ctx, path) {
        const sx = width / path.w
        const sy = height / path.h
        const tokens = path.d.split(/[ ,]+/).filter(t => t !== "")
        ctx.beginPath()
        let i = 0
        let cmd = ""
        const num = () => Number(tokens[i++])
        while (i < tokens.length) {
            if (/^[MLCZ]$/.test(tokens[i]))
                cmd = tokens[i++]
            if (cmd === "M") {
                const x = num(), y = num()
                ctx.moveTo(x * sx, y * sy)
                cmd = "L"
            } else if (cmd === "L") {
                const x = num(), y = num()
                ctx.lineTo(x * sx, y * sy)
            } else if (cmd === "C") {
                const x1 = num(), y1 = num(), x2 = num(), y2 = num(), x = num(), y = num()
                ctx.bezierCurveTo(x1 * sx, y1 * sy, x2 * sx, y2 * sy, x * sx, y * sy)
            } else if (cmd === "Z") {
                ctx.closePath()
                cmd = ""
            } else {
                ++i
            }
        }
    }

    function _shadowOff(ctx) {
        ctx.shadowColor = "transparent"
        ctx.shadowBlur = 0
        ctx.shadowOffsetX = 0
        ctx.shadowOffsetY = 0
    }

    onCanvasAbsXChanged: requestPaint()
    onOverlayWidthChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    onFilledChanged: requestPaint()
    onCurveChanged: requestPaint()
    onAccentChanged: requestPaint()
    onThreeLayerChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        ctx.clearRect(0, 0, width, height)
        const clipL = Math.max(0, -canvasAbsX)
        const clipR = Math.min(width, overlayWidth - canvasAbsX)
        if (clipR <= clipL)
            return
        ctx.save()
        ctx.beginPath()
        ctx.rect(clipL, 0, clipR - clipL, height)
        ctx.clip()
        if (filled) {
            if (threeLayer) {
                ctx.shadowColor = "rgba(0, 0, 0, 0.30)"
                ctx.shadowBlur = Math.max(1, snap(width * 4 / 25))
                ctx.shadowOffsetX = 0
                ctx.shadowOffsetY = Math.max(1, snap(width * 2 / 25))
                _build(ctx, curve ? _selectedFillPath : _selectedLinearFillPath)
            } else {
                _shadowOff(ctx)
                _build(ctx, curve ? _curvePath : _linearPath)
            }
            ctx.fillStyle = accent
            ctx.fill()
            _shadowOff(ctx)
            if (threeLayer)
                _build(ctx, curve ? _selectedStrokePath : _selectedLinearOuterStrokePath)
            ctx.strokeStyle = "#FFFFFF"
            ctx.lineWidth = snap(1.5)
            ctx.stroke()
            if (threeLayer) {
                _build(ctx, curve ? _selectedCurveInnerPath : _selectedLinearInnerPath)
                ctx.fillStyle = accent
                ctx.fill()
                ctx.strokeStyle = Qt.darker(accent, 1.85)
                ctx.lineWidth = snap(1.0)
                ctx.stroke()
            }
        } else {
            ctx.shadowColor = "rgba(0, 0, 0, 0.30)"
            ctx.shadowBlur = snap(Math.max(1, width * 4 / 22))
            ctx.shadowOffsetX = 0
            ctx.shadowOffsetY = snap(Math.max(1, width * 2 / 22))
            _build(ctx, curve ? _curvePath : _linearPath)
            ctx.fillStyle = "#FFFFFF"
            ctx.fill()
        }
        ctx.restore()
    }
}
