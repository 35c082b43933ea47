"""WAV files as `tovik render` reads and writes them, for the measurement test and the guide's
figures: mono 64-bit float out; float (32/64-bit) or integer PCM (16/24/32-bit) in."""
import struct

import numpy as np


def write_wav(path, rate, samples):
    data = np.asarray(samples, dtype="<f8").tobytes()
    fmt = struct.pack("<HHIIHH", 3, 1, rate, rate * 8, 8, 64)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(data)) + data)


def read_wav(path):
    """(rate, float64 samples of the first channel), plain or extensible format; integers
    scaled to [-1, 1)."""
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a WAV file")
    pos, fmt, body = 12, None, None
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        if cid == b"fmt ":
            fmt = data[pos + 8:pos + 8 + size]
        elif cid == b"data":
            body = data[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)
    if fmt is None or body is None:
        raise ValueError(f"{path}: no fmt or data chunk")
    tag, channels, rate, _, _, bits = struct.unpack_from("<HHIIHH", fmt)
    if tag == 0xFFFE:
        tag = struct.unpack_from("<H", fmt, 24)[0]
    if tag == 3 and bits in (32, 64):
        values = np.frombuffer(body, "<f8" if bits == 64 else "<f4").astype(np.float64)
    elif tag == 1 and bits in (16, 24, 32):
        # Each sample into the top bytes of a 32-bit integer, then scaled by 2^-31.
        width = bits // 8
        raw = np.frombuffer(body[: len(body) // width * width], np.uint8).reshape(-1, width)
        padded = np.zeros((raw.shape[0], 4), np.uint8)
        padded[:, 4 - width:] = raw
        values = padded.view("<i4").reshape(-1).astype(np.float64) / 2.0 ** 31
    else:
        raise ValueError(f"{path}: format {tag} with {bits}-bit samples is not read here")
    return rate, values.reshape(-1, channels)[:, 0]
