#!/usr/bin/env python3
"""Runs the engine benchmarks and prints the figures and their ratios.

All benchmarks run interleaved in one process, several repetitions each; every figure is
the median over the repetitions, with the spread (lowest to highest) after it. A ratio is
taken within each repetition (the k-th run of one benchmark against the k-th of the other,
which ran close together), then summarised the same way.
usage: tools/engine_ratio.py [path/to/bench_engine] [repetitions] [benchmark filter]
"""
import json
import statistics
import subprocess
import sys

binary = sys.argv[1] if len(sys.argv) > 1 else "build-bench/bench/engine/bench_engine"
reps = sys.argv[2] if len(sys.argv) > 2 else "10"
extra = [f"--benchmark_filter={sys.argv[3]}"] if len(sys.argv) > 3 else []
out = subprocess.run(
    [binary, "--benchmark_format=json", f"--benchmark_repetitions={reps}",
     "--benchmark_enable_random_interleaving=true", "--benchmark_min_time=0.2"] + extra,
    check=True, capture_output=True, text=True).stdout
runs = {}
for b in json.loads(out)["benchmarks"]:
    if b.get("run_type") != "iteration":
        continue
    if b.get("error_occurred"):
        continue
    name = "/".join(part for part in b["name"].split("/") if ":" not in part)
    ns = b.get("ns_per_frame", b.get("ns_per_catch_up", b.get("ns_per_value")))
    if ns is None:
        continue
    runs.setdefault(name, []).append(ns)
best = {name: statistics.median(v) for name, v in runs.items()}


def spread(name):
    return f"{min(runs[name]):.1f}-{max(runs[name]):.1f}"


def ratio(a, b):
    r = [x / y for x, y in zip(runs[a], runs[b])]
    return f"{statistics.median(r):.3f} ({min(r):.3f}-{max(r):.3f})"


if "BM_EngineStereo" not in best:
    for name in sorted(best):
        print(f"{name}: {best[name]:.2f} ({spread(name)})")
    sys.exit(0)
high, standard = best["BM_EngineStereo"], best["BM_EngineStereoStandard"]
floor = best["BM_LibmFloorStereo"]
print(f"High {high:.1f} ({spread('BM_EngineStereo')}) ns/frame, "
      f"Standard {standard:.1f} ({spread('BM_EngineStereoStandard')}) ns/frame, "
      f"floor {floor:.1f} ({spread('BM_LibmFloorStereo')}) ns/frame")
print(f"High / floor {ratio('BM_EngineStereo', 'BM_LibmFloorStereo')} (target <= 0.4), "
      f"Standard / High {ratio('BM_EngineStereoStandard', 'BM_EngineStereo')} (target <= 0.4)")
paths = ["scalar", "SSE2", "AVX2", "AVX-512F"]
for i, path in enumerate(paths):
    h, s = best.get(f"BM_EngineStereoOnPath/{i}/1"), best.get(f"BM_EngineStereoOnPath/{i}/0")
    if h is not None and s is not None:
        print(f"{path:9s} path: High {h:.1f} ({spread(f'BM_EngineStereoOnPath/{i}/1')}) ns/frame "
              f"({h / floor:.3f} x floor), Standard {s:.1f} ({spread(f'BM_EngineStereoOnPath/{i}/0')}) "
              f"ns/frame ({s / h:.3f} x High)")
print(f"real-time factor at 48 kHz: High {1e9 / 48000 / high:.1f}, Standard {1e9 / 48000 / standard:.1f}")
if "BM_HighCatchUpStereo" in best:
    print(f"worst-case High catch-up, both channels: {best['BM_HighCatchUpStereo']:.0f} ns "
          f"(= {best['BM_HighCatchUpStereo'] / high:.1f} High frames)")
functions = ["Tanh", "Bite", "Exp", "Pow10", "Sin", "Cos"]
if all(f"BM_Ours{f}" in best for f in functions):
    print("ns per value, ours against the C library's:")
    for f in functions:
        ours, libm = best[f"BM_Ours{f}"], best[f"BM_Libm{f}"]
        print(f"  {f.lower():6s} {ours:6.2f} vs {libm:6.2f} ({ours / libm:.2f} x)")
if "BM_CurveLibm" in best:
    libm = best["BM_CurveLibm"]
    line = ", ".join(f"{p} {best[f'BM_CurveOnPath/{i}']:.2f}" for i, p in enumerate(paths)
                     if f"BM_CurveOnPath/{i}" in best)
    print(f"curve, ns per value: {line}; with the C library's tanh and hypot {libm:.2f}")
