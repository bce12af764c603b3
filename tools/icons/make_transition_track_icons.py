#!/usr/bin/env python3
"""Draws the small transition markers the main track shows on a junction.

Each marker is a 16 x 16 white rounded tile with one dark glyph that hints at
the transition's motion (an arrow for slides and pushes, a turning arrow for
spins, a half-filled tile for wipes, and so on). The shapes are declared once
as primitives; the same list is written out as SVG, or rasterised into a
32 x 32 PNG for the names the program loads as PNG (the shake, rotate and
spin families). Needs nothing beyond the Python standard library.

    python3 tools/icons/make_transition_track_icons.py resources/components/editor/transition/track
"""

import math
import os
import struct
import sys
import zlib

INK = (0x29, 0x2B, 0x2E)
TILE = (0xFF, 0xFF, 0xFF)
SIZE = 16.0
PNG_PX = 32
SUPERSAMPLE = 4

# ---- Primitives: ("rect", x, y, w, h, alpha), ("circle", cx, cy, r, alpha),
# ("arc", cx, cy, r, width, deg0, deg1) clockwise from deg0 to deg1 (0 = right,
# 90 = down), ("poly", [(x, y), ...], alpha), ("line", x1, y1, x2, y2, width).


def arrow(x1, y1, x2, y2, width=1.4, head=3.2):
    """A shaft from (x1, y1) to (x2, y2) with a filled head at the end."""
    dx, dy = x2 - x1, y2 - y1
    length = math.hypot(dx, dy)
    ux, uy = dx / length, dy / length
    bx, by = x2 - ux * head, y2 - uy * head
    px, py = -uy * head * 0.6, ux * head * 0.6
    return [("line", x1, y1, bx, by, width), ("poly", [(x2, y2), (bx + px, by + py), (bx - px, by - py)], 1.0)]


def turning_arrow(clockwise):
    """Three quarters of a circle with a head at its end; the left-turning one is its mirror."""
    cx, cy, r = 8.0, 8.0, 4.2
    start, end = 200.0, 470.0
    a = math.radians(end)
    tx, ty = cx + r * math.cos(a), cy + r * math.sin(a)
    # The head points along the direction of travel (increasing angle).
    ux, uy = -math.sin(a), math.cos(a)
    px, py = math.cos(a), math.sin(a)
    h = 2.6
    shapes = [("arc", cx, cy, r, 1.4, start, end),
              ("poly", [(tx + ux * h, ty + uy * h), (tx + px * h * 0.8, ty + py * h * 0.8),
                        (tx - px * h * 0.8, ty - py * h * 0.8)], 1.0)]
    return shapes if clockwise else [mirrored(s) for s in shapes]


def mirrored(s):
    """The shape reflected about the tile's vertical centre line."""
    kind = s[0]
    if kind == "arc":
        cx, cy, r, w, d0, d1 = s[1:]
        return ("arc", SIZE - cx, cy, r, w, 180.0 - d1, 180.0 - d0)
    if kind == "poly":
        return ("poly", [(SIZE - x, y) for x, y in s[1]], s[2])
    if kind == "line":
        return ("line", SIZE - s[1], s[2], SIZE - s[3], s[4], s[5])
    if kind == "circle":
        return ("circle", SIZE - s[1], s[2], s[3], s[4])
    return ("rect", SIZE - s[1] - s[3], s[2], s[3], s[4], s[5])


DIRS = {"left": (-1, 0), "right": (1, 0), "top": (0, -1), "bottom": (0, 1), "top_left": (-1, -1),
        "top_right": (1, -1), "bottom_left": (-1, 1), "bottom_right": (1, 1)}


def centre_arrow(direction, reach=4.5):
    dx, dy = DIRS[direction]
    n = math.hypot(dx, dy)
    dx, dy = dx / n, dy / n
    return arrow(8 - dx * reach, 8 - dy * reach, 8 + dx * reach, 8 + dy * reach)


def shake(direction):
    """An arrow with two short ticks behind it: the picture jolts that way."""
    dx, dy = DIRS[direction]
    n = math.hypot(dx, dy)
    dx, dy = dx / n, dy / n
    px, py = -dy, dx
    shapes = arrow(8 - dx * 2.5, 8 - dy * 2.5, 8 + dx * 5.0, 8 + dy * 5.0)
    for k in (-1, 1):
        bx, by = 8 - dx * 4.8 + px * k * 1.8, 8 - dy * 4.8 + py * k * 1.8
        shapes.append(("line", bx - dx * 1.0, by - dy * 1.0, bx + dx * 1.0, by + dy * 1.0, 1.0))
    return shapes


def push(direction):
    """An arrow against a bar: the next picture pushes this one out."""
    dx, dy = DIRS[direction]
    shapes = arrow(8 - dx * 4.5, 8 - dy * 4.5, 8 + dx * 2.5, 8 + dy * 2.5)
    if dx:
        shapes.append(("rect", 8 + dx * 4.2 - 0.7, 3.5, 1.4, 9.0, 1.0))
    else:
        shapes.append(("rect", 3.5, 8 + dy * 4.2 - 0.7, 9.0, 1.4, 1.0))
    return shapes


def slide(direction):
    """A faint tile and an arrow over it: the next picture slides in."""
    return [("rect", 4.0, 4.0, 8.0, 8.0, 0.25)] + centre_arrow(direction, 4.0)


def wipe(edge):
    """Half of a tile filled from the edge the wipe starts at."""
    shapes = [("rect", 3.5, 3.5, 9.0, 9.0, 0.2)]
    if edge == "left":
        shapes.append(("rect", 3.5, 3.5, 4.5, 9.0, 1.0))
    elif edge == "right":
        shapes.append(("rect", 8.0, 3.5, 4.5, 9.0, 1.0))
    elif edge == "top":
        shapes.append(("rect", 3.5, 3.5, 9.0, 4.5, 1.0))
    else:
        shapes.append(("rect", 3.5, 8.0, 9.0, 4.5, 1.0))
    return shapes


def split(vertical, opening):
    """Two bars with arrows apart (opening) or together (closing)."""
    shapes = []
    for k in (-1, 1):
        if vertical:
            shapes.append(("rect", 3.5, 8 + k * 4.5 - 0.6, 9.0, 1.2, 1.0))
            a, b = (8 + k * 0.8, 8 + k * 3.6) if opening else (8 + k * 3.6, 8 + k * 0.8)
            shapes += arrow(8, a, 8, b, 1.2, 2.2)
        else:
            shapes.append(("rect", 8 + k * 4.5 - 0.6, 3.5, 1.2, 9.0, 1.0))
            a, b = (8 + k * 0.8, 8 + k * 3.6) if opening else (8 + k * 3.6, 8 + k * 0.8)
            shapes += arrow(a, 8, b, 8, 1.2, 2.2)
    return shapes


def zoom(inward):
    """A tile inside a frame, with corner arrows in or out."""
    shapes = [("rect", 6.0, 6.0, 4.0, 4.0, 1.0)]
    for sx, sy in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
        a, b = (8 + sx * 6.2, 8 + sy * 6.2), (8 + sx * 3.6, 8 + sy * 3.6)
        if not inward:
            a, b = b, a
        shapes += arrow(a[0], a[1], b[0], b[1], 1.0, 2.0)
    return shapes


def magnify(sign):
    """A lens with a plus (in) or a minus (out)."""
    shapes = [("arc", 7.0, 7.0, 3.8, 1.3, 0.0, 360.0), ("line", 9.8, 9.8, 12.8, 12.8, 1.6),
              ("line", 5.2, 7.0, 8.8, 7.0, 1.1)]
    if sign > 0:
        shapes.append(("line", 7.0, 5.2, 7.0, 8.8, 1.1))
    return shapes


ICONS = {
    "fade_black": [("circle", 8.0, 8.0, 4.6, 1.0)],
    "fade_white": [("arc", 8.0, 8.0, 4.0, 1.3, 0.0, 360.0)],
    "dissolve": [("rect", 3.5, 3.5, 6.5, 6.5, 1.0), ("rect", 6.0, 6.0, 6.5, 6.5, 0.35)],
    "dissolve_2": [("rect", 3.5, 6.0, 6.5, 6.5, 1.0), ("rect", 6.0, 3.5, 6.5, 6.5, 0.35)],
    "flood_light": [("circle", 8.0, 8.0, 2.4, 1.0)]
    + [("line", 8 + 3.7 * math.cos(math.radians(a)), 8 + 3.7 * math.sin(math.radians(a)),
        8 + 5.3 * math.cos(math.radians(a)), 8 + 5.3 * math.sin(math.radians(a)), 1.1) for a in range(0, 360, 45)],
    "blur": [("circle", 8.0, 8.0, 5.2, 0.2), ("circle", 8.0, 8.0, 3.8, 0.4), ("circle", 8.0, 8.0, 2.4, 1.0)],
    "pixelate": [("rect", 3.5, 3.5, 4.5, 4.5, 1.0), ("rect", 8.0, 8.0, 4.5, 4.5, 1.0),
                 ("rect", 8.0, 3.5, 4.5, 4.5, 0.3), ("rect", 3.5, 8.0, 4.5, 4.5, 0.3)],
    "blink": [("poly", [(2.5, 8.0), (5.0, 5.6), (8.0, 4.8), (11.0, 5.6), (13.5, 8.0), (11.0, 10.4), (8.0, 11.2),
                        (5.0, 10.4)], 1.0), ("circle", 8.0, 8.0, 1.6, 0.0)],
    "zoom_blur": zoom(False),
    "zoom_blur_reverse": zoom(True),
    "zoom_out_left": magnify(-1),
    "zoom_in_right": magnify(1),
    "circle_crop_in": [("arc", 8.0, 8.0, 5.0, 1.1, 0.0, 360.0), ("circle", 8.0, 8.0, 2.2, 1.0)],
    "circle_crop_out": [("circle", 8.0, 8.0, 5.0, 1.0), ("circle", 8.0, 8.0, 2.2, 0.0)],
    "rotate_blur": [("circle", 8.0, 8.0, 5.6, 0.15)] + turning_arrow(True),
    "rotate_blur_reverse": [("circle", 8.0, 8.0, 5.6, 0.15)] + turning_arrow(False),
    "spin_right": turning_arrow(True),
    "spin_left": turning_arrow(False),
    "vertical_open": split(True, True),
    "vertical_close": split(True, False),
    "horizontal_open": split(False, True),
    "horizontal_close": split(False, False),
}
for d in ("bottom_left", "top_right", "top_left", "bottom_right", "left", "right", "top", "bottom"):
    ICONS["shake_to_" + d] = shake(d)
for d in ("left", "right", "top", "bottom"):
    ICONS["push_to_" + d] = push(d)
    ICONS["slide_to_" + d] = slide(d)
    ICONS["wipe_from_" + d] = wipe(d)

# The program loads these families as PNG, every other marker as SVG.
PNG_PREFIXES = ("shake", "rotate", "spin")


# ---- SVG --------------------------------------------------------------------------------


def _f(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


def _hex(rgb):
    return "#%02X%02X%02X" % rgb


def svg_of(shapes, ink=INK, tile=TILE, px=16, backdrop=True):
    """The shapes as SVG in `ink`; cut-outs (alpha 0) are painted in `tile`,
    which also fills the rounded backdrop unless `backdrop` is off. The
    drawing is 16 units wide, shown at `px` pixels."""
    def _ink(alpha):
        return (_hex(ink), alpha) if alpha > 0 else (_hex(tile), 1.0)

    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 16 16">' % (px, px)]
    if backdrop:
        out.append('<rect width="16" height="16" rx="3" fill="%s"/>' % _hex(tile))
    for s in shapes:
        kind = s[0]
        if kind == "rect":
            colour, a = _ink(s[5])
            out.append('<rect x="%s" y="%s" width="%s" height="%s" fill="%s"%s/>'
                       % (_f(s[1]), _f(s[2]), _f(s[3]), _f(s[4]), colour, _opacity(a)))
        elif kind == "circle":
            colour, a = _ink(s[4])
            out.append('<circle cx="%s" cy="%s" r="%s" fill="%s"%s/>' % (_f(s[1]), _f(s[2]), _f(s[3]), colour,
                                                                         _opacity(a)))
        elif kind == "poly":
            colour, a = _ink(s[2])
            pts = " ".join("%s,%s" % (_f(x), _f(y)) for x, y in s[1])
            out.append('<polygon points="%s" fill="%s"%s/>' % (pts, colour, _opacity(a)))
        elif kind == "line":
            out.append('<line x1="%s" y1="%s" x2="%s" y2="%s" stroke="%s" stroke-width="%s" '
                       'stroke-linecap="round"/>' % (_f(s[1]), _f(s[2]), _f(s[3]), _f(s[4]), _hex(ink), _f(s[5])))
        elif kind == "arc":
            cx, cy, r, w, d0, d1 = s[1:]
            if d1 - d0 >= 360.0:
                out.append('<circle cx="%s" cy="%s" r="%s" fill="none" stroke="%s" stroke-width="%s"/>'
                           % (_f(cx), _f(cy), _f(r), _hex(ink), _f(w)))
                continue
            a0, a1 = math.radians(d0), math.radians(d1)
            large = 1 if d1 - d0 > 180.0 else 0
            out.append('<path d="M%s %sA%s %s 0 %d 1 %s %s" fill="none" stroke="%s" stroke-width="%s"/>'
                       % (_f(cx + r * math.cos(a0)), _f(cy + r * math.sin(a0)), _f(r), _f(r), large,
                          _f(cx + r * math.cos(a1)), _f(cy + r * math.sin(a1)), _hex(ink), _f(w)))
    out.append("</svg>")
    return "".join(out) + "\n"


def _opacity(a):
    return "" if a >= 1.0 else ' fill-opacity="%s"' % _f(a)


# ---- PNG --------------------------------------------------------------------------------


def _inside_poly(x, y, pts):
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def _segment_distance(x, y, x1, y1, x2, y2):
    dx, dy = x2 - x1, y2 - y1
    t = ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy) if dx or dy else 0.0
    t = max(0.0, min(1.0, t))
    return math.hypot(x - (x1 + t * dx), y - (y1 + t * dy))


def _covers(s, x, y):
    kind = s[0]
    if kind == "rect":
        return s[1] <= x <= s[1] + s[3] and s[2] <= y <= s[2] + s[4]
    if kind == "circle":
        return math.hypot(x - s[1], y - s[2]) <= s[3]
    if kind == "poly":
        return _inside_poly(x, y, s[1])
    if kind == "line":
        return _segment_distance(x, y, *s[1:5]) <= s[5] / 2
    if kind == "arc":
        cx, cy, r, w, d0, d1 = s[1:]
        if abs(math.hypot(x - cx, y - cy) - r) > w / 2:
            return False
        if d1 - d0 >= 360.0:
            return True
        a = math.degrees(math.atan2(y - cy, x - cx))
        while a < d0:
            a += 360.0
        return a <= d1
    raise ValueError(kind)


def _alpha_of(s):
    return {"rect": 5, "circle": 4, "poly": 2}.get(s[0])


def _in_tile(x, y):
    r = 3.0
    cx = min(max(x, r), SIZE - r)
    cy = min(max(y, r), SIZE - r)
    return 0 <= x <= SIZE and 0 <= y <= SIZE and math.hypot(x - cx, y - cy) <= r


def png_of(shapes):
    scale = SIZE / PNG_PX
    rows = []
    for py in range(PNG_PX):
        row = bytearray([0])
        for px in range(PNG_PX):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    x = (px + (sx + 0.5) / SUPERSAMPLE) * scale
                    y = (py + (sy + 0.5) / SUPERSAMPLE) * scale
                    if not _in_tile(x, y):
                        continue
                    colour = list(TILE)
                    for s in shapes:
                        if not _covers(s, x, y):
                            continue
                        idx = _alpha_of(s)
                        a = s[idx] if idx is not None else 1.0
                        target = INK if a > 0 else TILE
                        a = a if a > 0 else 1.0
                        colour = [c * (1 - a) + t * a for c, t in zip(colour, target)]
                    for k in range(3):
                        acc[k] += colour[k]
                    acc[3] += 1.0
            n = SUPERSAMPLE * SUPERSAMPLE
            if acc[3] == 0:
                row += bytes(4)
            else:
                row += bytes([round(acc[k] / acc[3]) for k in range(3)] + [round(255 * acc[3] / n)])
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", PNG_PX, PNG_PX, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    folder = argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, shapes in sorted(ICONS.items()):
        stem = "small_" + name
        if name.startswith(PNG_PREFIXES):
            with open(os.path.join(folder, stem + ".png"), "wb") as f:
                f.write(png_of(shapes))
        else:
            with open(os.path.join(folder, stem + ".svg"), "w", encoding="ascii") as f:
                f.write(svg_of(shapes))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
