#!/usr/bin/env python3
"""Tovik in Ardour (Debian's Ardour 7), headless, as a VST3 or an LV2 plug-in.

Checked, for the format given:
- Ardour's plug-in scan finds Tovik in a private, empty configuration and logs nothing bad
  about it (the scan log's entries for Tovik are printed either way);
- a session with Tovik on a stereo track at a driven setting reads back the values set, and
  Ardour knows Tovik's 24 samples of latency;
- the session range exported by Ardour (32-bit float) equals `tovik render` of the
  same clip at the same setting sample for sample, to the last bit: Ardour compensates the
  latency;
- the state Ardour saves is Tovik's own, byte for byte the state the CLAP plug-in saves;
- reopened and saved again, the session holds the same parameter values and the same plug-in
  state, and exports the same audio bit for bit.

Exit status 0: passed; 1: failed; 77: Ardour is not installed (outside CI only: in CI that
is a failure).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
from dataclasses import dataclass
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "daw"))
import audio  # noqa: E402  (the DAW tests' clip and WAV reader)
from ardour_session import (TOOLS, Ardour, Failure, place_clip, plugin_processor,  # noqa: E402
                            plugin_state)

RATE = 48000
LATENCY = 24
LEAD = RATE // 2  # silence before the clip: the plug-in settles on it, as in `tovik render`
TRAIL = RATE // 4  # after the clip's tail: the latency-compensated end is in the export
# The export is 32-bit float and every Ardour stage after Tovik is at unity gain: the export
# carries Tovik's own output, so it must equal `tovik render` to the last bit of a 32-bit
# float (the figures are printed). One step, not zero: settings reach a VST3 processor in
# its first block, where the CLAP plug-in has them before activation, and the engine's
# 64-bit paths then differ by about 1e-16, which a 32-bit sample now and then rounds the
# other way.
TOLERANCE_STEPS = 1
# The driven setting in `tovik render`'s words, and as each format's controls take it: VST3
# parameters are normalised (0..1, as Tovik's own), LV2 control ports are in plain units.
# Ardour holds control values as 32-bit floats: these values are exact in both forms, so
# Ardour's saved state can equal the one `tovik render` saves byte for byte.
RENDER_SET = ["drive=12", "warmth=62.5", "bite=37.5", "quality=High"]


@dataclass
class Format:
    plugin_type: str  # Ardour's name for the format
    plugin_id: str  # what Ardour finds the plug-in by: its name, or its URI
    stored_id: str  # what a session stores: the fixed class ID or URI (projects keep it)
    path_arg: str  # the Ardour keyword argument that takes the bundle's folder
    settings: dict  # control label -> value


FORMATS = {
    "vst3": Format("VST3", "Tovik", "C384CAFFE6760CCD6B76584B9C700987", "vst3_path",
                   {"Drive": 0.5, "Warmth": 0.625, "Bite": 0.375, "Quality": 1}),
    "lv2": Format("LV2", "urn:org.velmora:tovik:stereo", "urn:org.velmora:tovik:stereo",
                  "lv2_path",
                  {"Drive": 12, "Warmth": 62.5, "Bite": 37.5, "Quality": 1}),
}


def reference(tovik, plugin, signal, workdir, settings=RENDER_SET, name="reference",
              options=()):
    """`tovik render` of `signal` (the whole timeline) at the driven setting, 32-bit float,
    and the plug-in's state at that setting; options go to `tovik render` as they are."""
    src, dst, state = (workdir / f"{name}{end}" for end in ("-in.wav", ".wav", ".state"))
    audio.write_wav(src, RATE, signal)
    args = [tovik, "render", src, dst, "--plugin", plugin, "--format", "f32",
            "--save-state", state, *options]
    for setting in settings:
        args += ["--set", setting]
    out = subprocess.run(list(map(str, args)), capture_output=True, text=True, timeout=120)
    if out.returncode != 0:
        raise Failure(f"tovik render failed: {out.stderr.strip()}")
    return audio.read_wav(dst)[1], state.read_bytes()


def float_steps(got, expected):
    """|got - expected|, and the same in 32-bit float steps of each expected sample."""
    diff = np.abs(got - expected)
    return diff, diff / np.spacing(np.abs(expected).astype(np.float32)).astype(np.float64)


def compare(name, got, expected):
    """How far an export is from what it should be, in 32-bit float steps of the expected
    sample; a Failure past TOLERANCE_STEPS, naming the offset where the expected signal sits
    if it is shifted."""
    if got.shape != expected.shape:
        raise Failure(f"{name}: {got.shape[0]} frames of {got.shape[1]} channels, "
                      f"expected {expected.shape[0]} of {expected.shape[1]}")
    diff, steps = float_steps(got, expected)
    print(f"{name}: largest difference from `tovik render` {diff.max():.3g} "
          f"({20 * np.log10(max(diff.max(), 1e-30)):.1f} dBFS), at most {steps.max():g} "
          f"32-bit float step(s), {np.count_nonzero(diff)} of {diff.size} samples not equal")
    if steps.max() > TOLERANCE_STEPS:
        at = audio.find(expected[LEAD - 256:LEAD + 4096], got, LEAD - 256, 256)
        where = "not found" if at is None else f"found {at - (LEAD - 256)} samples late"
        raise Failure(f"{name} differs from `tovik render` by {diff.max():.3g} "
                      f"(the driven clip: {where})")


def check_scan(ardour, scanner_output):
    """What Ardour's scan logged about Tovik (and its VST3 scanner printed, if it ran):
    printed, and a Failure unless Tovik was accepted without an error or a warning."""
    entries = [e for e in ardour.scan_log() if "tovik" in (e[1] + e[3]).lower()]
    if not entries:
        raise Failure("Ardour's scan log has no entry for Tovik")
    texts = [scanner_output]
    for kind, path, result, text in entries:
        print(f"scan log, {kind} {path} (result {result}):")
        for line in text.strip().splitlines():
            print(f"  {line}")
        if result != 0:
            raise Failure(f"Ardour's scan did not accept {path} (result {result})")
        texts.append(text)
    bad = [line for text in texts for line in text.splitlines()
           if "error" in line.lower() or "warning" in line.lower()]
    if bad:
        raise Failure("Ardour's scan complained about Tovik:\n  " + "\n  ".join(bad))


def run(args, workdir):
    fmt = FORMATS[args.format]
    # A folder with Tovik alone: Ardour scans VST3 folders recursively, and the build folder
    # that holds the bundle holds much else.
    bundle = Path(args.bundle).resolve()
    plugins = workdir / "plugins"
    shutil.copytree(bundle, plugins / bundle.name)
    ardour = Ardour(workdir, **{fmt.path_arg: [plugins]})

    clip = audio.test_clip(RATE, 1.0, 4096)
    audio.write_wav(workdir / "clip.wav", RATE, clip)
    timeline = np.concatenate([np.zeros((LEAD, 2)), clip, np.zeros((TRAIL, 2))])
    expected, clap_state = reference(args.tovik, args.plugin, timeline, workdir)

    scanner_output = ""
    if fmt.plugin_type == "VST3":
        scanner_output = ardour.scan_vst3(plugins / bundle.name)
        print("Ardour's VST3 scanner:\n  " + scanner_output.strip().replace("\n", "\n  "))
    session = workdir / "tovik"
    made = ardour.create(session, RATE, fmt.plugin_type, fmt.plugin_id, fmt.settings)
    check_scan(ardour, scanner_output)
    if made.plugin != "Tovik":
        raise Failure(f"Ardour loaded {made.plugin!r}, not Tovik")
    for label, value in fmt.settings.items():
        if abs(made.params.get(label, np.nan) - value) > 1e-6:
            raise Failure(f"{label} reads {made.params.get(label)} in Ardour, set {value}")
    if made.latency != LATENCY:
        raise Failure(f"Ardour knows a latency of {made.latency} samples, not {LATENCY}")
    print("parameters in Ardour: " + ", ".join(f"{k} {v:g}" for k, v in made.params.items()))

    place_clip(session, workdir / "clip.wav", len(clip), LEAD, len(timeline),
               made.superclock, RATE)
    stored = plugin_processor(session).get("unique-id")
    if stored != fmt.stored_id:
        raise Failure(f"the session stores Tovik as {stored}, not {fmt.stored_id}")
    state = plugin_state(session)
    if state != clap_state:
        raise Failure(f"Ardour saved Tovik's state as {state.hex()}, the CLAP plug-in saves "
                      f"{clap_state.hex()} at the same setting")
    ardour.export(session, workdir / "first.wav")
    first = audio.read_wav(workdir / "first.wav")[1]
    compare("export", first, expected)

    again = ardour.reopen(session)
    if again.params != made.params or again.latency != LATENCY:
        raise Failure(f"reopened, the parameters read {again.params} (latency "
                      f"{again.latency}), saved as {made.params}")
    if plugin_state(session) != state:
        raise Failure("reopened and saved, the plug-in's state in the session changed")
    ardour.export(session, workdir / "second.wav")
    second = audio.read_wav(workdir / "second.wav")[1]
    if not np.array_equal(first, second):
        raise Failure("the reopened session exports other audio: largest difference "
                      f"{np.max(np.abs(first - second)):.3g}")
    print(f"state: Tovik's {len(state)} bytes, as the CLAP plug-in saves them; "
          "reopened: same parameters, same state, same export")
    for failure in ardour.failed_exports:
        print(f"an export run was made again after: {failure}")


def main(test=None, doc=__doc__, name="ardour"):
    """Runs `test` (this file's run) on the arguments; the other Ardour tests' main too
    (doc: their description, name: their work folder's)."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--format", required=True, choices=sorted(FORMATS))
    parser.add_argument("--bundle", required=True, help="Tovik.vst3 or Tovik.lv2")
    parser.add_argument("--tovik", required=True, help="the tovik command")
    parser.add_argument("--plugin", required=True, help="Tovik.clap, for `tovik render`")
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()

    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing:
        print(f"not installed: {' '.join(missing)} (scripts/install-deps.sh installs them)")
        return 1 if os.environ.get("CI") else 77

    workdir = Path(tempfile.mkdtemp(prefix=f"tovik-{name}-{args.format}-"))
    try:
        (test or run)(args, workdir)
    except Failure as e:
        print(f"FAILED: {e}\n(files kept in {workdir})")
        return 1
    if args.keep:
        print(f"files in {workdir}")
    else:
        shutil.rmtree(workdir)
    return 0


if __name__ == "__main__":
    sys.exit(main())
