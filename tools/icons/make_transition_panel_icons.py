#!/usr/bin/env python3
"""Draws the icons of the transition sheet's tiles.

The same glyphs as the main track's junction markers (make_transition_track_icons.py),
drawn large in white on the tile's dark card with no backdrop of their own, plus
the "none" icon: a struck-through circle. Needs nothing beyond the Python standard
library.

    python3 tools/icons/make_transition_panel_icons.py resources/components/editor/transition/panel
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_transition_track_icons as track  # noqa: E402

INK = (0xFF, 0xFF, 0xFF)
CARD = (0x2A, 0x2A, 0x2C)
PX = 48

ICONS = dict(track.ICONS)
ICONS["none"] = [("arc", 8.0, 8.0, 5.0, 1.2, 0.0, 360.0), ("line", 4.6, 11.4, 11.4, 4.6, 1.2)]


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    folder = argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, shapes in sorted(ICONS.items()):
        with open(os.path.join(folder, name + ".svg"), "w", encoding="ascii") as f:
            f.write(track.svg_of(shapes, ink=INK, tile=CARD, px=PX, backdrop=False))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
