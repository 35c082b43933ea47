#!/usr/bin/env python3
"""What an open `tovik editor` costs, thread by thread, as a user's system monitor sees it.

For each scale and each kind of input the probe starts `tovik editor` on a private X server
(Xvfb), lets it settle, and reads every thread's CPU time (the kernel's per-thread run time in
nanoseconds, /proc/PID/task/TID/schedstat) at the start and the end of a fixed interval:

- music:    the demo loop (the editor's default input);
- silence:  a file of digital zeros, looped;
- no-audio: `--no-audio`, the editor open with no audio thread at all.

No sound device is ever opened: JACK and ALSA are kept out of reach, so the tool plays paced
by the clock, exactly as when a machine has no device. The share is CPU time over wall time,
in per cent of one core. "main" is the thread that runs the editor (the host's main thread);
"audio" the busiest other thread (the audio thread while audio plays).

    bench/live/editor_cpu_probe.py --tovik build/tovik [--seconds 20] [--scales 1.0,1.5]
        [--modes music,silence,no-audio] [--json]

Linux only. Exit status 0 with the table, 1 when the editor could not be run.
"""
import argparse
import json
import os
import select
import signal
import subprocess
import sys
import tempfile
import time
import wave
from pathlib import Path

MODES = ("music", "silence", "no-audio")


class ProbeError(Exception):
    pass


def wait_for(what, condition, timeout, interval=0.1):
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise ProbeError(f"gave up after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def start_xvfb(workdir):
    """A private X server; returns (process, display)."""
    read_fd, write_fd = os.pipe()
    log = open(workdir / "xvfb.log", "wb")
    try:
        proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "2400x1300x24",
                                 "-nolisten", "tcp", "-noreset"],
                                stdin=subprocess.DEVNULL, stdout=log, stderr=log, pass_fds=(write_fd,))
        os.close(write_fd)
        write_fd = None
        text, deadline = b"", time.monotonic() + 20
        while not text.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read_fd], [], [], left)[0]:
                end(proc)
                raise ProbeError("Xvfb did not report a display within 20 s")
            piece = os.read(read_fd, 64)
            if not piece:
                end(proc)
                raise ProbeError(f"Xvfb did not start (see {workdir / 'xvfb.log'})")
            text += piece
        return proc, f":{text.decode().strip()}"
    finally:
        log.close()
        os.close(read_fd)
        if write_fd is not None:
            os.close(write_fd)


def end(proc, grace=10):
    if proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(10)


def write_silence(path, seconds=2, rate=48000):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(4 * rate * seconds))


def thread_times(pid):
    """{tid: nanoseconds on a CPU} of every thread of pid."""
    times = {}
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            times[int(task.name)] = int((task / "schedstat").read_text().split()[0])
        except (OSError, ValueError, IndexError):
            pass  # a thread that ended meanwhile
    return times


def measure(args, env, workdir, scale, mode):
    options = []
    if mode == "silence":
        options.append(str(workdir / "silence.wav"))
    elif mode == "no-audio":
        options.append("--no-audio")
    options += ["--scale", f"{scale:g}"]
    if args.plugin:
        options += ["--plugin", args.plugin]
    out_path = workdir / f"{mode}-{scale:g}.out"
    with open(out_path, "wb") as out, open(workdir / f"{mode}-{scale:g}.err", "wb") as err:
        proc = subprocess.Popen([args.tovik, "editor", *options], stdin=subprocess.DEVNULL,
                                stdout=out, stderr=err, env=env)
    try:
        wait_for(f"tovik editor ({mode}, scale {scale:g}) to open its window",
                 lambda: proc.poll() is not None or b"editor open" in out_path.read_bytes(), 30)
        if proc.poll() is not None:
            raise ProbeError(f"tovik editor ended with status {proc.returncode} "
                             f"(see {workdir}/{mode}-{scale:g}.err)")
        time.sleep(args.settle)  # past the opening and the first spectra
        t0, before = time.monotonic(), thread_times(proc.pid)
        time.sleep(args.seconds)
        t1, after = time.monotonic(), thread_times(proc.pid)
        if proc.poll() is not None:
            raise ProbeError(f"tovik editor ended during the measurement ({mode}, scale {scale:g})")
    finally:
        end(proc)
    wall = t1 - t0
    share = {tid: (after[tid] - before.get(tid, 0)) / 1e9 / wall * 100.0 for tid in after}
    main = share.pop(proc.pid, 0.0)
    return {"scale": scale, "mode": mode, "seconds": round(wall, 2), "main_percent": round(main, 3),
            "audio_percent": round(max(share.values(), default=0.0), 3),
            "process_percent": round(main + sum(share.values()), 3)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tovik", required=True, help="the tovik tool")
    parser.add_argument("--plugin", help="Tovik.clap (default: the tool's own search)")
    parser.add_argument("--seconds", type=float, default=20.0, help="measured interval per run")
    parser.add_argument("--settle", type=float, default=3.0, help="seconds before measuring")
    parser.add_argument("--scales", default="1.0,1.5")
    parser.add_argument("--modes", default=",".join(MODES))
    parser.add_argument("--json", action="store_true", help="one JSON list instead of the table")
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()
    args.tovik = str(Path(args.tovik).resolve())
    if args.plugin:
        args.plugin = str(Path(args.plugin).resolve())
    scales = [float(s) for s in args.scales.split(",") if s]
    modes = [m for m in args.modes.split(",") if m]
    unknown = [m for m in modes if m not in MODES]
    if unknown:
        parser.error(f"unknown mode {unknown[0]!r} (known: {', '.join(MODES)})")

    workdir = Path(tempfile.mkdtemp(prefix="tovik-cpu-probe-"))
    results = []
    xvfb = None
    try:
        xvfb, display = start_xvfb(workdir)
        write_silence(workdir / "silence.wav")
        (workdir / "no-alsa.conf").write_text("")
        env = dict(os.environ, DISPLAY=display, ALSA_CONFIG_PATH=str(workdir / "no-alsa.conf"),
                   JACK_DEFAULT_SERVER="tovik-cpu-probe-no-such-server", JACK_NO_START_SERVER="1")
        for scale in scales:
            for mode in modes:
                results.append(measure(args, env, workdir, scale, mode))
                if not args.json:
                    r = results[-1]
                    print(f"scale {scale:<4g} {mode:<9} main {r['main_percent']:6.2f} %   "
                          f"audio {r['audio_percent']:6.2f} %   process {r['process_percent']:6.2f} %"
                          f"   ({r['seconds']:.1f} s)", flush=True)
    except ProbeError as e:
        print(f"editor_cpu_probe: {e}", file=sys.stderr)
        return 1
    finally:
        if xvfb is not None:
            end(xvfb)
        if not args.keep:
            for p in sorted(workdir.glob("*")):
                p.unlink()
            workdir.rmdir()
    if args.json:
        print(json.dumps(results, indent=1))
    return 0


if __name__ == "__main__":
    signal.signal(signal.SIGINT, signal.default_int_handler)
    sys.exit(main())
