#!/usr/bin/env python3
"""Generates the editor art of Tovik: the panel background, the knob face and
the button plate sheet, plus a contact sheet to judge them by.

    generate.py                     write the three PNGs into resources/
    generate.py --preview           ... and the contact sheet
    generate.py --check             compare with the committed PNGs, write nothing

The output depends only on --seed: every noise field is drawn from a named
sub-seed and the PNG writer adds no metadata.
"""

import argparse
import math
import os
import sys
import tempfile
from pathlib import Path

try:
    import numpy as np
except ImportError:
    sys.exit("generate.py needs numpy and Pillow: run scripts/install-deps.sh and use "
             "Debian's /usr/bin/python3")

sys.path.insert(0, str(Path(__file__).resolve().parent))

import artlib as A  # noqa: E402
import layout as L  # noqa: E402

SEED = 20260514
ROOT = Path(__file__).resolve().parents[2]
BG_W, BG_H = 1774, 887
KNOB_SIZE = 1254
OUTPUTS = {
    "background": "background-relic-v1.png",
    "knob": "knob-face-relic-v1.png",
    "plates": "button-states-relic-v1.png",
}


# ============================================================ background

def calm_mask(x, y, scale):
    """1 under text and controls, 0 in open paint; soft-edged."""
    h, w = y.shape[0], x.shape[1]
    m = np.zeros((h, w), A.F)
    for (l, t, r, b) in L.text_rects():
        l, t, r, b = l - 8, t - 6, r + 8, b + 6
        x0, x1 = max(int((l - 12) * scale), 0), min(int((r + 12) * scale) + 1, w)
        y0, y1 = max(int((t - 12) * scale), 0), min(int((b + 12) * scale) + 1, h)
        cov = A.coverage(A.sd_round_rect(x[:, x0:x1], y[y0:y1, :], l, t, r, b, 6), 10.0)
        m[y0:y1, x0:x1] = np.maximum(m[y0:y1, x0:x1], cov)
    return m


def background(seed):
    S = BG_W / L.EDITOR_W                      # pixels per editor unit
    h, w = BG_H, BG_W
    x, y = A.grid(h, w, S)                     # editor units
    X = np.broadcast_to(x, (h, w))
    Y = np.broadcast_to(y, (h, w))
    noise = lambda name: A.Noise(seed, "bg/" + name)  # noqa: E731

    calm = calm_mask(x, y, S)

    # --- plate outline and the worn edge band
    plate_sd = A.sd_round_rect(X, Y, 0.5, 0.5, L.EDITOR_W - 0.5, L.EDITOR_H - 0.5, 7.0)
    edge_d = -plate_sd                          # distance inside from the plate edge
    edge_wobble = noise("edge").fbm(h, w, 60, 6) * 7.0 + noise("edge2").fbm(h, w, 9, 3) * 2.5
    # the worn band is wide in places and thin in others, as handled edges wear
    band = 11.0 + noise("band").fbm(h, w, 260, 2) * 9.0
    edge_wear = A.smoothstep(band, band * 0.3, edge_d + edge_wobble)
    cx_d = np.minimum(X, L.EDITOR_W - X)
    cy_d = np.minimum(Y, L.EDITOR_H - Y)
    corner_d = np.sqrt(cx_d * cx_d + cy_d * cy_d)
    edge_wear = np.maximum(edge_wear, A.smoothstep(58.0, 20.0, corner_d + edge_wobble * 2.2))

    # --- paint chips and scratches inside the plate, kept off the text
    win_sd = A.sd_round_rect(X, Y, *L.WINDOW, 9.0)
    chips_n = noise("chips").fbm(h, w, 12, 4)
    handling = A.smoothstep(0.0, 0.7, noise("handling").fbm(h, w, 200, 3))
    chip = A.smoothstep(0.60, 0.66, chips_n + handling * 0.16 - calm * 0.3)
    chip *= A.smoothstep(8.0, 12.0, win_sd)          # not on the window or its lip
    wear = np.maximum(edge_wear, chip * 0.9)

    scratches = np.zeros((h, w), A.F)
    sr = noise("scratch-layout")
    n_scratches = 55
    params = sr.uniform((n_scratches, 5))
    for i in range(n_scratches):
        ax = params[i, 0] * L.EDITOR_W
        ay = params[i, 1] * L.EDITOR_H
        ang = (params[i, 2] - 0.5) * 1.3 + (math.pi / 2 if params[i, 4] > 0.8 else 0.0)
        length = 8 + params[i, 3] * params[i, 3] * 90
        bx, by = ax + math.cos(ang) * length, ay + math.sin(ang) * length
        l0, r0 = int(max(min(ax, bx) * S - 4, 0)), int(min(max(ax, bx) * S + 5, w))
        t0, b0 = int(max(min(ay, by) * S - 4, 0)), int(min(max(ay, by) * S + 5, h))
        if l0 >= r0 or t0 >= b0:
            continue
        d = A.sd_segment(X[t0:b0, l0:r0], Y[t0:b0, l0:r0], ax, ay, bx, by)
        width = 0.25 + params[i, 4] * 0.35
        strength = 0.25 + 0.4 * params[i, 0 if i % 2 else 1]
        s = A.coverage((d - width) * S, 1.0) * strength
        scratches[t0:b0, l0:r0] = np.maximum(scratches[t0:b0, l0:r0], s)
    scratches *= (1.0 - calm * 0.95) * A.smoothstep(0.0, 6.0, edge_d)

    # --- height field, in pixels
    height = np.zeros((h, w), A.F)
    height += A.smoothstep(0.0, 3.0, edge_d) * 3.0                  # rolled plate edge
    height += noise("peel").fbm(h, w, 4, 2) * 0.10                  # orange-peel paint
    height -= wear * 0.9                                            # paint thickness

    lip = A.smoothstep(9.0, 4.5, win_sd) * A.smoothstep(-0.5, 2.5, win_sd)
    height += lip * 1.6
    floor = A.smoothstep(0.8, -0.8, win_sd)
    height -= floor * 6.0

    seam_d = np.abs(Y - L.SEAM_Y)
    height -= A.smoothstep(1.6, 0.4, seam_d) * 2.2
    below = A.smoothstep(L.SEAM_Y - 0.5, L.SEAM_Y + 0.5, Y)
    height -= below * 0.6                                           # bottom plate sits lower

    screw_heads = np.zeros((h, w), A.F)
    screw_ring = np.zeros((h, w), A.F)
    slots = np.zeros((h, w), A.F)
    sn = noise("screws").uniform((len(L.SCREWS), 2))
    for i, (cx, cy) in enumerate(L.SCREWS):
        dx, dy = X - cx, Y - cy
        d = np.sqrt(dx * dx + dy * dy)
        rr = L.SCREW_R
        head = A.clamp01(1.0 - A.ipow(d / rr, 2))
        cover = A.coverage((d - rr) * S, 1.2)
        screw_heads = np.maximum(screw_heads, cover)
        height += np.sqrt(head) * 3.5 * cover - A.smoothstep(rr + 1.6, rr, d) * (1 - cover) * 1.2
        screw_ring = np.maximum(screw_ring, A.smoothstep(rr + 1.8, rr + 0.4, d) * (1 - cover))
        ang = sn[i, 0] * math.pi
        ux, uy = math.cos(ang), math.sin(ang)
        slot = A.coverage((np.abs(dx * -uy + dy * ux) - 0.75) * S, 1.0) * \
            A.coverage((np.abs(dx * ux + dy * uy) - (rr - 1.3)) * S, 1.0)
        slots = np.maximum(slots, slot * cover)
        height -= slot * cover * 2.5

    diffuse, specular = A.relief(height, 1.0, 30)

    # --- colour layers
    mott = noise("mottle").fbm(h, w, 160, 4)
    grain = noise("grain").fbm(h, w, 2.0, 2, aspect=6.0)
    fine = noise("fine").fbm(h, w, 1.2, 1)
    paint_tone = 1.0 + mott * 0.10 * (1 - calm * 0.5) + grain * 0.035 + fine * 0.03
    paint = A.rgb((30, 28, 26))[None, None, :] * paint_tone[..., None]
    bottom_tint = A.rgb((24, 23, 21))[None, None, :] * paint_tone[..., None]
    paint = paint + (bottom_tint - paint) * below[..., None]

    # copper under the paint: bright where freshly rubbed, oxide and rust elsewhere
    cu_n = noise("copper").fbm(h, w, 26, 5)
    rust_n = noise("rust").fbm(h, w, 10, 4)
    copper = A.paint(np.broadcast_to(A.rgb((138, 74, 40)), (h, w, 3)).copy(),
                     A.smoothstep(-0.2, 0.45, cu_n), (66, 38, 24))
    copper = A.paint(copper, A.smoothstep(0.1, 0.5, rust_n) * 0.85, (98, 42, 20))
    copper = A.paint(copper, A.smoothstep(0.2, 0.6, -rust_n) * 0.25 *
                     A.smoothstep(0.3, 0.6, cu_n), (70, 92, 74))                # faint verdigris
    rubbed = A.smoothstep(4.0, 0.5, edge_d + edge_wobble * 0.3) * A.smoothstep(-0.3, 0.3, -cu_n)
    copper = A.paint(copper, rubbed * 0.6, (196, 124, 78))
    primer = np.broadcast_to(A.rgb((46, 43, 40)), (h, w, 3))
    under = primer + (copper - primer) * edge_wear[..., None]

    col = paint + (under - paint) * wear[..., None]
    col = A.paint(col, scratches * 0.6, (96, 90, 80))

    # window floor: near-black with a trace of the paint's mottling
    win_floor = A.rgb((9, 9, 9))[None, None, :] * (1.0 + fine[..., None] * 0.06 +
                                                   mott[..., None] * 0.05)
    col = col + (win_floor - col) * floor[..., None]
    # the machined window lip: gunmetal with paint rubbed off the crest
    lip_metal = A.rgb((62, 58, 52))[None, None, :] * (1 + grain[..., None] * 0.08)
    lip_wear = lip * A.smoothstep(0.1, 0.5, noise("lipwear").fbm(h, w, 30, 4) + lip * 0.25)
    col = col + (lip_metal - col) * (lip_wear * 0.8)[..., None]

    # screws: dark steel heads with worn crests
    screw_col = A.rgb((86, 82, 76))[None, None, :] * (1 + grain[..., None] * 0.15)
    col = col + (screw_col - col) * screw_heads[..., None]
    col = A.paint(col, slots, (12, 11, 10))
    col = col * (1 - screw_ring[..., None] * 0.55)

    # --- light
    gloss = (0.10 + 0.30 * (1 - wear) * (1 - floor) + 0.6 * screw_heads + 0.3 * lip)
    col = col * diffuse[..., None] + (specular * gloss)[..., None] * A.rgb((255, 240, 220)) * 0.5

    # cast shadows: window lip onto the floor, screw heads onto the plate
    occluder = 1.0 - floor
    sh = A.blur(A.shift(occluder, 5, 6), 4.0) * floor
    col = col * (1 - sh[..., None] * 0.75)
    screw_shadow = A.blur(A.shift(screw_heads, 3, 4), 3.0) * (1 - screw_heads)
    col = col * (1 - screw_shadow[..., None] * 0.6)

    # the knobs stand on the plate: a soft shadow around their arc wells
    knob_disc = np.zeros((h, w), A.F)
    for _, cx, cy, r, *_ in L.KNOBS:
        knob_disc = np.maximum(knob_disc, A.coverage(A.sd_circle(X, Y, cx, cy, r + 19) * S, 1.0))
    knob_shadow = A.blur(A.shift(knob_disc, 4, 5), 7.0) * (1 - knob_disc)
    col = col * (1 - knob_shadow[..., None] * 0.5)

    # broad top-left light fall-off and a soft vignette
    fall = 1.08 - 0.14 * (X / L.EDITOR_W * 0.6 + Y / L.EDITOR_H * 0.4)
    vig = 1.0 - 0.25 * A.smoothstep(60.0, 0.0, edge_d) * (1 - edge_wear * 0.5)
    col = col * (fall * vig)[..., None]

    # outside the rounded plate corners: the host's dark
    inside = A.coverage(plate_sd * S, 1.0)
    col = col * inside[..., None] + A.rgb((8, 7, 7)) * (1 - inside[..., None])
    return A.to_u8(A.clamp01(col), noise("dither"))


# ============================================================ knob face

def knob_face(seed):
    n = KNOB_SIZE
    R = n / 2.2                                  # cap radius in pixels
    c = n / 2.0
    x, y = A.grid(n, n)
    dx, dy = x - c, y - c
    dx, dy = np.broadcast_to(dx, (n, n)), np.broadcast_to(dy, (n, n))
    d = np.sqrt(dx * dx + dy * dy)
    rn = d / R                                   # 0 at the centre, 1 at the rim edge
    inv = 1.0 / np.maximum(d, 1e-6)
    ux, uy = dx * inv, dy * inv                  # radial unit vector
    theta = A.atan2(dy, dx)
    noise = lambda name: A.Noise(seed, "knob/" + name)  # noqa: E731

    # concentric brushing: fine noise along the radius, streak strength
    # varying slowly around the cap
    streak = noise("streak").fbm1d(d, 0.9, 3) * 0.6 + noise("streak2").fbm1d(d, 5.0, 3) * 0.4
    patchy = 0.6 + 0.4 * noise("patch").fbm(n, n, 140, 3)
    brushed = streak * patchy

    # profile: dished top, groove, knurled rim with a rounded outer edge
    top = A.smoothstep(0.885, 0.875, rn)
    groove = A.smoothstep(0.875, 0.89, rn) * A.smoothstep(0.91, 0.895, rn)
    rim = A.smoothstep(0.895, 0.905, rn)
    knurl_n = 160
    knurl = A.cos_poly(theta * knurl_n)
    height = np.zeros((n, n), A.F)
    height += top * (rn * rn * 10.0)                              # shallow dish
    height += rim * (14.0 - A.ipow(A.smoothstep(0.93, 1.0, rn), 2) * 26.0 + knurl * 1.4)
    height += top * brushed * 0.35
    height -= groove * 5.0
    cap_bump = A.smoothstep(0.06, 0.0, rn)
    height += cap_bump * 3.0

    diffuse, specular = A.relief(height, 1.0, 40)

    base = np.broadcast_to(A.rgb((46, 45, 43)), (n, n, 3)).copy()
    col = base * (1.0 + brushed * 0.16)[..., None]

    # anisotropic sheen of circular brushing: two wedges along the light axis
    lx, ly = -0.7071, -0.7071
    along = ux * lx + uy * ly
    wedge = A.ipow(along * along, 5)
    toward = 0.55 + 0.45 * along
    sheen = wedge * toward * top * (0.7 + 0.3 * (streak + 1) * 0.5)
    sheen2 = A.ipow(along * along, 1) * 0.18 * top
    col = col + ((sheen * 0.42 + sheen2 * 0.25) * (0.8 + 0.2 * patchy))[..., None] * \
        A.rgb((190, 186, 178))

    # rim: darker anodised ring worn through to bright metal on the crest
    rim_col = A.rgb((34, 33, 32))
    wear_n = noise("rimwear").fbm(n, n, 60, 5)
    crest = A.smoothstep(0.905, 0.93, rn) * A.smoothstep(0.99, 0.955, rn)
    lit_side = A.clamp01(0.5 - (ux + uy) * 0.45)
    rim_wear = A.smoothstep(0.35, 0.75, wear_n * 0.8 + crest * 0.45 + lit_side * 0.2) * rim
    col = col + (rim_col - col) * rim[..., None]
    col = A.paint(col, rim_wear * 0.6, (112, 106, 98))
    col = A.paint(col, groove * 0.85, (10, 10, 10))

    col = col * diffuse[..., None] + (specular * (0.25 + 0.5 * rim_wear))[..., None] * \
        A.rgb((255, 244, 228)) * 0.6
    # broad light from the top left across the cap
    col = col * (1.06 - 0.12 * ((x - c) + (y - c)) / (2 * R))[..., None]

    alpha = A.coverage((d - R), 1.5)
    out = np.zeros((n, n, 4), np.uint8)
    out[..., :3] = A.to_u8(A.clamp01(col), noise("dither"))
    out[..., 3] = np.floor(alpha * 255.0 + 0.5).astype(np.uint8)   # exact: no dither on coverage
    out[..., :3][alpha == 0.0] = 0
    return out


# ============================================================ plate sheet

def plate(seed, state):
    w, h = L.PLATE_W, L.PLATE_H
    x, y = A.grid(h, w)
    X, Y = np.broadcast_to(x, (h, w)), np.broadcast_to(y, (h, w))
    noise = lambda name: A.Noise(seed, "plate/" + name)  # noqa: E731
    lit = state in ("lit", "lit_pressed")
    lighter = state in ("hover", "lit_pressed")

    bx, by = 30.0, 28.0                        # frame width, horizontal / vertical
    edge_d = np.minimum(np.minimum(X, w - X) / bx, np.minimum(Y, h - Y) / by)  # 1 at the face
    face = A.smoothstep(1.0, 1.04, edge_d)
    frame = 1.0 - face

    # brushed along each side of the mitred frame
    along_x = noise("grain-col").fbm(h, w, 1.5, 2, aspect=10.0)
    along_y = noise("grain-col-v").fbm(h, w, 15.0, 2, aspect=0.1)
    vertical_side = (np.minimum(X, w - X) / bx) < (np.minimum(Y, h - Y) / by)
    grain = np.where(vertical_side, along_y, along_x)
    height = np.zeros((h, w), A.F)
    height += A.smoothstep(0.0, 0.35, edge_d) * 10.0            # bevelled outer edge
    height -= A.smoothstep(0.85, 1.02, edge_d) * 10.0           # step down to the face
    height += grain * 0.25
    diffuse, specular = A.relief(height, 1.0, 24)

    wear_n = noise("wear").fbm(h, w, 40, 5)
    frame_col = np.broadcast_to(A.rgb((66, 62, 56)), (h, w, 3)) * (1 + grain * 0.06)[..., None]
    worn = A.smoothstep(0.35, 0.7, wear_n) * A.smoothstep(0.45, 0.1, edge_d)
    frame_col = A.paint(frame_col, worn * 0.55, (128, 104, 78))
    face_n = noise("face").fbm(h, w, 60, 3)
    face_col = np.broadcast_to(A.rgb((13, 13, 12)), (h, w, 3)) * (1 + face_n * 0.15)[..., None]
    col = frame_col * frame[..., None] + face_col * face[..., None]
    col = col * diffuse[..., None] + (specular * frame * 0.45)[..., None] * A.rgb((255, 240, 220))

    # recessed face: shadow under the top and left frame walls
    inner = A.smoothstep(1.0, 1.6, edge_d)
    occl = A.blur(A.shift(1.0 - face, 6, 7), 5.0) * face
    col = col * (1 - occl[..., None] * 0.6)
    col = col * (0.92 + 0.08 * inner)[..., None]

    if lighter:
        col = col * 1.22 + A.rgb((7, 7, 6)) * face[..., None]
    if lit:
        fx0, fy0 = bx + 10, by + 9
        sd = A.sd_round_rect(X, Y, fx0, fy0, w - fx0, h - fy0, 8.0)
        ring = A.coverage(np.abs(sd) - 5.0, 1.5)
        glow = A.blur(ring, 9.0) * face
        amber = A.rgb((255, 181, 41))
        strength = 1.0 if not lighter else 1.1
        col = col + (amber - col) * (ring * 0.95)[..., None]
        col = col + glow[..., None] * amber * (0.45 * strength)
        col = col + (A.rgb((255, 236, 190)) - col) * (ring * A.clamp01(0.5 - np.abs(sd) / 2.5)
                                                      * 0.6)[..., None]
    return A.clamp01(col)


def plate_sheet(seed):
    sheet = np.zeros((L.SHEET_H, L.SHEET_W, 4), np.uint8)
    dn = A.Noise(seed, "plate/dither")
    for state, (ox, oy) in L.PLATE_ORIGINS.items():
        rgb = A.to_u8(plate(seed, state), dn)
        sheet[oy:oy + L.PLATE_H, ox:ox + L.PLATE_W, :3] = rgb
        sheet[oy:oy + L.PLATE_H, ox:ox + L.PLATE_W, 3] = 255
    return sheet


# ============================================================ output

def render(seed):
    return {
        OUTPUTS["background"]: background(seed),
        OUTPUTS["knob"]: knob_face(seed),
        OUTPUTS["plates"]: plate_sheet(seed),
    }


def write_atomic(path, data):
    path = Path(path)
    fd, tmp = tempfile.mkstemp(prefix=path.name + ".", suffix=".tmp", dir=path.parent)
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.replace(tmp, path)
    except BaseException:
        os.unlink(tmp)
        raise


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    p.add_argument("--out", type=Path, default=ROOT / "resources",
                   help="folder of the PNGs (default: resources/)")
    p.add_argument("--seed", type=int, default=SEED)
    p.add_argument("--check", action="store_true",
                   help="compare with the PNGs in --out instead of writing them")
    p.add_argument("--preview", nargs="?", const=ROOT / "tools/art/preview/contact-sheet.png",
                   type=Path, help="also write the contact sheet (default path: %(const)s)")
    p.add_argument("--font", type=Path,
                   default=Path("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/"
                                "Roboto-Regular.ttf"),
                   help="Roboto Regular, for the captions of the preview")
    args = p.parse_args(argv)

    if args.preview and not args.font.is_file():
        print(f"preview needs Roboto Regular, not found at {args.font} "
              "(Debian package fonts-roboto, or pass --font)", file=sys.stderr)
        return 2

    if not args.out.is_dir():
        print(f"output folder {args.out} does not exist", file=sys.stderr)
        return 2

    images = render(args.seed)
    encoded = {name: A.png_bytes(px) for name, px in images.items()}

    if args.check:
        bad = []
        for name, data in encoded.items():
            path = args.out / name
            if not path.is_file():
                bad.append(f"{path}: missing")
            elif path.read_bytes() != data:
                bad.append(f"{path}: differs from what the generator makes")
        for line in bad:
            print(line, file=sys.stderr)
        if bad:
            print("Regenerate with tools/art/generate.py and commit the result.", file=sys.stderr)
            return 1
        print(f"{len(encoded)} images reproduced byte for byte")
        return 0

    for name, data in encoded.items():
        write_atomic(args.out / name, data)
        print(f"wrote {args.out / name} ({len(data)} bytes)")
    if args.preview:
        import preview
        args.preview.parent.mkdir(parents=True, exist_ok=True)
        preview.write(images, args.preview, args.font, write_atomic)
        print(f"wrote {args.preview}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
