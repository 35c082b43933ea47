#!/usr/bin/env python3
"""Tovik (VST3 or LV2) deactivated and re-activated by Ardour while the transport rolls.

Ardour (Debian's Ardour 7, luasession, dummy backend in real time) plays a clip through Tovik
at a driven setting with the output turned down, while a second track records Tovik's track.
Once the clip has played for a second, the plug-in's processor is deactivated and, two
process cycles later, activated again: Ardour then deactivates and re-activates the plug-in
itself (LV2 deactivate/activate; VST3 setProcessing and setActive) at a cycle boundary.

Checked:
- before the deactivation the recording is `tovik render` of the whole timeline (this also
  finds where the recording sits on the timeline);
- from the sample where the re-activated plug-in takes its first input on, once its 24
  samples of delay line have refilled, the recording is `tovik render --no-preroll` of the
  rest of the timeline from that sample: the settings hold from the first sample after a
  re-activation, with no glide from other values, and the filters start from silence as in a
  fresh render. That sample is found in the recording: while deactivated, Ardour passes the
  plug-in's input on as it is, up to the cycle boundary where the re-activated plug-in's
  output starts, between the transport positions read just before and after the toggle.

Exit status 0: passed; 1: failed; 77: Ardour is not installed (outside CI only).
"""
import shutil
import sys
from pathlib import Path

import numpy as np

from ardour_test import (FORMATS, LATENCY, RATE, RENDER_SET, TOLERANCE_STEPS, audio,
                         float_steps, main, reference)
from ardour_session import Ardour, Failure, place_clip

LEAD = RATE // 2  # silence before the clip, as in the export test
TOGGLE_AFTER = RATE  # the plug-in is restarted once this much of the clip has played
# What must follow the restart: 20 ms of glide, had the settings restarted from elsewhere,
# and the filters' settling, with room to spare.
CHECKED = RATE // 2
# Output turned down, so that a restart from the neutral output level would be loud: in
# `tovik render`'s words and in each format's (VST3 normalised: -24..+12 dB, 0.25 is -15 dB;
# exact as a 32-bit float, as Ardour holds control values).
OUTPUT = {"render": "output=-15", "vst3": 0.25, "lv2": -15}
# The recording is 32-bit float, the track's fader and panner are at unity and the recording
# track takes the plug-in track's output as it is: the recording carries Tovik's own output,
# the same plug-in code on the same input samples at the same setting. So it must equal
# `tovik render` to the last bit of a 32-bit float, as the export does in ardour_test.py (one
# step: a VST3 processor gets its settings in its first block, the CLAP plug-in before
# activation, and 64-bit paths that differ by about 1e-16 now and then round a 32-bit sample
# the other way). The figures are printed.


def recorded_take(session, track):
    """The stereo take Ardour recorded on `track`, float frames of shape (n, 2): Ardour writes
    each channel to a file of its own in the session's audio folder."""
    folder = session / "interchange" / session.name / "audiofiles"
    channels = []
    for side in "LR":
        files = sorted(folder.glob(f"*{track}*%{side}.wav"))
        if len(files) != 1:
            raise Failure(f"Ardour recorded {len(files)} {side} files of {track} in {folder}")
        channels.append(audio.read_wav(files[0])[1][:, 0])
    if len(channels[0]) != len(channels[1]):
        raise Failure(f"the recorded channels of {track} differ in length")
    return np.stack(channels, axis=1)


def largest(got, expected):
    """The largest difference, and the largest in 32-bit float steps of `expected`."""
    diff, steps = float_steps(got, expected)
    return float(diff.max(initial=0.0)), float(steps.max(initial=0.0))


def run(args, workdir):
    fmt = FORMATS[args.format]
    bundle = Path(args.bundle).resolve()
    plugins = workdir / "plugins"  # Tovik alone: Ardour scans VST3 folders recursively
    shutil.copytree(bundle, plugins / bundle.name)
    ardour = Ardour(workdir, **{fmt.path_arg: [plugins]})
    if fmt.plugin_type == "VST3":
        ardour.scan_vst3(plugins / bundle.name)

    clip = audio.test_clip(RATE, 2.0, 4096)
    audio.write_wav(workdir / "clip.wav", RATE, clip)
    timeline = np.concatenate([np.zeros((LEAD, 2)), clip])
    settings = RENDER_SET + [OUTPUT["render"]]

    session = workdir / "tovik"
    made = ardour.create(session, RATE, fmt.plugin_type, fmt.plugin_id,
                         dict(fmt.settings, Output=OUTPUT[args.format]))
    if made.plugin != "Tovik" or made.latency != LATENCY:
        raise Failure(f"Ardour loaded {made.plugin!r} with a latency of {made.latency}")
    place_clip(session, workdir / "clip.wav", len(clip), LEAD, len(timeline),
               made.superclock, RATE)
    roll = ardour.roll_reactivating(session, LEAD + TOGGLE_AFTER, len(timeline))
    before, after, cycle = roll["before"], roll["after"], roll["cycle"]
    print(f"Ardour: block {cycle}, transport at {before} before the deactivation, "
          f"at {after} after the activation")
    recording = recorded_take(session, "rec")

    # Where the timeline sits in the recording: Ardour delays what a track records from
    # another by its own alignment.
    whole = reference(args.tovik, args.plugin, timeline, workdir, settings, "whole")[0]
    head = whole[LEAD:LEAD + RATE // 4]
    at = audio.find(head, recording, LEAD, 4 * cycle)
    shift = (at if at is not None else LEAD) - LEAD
    played = recording[LEAD + shift:before + shift]
    diff, steps = largest(played, whole[LEAD:before])
    print(f"before the deactivation: recording {shift} samples late, largest difference "
          f"from `tovik render` {diff:.3g} ({steps:g} 32-bit float steps)")
    if at is None or steps > TOLERANCE_STEPS:
        raise Failure(f"before the deactivation the recording is not `tovik render` "
                      f"(largest difference {diff:.3g})")

    # Ardour runs the track ahead of the transport by the plug-in's latency and, while the
    # plug-in is inactive, passes that input on as it is: from `before` on, the recording is
    # the timeline LATENCY samples early, up to the cycle where the re-activated plug-in's
    # output (its delay line refilling) starts. Its first input is LATENCY samples later.
    end = min(after + 2 * cycle, len(timeline) - LATENCY, len(recording) - shift)
    dry = np.all(recording[before + shift:end + shift]
                 == timeline[before + LATENCY:end + LATENCY], axis=1)
    bypassed = int(np.argmin(dry)) if not dry.all() else len(dry)
    restart = before + bypassed
    first = restart + LATENCY
    print(f"Ardour passed the input on from transport sample {before} to {restart}")
    if bypassed < cycle or restart % cycle or restart > after + cycle:
        raise Failure(f"no plug-in restart seen: the recording is the dry input for "
                      f"{bypassed} samples from {before}, not whole cycles up to about {after}")
    if first + CHECKED > len(timeline) or first + shift + CHECKED > len(recording):
        raise Failure(f"the plug-in was re-activated at {first}, too late in the clip "
                      f"({len(timeline)} samples) to check {CHECKED} samples")
    fresh = reference(args.tovik, args.plugin, timeline[first:], workdir, settings,
                      "fresh", ["--no-preroll"])[0][:CHECKED]
    got = recording[first + shift:first + shift + CHECKED]
    diff, steps = largest(got, fresh)
    refill = recording[restart + shift:first + shift]
    print(f"re-activated: first input at timeline sample {first} "
          f"({(first - LEAD) / RATE:.3f} s into the clip); the refill peaks at "
          f"{audio.peak_db(refill):.1f} dBFS; then largest difference from a fresh "
          f"`tovik render --no-preroll` {diff:.3g} ({steps:g} 32-bit float steps) over "
          f"{CHECKED} samples (a plug-in that had not restarted would differ by "
          f"{largest(whole[first:first + CHECKED], fresh)[0]:.3g})")
    if steps > TOLERANCE_STEPS:
        off = np.nonzero(np.max(float_steps(got, fresh)[1], axis=1) > TOLERANCE_STEPS)[0]
        raise Failure(f"after the re-activation Tovik's output is not a fresh render's: "
                      f"largest difference {diff:.3g} ({audio.peak_db(np.array([diff])):.1f} "
                      f"dB), from {off[0]} samples after its first input")


if __name__ == "__main__":
    sys.exit(main(run, __doc__, "ardour-reactivate"))
