#!/usr/bin/env python3
"""wav_compare.py A.wav B.wav TOLERANCE [LABEL]

Compares two float WAV files sample by sample. Passes when both have the same layout and no sample
differs by more than TOLERANCE (absolute, full scale 1.0); prints how many samples are bit-identical
and the largest difference, so a log shows how close the two builds came."""
import struct
import sys

import numpy as np


def read_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"{path}: not a WAV file")
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            tag, channels, rate, _, _, bits = struct.unpack_from("<HHIIHH", body)
            if tag == 0xFFFE:  # extensible: the sub-format's first two bytes are the tag
                tag = struct.unpack_from("<H", body, 24)[0]
            fmt = (tag, channels, rate, bits)
        elif cid == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    if fmt is None or samples is None or fmt[0] != 3 or fmt[3] not in (32, 64):
        sys.exit(f"{path}: not a 32- or 64-bit float WAV file")
    dtype = "<f8" if fmt[3] == 64 else "<f4"
    return fmt, np.frombuffer(samples, dtype=dtype).reshape(-1, fmt[1])


def main():
    a_path, b_path, tolerance = sys.argv[1], sys.argv[2], float(sys.argv[3])
    label = sys.argv[4] if len(sys.argv) > 4 else b_path
    fa, a = read_wav(a_path)
    fb, b = read_wav(b_path)
    if fa != fb or a.shape != b.shape:
        print(f"{label}: layouts differ: {fa} {a.shape} vs {fb} {b.shape}")
        return 1
    identical = np.count_nonzero(a.view(np.uint64 if a.dtype.itemsize == 8 else np.uint32) ==
                                 b.view(np.uint64 if b.dtype.itemsize == 8 else np.uint32))
    diff = np.abs(a.astype(np.float64) - b.astype(np.float64))
    worst = float(diff.max()) if diff.size else 0.0
    where = np.unravel_index(int(diff.argmax()), diff.shape) if diff.size else (0, 0)
    print(f"{label}: {identical}/{a.size} samples bit-identical, largest difference {worst:.3g}"
          f" (frame {where[0]}, channel {where[1]}), tolerance {tolerance:.3g}")
    return 0 if worst <= tolerance else 1


if __name__ == "__main__":
    sys.exit(main())
