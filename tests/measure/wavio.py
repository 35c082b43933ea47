"""Mono 64-bit float WAV files for the measurement tests: what `tovik render` reads and writes."""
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
    """(rate, float64 samples of the first channel) of a float WAV, plain or extensible."""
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
    tag, channels, rate, _, _, bits = struct.unpack_from("<HHIIHH", fmt)
    if tag == 0xFFFE:
        tag = struct.unpack_from("<H", fmt, 24)[0]
    if tag != 3 or bits not in (32, 64):
        raise ValueError(f"{path}: not a float WAV file")
    values = np.frombuffer(body, "<f8" if bits == 64 else "<f4").astype(np.float64)
    return rate, values.reshape(-1, channels)[:, 0]
