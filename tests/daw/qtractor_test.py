#!/usr/bin/env python3
"""Tovik in a real DAW: Qtractor loads a session with Tovik on three tracks, plays it headless
while JACK's recorder takes its master output, and saves the session again.

Checked:
- Qtractor opens the session and stays alive (repeated latency announcements once made it
  restart the plug-in until its stack overflowed); Tovik logs no host misbehaviour;
- neutral settings (Active off) give the clip back exactly, 24 samples late with Qtractor's
  per-track plug-in latency compensation off and on time with it on;
- driven settings give what `tovik render` gives for the same clip, to the recorder's step;
- the session Qtractor saves holds each track's 80 state bytes unchanged.

The tracks play one after another on the master bus, each clip starting on a multiple of
both Qtractor's tick (25 frames here) and the JACK period, so offsets read exactly.

Exit status 0: passed; 1: failed; 77: Qtractor or its servers are not installed (outside CI
only: in CI that is a failure).
"""
import math
import subprocess
import sys
import time

import numpy as np

import audio
import session_file
from headless_daw import (PERIOD, RATE, Failure, HeadlessQtractor, check_plugin_log,
                          test_main)

TOOLS = ("qtractor", "jackd", "jack_lsp", "jack_rec", "jack_transport", "Xvfb")
LATENCY = 24
TAIL = 4096  # silence the clip ends with: Qtractor fades out a clip's last period
SPACING = 25 * PERIOD  # between clip starts: a whole number of ticks and of periods
MASTER_GAIN = 0.5  # driven output can exceed full scale; jack_rec writes integers
DRIVEN = {"Drive": 18, "Warmth": 70, "Bite": 45, "Color": 25, "Bass Protect": 40, "Quality": 1}
NEUTRAL = {"Active": 0}  # the aligned dry signal at unity gain: the clip comes back exactly
TRACKS = [
    session_file.Track("neutral", 2 * SPACING, NEUTRAL, compensate_latency=False),
    session_file.Track("neutral, compensated", 3 * SPACING, NEUTRAL, compensate_latency=True),
    session_file.Track("driven", 4 * SPACING, DRIVEN, compensate_latency=True),
]


def reference_render(tovik, plugin, clip, lead, workdir):
    """`tovik render` of the clip after `lead` frames of silence (its --set values have
    settled long before the clip, as in Qtractor), as 32-bit float, from PERIOD frames before
    the clip (the oversampling filters answer a little ahead of the latency-compensated input)."""
    src, dst = workdir / "reference-in.wav", workdir / "reference.wav"
    audio.write_wav(src, RATE, np.concatenate([np.zeros((lead, 2)), clip]))
    args = [tovik, "render", str(src), str(dst), "--plugin", plugin, "--format", "f32",
            "--block", str(PERIOD)]
    for name, value in DRIVEN.items():
        args += ["--set", f"{name.lower().replace(' ', '-')}={value}"]
    out = subprocess.run(args, capture_output=True, text=True, timeout=120)
    if out.returncode != 0:
        raise Failure(f"tovik render failed: {out.stderr.strip()}")
    return audio.read_wav(dst)[1][lead - PERIOD:]


def locate(recording, expected, start, origin):
    """Where a track's expected output (from PERIOD frames before its clip) sits in the
    recording: the recorded index of the clip's start, and its offset from the clip's start
    on the timeline. origin is about where the timeline's frame 0 was recorded."""
    at = audio.find(expected, recording, origin + start - PERIOD, 2 * PERIOD)
    if at is None:
        raise Failure(f"the clip at frame {start} is not in the recording")
    at += PERIOD
    # The transport started at frame 0 on a period boundary of the recording.
    return at, (at - start) % PERIOD


def play(args, workdir, clip):
    """Qtractor opens the session, plays it into the recorder and saves it again. Returns the
    recording and the states in the saved session."""
    session = workdir / "session.qtr"
    session.write_text(session_file.session_xml(str(workdir), "clip.wav", len(clip), TRACKS,
                                                args.plugin, RATE, MASTER_GAIN))
    started = time.monotonic()
    seconds = math.ceil((TRACKS[-1].start + len(clip)) / RATE) + 3
    with HeadlessQtractor(workdir, args.seq_stub) as daw:
        daw.open_session(session)
        opened = time.monotonic() - started
        daw.record(workdir / "master.wav", seconds)
        daw.save_session(session)
        daw.quit()
    whole = time.monotonic() - started
    print(f"Qtractor: session open after {opened:.1f} s, whole run {whole:.1f} s")
    check_plugin_log(workdir)
    rate, recording = audio.read_wav(workdir / "master.wav")
    if rate != RATE or recording.shape[1] != 2:
        raise Failure(f"the recording is {rate} Hz with {recording.shape[1]} channels")
    if np.max(np.abs(recording)) >= 1.0 - 2 ** -20:
        raise Failure("the recording reaches full scale: lower MASTER_GAIN")
    return recording, session_file.saved_states(session)


def check_track(track, recording, expected, origin):
    """Offset and sound of one track; returns (report line, problems, timeline origin)."""
    at, offset = locate(recording, expected, track.start, origin)
    residual = recording[at - PERIOD: at - PERIOD + len(expected)] - expected
    problems = []
    want = 0 if track.compensate_latency else LATENCY
    if offset != want:
        problems.append(f"{track.name}: offset {offset}, expected {want}")
    if track.settings is NEUTRAL:
        depth = audio.peak_db(residual)
        sound = "exact null" if depth == -math.inf else f"null {depth:.1f} dBFS"
        if depth > -math.inf:
            problems.append(f"{track.name}: the clip does not come back exactly ({sound})")
    else:
        # One recorder step is 2^-31 of full scale. Qtractor's float32 buffers round the
        # track's output to the same float32 values as the reference, so only the recorder
        # rounds: half a step at most.
        steps = float(np.max(np.abs(residual))) * 2 ** 31
        sound = (f"{audio.peak_db(residual):.1f} dBFS from `tovik render` ({steps:.2f} recorder "
                 f"steps; the track peaks at {audio.peak_db(expected / MASTER_GAIN):.1f} dBFS)")
        if steps > 0.5 + 1e-6:
            problems.append(f"{track.name}: {steps:.2f} recorder steps from `tovik render`")
    return f"{track.name}: offset {offset}, {sound}", problems, at - track.start - offset


def run(args, workdir):
    clip = audio.test_clip(RATE, 0.4, TAIL)
    audio.write_wav(workdir / "clip.wav", RATE, clip)
    reference = reference_render(args.tovik, args.plugin, clip, TRACKS[2].start, workdir)
    recording, saved = play(args, workdir, clip)

    lead_in = np.concatenate([np.zeros((PERIOD, 2)), clip])
    outputs = [lead_in, lead_in, reference]
    origin = int(np.argmax(np.any(recording != 0, axis=1))) - TRACKS[0].start  # roughly
    problems, origins = [], set()
    for track, output in zip(TRACKS, outputs):
        line, found, track_origin = check_track(track, recording, MASTER_GAIN * output, origin)
        print(line)
        problems += found
        origins.add(track_origin)
    if len(origins) != 1:
        problems.append(f"the tracks disagree on where the timeline starts: {sorted(origins)}")

    if len(saved) != len(TRACKS):
        problems.append(f"the saved session has {len(saved)} tracks")
    for track, state in zip(TRACKS, saved):
        if state != track.state:
            problems.append(f"{track.name}: Qtractor saved the state {state.hex()}, "
                            f"loaded {track.state.hex()}")
    if problems:
        raise Failure("\n".join(problems))


def add_arguments(parser):
    parser.add_argument("--tovik", required=True, help="the tovik tool")


if __name__ == "__main__":
    sys.exit(test_main(__doc__, TOOLS, run, add_arguments))
