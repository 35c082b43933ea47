#!/usr/bin/env python3
"""Tovik's LV2 plug-in in Qtractor beside Tovik.clap: one session with the same driven settings
on two tracks, the CLAP plug-in on one and the stereo LV2 plug-in on the other, played headless
into JACK's recorder; then the session Qtractor saved is opened again and saved once more.

Checked:
- both tracks play on time (latency compensation on) and the LV2 track's recording equals the
  CLAP track's to one recorder step (2^-31 of full scale);
- the session keeps the LV2 plug-in's settings as Qtractor's port values and as Tovik's own
  state (through the LV2 state interface), unchanged after a reload and a second save.

Exit status 0: passed; 1: failed; 77: Qtractor or its servers are not installed (outside CI
only: in CI that is a failure)."""
import base64
import re
import struct
import sys
import xml.etree.ElementTree as ET
from pathlib import Path
from xml.sax.saxutils import escape

import numpy as np

import audio
import session_file
from headless_daw import PERIOD, RATE, Failure, HeadlessQtractor, check_plugin_log, test_main

TOOLS = ("qtractor", "jackd", "jack_lsp", "jack_rec", "jack_transport", "Xvfb")
STEREO = "urn:org.velmora:tovik:stereo"
SPACING = 25 * PERIOD
MASTER_GAIN = 0.5
DRIVEN = {"Drive": 18, "Warmth": 70, "Bite": 45, "Color": 25, "Bass Protect": 40, "Quality": 1}
CLAP_TRACK = session_file.Track("clap", 2 * SPACING, DRIVEN, compensate_latency=True)
LV2_TRACK = session_file.Track("lv2", 4 * SPACING, DRIVEN, compensate_latency=True)


def lv2_plugin_xml(settings):
    """Qtractor's record of an LV2 plug-in whose settings are port values."""
    values = {**session_file.DEFAULTS, **settings}
    params = "".join(f'      <param index="{i}" name="{escape(name)}">{values[name]}</param>\n'
                     for i, name in enumerate(session_file.PARAMS))
    return (f'    <plugin type="LV2">\n     <filename>{STEREO}</filename>\n     <index>0</index>\n'
            f'     <label>Tovik</label>\n     <activated>1</activated>\n'
            f'     <params>\n{params}     </params>\n    </plugin>\n')


def session_text(workdir, clip_frames, clap_path):
    clap = session_file._track_xml(CLAP_TRACK, "clip.wav", clip_frames, clap_path)
    lv2 = session_file._track_xml(LV2_TRACK, "clip.wav", clip_frames, clap_path)
    head, _, rest = lv2.partition('    <plugin type="CLAP">')
    _, _, tail = rest.partition("    </plugin>\n")
    text = session_file.session_xml(str(workdir), "clip.wav", clip_frames, [], clap_path, RATE,
                                    MASTER_GAIN)
    return text.replace(" </tracks>", clap + head + lv2_plugin_xml(DRIVEN) + tail + " </tracks>")


def lv2_saved(session):
    """Qtractor's port values and Tovik's state bytes of the LV2 plug-in in a saved session.
    Qtractor keeps LV2 state as qCompress'd Turtle in a config of the plug-in."""
    for plugin in ET.parse(session).getroot().iter("plugin"):
        if plugin.get("type") != "LV2":
            continue
        ports = {p.get("name"): float(p.text) for p in plugin.iter("param")}
        configs = list(plugin.iter("config"))
        if len(configs) != 1:
            raise Failure(f"the LV2 plug-in has {len(configs)} configs in the saved session")
        turtle = session_file.decode_state(configs[0].text or "").decode(errors="replace")
        found = re.search(r'<urn:org.velmora:tovik:state> """([^"]+)"""', turtle)
        if not found:
            raise Failure(f"Tovik's state is not in Qtractor's LV2 state:\n{turtle}")
        return ports, base64.b64decode("".join(found.group(1).split()))
    raise Failure("the saved session has no LV2 plug-in")


def check_saved(session, when):
    ports, state = lv2_saved(session)
    values = {**session_file.DEFAULTS, **DRIVEN}
    wrong = {n: ports.get(n) for n in session_file.PARAMS if ports.get(n) != float(values[n])}
    if wrong:
        raise Failure(f"{when}: Qtractor's LV2 port values differ: {wrong}")
    if state != session_file.state_bytes(DRIVEN):
        raise Failure(f"{when}: Tovik's saved state is {struct.unpack('<10d', state)}")
    print(f"{when}: the LV2 plug-in's ports and Tovik's state hold the settings")


def run(args, workdir):
    clip = audio.test_clip(RATE, 0.4, 4096)
    audio.write_wav(workdir / "clip.wav", RATE, clip)
    session = workdir / "session.qtr"
    session.write_text(session_text(workdir, len(clip), args.plugin))
    seconds = (LV2_TRACK.start + len(clip)) // RATE + 3
    env_path = f"{Path(args.bundle_dir).resolve()}:/usr/lib/lv2"
    with HeadlessQtractor(workdir, args.seq_stub) as daw:
        daw.env["LV2_PATH"] = env_path
        daw.open_session(session)
        daw.record(workdir / "master.wav", seconds)
        daw.save_session(session)
        daw.quit()
    check_plugin_log(workdir)
    check_saved(session, "first save")

    rate, recording = audio.read_wav(workdir / "master.wav")
    expected = MASTER_GAIN * np.concatenate([np.zeros((PERIOD, 2)), clip])
    at = audio.find(expected, recording, int(np.argmax(np.any(recording != 0, axis=1))), 2 * PERIOD)
    if at is None:
        raise Failure("the CLAP track is not in the recording")
    span = len(expected)
    clap = recording[at:at + span]
    lv2 = recording[at + LV2_TRACK.start - CLAP_TRACK.start:][:span]
    steps = float(np.max(np.abs(lv2 - clap))) * 2 ** 31
    differing = int(np.count_nonzero(np.any(lv2 != clap, axis=1)))
    print(f"LV2 track against the CLAP track: {differing} of {span} frames differ, by at most "
          f"{steps:.2f} recorder steps; the tracks peak at {audio.peak_db(clap):.1f} dBFS")
    if audio.peak_db(clap) < audio.peak_db(expected) + 3 or steps > 1.0 + 1e-6:
        raise Failure("the LV2 track does not sound as the CLAP track")

    with HeadlessQtractor(workdir, args.seq_stub) as daw:
        daw.env["LV2_PATH"] = env_path
        daw.open_session(session)
        daw.save_session(session)
        daw.quit()
    check_saved(session, "reload and second save")


def add_arguments(parser):
    parser.add_argument("--bundle-dir", required=True, help="the folder holding Tovik.lv2")


if __name__ == "__main__":
    sys.exit(test_main(__doc__, TOOLS, run, add_arguments))
