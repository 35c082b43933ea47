#!/usr/bin/env python3
"""Makes every figure of docs/guide.md from Tovik itself, and the numbers the guide quotes.

    tools/guide_figures.py [--tovik build/tovik] [--plugin build/Tovik.clap] [--out docs/guide]
                           [--update-guide docs/guide.md] [--bench build/bench/engine/bench_engine]

It runs `tovik measure --json`, `tovik render`, `tovik snapshot` and `tovik demo`, draws the
figures with matplotlib in the editor's colours and writes them with numbers.json (every number
the guide states) into --out. A number in the guide is written as VALUE<!--n:KEY-->;
--update-guide rewrites each VALUE from numbers.json. --bench also runs the engine benchmark for
the CPU figures; without it they are kept from the numbers.json already in --out.
"""
import argparse
import datetime
import json
import os
import re
import subprocess
import sys
import tempfile

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib.patches import FancyBboxPatch  # noqa: E402
from PIL import Image  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wavio import read_wav, write_wav  # noqa: E402

# The editor's palette.
BG = "#0d0c0b"
PANEL = "#161412"
GRID = "#2d2d2a"
TEXT = "#ede2cf"
MUTED = "#beb39e"
AMBER = "#ffb529"
ORANGE = "#f97025"
INPUT = "#aca9a2"
SERIES = [AMBER, ORANGE, TEXT, "#8d8679"]

RATE = 48000
NUMBER = re.compile(r"([-+]?[0-9][0-9.,-]*)<!--n:([a-z0-9_]+)-->")

# Editor rectangles (1400 x 700 units) of the controls the guide shows, with a margin.
CONTROLS = {
    "drive": (586, 290, 814, 600),
    "warmth": (410, 330, 586, 595),
    "bite": (814, 330, 990, 595),
    "bass": (55, 345, 390, 401),
    "color": (1014, 345, 1349, 407),
    "mix": (110, 406, 340, 528),
    "output": (1020, 406, 1250, 528),
    "auto": (1254, 459, 1364, 510),
    "active": (67, 633, 235, 681),
    "delta": (600, 622, 800, 690),
    "quality": (1144, 628, 1328, 680),
    "meter": (1000, 20, 1380, 52),
    "grip": (1335, 630, 1400, 700),
}


def style():
    plt.rcParams.update({
        "figure.facecolor": BG, "axes.facecolor": PANEL, "savefig.facecolor": BG,
        "axes.edgecolor": GRID, "axes.labelcolor": MUTED, "axes.titlecolor": TEXT,
        "xtick.color": MUTED, "ytick.color": MUTED, "text.color": TEXT,
        "grid.color": GRID, "axes.grid": True, "grid.linewidth": 0.8,
        "legend.facecolor": PANEL, "legend.edgecolor": GRID, "legend.labelcolor": TEXT,
        "font.size": 11, "axes.titlesize": 13, "axes.titleweight": "bold",
        "lines.linewidth": 2.0, "figure.dpi": 100,
    })


class Tovik:
    def __init__(self, tool, plugin):
        self.tool, self.plugin = tool, plugin

    def run(self, *args):
        cmd = [self.tool, *args] + (["--plugin", self.plugin] if self.plugin else [])
        proc = subprocess.run(cmd, capture_output=True, text=True, timeout=300)
        if proc.returncode != 0:
            sys.exit(f"guide_figures: {' '.join(cmd)} failed: {proc.stderr.strip()}")
        return proc.stdout

    def measure(self, settings=(), *args):
        sets = [a for s in settings for a in ("--set", s)]
        return json.loads(self.run("measure", "--json", *sets, *args))

    def render(self, src, dst, settings=(), *args):
        self.run("render", src, dst, *[a for s in settings for a in ("--set", s)], *args)
        return read_wav(dst)[1]


def save(fig, out, name, figures):
    path = os.path.join(out, name)
    fig.savefig(path, bbox_inches="tight", pad_inches=0.15)
    plt.close(fig)
    figures.append(name)


def harmonics_of(report):
    return [h["level_db"] for h in report["tone"]["harmonics"]]


def fig_signal_flow(out, figures, numbers):
    fig, ax = plt.subplots(figsize=(11, 3.6))
    ax.set_xlim(0, 11)
    ax.set_ylim(0, 3.6)
    ax.axis("off")
    ax.set_facecolor(BG)

    def box(x, y, w, text, color=AMBER):
        ax.add_patch(FancyBboxPatch((x, y), w, 0.62, boxstyle="round,pad=0.05,rounding_size=0.12",
                                    fc=PANEL, ec=color, lw=1.6))
        ax.text(x + w / 2, y + 0.31, text, ha="center", va="center", color=TEXT, fontsize=9)

    def arrow(x1, y1, x2, y2, color=MUTED):
        ax.annotate("", (x2, y2), (x1, y1), arrowprops=dict(arrowstyle="-|>", color=color, lw=1.4))

    y = 2.2
    box(0.1, y, 0.9, "input")
    box(1.3, y, 1.25, "COLOR tilt")
    box(2.85, y, 1.35, "BASS protect\n(takes lows out)")
    box(4.5, y, 0.9, "DRIVE")
    box(5.7, y, 2.0, "WARMTH → BITE\noversampled 2x / 8x", ORANGE)
    box(8.0, y, 1.1, "AUTO\nMIX  OUTPUT")
    box(9.45, y, 1.15, "ACTIVE\nDELTA")
    for x1, x2 in ((1.0, 1.3), (2.55, 2.85), (4.2, 4.5), (5.4, 5.7), (7.7, 8.0), (9.1, 9.45)):
        arrow(x1, y + 0.31, x2, y + 0.31)
    ax.annotate("", (8.55, y), (3.5, y), arrowprops=dict(arrowstyle="-|>", color=MUTED, lw=1.2,
                                                         connectionstyle="arc3,rad=0.25"))
    ax.text(6.0, 1.2, "protected lows skip Drive and the shaper", ha="center", color=MUTED, fontsize=9)
    box(3.6, 0.35, 4.2, f"dry copy, delayed {numbers['latency']} samples to line up")
    ax.plot([0.55, 0.55], [y, 0.66], color=INPUT, lw=1.4)
    arrow(0.55, 0.66, 3.55, 0.66, INPUT)
    ax.plot([7.85, 10.0], [0.66, 0.66], color=INPUT, lw=1.4)
    arrow(10.0, 0.66, 10.0, y - 0.05, INPUT)
    ax.text(10.1, 1.3, "Mix,\nActive off,\nDELTA", color=MUTED, fontsize=9, va="center")
    ax.text(5.5, 3.35, "Tovik's signal flow", ha="center", color=TEXT, fontsize=13, weight="bold")
    save(fig, out, "signal-flow.png", figures)


def fig_harmonics(tovik, out, figures, numbers):
    orders = list(range(2, 11))
    drives = [0, 12, 24]
    fig, ax = plt.subplots(figsize=(9, 4.2))
    width = 0.26
    for i, d in enumerate(drives):
        r = tovik.measure([f"drive={d}", "warmth=60", "bite=40"])
        t = r["tone"]
        h = harmonics_of(r)
        numbers[f"thd_d{d}"] = round(t["thd_db"], 1)
        numbers[f"thd_pct_d{d}"] = round(t["thd_percent"], 1)
        numbers[f"h2_d{d}"] = round(h[0], 1)
        numbers[f"h3_d{d}"] = round(h[1], 1)
        numbers[f"gain_d{d}"] = round(t["gain_db"], 1)
        floor = -140
        ax.bar(np.array(orders) + (i - 1) * width, np.array(h) - floor, width, bottom=floor, color=SERIES[i],
               label=f"Drive {d} dB: THD {t['thd_db']:.1f} dB ({t['thd_percent']:.1f} %)")
    ax.set_ylim(-140, 0)
    ax.set_xticks(orders, [f"H{o}\n{o} kHz" for o in orders])
    ax.set_ylabel("level against the 1 kHz tone (dB)")
    ax.set_title("Harmonics of a 1 kHz tone at -12 dBFS, Warmth 60 %, Bite 40 %")
    ax.legend(loc="upper center", bbox_to_anchor=(0.5, -0.2), ncol=1, fontsize=10)
    save(fig, out, "harmonics-drive.png", figures)

    fig, ax = plt.subplots(figsize=(9, 4.2))
    cases = [("Warmth 100 %, Bite 0", ["warmth=100"]), ("Warmth 0, Bite 100 %", ["bite=100"])]
    for i, (label, s) in enumerate(cases):
        r = tovik.measure(["drive=12", *s])
        h = np.array(harmonics_of(r))
        name = s[0].split("=")[0]
        numbers[f"h3_{name}"] = round(h[1], 1)
        if name == "bite":  # no even harmonics at all: rounding noise, quoted as a bound
            numbers["h2_bite_below"] = int(100 * np.ceil(h[0] / 100))
        else:
            numbers[f"h2_{name}"] = round(h[0], 1)
        ax.bar(np.array(orders) + (i - 0.5) * 0.38, h + 160, 0.38, bottom=-160, color=SERIES[i], label=label)
    ax.set_ylim(-160, 0)
    ax.set_xticks(orders, [f"H{o}" for o in orders])
    ax.set_ylabel("level against the 1 kHz tone (dB)")
    ax.set_title("Warmth makes even and odd harmonics, Bite mostly odd (Drive 12 dB)")
    ax.legend(loc="upper right")
    save(fig, out, "harmonics-character.png", figures)


def fig_transfer(tovik, out, figures, numbers):
    cases = [("Warmth 0, Bite 0 (clean)", ["warmth=0", "bite=0"]), ("Warmth 100 %", ["warmth=100"]),
             ("Bite 100 %", ["bite=100"]), ("Warmth 60 %, Bite 40 %", ["warmth=60", "bite=40"])]
    fig, (a1, a2) = plt.subplots(1, 2, figsize=(11, 4.4))
    for i, (label, s) in enumerate(cases):
        pts = tovik.measure(["drive=12", *s], "--sweep", "level")["sweep"]["points"]
        x = [p["input_dbfs"] for p in pts]
        a1.plot(x, [p["output_dbfs"] for p in pts], color=SERIES[i], label=label)
        a2.plot(x, [max(p["thd_db"], -160) for p in pts], color=SERIES[i], label=label)
        if i == 0:
            gains = [p["gain_db"] for p in pts]
            numbers["clean_gain_spread"] = round(max(gains) - min(gains), 3)
    a1.set_xlabel("input level (dBFS)")
    a1.set_ylabel("output level of the tone (dBFS)")
    a1.set_title("Transfer curve, Drive 12 dB")
    a1.legend(loc="upper left", fontsize=9)
    a2.set_xlabel("input level (dBFS)")
    a2.set_ylabel("THD (dB)")
    a2.set_ylim(-160, 0)
    a2.set_title("Distortion against level")
    a2.text(-58, -155, "clean (Warmth 0, Bite 0): no distortion at all", color=AMBER, fontsize=9)
    save(fig, out, "transfer.png", figures)


def fig_color_bass(tovik, out, figures, numbers):
    fig, (a1, a2) = plt.subplots(1, 2, figsize=(11, 4.2))
    for i, c in enumerate([-100, -50, 0, 50, 100]):
        pts = tovik.measure([f"color={c}"], "--sweep", "freq")["sweep"]["points"]
        colour = [ORANGE, "#c58a4c", TEXT, "#d7a94a", AMBER][i]
        gains = [p["small_signal_gain_db"] for p in pts]
        a1.semilogx([p["frequency"] for p in pts], gains, color=colour)
        a1.text(23000, gains[-1], f"{c:+d}" if c else "0", color=colour, va="center", fontsize=10)
        if c == 100:
            numbers["color_plus100_20k"] = round(pts[-1]["small_signal_gain_db"], 1)
            numbers["color_plus100_20hz"] = round(pts[0]["small_signal_gain_db"], 1)
    a1.set_title("Color tilts the tone (Warmth and Bite 0)")
    a1.set_ylabel("gain (dB)")
    a1.set_xlim(15, 40000)
    a1.text(30, 0.5, "Color", color=MUTED, fontsize=10)
    for i, b in enumerate([0, 100]):
        pts = tovik.measure(["drive=12", "warmth=60", "bite=40", f"bass-protect={b}"], "--sweep", "freq",
                            "--level", "-12")["sweep"]["points"]
        a2.semilogx([p["frequency"] for p in pts], [p["thd_db"] if p["thd_db"] is not None else np.nan
                                                     for p in pts], color=SERIES[i], label=f"Bass Protect {b} %")
        at50 = [p for p in pts if p["frequency"] == 50][0]
        numbers[f"bass{b}_thd_50hz"] = round(at50["thd_db"], 1)
    a2.set_title("Bass Protect keeps the lows clean")
    a2.set_ylabel("THD at -12 dBFS (dB)")
    a2.legend(fontsize=9)
    for a in (a1, a2):
        a.set_xlabel("frequency (Hz)")
        a.set_xticks([20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000],
                     ["20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"])
    save(fig, out, "color-bass.png", figures)


def fig_auto(tovik, out, figures, numbers):
    drives = list(range(0, 25, 3))
    fig, ax = plt.subplots(figsize=(8, 4))
    for i, auto in enumerate(["off", "on"]):
        g = [tovik.measure([f"drive={d}", "warmth=60", "bite=40", f"auto={auto}"])["tone"]["gain_db"]
             for d in drives]
        ax.plot(drives, g, "o-", color=SERIES[i], label=f"AUTO {auto}")
        numbers[f"auto_{auto}_d24"] = round(g[-1], 1)
    ax.set_xlabel("Drive (dB)")
    ax.set_ylabel("gain of a 1 kHz tone at -12 dBFS (dB)")
    ax.set_title("AUTO takes the Drive back out of the level (Warmth 60 %, Bite 40 %)")
    ax.legend()
    save(fig, out, "auto-gain.png", figures)


def fig_quality(tovik, tmp, out, figures, numbers):
    settings = ["drive=18", "warmth=60", "bite=40"]
    n = np.arange(5 * RATE // 2)  # the analysed second ends well before the tone
    tone = 0.25 * np.sin(2 * np.pi * ((9000 * n) % RATE) / RATE)
    src = os.path.join(tmp, "tone9k.wav")
    write_wav(src, RATE, tone)
    fig, axes = plt.subplots(1, 2, figsize=(11, 4.2), sharey=True)
    for ax, q in zip(axes, ["Standard", "High"]):
        y = tovik.render(src, os.path.join(tmp, f"tone9k-{q}.wav"), [*settings, f"quality={q}"])
        seg = y[RATE:2 * RATE]
        a = 2 * np.abs(np.fft.rfft(seg)) / RATE
        lvl = 20 * np.log10(np.maximum(a / a[9000], 1e-12))
        f = np.arange(len(a))
        harm = (f % 9000) == 0
        seen = lvl > -150
        ax.vlines(f[~harm & seen], -150, lvl[~harm & seen], color=ORANGE, lw=2.2, label="aliases (not harmonics)")
        ax.vlines(f[harm & seen], -150, lvl[harm & seen], color=AMBER, lw=2.2, label="the tone and its harmonic")
        ax.set_xlim(0, 24000)
        ax.set_ylim(-150, 5)
        ax.set_title(f"Quality {q}" + (" (2x)" if q == "Standard" else " (8x)"))
        ax.set_xlabel("frequency (Hz)")
        ax.set_xticks([0, 3000, 6000, 9000, 12000, 15000, 18000, 21000, 24000],
                      ["0", "3k", "6k", "9k", "12k", "15k", "18k", "21k", "24k"])
        r = tovik.measure([*settings, f"quality={q}"], "--freq", "9000")["tone"]
        key = "std" if q == "Standard" else "high"
        numbers[f"alias20k_{key}"] = round(r["largest_spur_to_20k"]["level_db"], 1)
        numbers[f"alias20k_{key}_hz"] = int(r["largest_spur_to_20k"]["frequency"])
        numbers[f"spur_{key}"] = round(r["largest_spur"]["level_db"], 1)
        numbers[f"spur_{key}_hz"] = int(r["largest_spur"]["frequency"])
    axes[0].set_ylabel("level against the 9 kHz tone (dB)")
    axes[0].legend(loc="upper left", fontsize=9)
    fig.suptitle("A 9 kHz tone at Drive 18 dB, Warmth 60 %, Bite 40 %", color=TEXT, weight="bold")
    save(fig, out, "quality-spectrum.png", figures)

    fig, ax = plt.subplots(figsize=(9, 4))
    for i, q in enumerate(["Standard", "High"]):
        pts = tovik.measure([*settings, f"quality={q}"], "--sweep", "freq")["sweep"]["points"]
        # Where the rate is a multiple of the tone (12 and 16 kHz at 48 kHz) every alias falls
        # onto a harmonic and cannot be told apart: those tones are left out.
        pts = [p for p in pts if p["largest_spur_to_20k"] is not None
               and not (p["frequency"] >= 10000 and RATE % p["frequency"] == 0)]
        ax.semilogx([p["frequency"] for p in pts], [max(p["largest_spur_to_20k"]["level_db"], -160) for p in pts],
                    "o-", ms=3, color=SERIES[i], label=f"Quality {q}")
    ax.set_xlabel("tone frequency (Hz)")
    ax.set_ylabel("largest alias up to 20 kHz (dB)")
    ax.set_ylim(-160, 0)
    ax.set_xticks([20, 100, 1000, 5000, 10000, 20000], ["20", "100", "1k", "5k", "10k", "20k"])
    ax.set_title("Aliasing of a -12 dBFS tone swept 20 Hz to 20 kHz (Drive 18 dB)")
    ax.legend()
    save(fig, out, "quality-sweep.png", figures)


def fig_delta_latency(tovik, tmp, out, figures, numbers):
    # DELTA: the output minus the aligned input, here of a decaying 110 Hz note.
    n = np.arange(int(0.05 * RATE))
    note = 0.7 * np.exp(-n / (0.03 * RATE)) * np.sin(2 * np.pi * 110 * n / RATE)
    src = os.path.join(tmp, "note.wav")
    write_wav(src, RATE, note)
    y = tovik.render(src, os.path.join(tmp, "note-out.wav"), ["drive=12", "warmth=60", "bite=40", "auto=on"])
    t = n / RATE * 1000
    fig, ax = plt.subplots(figsize=(9, 3.8))
    ax.plot(t, note, color=INPUT, lw=1.6, label="input")
    ax.plot(t, y, color=AMBER, lw=1.6, label="output (Drive 12 dB, AUTO on)")
    ax.plot(t, y - note, color=ORANGE, lw=1.6, label="DELTA: output minus input")
    ax.set_xlabel("time (ms)")
    ax.set_ylabel("sample value")
    ax.set_title("What DELTA lets you hear: only what Tovik adds")
    ax.legend(loc="upper right", fontsize=9)
    save(fig, out, "delta.png", figures)

    report = tovik.measure()
    numbers["latency"] = report["latency"]["measured"]
    numbers["latency_ms_48k"] = round(report["latency"]["measured"] / 48.0, 2)
    numbers["latency_ms_44k"] = round(report["latency"]["measured"] / 44.1, 2)
    imp = np.zeros(96)
    imp[0] = 0.5
    src = os.path.join(tmp, "impulse.wav")
    write_wav(src, RATE, imp)
    raw = tovik.render(src, os.path.join(tmp, "impulse-raw.wav"), [], "--raw")
    comp = tovik.render(src, os.path.join(tmp, "impulse-comp.wav"), [])
    fig, (a1, a2) = plt.subplots(2, 1, figsize=(9, 4.4), sharex=True)
    for ax, y, title in ((a1, raw, "as Tovik plays it: the click comes out "
                          f"{numbers['latency']} samples later"),
                         (a2, comp, "after the host compensates the reported latency")):
        ax.vlines(np.arange(len(y)), 0, y, color=AMBER, lw=2.0, label="output")
        ax.plot([0], [0.5], "o", color=INPUT, ms=7, label="input click")
        ax.set_title(title, fontsize=11)
        ax.set_ylim(-0.1, 0.6)
    a1.legend(loc="upper right", fontsize=9)
    a2.set_xlabel("samples")
    a2.set_xlim(-2, 48)
    save(fig, out, "latency.png", figures)


def snapshots(tovik, tmp, out, figures):
    demo = os.path.join(tmp, "demo")
    tovik.run("demo", demo)
    music = os.path.join(demo, "input.wav")
    settings = ["--set", "drive=9", "--set", "warmth=55", "--set", "bite=30", "--set", "bass-protect=40",
                "--set", "color=20", "--set", "mix=85", "--set", "output=-2"]
    main = os.path.join(tmp, "editor.png")
    tovik.run("snapshot", main, *settings, "--input", music, "--seconds", "2")
    Image.open(main).convert("RGB").save(os.path.join(out, "editor.png"), optimize=True)
    figures.append("editor.png")
    full = Image.open(main).convert("RGB")
    for name, box in CONTROLS.items():
        full.crop(box).save(os.path.join(out, f"control-{name}.png"), optimize=True)
        figures.append(f"control-{name}.png")
    full.crop((30, 95, 1370, 290)).save(os.path.join(out, "spectrum-view.png"), optimize=True)
    figures.append("spectrum-view.png")
    # The display's own DELTA button pressed: the difference view.
    diff = os.path.join(tmp, "difference.png")
    tovik.run("snapshot", diff, *settings, "--input", music, "--seconds", "2", "--press", "120,189")
    Image.open(diff).convert("RGB").crop((30, 95, 1370, 290)).save(
        os.path.join(out, "spectrum-difference.png"), optimize=True)
    figures.append("spectrum-difference.png")


def bench_numbers(bench, numbers):
    proc = subprocess.run([bench, "--benchmark_filter=^BM_EngineStereo(Standard)?/", "--benchmark_format=json",
                           "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"],
                          capture_output=True, text=True, timeout=600)
    if proc.returncode != 0:
        sys.exit(f"guide_figures: {bench} failed: {proc.stderr.strip()}")
    # The median of five runs: the machine is shared, single runs are noisy.
    rows = {b["run_name"].split("/")[0]: b for b in json.loads(proc.stdout)["benchmarks"]
            if b.get("aggregate_name") == "median"}
    high, std = rows["BM_EngineStereo"], rows["BM_EngineStereoStandard"]
    numbers["cpu_high_ns"] = round(high["ns_per_frame"])
    numbers["cpu_std_ns"] = round(std["ns_per_frame"])
    # Share of one core a stereo track takes at 48 kHz.
    numbers["cpu_high_pct"] = round(high["ns_per_frame"] * 48000 / 1e9 * 100, 1)
    numbers["cpu_std_pct"] = round(std["ns_per_frame"] * 48000 / 1e9 * 100, 1)
    numbers["cpu_date"] = datetime.date.today().isoformat()


def update_guide(path, numbers):
    text = open(path, encoding="utf-8").read()
    missing = [k for _, k in NUMBER.findall(text) if k not in numbers]
    if missing:
        sys.exit(f"guide_figures: {path} quotes numbers nobody measured: {', '.join(sorted(set(missing)))}")
    new = NUMBER.sub(lambda m: f"{numbers[m.group(2)]}<!--n:{m.group(2)}-->", text)
    if new != text:
        with open(path, "w", encoding="utf-8") as f:
            f.write(new)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tovik", default=os.path.join(root, "build", "tovik"))
    parser.add_argument("--plugin", default="")
    parser.add_argument("--out", default=os.path.join(root, "docs", "guide"))
    parser.add_argument("--update-guide", default="")
    parser.add_argument("--bench", default="")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    style()
    tovik = Tovik(args.tovik, args.plugin)
    numbers, figures = {}, []
    old = os.path.join(args.out, "numbers.json")
    if args.bench:
        bench_numbers(args.bench, numbers)
    elif os.path.exists(old):
        kept = json.load(open(old))["numbers"]
        numbers.update({k: v for k, v in kept.items() if k.startswith("cpu_")})
    with tempfile.TemporaryDirectory() as tmp:
        fig_delta_latency(tovik, tmp, args.out, figures, numbers)
        fig_signal_flow(args.out, figures, numbers)
        fig_harmonics(tovik, args.out, figures, numbers)
        fig_transfer(tovik, args.out, figures, numbers)
        fig_color_bass(tovik, args.out, figures, numbers)
        fig_auto(tovik, args.out, figures, numbers)
        fig_quality(tovik, tmp, args.out, figures, numbers)
        snapshots(tovik, tmp, args.out, figures)
    with open(old, "w") as f:
        json.dump({"figures": figures, "numbers": numbers}, f, indent=1, sort_keys=True)
        f.write("\n")
    if args.update_guide:
        update_guide(args.update_guide, numbers)
    print(f"wrote {len(figures)} figures and numbers.json to {args.out}")


if __name__ == "__main__":
    main()
