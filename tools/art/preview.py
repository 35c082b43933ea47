"""Contact sheet of the editor art: the panel mocked up at 1400 x 700 with the
controls drawn roughly as the editor draws them (once with their rectangles
outlined), and the three images on their own."""

import io

import numpy as np
from PIL import Image, ImageDraw, ImageFont

import layout as L

K = 2                       # the mock-up is drawn at twice the size, then reduced
SHADOW = (0, 0, 0, 225)
OUTLINE = (64, 200, 255, 255)
COLOURS = {name: c + (255,) for name, c in L.COLOURS.items()}
COLOURS["shadow"] = SHADOW


class Mock:
    def __init__(self, images, font_path):
        bg = Image.fromarray(images["background-relic-v1.png"], "RGB")
        self.img = bg.resize((L.EDITOR_W * K, L.EDITOR_H * K), Image.LANCZOS).convert("RGBA")
        self.face = Image.fromarray(images["knob-face-relic-v1.png"], "RGBA")
        self.sheet = Image.fromarray(images["button-states-relic-v1.png"], "RGBA")
        self.font_path = font_path
        self.fonts = {}

    # -- primitives in editor units
    def layer(self):
        return Image.new("RGBA", self.img.size, (0, 0, 0, 0))

    def put(self, layer):
        self.img = Image.alpha_composite(self.img, layer)

    def font(self, size):
        if size not in self.fonts:
            self.fonts[size] = ImageFont.truetype(str(self.font_path), int(round(size * K)))
        return self.fonts[size]

    def text(self, text, rect, size, colour, align, shadow=True):
        lay = self.layer()
        d = ImageDraw.Draw(lay)
        left, top, right, bottom = rect
        anchor = ["lm", "mm", "rm"][align]
        x = [left, (left + right) / 2, right][align]
        ym = (top + bottom) / 2
        if shadow:
            d.text(((x + 1) * K, (ym + 1) * K), text, font=self.font(size), fill=SHADOW,
                   anchor=anchor)
        d.text((x * K, ym * K), text, font=self.font(size), fill=colour, anchor=anchor)
        self.put(lay)

    def shape(self, fn):
        lay = self.layer()
        fn(ImageDraw.Draw(lay))
        self.put(lay)

    def arc(self, cx, cy, r, a0, a1, colour, width):
        rr = r + width / 2
        self.shape(lambda d: d.arc([(cx - rr) * K, (cy - rr) * K, (cx + rr) * K, (cy + rr) * K],
                                   a0 - 90, a1 - 90, fill=colour, width=int(round(width * K))))

    def image(self, src, rect):
        left, top, right, bottom = rect
        size = (int(round((right - left) * K)), int(round((bottom - top) * K)))
        lay = self.layer()
        lay.paste(src.resize(size, Image.LANCZOS), (int(round(left * K)), int(round(top * K))))
        self.put(lay)

    def plate(self, rect, lit, hover, pressed):
        y = 478 if lit else 188
        x = 902 if (pressed if lit else hover) else 15
        self.image(self.sheet.crop((x, y, x + L.PLATE_W, y + L.PLATE_H)), rect)

    def outline(self, rect):
        left, top, right, bottom = rect
        self.shape(lambda d: d.rectangle([left * K, top * K, right * K - 1, bottom * K - 1],
                                         outline=OUTLINE, width=2))

    # -- controls
    def panel(self):
        self.shape(lambda d: d.polygon([(x * K, y * K) for x, y in L.LOGO_BACK],
                                       fill=COLOURS["orange"]))
        self.shape(lambda d: d.polygon([(x * K, y * K) for x, y in L.LOGO_FRONT],
                                       fill=COLOURS["amber"]))
        (x0, y0), (x1, y1) = L.DIVIDER
        self.shape(lambda d: d.line([x0 * K, y0 * K, x1 * K, y1 * K], fill=(86, 78, 63, 255),
                                    width=K))
        for text, rect, size, colour, align in L.PANEL_TEXT:
            self.text(text, rect, size, COLOURS[colour], align)

    def meter(self, level_db=-9.0):
        left, top, right, bottom = L.METER
        self.shape(lambda d: d.rounded_rectangle([left * K, top * K, right * K, bottom * K],
                                                 5 * K, fill=(8, 8, 8, 255),
                                                 outline=(81, 73, 59, 255), width=1))
        n = int((level_db + 60) / 60 * 48)
        w = (right - left - 10) / 48

        def seg(d):
            for i in range(48):
                c = (COLOURS["orange"] if i > 40 else COLOURS["amber"]) if i < n \
                    else (47, 43, 36, 255)
                x0 = left + 5 + i * w
                d.rectangle([x0 * K, (top + 5) * K, (x0 + w - 2) * K, (bottom - 5) * K], fill=c)
        self.shape(seg)

    def spectrum(self):
        left, top, right, bottom = L.SPECTRUM
        self.shape(lambda d: d.rounded_rectangle([left * K, top * K, right * K, bottom * K],
                                                 9 * K, fill=(8, 9, 9, 220)))
        self.text("SPECTRUM", (left + 10, top + 13, left + 145, top + 46), 19,
                  COLOURS["text"], 1)
        self.plate((left + 15, top + 62, left + 140, top + 95), False, False, False)
        self.text("DELTA", (left + 15, top + 62, left + 140, top + 95), 15, COLOURS["text"], 1)
        self.plate((left + 15, top + 110, left + 140, top + 143), True, False, False)
        self.text("ON", (left + 15, top + 110, left + 140, top + 143), 13, COLOURS["amber"], 1)
        pl, pt, pr, pb = left + 203, top + 15, right - 20, bottom - 27

        def grid(d):
            for lv in (12, 0, -24, -48, -72, -96, -120):
                yy = pt + (12 - lv) / 132 * (pb - pt)
                d.line([pl * K, yy * K, pr * K, yy * K], fill=(45, 45, 42, 255), width=K)
            for f in (20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000):
                xx = pl + np.log(f / 20) / np.log(1000) * (pr - pl)
                d.line([xx * K, pt * K, xx * K, pb * K], fill=(38, 38, 35, 255), width=K)
        self.shape(grid)
        for lv in (12, 0, -24, -48, -72, -96, -120):
            yy = pt + (12 - lv) / 132 * (pb - pt)
            self.text("%d" % lv, (pl - 43, yy - 9, pl - 8, yy + 9), 11, COLOURS["muted"], 2)
        for f in (20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000):
            xx = pl + np.log(f / 20) / np.log(1000) * (pr - pl)
            label = "%.0f" % f if f < 1000 else "%.0fk" % (f / 1000)
            self.text(label, (xx - 22, pb + 5, xx + 22, pb + 22), 11, COLOURS["muted"], 1)
        self.text("dBFS", (pl - 48, top - 4, pl - 1, top + 12), 9, COLOURS["muted"], 1)
        xs = np.linspace(0, 1, 300)
        curve_in = -30 - 40 * xs - 6 * np.sin(xs * 23) - 4 * np.sin(xs * 61)
        curve_out = curve_in + 6 - 3 * xs + 2 * np.sin(xs * 37)

        def curves(d):
            for c, col in ((curve_in, (172, 169, 162, 255)), (curve_out, COLOURS["amber"])):
                pts = [((pl + x * (pr - pl)) * K, (pt + (12 - v) / 132 * (pb - pt)) * K)
                       for x, v in zip(xs, c)]
                d.line(pts, fill=col, width=int(1.5 * K))
        self.shape(curves)
        self.text("INPUT", (pr - 235, pt + 5, pr - 6 - 84, pt + 26), 12, (172, 169, 162, 255), 2)
        self.text("OUTPUT", (pr - 6 - 77, pt + 5, pr - 6, pt + 26), 12, COLOURS["amber"], 2)

    def knob(self, name, cx, cy, r, compact, label, sublabel, accent, value):
        acc = COLOURS[accent]
        s = 1.1 * r
        self.image(self.face, (cx - s, cy - s, cx + s, cy + s))
        theta = value * 270 - 135
        phi = np.radians(theta)
        rho = r - 7
        p0 = (cx + np.sin(phi) * rho * 0.65, cy - np.cos(phi) * rho * 0.65)
        p1 = (cx + np.sin(phi) * rho * 0.94, cy - np.cos(phi) * rho * 0.94)
        self.shape(lambda d: d.line([p0[0] * K, p0[1] * K, p1[0] * K, p1[1] * K],
                                    fill=COLOURS["text"], width=int(3.2 * K)))
        self.arc(cx, cy, r + 13, -135, 135, (9, 9, 9, 255), 14)
        self.arc(cx, cy, r + 13, -135, 135, (61, 49, 30, 255), 9)
        self.arc(cx, cy, r + 13, -135, theta, acc[:3] + (22,), 21)
        self.arc(cx, cy, r + 13, -135, theta, acc, 9)
        self.arc(cx, cy, r + 11, -135, theta, (255, 225, 150, 150), 1.2)
        for text, rect, size, colour, align in L.knob_texts(name, cx, cy, r, compact, label,
                                                            sublabel):
            self.text(text, rect, size, acc if colour == "accent" else COLOURS[colour], align)

    def slider(self, rect, label, sublabel, accent, bipolar, value):
        left, top, right, bottom = rect
        tl, tr = left + 119, right - 12
        cy = top + 31
        acc = COLOURS[accent]
        for text, r, size, colour, align in L.slider_texts(rect, label, sublabel, bipolar):
            self.text(text, r, size, COLOURS[colour], align)
        self.shape(lambda d: d.rounded_rectangle([tl * K, (cy - 6) * K, tr * K, (cy + 6) * K],
                                                 6 * K, fill=(9, 9, 9, 255),
                                                 outline=(92, 84, 67, 255), width=1))
        x = value * (tr - tl) + tl
        o = (tl + tr) / 2 if bipolar else tl
        if abs(x - o) > 0.5:
            self.shape(lambda d: d.rounded_rectangle(
                [min(x, o) * K, (cy - 3) * K, max(x, o) * K, (cy + 3) * K], 3 * K, fill=acc))
        self.image(self.face, (x - 17.6, cy - 17.6, x + 17.6, cy + 17.6))

    def buttons(self):
        r = L.BUTTONS["AUTO"]
        self.plate(r, True, False, False)
        self.text("AUTO", r, 19, COLOURS["text"], 1)
        left, top, right, bottom = L.BUTTONS["ACTIVE"]
        mid = (top + bottom) / 2
        self.shape(lambda d: d.ellipse([(left + 11 - 13) * K, (mid - 13) * K, (left + 11 + 13) * K,
                                        (mid + 13) * K], fill=(255, 180, 42, 24)))
        self.shape(lambda d: d.ellipse([(left + 11 - 6) * K, (mid - 6) * K, (left + 11 + 6) * K,
                                        (mid + 6) * K], fill=COLOURS["amber"]))
        self.text("ACTIVE", (left + 30, top, right, bottom), 20, COLOURS["text"], 0)
        r = L.BUTTONS["DELTA"]
        self.plate(r, False, True, False)
        self.text("DELTA", r, 17, COLOURS["text"], 1)
        r = L.BUTTONS["QUALITY"]
        self.plate(r, False, False, False)
        self.text("HQ  HIGH", r, 16, COLOURS["text"], 1)
        left, top, right, bottom = r
        mid = (top + bottom) / 2
        self.shape(lambda d: d.polygon([((right - 17) * K, (mid - 2) * K),
                                        ((right - 9) * K, (mid - 2) * K),
                                        ((right - 13) * K, (mid + 3) * K)], fill=COLOURS["muted"]))
        gl, gt, gr, gb = L.GRIP
        self.shape(lambda d: [d.line([(gr - o) * K, (gb - 3) * K, (gr - 3) * K, (gb - o) * K],
                                     fill=COLOURS["muted"], width=int(1.4 * K))
                              for o in (9, 14, 19)])

    def compose(self, outlines):
        self.panel()
        self.meter()
        self.spectrum()
        values = {"DRIVE": 0.42, "WARMTH": 0.35, "BITE": 0.6, "MIX": 1.0, "OUTPUT": 0.5}
        for name, cx, cy, r, compact, label, sub, accent in L.KNOBS:
            self.knob(name, cx, cy, r, compact, label, sub, accent, values[name])
        self.slider(*L.SLIDERS[0][1:], 0.3)
        self.slider(*L.SLIDERS[1][1:], 0.62)
        self.buttons()
        if outlines:
            rects = [L.METER, L.SPECTRUM, L.GRIP] + list(L.BUTTONS.values())
            rects += [s[1] for s in L.SLIDERS]
            for _, cx, cy, r, compact, *_ in L.KNOBS:
                rects.append((cx - r - 16, cy - r - 16, cx + r + 170, cy + r + 16) if compact
                             else (cx - r - 20, cy - r - 20, cx + r + 20, cy + r + 107))
            for rect in rects:
                self.outline(rect)
        return self.img.resize((L.EDITOR_W, L.EDITOR_H), Image.LANCZOS)


def checker(size, cell=16):
    w, h = size
    yy, xx = np.mgrid[0:h, 0:w]
    c = np.where(((xx // cell) + (yy // cell)) % 2 == 0, 70, 95).astype(np.uint8)
    return Image.fromarray(np.dstack([c, c, c, np.full_like(c, 255)]), "RGBA")


def on_checker(img, size):
    img = img.resize(size, Image.LANCZOS)
    base = checker(size)
    return Image.alpha_composite(base, img)


def write(images, path, font_path, write_atomic):
    margin, gap, caption = 20, 16, 26
    mock_outlined = Mock(images, font_path).compose(True)
    mock_clean = Mock(images, font_path).compose(False)
    bg = Image.fromarray(images["background-relic-v1.png"], "RGB").convert("RGBA")
    tiles = [
        (bg.resize((550, 275), Image.LANCZOS), "background-relic-v1.png (1774 x 887)"),
        (on_checker(Image.fromarray(images["knob-face-relic-v1.png"], "RGBA"), (275, 275)),
         "knob-face-relic-v1.png (1254 x 1254)"),
        (on_checker(Image.fromarray(images["button-states-relic-v1.png"], "RGBA"), (550, 275)),
         "button-states-relic-v1.png (1774 x 887)"),
    ]
    width = L.EDITOR_W + 2 * margin
    row3_h = 275
    height = margin + 2 * (caption + L.EDITOR_H + gap) + caption + row3_h + margin
    sheet = Image.new("RGBA", (width, height), (34, 34, 36, 255))
    d = ImageDraw.Draw(sheet)
    font = ImageFont.truetype(str(font_path), 16)
    y = margin
    for img, title in ((mock_clean, "Editor mock-up, 1400 x 700"),
                       (mock_outlined, "Control rectangles")):
        d.text((margin, y + 4), title, font=font, fill=(200, 200, 200, 255))
        y += caption
        sheet.paste(img, (margin, y))
        y += L.EDITOR_H + gap
    x = margin
    for img, title in tiles:
        d.text((x, y + 4), title, font=font, fill=(200, 200, 200, 255))
        sheet.paste(img, (x, y + caption))
        x += img.size[0] + 12
    buf = io.BytesIO()
    sheet.convert("RGB").save(buf, "PNG", optimize=True)
    write_atomic(path, buf.getvalue())
