"""Qtractor session files for the DAW test: one audio track per case, each with a clip and
Tovik, and Tovik's state as Qtractor keeps a CLAP plug-in's state.

Qtractor stores that state as a plug-in config named "state": base64 of Qt's qCompress,
which is a 4-byte big-endian length of the data followed by a zlib stream. It applies the
state on load; parameter values written elsewhere in the session are not applied, so every
setting goes through the state.
"""
import base64
import struct
import xml.etree.ElementTree as ET
import zlib
from dataclasses import dataclass, field
from xml.sax.saxutils import escape

# Tovik's state: the ten plain parameter values, in index order, as little-endian doubles.
PARAMS = ("Drive", "Warmth", "Bite", "Color", "Bass Protect", "Mix", "Output", "Auto",
          "Active", "Quality")
DEFAULTS = {"Drive": 0.0, "Warmth": 0.0, "Bite": 0.0, "Color": 0.0, "Bass Protect": 0.0,
            "Mix": 100.0, "Output": 0.0, "Auto": 0.0, "Active": 1.0, "Quality": 0.0}
STATE_SIZE = 8 * len(PARAMS)


def state_bytes(settings):
    unknown = set(settings) - set(PARAMS)
    if unknown:
        raise ValueError(f"unknown parameters: {sorted(unknown)}")
    values = {**DEFAULTS, **settings}
    return struct.pack("<10d", *(float(values[name]) for name in PARAMS))


def encode_state(state):
    return base64.b64encode(struct.pack(">I", len(state)) + zlib.compress(state)).decode()


def decode_state(text):
    raw = base64.b64decode("".join(text.split()))
    (length,) = struct.unpack(">I", raw[:4])
    state = zlib.decompress(raw[4:])
    if len(state) != length:
        raise ValueError(f"state says {length} bytes and holds {len(state)}")
    return state


@dataclass
class Track:
    name: str
    start: int  # clip start, in frames on the session's timeline
    settings: dict = field(default_factory=dict)
    compensate_latency: bool = False  # Qtractor's per-track plug-in latency compensation
    editor_pos: tuple = None  # where Qtractor opens the plug-in's editor window (x, y)

    @property
    def state(self):
        return state_bytes(self.settings)


def _track_xml(track, clip_file, clip_frames, plugin_path):
    editor_pos = ("" if track.editor_pos is None else
                  "     <editor-pos>{},{}</editor-pos>\n".format(*track.editor_pos))
    return f"""\
  <track name="{escape(track.name)}" type="audio">
   <properties>
    <input-bus>Master</input-bus>
    <output-bus>Master</output-bus>
    <plugin-list-latency>{int(track.compensate_latency)}</plugin-list-latency>
   </properties>
   <state>
    <mute>0</mute>
    <solo>0</solo>
    <record>0</record>
    <monitor>0</monitor>
    <gain>1</gain>
    <panning>0</panning>
   </state>
   <clips>
    <clip name="{escape(track.name)}">
     <properties>
      <start>{track.start}</start>
      <offset>0</offset>
      <length>{clip_frames}</length>
      <gain>1</gain>
      <panning>0</panning>
     </properties>
     <audio-clip>
      <filename>{escape(clip_file)}</filename>
     </audio-clip>
    </clip>
   </clips>
   <plugins>
    <plugin type="CLAP">
     <filename>{escape(plugin_path)}</filename>
     <index>0</index>
     <label>Tovik</label>
     <activated>1</activated>
     <configs>
      <config key="state">{encode_state(track.state)}</config>
     </configs>
{editor_pos}    </plugin>
   </plugins>
  </track>
"""


def session_xml(directory, clip_file, clip_frames, tracks, plugin_path, rate, master_gain):
    body = "".join(_track_xml(t, clip_file, clip_frames, plugin_path) for t in tracks)
    return f"""\
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE qtractorSession>
<session version="0.9.31" name="tovik-daw-test">
 <properties>
  <directory>{escape(directory)}</directory>
  <sample-rate>{rate}</sample-rate>
  <tempo>120</tempo>
  <ticks-per-beat>960</ticks-per-beat>
 </properties>
 <devices>
  <audio-engine>
   <audio-bus name="Master" mode="duplex">
    <channels>2</channels>
    <output-gain>{master_gain}</output-gain>
   </audio-bus>
  </audio-engine>
 </devices>
 <tracks>
{body} </tracks>
</session>
"""


def saved_states(path):
    """The Tovik state bytes of each track of a session file, in track order."""
    states = []
    for track in ET.parse(path).getroot().iter("track"):
        configs = [c for c in track.iter("config") if c.get("key") == "state"]
        if len(configs) != 1:
            raise ValueError(f'track "{track.get("name")}" has {len(configs)} plug-in states')
        states.append(decode_state(configs[0].text or ""))
    return states


def saved_params(path):
    """The plug-in parameter values Qtractor itself holds (0..1), by name, for each track."""
    return [{p.get("name"): float(p.text) for p in track.iter("param")}
            for track in ET.parse(path).getroot().iter("track")]
