#!/usr/bin/env python3
"""Runs the engine benchmark and prints the engine / libm-floor ratio.

Both benchmarks run interleaved in one process; the fastest repetition of each is used,
which is the least disturbed by other load on the machine.
usage: tools/engine_ratio.py [path/to/bench_engine] [repetitions]
"""
import json
import subprocess
import sys

binary = sys.argv[1] if len(sys.argv) > 1 else "build-bench/bench/engine/bench_engine"
reps = sys.argv[2] if len(sys.argv) > 2 else "10"
out = subprocess.run(
    [binary, "--benchmark_format=json", f"--benchmark_repetitions={reps}",
     "--benchmark_enable_random_interleaving=true", "--benchmark_min_time=0.2"],
    check=True, capture_output=True, text=True).stdout
best = {}
for b in json.loads(out)["benchmarks"]:
    if b.get("run_type") != "iteration":
        continue
    name = b["name"].split("/")[0]
    ns = b["ns_per_frame"]
    best[name] = min(best.get(name, float("inf")), ns)
engine, floor = best["BM_EngineStereo"], best["BM_LibmFloorStereo"]
print(f"engine {engine:.1f} ns/frame, floor {floor:.1f} ns/frame, ratio {engine / floor:.3f}, "
      f"real-time factor at 48 kHz {1e9 / 48000 / engine:.1f}")
