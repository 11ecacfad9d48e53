#!/usr/bin/python3
"""Draws the plug-in's pictures: every SVG in resources/images and ad_background.png.

One palette and one hand for all of them:
  ink      #161C23  the curve editor's canvas
  navy     #1A375A  an action that is on or can be started
  oxblood  #5A1A1A  an action that stops, or a setting that is off
  paper    #F8F8F8  lettering and marks on the coloured buttons
  mist     #EDEDED  the product name in the top bar; hairlines on light panels
  amber    #FFC108  the maker's colour (logo mark, accent of the advert panel)
  gold     #F2B708  the advert's link button
  splash   #F4F4F4  the faint pattern behind the splash and the advert
Shapes are flat, with small radii (1 on the top bar's buttons, 2 on the
dialog and advert buttons) and triangles whose corners are eased a little;
the product's mark is two downward triangles stacked, the maker's mark a
zig-zag "M" that doubles as a waveform. All lettering is Sofia Sans (the
plug-in's own typeface) in capitals with open tracking, turned into
outlines, so the pictures need no font at run time and render the same
everywhere.

JUCE's SVG parser measures a picture by the union of its shapes' points
(control points included), so every picture except the splash pattern keeps
all of its points inside its frame and touches all four edges: its drawable
bounds are then exactly its size.

Needs the fonts installed by scripts/fetch-fonts.sh and python3-fonttools
(Debian) to read their outlines; the PNG is written with zlib/struct only.

Usage: scripts/make-artwork.py            write resources/images/*
       scripts/make-artwork.py --check    compare, write nothing (exit 1 on a difference)
"""

import math
import os
import struct
import sys
import zlib

from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FONT_DIR = os.path.join(ROOT, ".cache", "fonts", "node_modules", "@expo-google-fonts", "sofia-sans")
OUT_DIR = os.path.join(ROOT, "resources", "images")

INK = "#161C23"
NAVY = "#1A375A"
OXBLOOD = "#5A1A1A"
PAPER = "#F8F8F8"
MIST = "#EDEDED"
AMBER = "#FFC108"
GOLD = "#F2B708"
SPLASH = "#F4F4F4"
WHITE = "#FFFFFF"
BLACK = "#000000"


def num(v):
    """Shortest fixed-point text of v with at most three decimals."""
    text = "%.3f" % v
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


# --------------------------------------------------------------------------
# Lettering

class Face:
    def __init__(self, style):
        path = os.path.join(FONT_DIR, style, "SofiaSans_%s.ttf" % style)
        self.font = TTFont(path)
        self.glyphs = self.font.getGlyphSet()
        self.cmap = self.font.getBestCmap()
        self.upem = self.font["head"].unitsPerEm
        self.cap_height = self.font["OS/2"].sCapHeight
        self.pairs = self._read_kerning()

    def _read_kerning(self):
        pairs = {}
        gpos = self.font["GPOS"].table
        for record in gpos.FeatureList.FeatureRecord:
            if record.FeatureTag != "kern":
                continue
            for index in record.Feature.LookupListIndex:
                for sub in gpos.LookupList.Lookup[index].SubTable:
                    sub = getattr(sub, "ExtSubTable", sub)
                    if getattr(sub, "LookupType", 2) != 2:
                        continue
                    if sub.Format == 1:
                        for first, pair_set in zip(sub.Coverage.glyphs, sub.PairSet):
                            for rec in pair_set.PairValueRecord:
                                value = getattr(rec.Value1, "XAdvance", 0) or 0
                                pairs.setdefault((first, rec.SecondGlyph), value)
                    elif sub.Format == 2:
                        class1 = sub.ClassDef1.classDefs
                        class2 = sub.ClassDef2.classDefs
                        for first in sub.Coverage.glyphs:
                            row = sub.Class1Record[class1.get(first, 0)]
                            for second in self.glyphs.keys():
                                rec = row.Class2Record[class2.get(second, 0)]
                                value = getattr(rec.Value1, "XAdvance", 0) or 0
                                if value:
                                    pairs.setdefault((first, second), value)
        return pairs

    def glyph_name(self, ch):
        return self.cmap[ord(ch)]

    def advance(self, name):
        return self.glyphs[name].width

    def kern(self, left, right):
        return self.pairs.get((left, right), 0)


class OutlinePen(BasePen):
    """Collects a glyph outline as SVG path commands, mapped by (scale, dx, dy)
    from font units (y up) to picture units (y down)."""

    def __init__(self, glyph_set, scale, dx, dy, out):
        super().__init__(glyph_set)
        self.scale, self.dx, self.dy, self.out = scale, dx, dy, out

    def _pt(self, p):
        return (self.dx + p[0] * self.scale, self.dy - p[1] * self.scale)

    def _moveTo(self, p):
        self.out.append(("M", [self._pt(p)]))

    def _lineTo(self, p):
        self.out.append(("L", [self._pt(p)]))

    def _qCurveToOne(self, p1, p2):
        self.out.append(("Q", [self._pt(p1), self._pt(p2)]))

    def _curveToOne(self, p1, p2, p3):
        self.out.append(("C", [self._pt(p1), self._pt(p2), self._pt(p3)]))

    def _closePath(self):
        self.out.append(("Z", []))


def layout(face, text, tracking):
    """Glyph names and pen positions (font units) of text, tracking in font units
    added after every character but the last."""
    names = [face.glyph_name(c) for c in text]
    xs, x = [], 0.0
    for i, name in enumerate(names):
        xs.append(x)
        x += face.advance(name) + tracking
        if i + 1 < len(names):
            x += face.kern(name, names[i + 1])
    return names, xs


def outline(face, text, tracking, scale, dx, dy):
    commands = []
    names, xs = layout(face, text, tracking)
    for name, x in zip(names, xs):
        face.glyphs[name].draw(OutlinePen(face.glyphs, scale, dx + x * scale, dy, commands))
    return commands


def bounds(commands):
    pts = [p for _, ps in commands for p in ps]
    return (min(p[0] for p in pts), min(p[1] for p in pts),
            max(p[0] for p in pts), max(p[1] for p in pts))


def path_data(commands):
    parts = []
    for op, ps in commands:
        parts.append(op + " ".join("%s %s" % (num(x), num(y)) for x, y in ps))
    return "".join(parts)


def lettering(face, text, cap_height, tracking_em, centre_x, baseline):
    """Text at a cap height in picture units, its outline's horizontal extent
    centred on centre_x, sitting on baseline."""
    scale = cap_height / face.cap_height
    tracking = tracking_em * face.upem
    probe = outline(face, text, tracking, scale, 0.0, baseline)
    x0, _, x1, _ = bounds(probe)
    return outline(face, text, tracking, scale, centre_x - (x0 + x1) / 2.0, baseline)


def wordmark(runs, w, h, tracking_em, gaps=()):
    """Lettering that spans the width w exactly, centred in the height h: one
    scale for all runs, tracking_em of open tracking between characters.
    runs is a list of (face, text); gaps[i] is an extra space in em after
    run i."""
    def build(scale, ox, oy):
        commands, pen_x = [], 0.0
        for i, (face, text) in enumerate(runs):
            tracking = tracking_em * face.upem
            names, xs = layout(face, text, tracking)
            for name, gx in zip(names, xs):
                face.glyphs[name].draw(OutlinePen(face.glyphs, scale, ox + (pen_x + gx) * scale, oy, commands))
            pen_x += xs[-1] + face.advance(names[-1]) + tracking
            if i < len(gaps):
                pen_x += gaps[i] * face.upem
        return commands

    bx0, _, bx1, _ = bounds(build(1.0, 0.0, 0.0))
    scale = w / (bx1 - bx0)
    px0, py0, _, py1 = bounds(build(scale, 0.0, 0.0))
    assert py1 - py0 <= h, "lettering taller than its frame"
    result = build(scale, -px0, (h - (py1 - py0)) / 2.0 - py0)
    rx0, ry0, rx1, ry1 = bounds(result)
    assert abs(rx0) < 1e-6 and abs(rx1 - w) < 1e-6 and ry0 >= 0 and ry1 <= h
    return result


# --------------------------------------------------------------------------
# Shapes

def eased_polygon(points, radius):
    """A closed polygon whose corners are eased by a quadratic curve with its
    control point on the corner, so the outline's points never leave the
    polygon's own bounding box."""
    n = len(points)
    out = []
    for i in range(n):
        prev_pt, pt, next_pt = points[i - 1], points[i], points[(i + 1) % n]

        def towards(a, b):
            d = math.hypot(b[0] - a[0], b[1] - a[1])
            r = min(radius, d / 2.0)
            return (a[0] + (b[0] - a[0]) * r / d, a[1] + (b[1] - a[1]) * r / d)

        a = towards(pt, prev_pt)
        b = towards(pt, next_pt)
        out.append(("M" if i == 0 else "L", [a]))
        out.append(("Q", [pt, b]))
    out.append(("Z", []))
    return out


def rounded_rect(x, y, w, h, r):
    return ('<rect x="%s" y="%s" width="%s" height="%s" rx="%s" ry="%s"'
            % (num(x), num(y), num(w), num(h), num(r), num(r)))


def frame(width, height):
    """An unpainted rectangle over the whole picture: it pins the picture's
    drawable bounds to its frame where the lettering does not reach an edge."""
    return '  <rect x="0" y="0" width="%d" height="%d" fill="none"/>\n' % (width, height)


def svg(width, height, body):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="%d" height="%d" viewBox="0 0 %d %d">\n'
            '%s</svg>\n' % (width, height, width, height, body))


def path(commands, fill, extra=""):
    return '  <path d="%s" fill="%s"%s/>\n' % (path_data(commands), fill, extra)


# --------------------------------------------------------------------------
# The pictures

BOLD = Face("700Bold")
MEDIUM = Face("500Medium")
EXTRA = Face("800ExtraBold")

# Top bar: the labels share one cap height and tracking.
LABEL_CAP = 7.0
LABEL_TRACK = 0.07


def icon_play(x, y, h):
    w = h * 0.86
    return eased_polygon([(x, y), (x + w, y + h / 2.0), (x, y + h)], 0.9), w


def icon_stop(x, y, h):
    return eased_polygon([(x, y), (x + h, y), (x + h, y + h), (x, y + h)], 0.9), h


def icon_fade(x, y, h):
    w = h * 1.45
    return eased_polygon([(x, y), (x + w, y + h), (x, y + h)], 0.7), w


def icon_no_fade(x, y, h):
    """The fade mark as an outline only: fading is off."""
    w = h * 1.45
    t = 1.3
    ring = eased_polygon([(x, y), (x + w, y + h), (x, y + h)], 0.7)
    # The hole: the same wedge moved in by t from each of its three sides.
    slope = math.hypot(w, h)
    inset_x = x + t
    inset_bottom = y + h - t
    # Along the hypotenuse, a line offset by t inward meets x = inset_x and
    # y = inset_bottom at these points.
    top_y = y + t * slope / w + (inset_x - x) * h / w
    right_x = x + (inset_bottom - y - t * slope / w) * w / h
    hole = [("M", [(inset_x, top_y)]), ("L", [(inset_x, inset_bottom)]), ("L", [(right_x, inset_bottom)]), ("Z", [])]
    return ring + hole, w


def action_button(width, height, fill, text, icon):
    """A top-bar button: flat rounded rectangle, a mark and a label, the pair
    centred."""
    gap = 5.0
    label_probe = lettering(BOLD, text, LABEL_CAP, LABEL_TRACK, 0.0, 0.0)
    lx0, _, lx1, _ = bounds(label_probe)
    label_w = lx1 - lx0
    icon_h = LABEL_CAP + 1.0
    _, icon_w = icon(0.0, 0.0, icon_h)
    total = icon_w + gap + label_w
    left = (width - total) / 2.0
    baseline = (height + LABEL_CAP) / 2.0
    mark, _ = icon(left, baseline - icon_h + 0.5, icon_h)
    label = lettering(BOLD, text, LABEL_CAP, LABEL_TRACK, left + icon_w + gap + label_w / 2.0, baseline)
    body = "  " + rounded_rect(0, 0, width, height, 1) + ' fill="%s"/>\n' % fill
    body += path(mark, PAPER, ' fill-rule="evenodd"')
    body += path(label, PAPER)
    return svg(width, height, body)


def mode_button(pointing_up):
    """Two stacked chevrons of even thickness, the pair centred on the button."""
    width, height = 26, 20
    body = "  " + rounded_rect(0, 0, width, height, 1) + ' fill="%s"/>\n' % NAVY
    half, rise, thick, step = 5.0, 3.2, 1.9, 4.6
    cx = width / 2.0
    dy = thick / math.cos(math.atan2(rise, half))
    direction = -1.0 if pointing_up else 1.0
    chevrons = []
    for k in (0.0, 1.0):
        # Tip and feet of the outer edge; the inner edge follows dy behind.
        tip_y = k * step + direction * rise
        foot_y = k * step
        pts = [(cx - half, foot_y), (cx, tip_y), (cx + half, foot_y),
               (cx + half, foot_y - direction * dy), (cx, tip_y - direction * dy), (cx - half, foot_y - direction * dy)]
        chevrons.append(pts)
    top = min(y for pts in chevrons for _, y in pts)
    bottom = max(y for pts in chevrons for _, y in pts)
    shift = (height - (bottom - top)) / 2.0 - top
    for pts in chevrons:
        pts = [(x, y + shift) for x, y in pts]
        d = [("M", [pts[0]])] + [("L", [p]) for p in pts[1:]] + [("Z", [])]
        body += path(d, PAPER)
    return svg(width, height, body)


def arrow(pointing_left):
    w, h = 7, 12
    pts = [(w, 0), (0, h / 2.0), (w, h)] if pointing_left else [(0, 0), (w, h / 2.0), (0, h)]
    return svg(w, h, path(eased_polygon(pts, 1.2), WHITE))


def plugin_logo():
    w, h = 105, 10
    d = wordmark([(EXTRA, "MURRA"), (MEDIUM, "STALLOUT")], w, h, 0.035, gaps=(0.2,))
    return svg(w, h, frame(w, h) + path(d, MIST))


def logo_name(w, h, fill):
    return svg(w, h, frame(w, h) + path(wordmark([(EXTRA, "MURRA")], w, h, 0.03), fill))


def emblem_triangles(x, y, w, h, radius):
    """The product's mark: two downward triangles stacked, each w x h/2."""
    half = h / 2.0
    top = eased_polygon([(x, y), (x + w, y), (x + w / 2.0, y + half)], radius)
    low = eased_polygon([(x, y + half), (x + w, y + half), (x + w / 2.0, y + h)], radius)
    return top + low


def large_stallout():
    w, h = 137, 183
    return svg(w, h, path(emblem_triangles(0, 0, w, h, 6.0), BLACK, ' fill-opacity="0.1"'))


def plugin_background():
    w, h = 742, 387
    body = '  <rect x="0" y="0" width="%d" height="%d" fill="%s"/>\n' % (w, h, INK)
    for i in range(1, 10):
        x = 1 + 74 * i
        body += ('  <rect x="%d" y="0" width="2" height="%d" fill="%s" fill-opacity="0.15"/>\n'
                 % (x - 1, h, WHITE))
    cap, baseline = 6.5, h - 6.0
    labels = []
    for i in range(1, 11):
        text = "%ds" % i
        right = (1 + 74 * i) - 1 - 5.0 if i < 10 else w - 6.0
        probe = lettering(MEDIUM, text, cap, 0.04, 0.0, baseline)
        x0, _, x1, _ = bounds(probe)
        labels += lettering(MEDIUM, text, cap, 0.04, right - (x1 - x0) / 2.0, baseline)
    body += path(labels, WHITE, ' fill-opacity="0.45"')
    return svg(w, h, body)


def splash():
    """Rows of the product's mark in a very light grey, each row shifted by half
    a step; the rows run past every edge, so the pattern continues wherever
    the picture is placed."""
    w, h = 743, 446
    step_x, step_y = 148.0, 236.0
    mark_w, mark_h = 96.0, 128.0
    marks = []
    row = 0
    y = -step_y * 0.55
    while y < h + step_y:
        x = -step_x * (0.75 if row % 2 else 0.25)
        while x < w + step_x:
            marks += emblem_triangles(x - mark_w / 2.0, y - mark_h / 2.0, mark_w, mark_h, 5.0)
            x += step_x
        y += step_y / 2.0
        row += 1
    return svg(w, h, path(marks, SPLASH))


def plain_button(w, h, fill):
    return svg(w, h, "  " + rounded_rect(0, 0, w, h, 2) + ' fill="%s"/>\n' % fill)


def outlined_button(w, h):
    """White face with a one-unit black line inside its edge."""
    outer = rounded_rect(0, 0, w, h, 2)
    ring = ('M2 0H%s Q%s 0 %s 2V%s Q%s %s %s %sH2 Q0 %s 0 %sV2 Q0 0 2 0Z'
            'M2 1Q1 1 1 2V%s Q1 %s 2 %sH%s Q%s %s %s %sV2 Q%s 1 %s 1Z'
            % (w - 2, w, w, h - 2, w, h, w - 2, h, h, h - 2,
               h - 2, h - 1, h - 1, w - 2, w - 1, h - 1, w - 1, h - 2, w - 1, w - 2))
    body = "  " + outer + ' fill="%s"/>\n' % WHITE
    body += '  <path d="%s" fill="%s" fill-rule="evenodd"/>\n' % (ring, BLACK)
    return svg(w, h, body)


def large_logo_icon():
    """The maker's mark: an amber tile with a white zig-zag M, drawn like a
    waveform."""
    s = 71
    body = "  " + rounded_rect(0, 0, s, s, 16) + ' fill="%s"/>\n' % AMBER
    pts = [(15.5, 46.5), (25.5, 24.5), (35.5, 41.5), (45.5, 24.5), (55.5, 46.5)]
    d = "M" + " L".join("%s %s" % (num(x), num(y)) for x, y in pts)
    body += ('  <path d="%s" fill="none" stroke="%s" stroke-width="7" stroke-linecap="round" '
             'stroke-linejoin="round"/>\n' % (d, WHITE))
    return svg(s, s, body)


# --------------------------------------------------------------------------
# The advert panel (PNG)

def png_bytes(width, height, rgba_rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rgba_rows)

    def chunk(kind, data):
        block = kind + data
        return struct.pack(">I", len(data)) + block + struct.pack(">I", zlib.crc32(block) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def rounded_rect_distance(px, py, x0, y0, x1, y1, r):
    """Signed distance from a point to a rounded rectangle (negative inside)."""
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    hx, hy = (x1 - x0) / 2.0 - r, (y1 - y0) / 2.0 - r
    qx, qy = abs(px - cx) - hx, abs(py - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def hex_rgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def ad_background():
    """A white card with a soft shadow: an amber rule along its top, a hairline
    under the logo row and a light footer behind the buttons. Its layout
    follows where the overlay draws: the logo mark at (40, 39), the name
    centred at y 59, the advert line at y 129, the picture centred 34 below the
    middle and the buttons at y 389 to 415 (all in the panel's own pixels)."""
    W, H = 522, 443
    card = (10.0, 5.0, 512.0, 432.0)
    radius = 14.0
    shadow_dy, shadow_sigma, shadow_alpha = 2.0, 4.0, 0.13
    accent_h = 4.0
    header_rule_y = 120.0
    footer_y = 372.0
    white, amber, mist, paper = hex_rgb(WHITE), hex_rgb(AMBER), hex_rgb(MIST), hex_rgb(PAPER)
    rows = []
    for y in range(H):
        row = bytearray()
        py = y + 0.5
        for x in range(W):
            px = x + 0.5
            d = rounded_rect_distance(px, py, *card, radius)
            cover = min(max(0.5 - d, 0.0), 1.0)
            ds = rounded_rect_distance(px, py - shadow_dy, *card, radius)
            shadow = shadow_alpha * (1.0 if ds <= 0 else math.exp(-(ds * ds) / (2 * shadow_sigma ** 2)))
            if cover <= 0.0:
                row += bytes((0, 0, 0, int(round(shadow * 255))))
                continue
            # The card's own colour at this pixel (rows are whole pixels, so
            # the straight rules need no smoothing).
            if py < card[1] + accent_h:
                colour = amber
            elif int(py) == int(header_rule_y) and 40 <= px <= W - 40:
                colour = mist
            elif py >= footer_y + 1:
                colour = paper
            elif int(py) == int(footer_y):
                colour = mist
            else:
                colour = white
            # Edge pixels: the card over its own shadow.
            alpha = cover + shadow * (1.0 - cover)
            rgb = tuple(int(round(c * cover / alpha)) for c in colour)
            row += bytes((*rgb, int(round(alpha * 255))))
        rows.append(row)
    return png_bytes(W, H, rows)


PICTURES = {
    "plugin_logo.svg": plugin_logo,
    "stallout_button.svg": lambda: action_button(87, 21, NAVY, "STALLOUT", icon_play),
    "spinup_button.svg": lambda: action_button(87, 21, NAVY, "SPIN UP", icon_play),
    "cancel_button.svg": lambda: action_button(87, 21, OXBLOOD, "CANCEL", icon_stop),
    "fade_button.svg": lambda: action_button(78, 21, NAVY, "FADE", icon_fade),
    "no_fade_button.svg": lambda: action_button(78, 21, OXBLOOD, "NO FADE", icon_no_fade),
    "mode_stallout_button.svg": lambda: mode_button(False),
    "mode_spinup_button.svg": lambda: mode_button(True),
    "small_white_arrow_left.svg": lambda: arrow(True),
    "small_white_arrow_right.svg": lambda: arrow(False),
    "plugin_background.svg": plugin_background,
    "large_stallout.svg": large_stallout,
    "splash_murra_bg.svg": splash,
    "long_button_black.svg": lambda: plain_button(211, 26, BLACK),
    "long_button_white.svg": lambda: outlined_button(211, 26),
    "short_button_black.svg": lambda: plain_button(127, 26, BLACK),
    "short_button_gold.svg": lambda: plain_button(127, 26, GOLD),
    "small_logo_name.svg": lambda: logo_name(56, 13, WHITE),
    "large_logo_name.svg": lambda: logo_name(135, 30, BLACK),
    "large_logo_icon.svg": large_logo_icon,
    "ad_background.png": ad_background,
}


def main():
    check = "--check" in sys.argv[1:]
    only = [a for a in sys.argv[1:] if not a.startswith("--")]
    os.makedirs(OUT_DIR, exist_ok=True)
    differs = []
    for name, make in PICTURES.items():
        if only and name not in only:
            continue
        data = make()
        if isinstance(data, str):
            data = data.encode("ascii")
        target = os.path.join(OUT_DIR, name)
        old = open(target, "rb").read() if os.path.exists(target) else None
        if old != data:
            differs.append(name)
            if not check:
                with open(target, "wb") as f:
                    f.write(data)
    for name in differs:
        print(("differs: " if check else "wrote: ") + name)
    return 1 if check and differs else 0


if __name__ == "__main__":
    sys.exit(main())
