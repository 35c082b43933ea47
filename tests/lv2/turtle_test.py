#!/usr/bin/env python3
"""The LV2 bundle's Turtle, generated from the plug-in's parameter table, against the CLAP
plug-in as `tovik info` shows it: lv2ls finds both plug-ins; lv2info (lilv, as hosts read
the bundle) lists for each the name, class, maker, latency port and every port with the
range, default, properties, scale points and designation the parameter table gives; the
units and the version are read from the triples themselves (lv2info does not print them).
Every .ttl file parses (serdi) and passes lv2_validate against Debian's LV2 specifications."""
import re
import subprocess
import sys
from pathlib import Path

from lv2_tools import Failure, parse_args, run

LV2 = "http://lv2plug.in/ns/lv2core#"
UNITS = "http://lv2plug.in/ns/extensions/units#"
PLUGINS = {"urn:org.velmora:tovik:stereo": ("Tovik", 2), "urn:org.velmora:tovik:mono": ("Tovik Mono", 1)}
UNIT_OF_LABEL = {"dB": UNITS + "db", "%": UNITS + "pc", "": None}
PARAM_LINE = re.compile(r'^\s*(\d+)\s+"([^"]+)"\s+range \S+ \((.+?) \.\. (.+?)\)\s+'
                        r'default \S+ \((.+?)\)\s+\[([^\]]*)\]')


def plain(text):
    """A value text of `tovik info`: (number, label), or (None, text) for a display text."""
    m = re.fullmatch(r"(-?[\d.]+)(?: (.+))?", text)
    return (float(m.group(1)), m.group(2) or "") if m else (None, text)


def clap_params(tovik, plugin):
    out = run([tovik, "info", "--plugin", plugin])
    params = []
    for line in out.splitlines():
        m = PARAM_LINE.match(line)
        if m:
            index, name, low, high, default, flags = m.groups()
            params.append({"index": int(index), "name": name, "low": plain(low),
                           "high": plain(high), "default": plain(default),
                           "stepped": "stepped" in flags.split(",")})
    version = re.search(r"^version:\s+(\d+)\.(\d+)\.(\d+)", out, re.M)
    vendor = re.search(r"^vendor:\s+(.+)$", out, re.M).group(1)
    if len(params) != 10 or not version:
        raise Failure(f"tovik info did not list the ten parameters and the version:\n{out}")
    return params, tuple(int(v) for v in version.groups()), vendor


def lv2info_ports(text):
    """Port index -> {field: [values]} from lv2info's listing."""
    ports, current, field = {}, None, None
    for line in text.splitlines():
        m = re.match(r"^\tPort (\d+):", line)
        if m:
            current = ports.setdefault(int(m.group(1)), {})
            continue
        if current is None or not line.startswith("\t\t"):
            continue
        m = re.match(r"^\t\t(\w[\w ]*):\s*(.*)$", line)
        if m:
            field = m.group(1)
            current.setdefault(field, [])
            if m.group(2):
                current[field].append(m.group(2).strip())
        elif field and line.strip():
            current[field].append(line.strip())
    return ports


def triples(ttl):
    """(subject, predicate, object) of a Turtle file, as serdi writes N-Triples."""
    out = run(["serdi", "-i", "turtle", "-o", "ntriples", f"file://{Path(ttl).resolve()}"])
    result = []
    for line in out.splitlines():
        m = re.match(r'^(\S+) <([^>]+)> (.+) \.$', line)
        if m:
            obj = m.group(3)
            result.append((m.group(1), m.group(2), obj[1:-1] if obj.startswith("<") else obj))
    return result


def check_plugin(uri, name, channels, params, vendor, env, failures):
    text = run(["lv2info", uri], env=env)
    head = {k: v.strip() for k, v in re.findall(r"^\t(\w[\w ]*):\s+(.*)$", text, re.M)}
    expected_head = {"Name": name, "Class": "Distortion Plugin", "Author": vendor,
                     "Has latency": "yes, reported by port 11"}
    for key, value in expected_head.items():
        if head.get(key) != value:
            failures.append(f"{uri}: {key} is {head.get(key)!r}, not {value!r}")
    ports = lv2info_ports(text)
    if sorted(ports) != list(range(12 + 2 * channels)):
        failures.append(f"{uri}: ports {sorted(ports)}")
        return
    for p in params:
        port = ports[p["index"]]
        where = f"{uri} port {p['index']}"

        def expect(field, value):
            # lilv lists a port's types and properties in no fixed order.
            unordered = field in ("Type", "Properties")
            got = port.get(field)
            if (sorted(got or []) if unordered else got) != (sorted(value or []) if unordered else value) \
                    or (value is None) != (got is None):
                failures.append(f"{where}: {field} {port.get(field)} instead of {value}")

        expect("Name", [p["name"]])
        expect("Symbol", [p["name"].lower().replace(" ", "_")])
        expect("Type", [LV2 + "ControlPort", LV2 + "InputPort"])
        if not p["stepped"]:
            expect("Minimum", [f"{p['low'][0]:.6f}"])
            expect("Maximum", [f"{p['high'][0]:.6f}"])
            expect("Default", [f"{p['default'][0]:.6f}"])
            expect("Properties", None)
            continue
        texts = [p["low"][1], p["high"][1]]
        expect("Minimum", ["0.000000"])
        expect("Maximum", ["1.000000"])
        expect("Default", [f"{texts.index(p['default'][1]):.6f}"])
        if texts == ["off", "on"]:
            expect("Properties", [LV2 + "integer", LV2 + "toggled"])
        else:
            expect("Properties", [LV2 + "integer", LV2 + "enumeration"])
            expect("Scale Points", [f'{i}.0 = "{t}"' for i, t in enumerate(texts)])
        if p["name"] == "Active":
            expect("Designation", [LV2 + "enabled"])
    delta, latency = ports[10], ports[11]
    if delta.get("Symbol") != ["delta"] or LV2 + "toggled" not in delta.get("Properties", []):
        failures.append(f"{uri}: DELTA is not a toggled port 10: {delta}")
    if (latency.get("Designation") != [LV2 + "latency"]
            or LV2 + "reportsLatency" not in latency.get("Properties", [])
            or LV2 + "OutputPort" not in latency.get("Type", [])):
        failures.append(f"{uri}: port 11 is not the latency output: {latency}")
    sides = ["_l", "_r"] if channels == 2 else [""]
    audio = [f"in{s}" for s in sides] + [f"out{s}" for s in sides]
    for i, symbol in enumerate(audio):
        port = ports[12 + i]
        if port.get("Symbol") != [symbol] or LV2 + "AudioPort" not in port.get("Type", []):
            failures.append(f"{uri} port {12 + i}: not the audio port {symbol}: {port}")


def check_triples(bundle, params, version, failures):
    facts = triples(Path(bundle) / "tovik.ttl")
    by_subject = {}
    for s, p, o in facts:
        by_subject.setdefault(s, {}).setdefault(p, []).append(o)
    symbols = {}
    for s, props in by_subject.items():
        for symbol in props.get(LV2 + "symbol", []):
            symbols.setdefault(symbol.strip('"'), []).append(props)
    for p in params:
        symbol = p["name"].lower().replace(" ", "_")
        unit = None if p["stepped"] else UNIT_OF_LABEL.get(p["low"][1], "unknown")
        for props in symbols.get(symbol, []):
            got = props.get(UNITS + "unit", [None])[0]
            if got != unit:
                failures.append(f"{symbol}: unit {got}, expected {unit}")
        if len(symbols.get(symbol, [])) != 2:
            failures.append(f"{symbol}: in {len(symbols.get(symbol, []))} plug-ins, not 2")
    major, minor, patch = version
    for uri in PLUGINS:
        props = by_subject.get(f"<{uri}>", {})
        got = (props.get(LV2 + "minorVersion"), props.get(LV2 + "microVersion"))
        want = ([f'"{major * 1000 + minor}"^^<http://www.w3.org/2001/XMLSchema#integer>'],
                [f'"{patch}"^^<http://www.w3.org/2001/XMLSchema#integer>'])
        if got != want:
            failures.append(f"{uri}: version {got}, expected {want}")


def main():
    args, env = parse_args(__doc__)
    failures = []
    try:
        params, version, vendor = clap_params(args.tovik, args.plugin)
        listed = run(["lv2ls"], env=env).split()
        for uri, (name, channels) in PLUGINS.items():
            if uri not in listed:
                failures.append(f"lv2ls does not list {uri}")
                continue
            check_plugin(uri, name, channels, params, vendor, env, failures)
        check_triples(args.bundle, params, version, failures)
        ttl = sorted(Path(args.bundle).glob("*.ttl"))
        if [f.name for f in ttl] != ["manifest.ttl", "tovik.ttl"]:
            failures.append(f"the bundle's Turtle files: {[f.name for f in ttl]}")
        validate = subprocess.run(["lv2_validate", *map(str, ttl)], capture_output=True, text=True)
        if validate.returncode != 0 or "Found 0 errors" not in validate.stdout + validate.stderr:
            failures.append(f"lv2_validate:\n{validate.stdout}{validate.stderr}")
    except Failure as e:
        failures.append(str(e))
    for f in failures:
        print(f"FAIL: {f}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
