"""Qtractor, headless: an X server (Xvfb), a JACK server on its dummy driver, Qtractor with the
ALSA sequencer stub preloaded, and JACK's own tools to record its master output and to move
the transport. Every wait polls a condition and has a bound; everything started here is
ended here, by process id."""
import argparse
import hashlib
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET
from pathlib import Path

RATE = 48000
PERIOD = 1024
# Seconds between jack_lsp calls. Each is a JACK client coming and going, which Qtractor
# answers by refreshing its connections: polling at 0.1 s once kept its ports from connecting.
POLL = 0.5
MASTER_OUT = ("Qtractor:Master/out_1", "Qtractor:Master/out_2")


class Failure(Exception):
    """The DAW did not do what the test needs; the message says what."""


def wait_for(what, condition, timeout, interval=POLL):
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"gave up after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def check_plugin_log(workdir):
    """The plug-in's log lines reach Qtractor's standard error as "clap_log: ..."."""
    text = (Path(workdir) / "qtractor.log").read_text(errors="replace")
    lines = [line for line in text.splitlines() if "clap_log:" in line]
    if lines:
        raise Failure("Tovik logged in Qtractor:\n  " + "\n  ".join(lines))


def test_main(doc, tools, run, add_arguments=lambda parser: None):
    """A DAW test's command line: --plugin, --seq-stub and --keep plus its own arguments;
    run(args, workdir) raises Failure. Exit status 0: passed; 1: failed; 77: a tool is not
    installed (outside CI only: in CI that is a failure)."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--plugin", required=True, help="Tovik.clap")
    parser.add_argument("--seq-stub", required=True, help="the ALSA sequencer stub library")
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    add_arguments(parser)
    args = parser.parse_args()
    args.plugin = str(Path(args.plugin).resolve())

    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        print(f"not installed: {' '.join(missing)} (scripts/install-deps.sh installs them)")
        return 1 if os.environ.get("CI") else 77

    # Ended from outside (a test timeout): still end the servers and Qtractor.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    workdir = Path(tempfile.mkdtemp(prefix="tovik-qtractor-"))
    try:
        run(args, workdir)
    except Failure as e:
        print(f"FAILED: {e}\n(files kept in {workdir})")
        return 1
    if args.keep:
        print(f"files in {workdir}")
    else:
        shutil.rmtree(workdir)
    return 0


class HeadlessQtractor:
    """Context manager: servers up on entry, every process ended on exit."""

    def __init__(self, workdir, seq_stub, screen="1280x1024"):
        self.dir = Path(workdir)
        self.screen = screen
        self.seq_stub = str(seq_stub)
        # JACK keeps at most eight servers in its registry and frees the entry of one that died
        # without unregistering only when a server of the same name starts: one name per
        # source tree (the tests that use it run one at a time), not one per process.
        tree = Path(__file__).resolve().parent.parent.parent
        self.jack_name = "tovik-test-" + hashlib.sha1(str(tree).encode()).hexdigest()[:8]
        self.procs = []  # (name, Popen), ended in reverse order
        self.qtractor = None
        self.env = None

    # -- start and stop -------------------------------------------------------------------
    def __enter__(self):
        try:
            display = self._start_xvfb()
            self.env = self._environment(display)
            self._start_jack()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        for name, proc in reversed(self.procs):
            self._end(proc)
        self.procs.clear()

    def _spawn(self, name, args, **kw):
        log = open(self.dir / f"{name}.log", "wb")
        proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=log,
                                stderr=subprocess.STDOUT, env=kw.pop("env", self.env), **kw)
        log.close()
        self.procs.append((name, proc))
        return proc

    @staticmethod
    def _end(proc, grace=10):
        if proc.poll() is not None:
            return
        proc.terminate()
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(10)

    def _start_xvfb(self):
        read_fd, write_fd = os.pipe()
        try:
            proc = self._spawn("xvfb", ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                                        f"{self.screen}x24", "-nolisten", "tcp", "-noreset"],
                               env=dict(os.environ), pass_fds=(write_fd,))
            os.close(write_fd)
            write_fd = None
            # Xvfb writes the number, then a newline, and fails if the pipe closes between.
            text, deadline = b"", time.monotonic() + 20
            while not text.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read_fd], [], [], left)[0]:
                    raise Failure("Xvfb did not report a display within 20 s")
                piece = os.read(read_fd, 64)
                if not piece:
                    raise Failure(f"Xvfb did not start (see {self.dir / 'xvfb.log'})")
                text += piece
            return f":{text.decode().strip()}"
        finally:
            os.close(read_fd)
            if write_fd is not None:
                os.close(write_fd)

    def _environment(self, display):
        config = self.dir / "config"
        (config / "rncbc.org").mkdir(parents=True, exist_ok=True)
        # Qtractor's settings for the run: no autosave; its own messages to a file we read,
        # the standard streams (where the plug-in's log lines go) left to our log file.
        (config / "rncbc.org" / "Qtractor.conf").write_text(
            "[AutoSave]\nEnabled=false\n\n"
            "[Options]\nDisplay\\StdoutCapture=false\nLogging\\MessagesLog=true\n"
            f"Logging\\MessagesLogPath={self.dir / 'messages.log'}\n")
        runtime = self.dir / "runtime"
        runtime.mkdir(mode=0o700, exist_ok=True)
        (self.dir / "home").mkdir(exist_ok=True)
        env = dict(os.environ)
        for name in ("JACK_PROMISCUOUS_SERVER", "QT_QPA_PLATFORM", "LD_PRELOAD"):
            env.pop(name, None)
        env.update(DISPLAY=display, HOME=str(self.dir / "home"), XDG_CONFIG_HOME=str(config),
                   XDG_RUNTIME_DIR=str(runtime), JACK_DEFAULT_SERVER=self.jack_name,
                   JACK_NO_START_SERVER="1")
        return env

    def _start_jack(self):
        # Synchronous mode with a long client timeout: on a loaded machine a late cycle
        # delays the dummy driver instead of losing audio. No real-time scheduling needed.
        self._spawn("jackd", ["jackd", "-n", self.jack_name, "--no-realtime", "--sync",
                              "--timeout", "5000", "-d", "dummy", "-r", str(RATE),
                              "-p", str(PERIOD)])
        try:
            wait_for("the JACK server", lambda: self._jack_ports() is not None, 20)
        except Failure:
            log = (self.dir / "jackd.log").read_text(errors="replace")
            if "Too many servers" in log:
                raise Failure("JACK's registry of servers is full of servers that died without "
                              "unregistering: with no jackd running, remove /dev/shm/jack-shm-registry "
                              "and /dev/shm/jack_sem.* (scripts/test.sh does)") from None
            raise

    # -- JACK queries ---------------------------------------------------------------------
    def _jack_ports(self):
        """{port: [connected ports]}, or None while the server does not answer."""
        try:
            out = subprocess.run(["jack_lsp", "-c"], env=self.env, capture_output=True,
                                 text=True, timeout=10)
        except subprocess.TimeoutExpired:
            return None
        if out.returncode != 0:
            return None
        ports, current = {}, None
        for line in out.stdout.splitlines():
            if line.startswith(" "):
                if current is not None:
                    ports[current].append(line.strip())
            else:
                current = line.strip()
                ports[current] = []
        return ports

    def _check_alive(self, proc, name):
        if proc.poll() is not None:
            log = self.dir / f"{name}.log"
            raise Failure(f"{name} ended with status {proc.returncode} (see {log})")

    # -- Qtractor -------------------------------------------------------------------------
    def open_session(self, session, timeout=60):
        """Starts Qtractor on the session; returns once it has opened it and its master
        outputs exist."""
        env = dict(self.env, LD_PRELOAD=self.seq_stub)
        self.qtractor = self._spawn("qtractor", ["qtractor", str(session)], env=env)
        log = self.dir / "messages.log"

        def opened():
            self._check_alive(self.qtractor, "qtractor")
            return log.exists() and "Open session:" in log.read_text(errors="replace")

        # The log first, to call jack_lsp no more than needed.
        wait_for("Qtractor to report the session open", opened, timeout)

        def ports():
            self._check_alive(self.qtractor, "qtractor")
            found = self._jack_ports() or {}
            return all(p in found for p in MASTER_OUT)

        wait_for("Qtractor's master outputs", ports, timeout)

    def record(self, path, seconds):
        """Records the master output while the transport plays from frame 0 (a period
        boundary, so a timeline frame and its recorded index agree modulo PERIOD)."""
        rec = self._spawn("jack_rec", ["jack_rec", "-f", str(path), "-d", str(seconds), "-b", "32",
                                       "-B", str(RATE * 4), *MASTER_OUT])

        def listening():
            self._check_alive(rec, "jack_rec")
            ports = self._jack_ports() or {}
            return all(any(p in ports.get(q, []) for p in MASTER_OUT)
                       for q in ("jackrec:input1", "jackrec:input2"))

        wait_for("jack_rec to connect to the master outputs", listening, 20)
        self.transport("locate 0", "play")
        try:
            rec.wait(seconds + 30)
        except subprocess.TimeoutExpired:
            raise Failure(f"jack_rec did not finish its {seconds} s within {seconds + 30} s")
        self.transport("stop")
        self._check_alive(self.qtractor, "qtractor")
        log = (self.dir / "jack_rec.log").read_text(errors="replace")
        if rec.returncode != 0 or "overrun" in log:
            raise Failure(f"jack_rec failed (status {rec.returncode}): {log.strip()}")

    def transport(self, *commands):
        out = subprocess.run(["jack_transport"], input="".join(c + "\n" for c in commands),
                             env=self.env, capture_output=True, text=True, timeout=20)
        if out.returncode != 0:
            raise Failure(f"jack_transport {commands} failed: {out.stderr.strip()}")

    def save_session(self, session, timeout=30):
        """Has Qtractor save the session over its file (SIGUSR1) and waits for the new file."""
        before = session.stat().st_mtime_ns
        self.qtractor.send_signal(signal.SIGUSR1)

        def saved():
            self._check_alive(self.qtractor, "qtractor")
            if session.stat().st_mtime_ns == before:
                return False
            try:
                ET.parse(session)  # not while half written
            except ET.ParseError:
                return False
            return True

        wait_for("Qtractor to save the session", saved, timeout, interval=0.2)

    def quit(self):
        """Ends Qtractor the way a session manager does (SIGTERM); it must close cleanly."""
        self._check_alive(self.qtractor, "qtractor")
        self.qtractor.send_signal(signal.SIGTERM)
        try:
            self.qtractor.wait(20)
        except subprocess.TimeoutExpired:
            self.qtractor.kill()
            self.qtractor.wait(10)
            raise Failure("Qtractor did not quit within 20 s of SIGTERM")
        if self.qtractor.returncode != 0:
            raise Failure(f"Qtractor quit with status {self.qtractor.returncode} "
                          f"(see {self.dir / 'qtractor.log'})")
