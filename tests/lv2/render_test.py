#!/usr/bin/env python3
"""lv2file, an LV2 host, renders the DAW tests' clip through the stereo and the mono Tovik
LV2 plug-in; `tovik render` renders it through Tovik.clap with the same block length and
settings. Both begin at the plug-in's fresh state and keep the latency (--raw --no-preroll),
and both write 32-bit float: the samples must be equal bit for bit, including a last block
shorter than the others."""
import struct
import sys
import tempfile
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "daw"))
import audio  # noqa: E402
from lv2_tools import Failure, parse_args, run  # noqa: E402

RATE = 48000
STEREO = "urn:org.velmora:tovik:stereo"
MONO = "urn:org.velmora:tovik:mono"
DRIVEN = {"Drive": 18, "Warmth": 70, "Bite": 45, "Color": 25, "Bass Protect": 40, "Quality": 1}
NEUTRAL = {"Active": 0}
CASES = [  # (plug-in, channels, settings, block)
    (STEREO, 2, DRIVEN, 512),
    (STEREO, 2, NEUTRAL, 512),
    (MONO, 1, DRIVEN, 512),
    (STEREO, 2, {"Drive": 9, "Mix": 40, "Output": -3, "Auto": 1}, 333),
]


def write_float_wav(path, frames):
    """32-bit float WAV of frames (n, channels)."""
    data = frames.astype("<f4").tobytes()
    channels = frames.shape[1]
    fmt = struct.pack("<HHIIHH", 3, channels, RATE, RATE * 4 * channels, 4 * channels, 32)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + \
        struct.pack("<I", len(data)) + data
    Path(path).write_bytes(b"RIFF" + struct.pack("<I", len(body)) + body)


def symbol(name):
    return name.lower().replace(" ", "_")


def check(case, clip, args, workdir, env):
    uri, channels, settings, block = case
    label = f"{'stereo' if channels == 2 else 'mono'} {settings} block {block}"
    src = workdir / f"in{channels}.wav"
    write_float_wav(src, clip[:, :channels])
    lv2_out, clap_out = workdir / "lv2.wav", workdir / "clap.wav"
    for f in (lv2_out, clap_out):
        f.unlink(missing_ok=True)
    lv2file = ["lv2file", "-i", src, "-o", lv2_out, "-b", block, "--ignore-clipping"]
    for name, value in settings.items():
        lv2file += ["-p", f"{symbol(name)}:{value}"]
    run(lv2file + [uri], env=env)
    tovik = [args.tovik, "render", src, clap_out, "--plugin", args.plugin, "--raw",
             "--no-preroll", "--format", "f32", "--block", block]
    for name, value in settings.items():
        tovik += ["--set", f"{name.lower().replace(' ', '-')}={value}"]
    run(tovik)
    lv2 = audio.read_wav(lv2_out)[1]
    clap = audio.read_wav(clap_out)[1]
    if lv2.shape != clap.shape:
        raise Failure(f"{label}: lv2file wrote {lv2.shape}, tovik render {clap.shape}")
    # Proof that the settings and the latency reached the LV2 plug-in: Active off is the clip
    # itself, 24 frames late; anything else changes it.
    late = np.concatenate([np.zeros((24, channels)), clip[:-24, :channels]])
    if (settings == NEUTRAL) != np.array_equal(lv2, late.astype(np.float32)):
        raise Failure(f"{label}: the LV2 output is {'not ' if settings == NEUTRAL else ''}"
                      "the clip delayed by 24 frames")
    differ = np.count_nonzero(lv2 != clap)
    if differ:
        worst = float(np.max(np.abs(lv2 - clap)))
        raise Failure(f"{label}: {differ} samples differ, by up to {worst:.3g}")
    print(f"{label}: {lv2.shape[0]} frames equal bit for bit")


def main():
    args, env = parse_args(__doc__)
    clip = audio.test_clip(RATE, 1.0, 4096 + 77)  # not a whole number of blocks
    try:
        with tempfile.TemporaryDirectory(prefix="tovik-lv2-render-") as tmp:
            for case in CASES:
                check(case, clip, args, Path(tmp), env)
    except Failure as e:
        print(f"FAIL: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
