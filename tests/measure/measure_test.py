#!/usr/bin/env python3
"""`tovik measure` against an independent analysis: the same tone rendered by `tovik render`,
analysed here with numpy, must give the same figures within 0.1 dB. Also: neutral settings are
transparent, the impulse finds the latency of 24 samples at any setting, and a sweep's points
agree with single measurements."""
import argparse
import json
import os
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from wavio import read_wav, write_wav  # noqa: E402

TOLERANCE_DB = 0.1
FLOOR_DB = -200.0  # below this both analyses see only rounding noise

# name, settings, frequency, level
CASES = [
    ("warm and biting", ["drive=12", "warmth=60", "bite=40"], 1000, -12),
    ("aliasing in Standard", ["drive=18", "warmth=60", "bite=40"], 9000, -12),
    ("aliasing in High", ["drive=18", "warmth=60", "bite=40", "quality=High"], 9000, -12),
    ("tilted with bass kept", ["drive=6", "warmth=100", "color=-60", "bass-protect=50", "mix=70", "output=-3"],
     440, -6),
    ("neutral", [], 1000, -12),
]
LATENCY_ONLY = [["mix=0"], ["active=off", "drive=24"], ["drive=24", "bite=100", "color=100", "quality=High"]]


class Tool:
    def __init__(self, tovik, plugin):
        self.tovik, self.plugin = tovik, plugin

    def run(self, *args):
        proc = subprocess.run([self.tovik, *args, "--plugin", self.plugin], capture_output=True, text=True,
                              timeout=120)
        if proc.returncode != 0:
            raise AssertionError(f"tovik {' '.join(args)} failed: {proc.stderr.strip()}")
        return proc.stdout

    def measure(self, settings, *args):
        sets = [a for s in settings for a in ("--set", s)]
        return json.loads(self.run("measure", "--json", *sets, *args))


def db(x):
    with np.errstate(divide="ignore"):
        return 20.0 * np.log10(x)


def numpy_figures(y, rate, cycles, amplitude):
    """The figures from first principles: amplitude 2|X|/N per bin, everything strictly below
    Nyquist, harmonics are the multiples of the tone's bin."""
    n = len(y)
    a = 2.0 * np.abs(np.fft.rfft(y)) / n
    last = (n - 1) // 2
    bins = np.arange(1, last + 1)
    fund = a[cycles]
    harm = {h: a[h * cycles] for h in range(2, 11) if h * cycles <= last}
    other = bins[(bins % cycles) != 0]
    spur = other[np.argmax(a[other])]
    audible = other[other * rate / n <= 20000.0]
    aspur = audible[np.argmax(a[audible])]
    rest = np.sum(a[bins[bins != cycles]] ** 2)
    return {
        "gain_db": db(fund / amplitude),
        "output_dbfs": db(fund),
        "thd_db": 10 * np.log10(sum(v * v for v in harm.values()) / fund ** 2) if harm else None,
        "thdn_db": 10 * np.log10(rest / fund ** 2),
        "harmonics": {h: db(v / fund) for h, v in harm.items()},
        "spur": (spur * rate / n, db(a[spur] / fund)),
        "spur20k": (aspur * rate / n, db(a[aspur] / fund)),
        "dc_dbfs": db(abs(np.mean(y))),
        "peak_dbfs": db(np.max(np.abs(y))),
        "rms_dbfs": 10 * np.log10(np.mean(y * y)),
    }


def check_level(errors, name, what, got, want):
    if got is None or want is None:
        if got is not None or want is not None:
            errors.append(f"{name}: {what}: tovik {got}, numpy {want}")
        return
    if got < FLOOR_DB and want < FLOOR_DB:
        return
    if not abs(got - want) <= TOLERANCE_DB:
        errors.append(f"{name}: {what}: tovik {got:.3f} dB, numpy {want:.3f} dB")


def compare_with_render(tool, tmp, name, settings, freq, level, errors):
    report = tool.measure(settings, "--freq", str(freq), "--level", str(level))
    tone = report["tone"]
    sig = tone["signal"]
    rate, cycles, n = report["sample_rate"], sig["cycles"], sig["analysis_frames"]
    total = sig["settle_frames"] + n + sig["tail_frames"]
    i = np.arange(total)
    x = sig["amplitude"] * np.sin(2 * np.pi * ((cycles * i) % n) / n)
    src, dst = os.path.join(tmp, "tone.wav"), os.path.join(tmp, "out.wav")
    write_wav(src, rate, x)
    tool.run("render", src, dst, *[a for s in settings for a in ("--set", s)])
    out_rate, y = read_wav(dst)
    assert out_rate == rate and len(y) == total, (out_rate, len(y))
    ref = numpy_figures(y[sig["settle_frames"]:sig["settle_frames"] + n], rate, cycles, sig["amplitude"])

    for key in ("gain_db", "output_dbfs", "thd_db", "thdn_db", "dc_dbfs", "peak_dbfs", "rms_dbfs"):
        check_level(errors, name, key, tone[key], ref[key])
    for h in tone["harmonics"]:
        check_level(errors, name, f"H{h['order']}", h["level_db"], ref["harmonics"].get(h["order"]))
    for key, ref_key in (("largest_spur", "spur"), ("largest_spur_to_20k", "spur20k")):
        got, (want_hz, want_db) = tone[key], ref[ref_key]
        check_level(errors, name, key, got["level_db"], want_db)
        if want_db > FLOOR_DB and got["frequency"] != want_hz:
            errors.append(f"{name}: {key} at {got['frequency']} Hz, numpy finds it at {want_hz} Hz")
    if report["latency"] != {"measured": 24, "reported": 24}:
        errors.append(f"{name}: latency {report['latency']}")
    return report


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tovik", required=True)
    parser.add_argument("--plugin", required=True)
    args = parser.parse_args()
    tool = Tool(args.tovik, args.plugin)
    errors = []
    with tempfile.TemporaryDirectory() as tmp:
        reports = {name: compare_with_render(tool, tmp, name, settings, freq, level, errors)
                   for name, settings, freq, level in CASES}

    neutral = reports["neutral"]["tone"]
    if abs(neutral["gain_db"]) > 1e-9 or not neutral["thd_db"] < -140 or not neutral["thdn_db"] < -140:
        errors.append(f"neutral: gain {neutral['gain_db']} dB, THD {neutral['thd_db']} dB, "
                      f"THD+N {neutral['thdn_db']} dB")
    for settings in LATENCY_ONLY:
        latency = tool.measure(settings)["latency"]
        if latency != {"measured": 24, "reported": 24}:
            errors.append(f"{settings}: latency {latency}")

    # A sweep's point is the single measurement at that level or frequency.
    warm = CASES[0][1]
    single = reports["warm and biting"]["tone"]
    level_points = {p["input_dbfs"]: p for p in tool.measure(warm, "--sweep", "level")["sweep"]["points"]}
    if sorted(level_points) != list(range(-60, 13)):
        errors.append(f"level sweep levels: {sorted(level_points)}")
    freq_sweep = tool.measure(warm, "--sweep", "freq")["sweep"]
    freq_points = {p["frequency"]: p for p in freq_sweep["points"]}
    small = tool.measure(warm, "--level", "-60")["tone"]
    for what, point, ref in (("level sweep at -12 dBFS", level_points.get(-12.0), single),
                             ("frequency sweep at 1 kHz", freq_points.get(1000.0), single)):
        if point is None:
            errors.append(f"{what}: missing")
            continue
        for key in ("gain_db", "thd_db", "thdn_db"):
            if abs(point[key] - ref[key]) > 0.01:
                errors.append(f"{what}: {key} {point[key]:.4f}, single tone {ref[key]:.4f}")
    if abs(freq_points[1000.0]["small_signal_gain_db"] - small["gain_db"]) > 0.01:
        errors.append(f"small-signal gain at 1 kHz {freq_points[1000.0]['small_signal_gain_db']}, "
                      f"single tone at -60 dBFS {small['gain_db']}")

    # The table people read, and a mistake: one line, exit status 2, nothing on standard output.
    table = tool.run("measure", "--set", "drive=12", "--set", "warmth=60", "--set", "bite=40")
    for line in (f"gain at 1000 Hz           {single['gain_db']:+.2f} dB",
                 f"THD (H2-H10)              {single['thd_db']:+.2f} dB",
                 "latency: 24 samples from an impulse (the plug-in reports 24)"):
        if line not in table:
            errors.append(f"table lacks '{line}':\n{table}")
    for bad, message in ((["--set", "drive=x"], "tovik: "), (["--plugin", "/nonexistent/Tovik.clap"], "tovik: ")):
        proc = subprocess.run([tool.tovik, "measure", *bad] + ([] if "--plugin" in bad else ["--plugin", tool.plugin]),
                              capture_output=True, text=True, timeout=60)
        lines = proc.stderr.splitlines()
        if proc.returncode != 2 or len(lines) != 1 or not lines[0].startswith(message) or proc.stdout:
            errors.append(f"measure {' '.join(bad)}: exit {proc.returncode}, stderr {proc.stderr!r}")

    for e in errors:
        print("FAIL", e)
    for name, settings, freq, level in CASES:
        t = reports[name]["tone"]
        print(f"{name}: {freq} Hz at {level} dBFS, gain {t['gain_db']:.2f} dB, THD {t['thd_db']:.2f} dB, "
              f"largest spur {t['largest_spur']['level_db']:.1f} dB at {t['largest_spur']['frequency']:.0f} Hz")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
