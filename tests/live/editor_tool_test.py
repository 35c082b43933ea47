#!/usr/bin/env python3
"""`tovik editor` as a user meets it, under a private X server (Xvfb):

- with a JACK server (dummy driver) the tool's client appears, connects to the system's
  playback ports and plays the loop through the plug-in: a recording of its ports is not
  silent; closing the window (WM_DELETE_WINDOW, as a window manager's close button sends it)
  ends the tool with status 0, and the state it saves equals the settings given;
- a file at another rate than JACK's is resampled, and the tool says so;
- with neither JACK nor ALSA it plays paced by the clock and says so once on stderr;
- --no-audio opens no JACK client; SIGTERM and SIGHUP end the tool as closing does, state saved;
- a bad command line fails at once with one line and status 2.

Every wait polls a condition and has a bound. Exit status 0: passed; 1: failed; 77: Xvfb or
JACK is not installed (outside CI only: in CI that is a failure).
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
from pathlib import Path

import numpy as np

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "daw"))
import audio  # noqa: E402
from headless_daw import Failure, HeadlessQtractor, wait_for  # noqa: E402

TOOLS = ("Xvfb", "jackd", "jack_lsp", "jack_rec")
PORTS = ("tovik:out_1", "tovik:out_2")
SETTINGS = {"drive": "12", "mix": "80", "quality": "High"}
WINDOW = "Tovik"


class Session:
    """Xvfb and a JACK server on its dummy driver (the DAW test's helpers, without a DAW)."""

    def __init__(self, args, workdir):
        self.args = args
        self.dir = workdir
        self.servers = HeadlessQtractor(workdir, seq_stub="")

    def __enter__(self):
        self.servers.__enter__()
        return self

    def __exit__(self, *exc):
        self.servers.__exit__(*exc)

    def env(self, jack=True):
        env = dict(self.servers.env)
        # No sound card is ever opened by a test: ALSA finds no configuration at all.
        env["ALSA_CONFIG_PATH"] = str(self.dir / "no-alsa.conf")
        if not jack:
            env["JACK_DEFAULT_SERVER"] = "tovik-test-no-such-server"
        return env

    def editor(self, name, options, env):
        """Starts `tovik editor`; its output goes to NAME.out and NAME.err."""
        out = open(self.dir / f"{name}.out", "wb")
        err = open(self.dir / f"{name}.err", "wb")
        proc = subprocess.Popen([self.args.tovik, "editor", *options, "--plugin", self.args.plugin],
                                stdin=subprocess.DEVNULL, stdout=out, stderr=err, env=env)
        out.close()
        err.close()
        self.servers.procs.append((name, proc))  # ended with the servers if a check fails
        return proc

    def output(self, name):
        return ((self.dir / f"{name}.out").read_text(errors="replace"),
                (self.dir / f"{name}.err").read_text(errors="replace"))

    def close_window(self, proc, name, env):
        """WM_DELETE_WINDOW to the tool's window; returns the window's size as 'W x H'."""
        self.check_alive(proc, name)
        out = subprocess.run([self.args.close_window, WINDOW, "30"], env=env, capture_output=True,
                             text=True, timeout=60)
        if out.returncode != 0:
            raise Failure(f"closing the window failed: {out.stderr.strip()}")
        return out.stdout.strip()

    def wait_exit(self, proc, name, seconds=30):
        try:
            status = proc.wait(seconds)
        except subprocess.TimeoutExpired:
            raise Failure(f"{name}: the tool did not end within {seconds} s")
        if status != 0:
            raise Failure(f"{name}: the tool ended with status {status}: {self.output(name)[1].strip()}")

    def check_alive(self, proc, name):
        if proc.poll() is not None:
            raise Failure(f"{name}: the tool ended early ({proc.returncode}): {self.output(name)[1].strip()}")

    def jack_ports(self, env):
        out = subprocess.run(["jack_lsp", "-c"], env=env, capture_output=True, text=True, timeout=10)
        ports, current = {}, None
        for line in out.stdout.splitlines():
            if line.startswith(" "):
                ports[current].append(line.strip())
            else:
                current = line.strip()
                ports[current] = []
        return ports

    def reference_state(self, path):
        """The state `tovik render` saves with the same settings."""
        clip = self.dir / "clip.wav"
        audio.write_wav(clip, 48000, np.zeros((480, 2)))
        args = [self.args.tovik, "render", str(clip), str(self.dir / "clip-out.wav"), "--save-state", str(path),
                "--plugin", self.args.plugin]
        for name, value in SETTINGS.items():
            args += ["--set", f"{name}={value}"]
        out = subprocess.run(args, capture_output=True, text=True, timeout=120)
        if out.returncode != 0:
            raise Failure(f"tovik render failed: {out.stderr.strip()}")
        return path.read_bytes()


def settings_options():
    options = []
    for name, value in SETTINGS.items():
        options += ["--set", f"{name}={value}"]
    return options


def jack_plays_and_saves_state(s):
    env = s.env()
    state = s.dir / "jack.state"
    proc = s.editor("jack", [*settings_options(), "--scale", "0.65", "--save-state", str(state)], env)

    def ports_up():
        s.check_alive(proc, "jack")
        ports = s.jack_ports(env)
        return all(p in ports for p in PORTS) and ports[PORTS[0]]

    wait_for("the tool's JACK ports", ports_up, 60)
    connected = s.jack_ports(env)[PORTS[0]]
    if not any(p.startswith("system:playback") for p in connected):
        raise Failure(f"{PORTS[0]} is not connected to the system's playback ports: {connected}")

    recording = s.dir / "jack.wav"
    rec = subprocess.run(["jack_rec", "-f", str(recording), "-d", "2", *PORTS], env=env,
                         capture_output=True, text=True, timeout=60)
    if rec.returncode != 0:
        raise Failure(f"jack_rec failed: {rec.stderr.strip()}")
    _, frames = audio.read_wav(recording)
    rms = float(np.sqrt(np.mean(frames ** 2)))
    if frames.shape[0] < 48000 or rms < 0.01:
        raise Failure(f"the tool's JACK output is silent or short: {frames.shape[0]} frames, RMS {rms:.4f}")

    size = s.close_window(proc, "jack", env)
    s.wait_exit(proc, "jack")
    if size != "910 x 455":
        raise Failure(f"--scale 0.65 gave a {size} window, not 910 x 455")
    out, _ = s.output("jack")
    if "JACK" not in out:
        raise Failure(f"the tool did not say it plays to JACK: {out.strip()}")
    if not state.exists() or state.read_bytes() != s.reference_state(s.dir / "reference.state"):
        raise Failure("the state saved at close differs from the settings given")
    print(f"jack: RMS {rms:.3f} over {frames.shape[0]} frames, window {size}, state as set")


def mono_clip(s):
    """A second of a 440 Hz sine, mono, at 44.1 kHz (JACK runs at 48 kHz here)."""
    clip = s.dir / "mono.wav"
    t = np.arange(44100) / 44100
    audio.write_wav(clip, 44100, (0.5 * np.sin(2 * np.pi * 440 * t))[:, None])
    return clip


def jack_resamples_another_rate(s):
    env = s.env()
    proc = s.editor("resample", [str(mono_clip(s))], env)
    s.close_window(proc, "resample", env)
    s.wait_exit(proc, "resample")
    out, _ = s.output("resample")
    if "is 44100 Hz, the output runs at 48000 Hz: resampled" not in out:
        raise Failure(f"a 44.1 kHz file on a 48 kHz JACK server: no word of resampling: {out.strip()}")
    print("resample: said so")


def paced_says_so_once(s):
    env = s.env(jack=False)
    proc = s.editor("paced", [str(mono_clip(s))], env)
    s.close_window(proc, "paced", env)
    s.wait_exit(proc, "paced")
    out, err = s.output("paced")
    lines = [line for line in err.splitlines() if line.strip()]
    if len(lines) != 1 or "playing silently in real time" not in lines[0]:
        raise Failure(f"without a device the tool should say so in one line; stderr: {err!r}")
    if "no audio device" not in out or "44100 Hz" not in out:
        raise Failure(f"the tool did not say where it plays: {out.strip()}")
    print(f"paced: {lines[0]}")


def no_audio_and_sigterm(s):
    """A polite kill (SIGTERM) and a closed terminal (SIGHUP) end it as closing does, state saved."""
    env = s.env()
    for sig, drive in ((signal.SIGTERM, 6.0), (signal.SIGHUP, 9.0)):
        name = f"no-audio-{sig.name}"
        state = s.dir / f"{name}.state"
        proc = s.editor(name, ["--no-audio", "--set", f"drive={drive:g}", "--save-state", str(state)], env)

        def window_up():
            s.check_alive(proc, name)
            return "editor open" in s.output(name)[0]

        wait_for("the editor to open", window_up, 60, interval=0.1)
        if any(p.startswith("tovik:") for p in s.jack_ports(env)):
            raise Failure("--no-audio opened a JACK client")
        proc.send_signal(sig)
        s.wait_exit(proc, name)
        data = np.frombuffer(state.read_bytes(), dtype="<f8") if state.exists() else np.array([])
        if data.size != 10 or data[0] != drive:
            raise Failure(f"{sig.name} did not save the state with Drive {drive:g}: {data}")
    print("no-audio: no JACK client; SIGTERM and SIGHUP saved the state")


def bad_command_lines(s):
    env = s.env()
    for options, expect in ((["missing.wav"], "missing.wav"), (["--scale", "big"], "--scale"),
                            (["a.wav", "b.wav"], "one")):
        out = subprocess.run([s.args.tovik, "editor", *options, "--plugin", s.args.plugin], env=env,
                             capture_output=True, text=True, timeout=60)
        lines = out.stderr.strip().splitlines()
        if out.returncode != 2 or len(lines) != 1 or expect not in lines[0]:
            raise Failure(f"tovik editor {options}: status {out.returncode}, stderr {out.stderr!r}")
    print("bad command lines: one line each, status 2")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tovik", required=True)
    parser.add_argument("--plugin", required=True)
    parser.add_argument("--close-window", required=True)
    args = parser.parse_args()
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing:
        print(f"not installed: {' '.join(missing)}", file=sys.stderr)
        return 1 if os.environ.get("CI") else 77
    with tempfile.TemporaryDirectory(prefix="tovik-editor-") as tmp:
        workdir = Path(tmp)
        try:
            with Session(args, workdir) as s:
                for check in (bad_command_lines, jack_plays_and_saves_state, jack_resamples_another_rate,
                              paced_says_so_once, no_audio_and_sigterm):
                    check(s)
        except Failure as e:
            print(f"FAILED: {e}", file=sys.stderr)
            for log in sorted(workdir.glob("*.err")) + sorted(workdir.glob("*.log")):
                text = log.read_text(errors="replace").strip()
                if text:
                    print(f"--- {log.name}\n{text[-2000:]}", file=sys.stderr)
            return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
