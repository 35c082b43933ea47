"""Building blocks of the editor art: seeded noise, distance fields, relief
shading and a deterministic PNG writer.

Everything that reaches a pixel uses only IEEE-exact numpy arithmetic
(+, -, *, /, sqrt, floor, min, max, cumulative sums). Vectorised
transcendental functions are avoided on purpose: their SIMD variants differ
in the last bit between CPUs, which would break byte-for-byte reproduction.
Angles and trigonometry of single numbers go through Python's math module.
"""

import hashlib
import math
import struct
import zlib

import numpy as np

F = np.float64


# ---------------------------------------------------------------- noise

def sub_seed(seed, name):
    """A stable 64-bit seed for one named feature, so that changing one
    feature never reshuffles the noise of the others."""
    digest = hashlib.sha256(f"{seed}:{name}".encode()).digest()
    return int.from_bytes(digest[:8], "little")


class Noise:
    """Value noise on a random lattice, smoothstep-interpolated."""

    def __init__(self, seed, name):
        self.rng = np.random.Generator(np.random.PCG64(sub_seed(seed, name)))

    def uniform(self, shape):
        return self.rng.random(shape)

    def lattice2d(self, h, w, cell_y, cell_x):
        """One octave over an h x w pixel grid, values in [-1, 1]."""
        gh = int(math.ceil(h / cell_y)) + 2
        gw = int(math.ceil(w / cell_x)) + 2
        lat = self.rng.random((gh, gw)) * 2.0 - 1.0
        iy, sy = _cells(h, cell_y)
        ix, sx = _cells(w, cell_x)
        # interpolate along x once per lattice row, then gather whole rows
        rows = lat[:, ix] + (lat[:, ix + 1] - lat[:, ix]) * sx[None, :]
        top = rows[iy]
        bottom = rows[iy + 1]
        return top + (bottom - top) * sy[:, None]

    def fbm(self, h, w, cell, octaves, aspect=1.0, gain=0.5):
        """Fractal sum of octaves; cell is the coarsest cell height in pixels,
        aspect stretches cells horizontally (anisotropic grain)."""
        out = np.zeros((h, w), F)
        amp, total = 1.0, 0.0
        for _ in range(octaves):
            cy = max(cell, 1.0)
            out += amp * self.lattice2d(h, w, cy, max(cy * aspect, 1.0))
            total += amp
            amp *= gain
            cell *= 0.5
        return out / total

    def lattice1d(self, t, cell):
        """Value noise of a coordinate array t (any shape, t >= 0)."""
        n = int(math.floor(float(t.max()) / cell)) + 3
        lat = self.rng.random(n) * 2.0 - 1.0
        u = t / cell
        i = np.floor(u)
        f = u - i
        s = f * f * (3.0 - 2.0 * f)
        i = i.astype(np.int64)
        return lat[i] + (lat[i + 1] - lat[i]) * s

    def fbm1d(self, t, cell, octaves, gain=0.55):
        out = np.zeros_like(t, dtype=F)
        amp, total = 1.0, 0.0
        for _ in range(octaves):
            out += amp * self.lattice1d(t, max(cell, 0.5))
            total += amp
            amp *= gain
            cell *= 0.5
        return out / total


def _cells(n, cell):
    u = (np.arange(n, dtype=F) + 0.5) / cell
    i = np.floor(u)
    f = u - i
    return i.astype(np.int64), f * f * (3.0 - 2.0 * f)


# ---------------------------------------------------------- shaping math

def clamp01(a):
    return np.clip(a, 0.0, 1.0)


def smoothstep(e0, e1, x):
    t = clamp01((x - e0) / (e1 - e0))
    return t * t * (3.0 - 2.0 * t)


def mix(a, b, t):
    return a + (b - a) * t


def ipow(a, n):
    """a ** n for a positive integer n, by multiplication only."""
    result = None
    base = a
    while n:
        if n & 1:
            result = base if result is None else result * base
        n >>= 1
        if n:
            base = base * base
    return result


def atan2(y, x):
    """Polynomial arctangent (error < 1e-5 rad), arithmetic only."""
    ax, ay = np.abs(x), np.abs(y)
    big = np.maximum(ax, ay)
    small = np.minimum(ax, ay)
    t = small / np.where(big == 0.0, 1.0, big)
    t2 = t * t
    r = t * (0.99997726 + t2 * (-0.33262347 + t2 * (0.19354346 + t2 * (
        -0.11643287 + t2 * (0.05265332 + t2 * -0.01172120)))))
    r = np.where(ay > ax, math.pi / 2 - r, r)
    r = np.where(x < 0, math.pi - r, r)
    return np.where(y < 0, -r, r)


def cos_poly(a):
    """cos(a) for any a, by range reduction and a polynomial; arithmetic only."""
    k = np.floor(a / (2 * math.pi) + 0.5)
    x = a - k * (2 * math.pi)          # [-pi, pi]
    x = np.abs(x)
    flip = x > math.pi / 2
    x = np.where(flip, math.pi - x, x)  # [0, pi/2]
    x2 = x * x
    c = 1 + x2 * (-1 / 2 + x2 * (1 / 24 + x2 * (-1 / 720 + x2 * (1 / 40320 + x2 * (
        -1 / 3628800)))))
    return np.where(flip, -c, c)


# ------------------------------------------------------- distance fields

def grid(h, w, scale=1.0):
    """Pixel-centre coordinates divided by scale (e.g. pixels -> design units)."""
    ys = (np.arange(h, dtype=F) + 0.5) / scale
    xs = (np.arange(w, dtype=F) + 0.5) / scale
    return xs[None, :], ys[:, None]


def sd_round_rect(x, y, left, top, right, bottom, radius):
    """Signed distance to a rounded rectangle (negative inside)."""
    cx, cy = (left + right) / 2, (top + bottom) / 2
    hx, hy = (right - left) / 2 - radius, (bottom - top) / 2 - radius
    qx = np.abs(x - cx) - hx
    qy = np.abs(y - cy) - hy
    ox = np.maximum(qx, 0.0)
    oy = np.maximum(qy, 0.0)
    outside = np.sqrt(ox * ox + oy * oy)
    inside = np.minimum(np.maximum(qx, qy), 0.0)
    return outside + inside - radius


def sd_circle(x, y, cx, cy, r):
    dx, dy = x - cx, y - cy
    return np.sqrt(dx * dx + dy * dy) - r


def sd_segment(x, y, ax, ay, bx, by):
    px, py = x - ax, y - ay
    vx, vy = bx - ax, by - ay
    t = clamp01((px * vx + py * vy) / (vx * vx + vy * vy))
    dx, dy = px - vx * t, py - vy * t
    return np.sqrt(dx * dx + dy * dy)


def coverage(sd, aa=1.0):
    """Anti-aliased inside-coverage of a signed distance given in pixels."""
    return clamp01(0.5 - sd / aa)


# ----------------------------------------------------------------- blur

def box_blur(a, radius, axis):
    if radius < 1:
        return a
    pad = [(0, 0)] * a.ndim
    pad[axis] = (radius + 1, radius)
    p = np.pad(a, pad, mode="edge")
    c = np.cumsum(p, axis=axis)
    n = a.shape[axis]
    hi = np.take(c, np.arange(2 * radius + 1, 2 * radius + 1 + n), axis=axis)
    lo = np.take(c, np.arange(0, n), axis=axis)
    return (hi - lo) / (2 * radius + 1)


def blur(a, sigma):
    """Approximate Gaussian: three box passes per axis."""
    r = int(round(math.sqrt(12 * sigma * sigma / 3 + 1) / 2))
    out = a
    for _ in range(3):
        out = box_blur(out, r, 0)
        out = box_blur(out, r, 1)
    return out


def shift(a, dx, dy, fill=0.0):
    """Move an image by whole pixels (positive = right / down)."""
    out = np.full_like(a, fill)
    h, w = a.shape[:2]
    ys = slice(max(dy, 0), h + min(dy, 0))
    xs = slice(max(dx, 0), w + min(dx, 0))
    ys0 = slice(max(-dy, 0), h + min(-dy, 0))
    xs0 = slice(max(-dx, 0), w + min(-dx, 0))
    out[ys, xs] = a[ys0, xs0]
    return out


# -------------------------------------------------------------- shading

LIGHT = np.array([-0.55, -0.62, 0.56])
LIGHT = LIGHT / math.sqrt(float(LIGHT @ LIGHT))   # from the top left, fairly low


def relief(height, strength=1.0, shininess=24):
    """Diffuse factor (1.0 on a flat surface) and specular term of a height
    field lit from the top left."""
    gy, gx = np.gradient(height * strength)
    nx, ny, nz = -gx, -gy, np.ones_like(gx)
    inv = 1.0 / np.sqrt(nx * nx + ny * ny + 1.0)
    nx, ny, nz = nx * inv, ny * inv, nz * inv
    lx, ly, lz = LIGHT
    diffuse = (nx * lx + ny * ly + nz * lz) / lz
    hx, hy, hz = lx, ly, lz + 1.0
    hn = math.sqrt(hx * hx + hy * hy + hz * hz)
    ndoth = np.maximum((nx * hx + ny * hy + nz * hz) / hn, 0.0)
    return np.maximum(diffuse, 0.0), ipow(ndoth, shininess)


def rgb(c):
    return np.array(c, F) / 255.0


def paint(base, mask, color):
    """Blend a flat colour into an H x W x 3 image through a 0..1 mask."""
    m = mask[..., None]
    return base + (rgb(color) - base) * m


# ------------------------------------------------------------ quantise

def to_u8(img, noise, amount=1.0):
    """0..1 floats to 8 bits with a seeded triangular dither (no banding in
    the dark gradients)."""
    d = (noise.uniform(img.shape) - noise.uniform(img.shape)) * amount
    return np.clip(np.floor(img * 255.0 + 0.5 + d), 0, 255).astype(np.uint8)


# ------------------------------------------------------------------ PNG

def png_bytes(pixels):
    """Encode an H x W x 3 (RGB) or H x W x 4 (RGBA) uint8 array as PNG.

    Only IHDR, IDAT and IEND are written, so the bytes depend on the pixels
    alone. Each row gets the filter with the smallest sum of absolute
    residuals, the usual heuristic."""
    h, w, ch = pixels.shape
    color_type = {3: 2, 4: 6}[ch]
    raw = pixels.reshape(h, w * ch).astype(np.int16)
    up = np.vstack([np.zeros((1, w * ch), np.int16), raw[:-1]])
    left = np.hstack([np.zeros((h, ch), np.int16), raw[:, :-ch]])
    upleft = np.hstack([np.zeros((h, ch), np.int16), up[:, :-ch]])
    p = left + up - upleft
    pa, pb, pc = np.abs(p - left), np.abs(p - up), np.abs(p - upleft)
    paeth = np.where((pa <= pb) & (pa <= pc), left, np.where(pb <= pc, up, upleft))
    candidates = [
        raw,
        raw - left,
        raw - up,
        raw - ((left + up) >> 1),
        raw - paeth,
    ]
    stacked = np.stack([(c & 0xFF).astype(np.uint8) for c in candidates])
    signed = stacked.astype(np.int8).astype(np.int64)
    cost = np.abs(signed).sum(axis=2)           # integer sums: exact
    best = np.argmin(cost, axis=0)
    rows = stacked[best, np.arange(h)]
    data = np.hstack([best.astype(np.uint8)[:, None], rows]).tobytes()

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    ihdr = struct.pack(">IIBBBBB", w, h, 8, color_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
            + chunk(b"IDAT", zlib.compress(data, 9)) + chunk(b"IEND", b""))
