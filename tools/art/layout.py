"""Where the editor puts things, in editor units of the 1400 x 700 space.

The art is composed around these positions (calm paint under text, knob
seats under knobs) and the preview draws them, so they are kept in one place.
"""

EDITOR_W, EDITOR_H = 1400, 700

WINDOW = (38, 103, 1361, 280)          # recessed window opening
SPECTRUM = (43, 111, 1357, 278)
SEAM_Y = 614                            # seam above the bottom band
# inset so that the top-right one clears the CLIP caption and the bottom-right
# one the resize grip's hatch
SCREWS = [(22, 22), (1378, 22), (22, 678), (1378, 678)]
SCREW_R = 7.5

# name, centre x, centre y, radius, compact, label, sublabel, accent
KNOBS = [
    ("DRIVE", 700, 405, 91, False, "DRIVE", "", "amber"),
    ("WARMTH", 501, 420, 66, False, "WARMTH", "Smooth body", "amber"),
    ("BITE", 899, 420, 66, False, "BITE", "Edge & texture", "orange"),
    ("MIX", 174, 465, 43, True, "MIX", "", "amber"),
    ("OUTPUT", 1085, 465, 43, True, "OUTPUT", "", "amber"),
]

# name, rectangle, label, sublabel, accent, bipolar
SLIDERS = [
    ("BASS", (61, 347, 384, 412), "BASS", "Protect", "amber", False),
    ("COLOR", (1020, 347, 1343, 412), "COLOR", "", "orange", True),
]

BUTTONS = {
    "AUTO": (1260, 465, 1358, 504),
    "ACTIVE": (73, 639, 229, 675),
    "DELTA": (610, 628, 790, 662),
    "QUALITY": (1150, 634, 1322, 674),
}
METER = (1090, 27, 1330, 45)
GRIP = (1374, 674, 1400, 700)

# Captions the panel draws: text, rectangle, size, colour name, alignment.
PANEL_TEXT = [
    ("T O V I K", (145, 19, 383, 61), 34, "text", 0),
    ("WARMTH + BITE", (517, 22, 895, 59), 25, "text", 1),
    ("INPUT", (1003, 23, 1084, 49), 14, "muted", 1),
    ("CLIP", (1333, 25, 1373, 46), 10, "orange", 1),
    ("v2.0.0  CLAP", (251, 648, 418, 675), 11, "muted", 1),
    ("HOLD TO LISTEN", (600, 665, 800, 688), 11, "muted", 1),
]
LOGO_BACK = [(91, 57), (115, 19), (109, 58)]
LOGO_FRONT = [(99, 59), (120, 32), (111, 61)]
DIVIDER = ((470, 21), (470, 59))

PLATE_W, PLATE_H = 857, 235
PLATE_ORIGINS = {
    "rest": (15, 188),
    "hover": (902, 188),
    "lit": (15, 478),
    "lit_pressed": (902, 478),
}
SHEET_W, SHEET_H = 1774, 887

COLOURS = {
    "text": (237, 226, 207),
    "muted": (190, 179, 158),
    "amber": (255, 181, 41),
    "orange": (249, 112, 37),
}


def knob_texts(name, cx, cy, r, compact, label, sublabel):
    """Text rectangles of one knob: (text, rect, size, colour, align)."""
    if compact:
        return [
            (label, (cx + r + 25, cy - 36, cx + r + 168, cy), 23, "text", 0),
            ("0.00 dB" if name == "OUTPUT" else "100.0 %",
             (cx + r + 25, cy + 2, cx + r + 125, cy + 40), 24, "accent", 0),
        ]
    out = [(label, (cx - r - 30, cy + r + 18, cx + r + 30, cy + r + 51), 25, "text", 1)]
    if sublabel:
        out.append((sublabel, (cx - r - 30, cy + r + 51, cx + r + 30, cy + r + 76), 16,
                    "muted", 1))
    else:
        out.append(("0.00 dB", (cx - r - 20, cy + r + 50, cx + r + 20, cy + r + 84), 29,
                    "accent", 1))
    return out


def slider_texts(rect, label, sublabel, bipolar):
    left, top, right, _ = rect
    tl, tr = left + 119, right - 12
    out = [(label, (left, top + 7, left + 109, top + 35), 20, "text", 0)]
    if sublabel:
        out.append((sublabel, (left + 2, top + 35, left + 110, top + 58), 14, "muted", 0))
    if bipolar:
        out.append(("Dark", (tl, top + 43, tl + 62, top + 65), 13, "muted", 0))
        out.append(("Bright", (tr - 63, top + 43, tr, top + 65), 13, "muted", 2))
    return out


def text_rects():
    """Every rectangle that carries text over the background."""
    rects = [t[1] for t in PANEL_TEXT]
    rects += [(88, 16, 123, 64), (466, 19, 474, 61), METER]
    for name, cx, cy, r, compact, label, sub, _ in KNOBS:
        rects += [t[1] for t in knob_texts(name, cx, cy, r, compact, label, sub)]
    for _, rect, label, sub, _, bipolar in SLIDERS:
        rects += [t[1] for t in slider_texts(rect, label, sub, bipolar)]
        left, top, right, _ = rect
        rects.append(((left + right + 107) / 2 - 55, top - 4, (left + right + 107) / 2 + 55,
                      top + 17))
    rects += list(BUTTONS.values())
    return rects
