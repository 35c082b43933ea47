#!/usr/bin/env python3
"""Peak memory of `tovik render` against the length of the file it renders.

Writes a stereo 48 kHz 16-bit WAV of each length (a 1 kHz sine at -12 dBFS, streamed to disk,
so this script stays small too), renders it to 32-bit float with Drive 12 dB and prints the
render's peak resident memory. Memory that stays flat as the file grows is the goal: under
50 MiB for a one-hour file.
usage: tools/render_memory.py path/to/tovik [minutes ...]   (default: 1 10 60)
"""
import math
import os
import resource
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 48000


def write_sine(path, seconds):
    period = [int(round(8191 * math.sin(2 * math.pi * 1000 * i / RATE))) for i in range(48)]
    second = b"".join(struct.pack("<hh", s, s) for s in period) * (RATE // 48)
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        for _ in range(seconds):
            w.writeframesraw(second)


def peak_mib(cmd):
    # Each render runs in a fresh child, so RUSAGE_CHILDREN's maximum is the largest so far;
    # renders go in increasing length, so it is this render's own peak.
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    return resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024


def main():
    tovik = sys.argv[1] if len(sys.argv) > 1 else "build/host/tovik"
    minutes = [int(m) for m in sys.argv[2:]] or [1, 10, 60]
    with tempfile.TemporaryDirectory(prefix="tovik-render-memory-") as tmp:
        for m in sorted(minutes):
            src, dst = os.path.join(tmp, "in.wav"), os.path.join(tmp, "out.wav")
            write_sine(src, m * 60)
            mib = peak_mib([tovik, "render", src, dst, "--set", "drive=12", "--format", "f32"])
            print(f"{m:4d} min stereo 48 kHz: peak resident {mib:.1f} MiB")
            os.remove(src)
            os.remove(dst)


if __name__ == "__main__":
    main()
