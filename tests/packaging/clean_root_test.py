#!/usr/bin/env python3
"""Tovik's Linux packages installed on clean Debian 12 systems, checked from inside them.

Root A, the minimal system of `scripts/clean-root.sh`: apt installs the .deb (its Depends must
bring everything), then `tovik --version` and `tovik info` load /usr/lib/clap/Tovik.clap, a
render's format and sample bytes equal the build tree's, `tovik snapshot` on the outer Xvfb matches the
golden image of a fresh editor within the gallery's tolerance, `man tovik` shows the page, lilv's
`lv2ls` finds both LV2 plug-ins in /usr/lib/lv2/Tovik.lv2 and `lv2apply` renders through them, and
our VST3 test host (copied in) loads /usr/lib/vst3/Tovik.vst3 and renders bit for bit what `tovik render`
renders there, `apt-get purge` leaves no file of the package behind; before the purge, the tarball's
`install.sh --system` (also with --force) refuses to touch the package's files.

Root B, the same system with libx11-6 alone: a new user unpacks the tarball and runs install.sh;
~/.local/bin/tovik finds ~/.clap/Tovik.clap, renders and snapshots as above, the VST3 test host
renders through ~/.vst3/Tovik.vst3 what that tovik renders, `tovik editor` says
that JACK's and ALSA's libraries are missing and plays paced by the clock, lilv finds and runs
~/.lv2/Tovik.lv2, `install.sh --system` is refused, and `install.sh --uninstall` leaves the home
folder as it was; then root runs `install.sh --system` under umask 077, the user's `tovik
--version` loads /usr/lib/clap/Tovik.clap and the user's lilv finds and runs /usr/lib/lv2/Tovik.lv2.

usage: clean_root_test.py --root-tar TAR --deb DEB --tarball TGZ --tool TOVIK --plugin CLAP
                          --vst3-host VST3_RENDER --golden PNG --work DIR
Needs root (chroot, mount).
"""
import argparse
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import time
import wave
from pathlib import Path

from PIL import Image, ImageChops

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xvfb import start_xvfb  # noqa: E402

CHANNEL_TOLERANCE = 8  # the gallery's: a channel off by more than this makes a pixel differ
PIXEL_FRACTION = 0.001  # at most this share of the pixels may differ
RUN_TIMEOUT = 300
SETTINGS = ["--set", "drive=12", "--set", "warmth=60", "--set", "bite=40", "--set", "quality=High"]
RENDER_SETTINGS = SETTINGS + ["--format", "f64"]
VST3_HOST = "/usr/local/libexec/vst3_render"  # our VST3 test host, copied into each root
USER = "musician"
LV2_PLUGINS = ("urn:org.velmora:tovik:stereo", "urn:org.velmora:tovik:mono")


class Failure(Exception):
    pass


def wait_for(what, condition, seconds, interval=0.1):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(interval)
    raise Failure(f"timed out after {seconds} s waiting for {what}")


def write_test_wav(path, channels=2, seconds=2):
    """A stereo chord with a slow swell (its left side alone for mono), 16-bit, 48 kHz: deterministic."""
    import math
    rate = 48000
    frames = int(rate * seconds)
    with wave.open(str(path), "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        data = bytearray()
        for i in range(frames):
            t = i / rate
            swell = 0.2 + 0.6 * i / frames
            left = swell * (0.6 * math.sin(2 * math.pi * 110 * t) + 0.3 * math.sin(2 * math.pi * 1375 * t))
            right = swell * (0.5 * math.sin(2 * math.pi * 220 * t) + 0.4 * math.sin(2 * math.pi * 3300 * t))
            data += struct.pack("<hh", int(round(left * 32767)), int(round(right * 32767)))[:2 * channels]
        w.writeframes(bytes(data))


def wav_chunks(data):
    """The chunks of a RIFF/WAVE file by id: files written by different programs are compared by
    their format and sample bytes."""
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise Failure("not a WAV file")
    chunks, at = {}, 12
    while at + 8 <= len(data):
        cid, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        chunks[cid] = data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    return chunks


def same_audio(a, b):
    ca, cb = wav_chunks(a), wav_chunks(b)
    return ca[b"fmt "] == cb[b"fmt "] and ca[b"data"] == cb[b"data"]


def differing_pixels(a, b):
    diff = ImageChops.difference(a.convert("RGB"), b.convert("RGB"))
    over = [band.point(lambda v: 255 if v > CHANNEL_TOLERANCE else 0) for band in diff.split()]
    mask = ImageChops.lighter(ImageChops.lighter(over[0], over[1]), over[2])
    return mask.histogram()[255]


def compare_with_golden(shot, golden, what):
    a, b = Image.open(shot), Image.open(golden)
    if a.size != b.size:
        raise Failure(f"{what}: the snapshot is {a.size}, the golden image {b.size}")
    total = a.size[0] * a.size[1]
    n = differing_pixels(a, b)
    if n > PIXEL_FRACTION * total:
        raise Failure(f"{what}: {n} of {total} pixels differ from {golden}")
    return f"{n} of {total} pixels differ"


class Root:
    """A fresh copy of the clean root, with /proc, /dev and the X socket folder mounted in.
    Every mount is undone by close(), whatever happened."""

    def __init__(self, tar, folder, display):
        self.path = Path(folder)
        self.display = display
        self.mounts = []
        if self.path.exists():
            shutil.rmtree(self.path)
        self.path.mkdir(parents=True)
        subprocess.run(["tar", "-C", str(self.path), "--numeric-owner", "-xf", str(tar)], check=True)
        try:
            self._mount(["-t", "proc", "proc"], "proc")
            self._mount(["--bind", "/tmp/.X11-unix"], "tmp/.X11-unix")
        except BaseException:
            self.close()
            raise

    def _mount(self, how, inside):
        target = self.path / inside
        target.mkdir(parents=True, exist_ok=True)
        subprocess.run(["mount", *how, str(target)], check=True)
        self.mounts.append(target)

    def close(self):
        for target in reversed(self.mounts):
            subprocess.run(["umount", "-l", str(target)], check=False)
        still = [str(t) for t in self.mounts if os.path.ismount(t)]
        self.mounts = []
        if still:  # never delete through a mount (the X sockets are the outer system's)
            raise Failure(f"could not unmount {still}; {self.path} is left as it is")
        shutil.rmtree(self.path, ignore_errors=True)

    def env(self, user=None):
        home = f"/home/{user}" if user else "/root"
        return {"PATH": "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin", "HOME": home, "LANG": "C.UTF-8",
                "DISPLAY": self.display, "DEBIAN_FRONTEND": "noninteractive", "USER": user or "root"}

    def command(self, args, user=None):
        as_user = [f"--userspec={user}:{user}"] if user else []
        return ["chroot", *as_user, str(self.path), *args]

    def run(self, args, user=None, check=True, timeout=RUN_TIMEOUT):
        r = subprocess.run(self.command(args, user), env=self.env(user), capture_output=True, text=True,
                           timeout=timeout)
        if check and r.returncode != 0:
            raise Failure(f"{' '.join(args)} exited {r.returncode}: {(r.stderr or r.stdout).strip()[-2000:]}")
        return r

    def put(self, source, inside, user=None):
        target = self.path / inside.lstrip("/")
        shutil.copyfile(source, target)
        if user:
            self.run(["chown", f"{user}:{user}", inside])

    def files_under(self, inside):
        base = self.path / inside.lstrip("/")
        return sorted(str(p.relative_to(base)) for p in base.rglob("*"))


def reference_render(args, work):
    """The build tree's render of the generated file: the bytes every root must reproduce."""
    out = work / "reference.wav"
    r = subprocess.run([args.tool, "render", str(work / "in.wav"), str(out), *RENDER_SETTINGS, "--plugin",
                        args.plugin], capture_output=True, text=True, timeout=RUN_TIMEOUT)
    if r.returncode != 0:
        raise Failure(f"the build tree's render failed: {r.stderr.strip()}")
    return out.read_bytes()


def render_and_snapshot(root, tool, user, reference, golden, work, label):
    home = f"/home/{user}" if user else "/root"
    root.put(work / "in.wav", f"{home}/in.wav", user)
    root.run([tool, "render", f"{home}/in.wav", f"{home}/out.wav", *RENDER_SETTINGS], user)
    rendered = (root.path / home.lstrip("/") / "out.wav").read_bytes()
    # The same render is the same file on every machine, header included.
    if rendered != reference:
        what = "samples" if not same_audio(rendered, reference) else "header"
        raise Failure(f"{label}: the render's {what} differ from the build tree's")
    root.run([tool, "snapshot", f"{home}/shot.png"], user)
    shot = work / f"{label}-snapshot.png"
    shutil.copyfile(root.path / home.lstrip("/") / "shot.png", shot)
    print(f"{label}: rendered file identical to the build tree's; snapshot: {compare_with_golden(shot, golden, label)}")
    for f in ("in.wav", "out.wav", "shot.png"):
        (root.path / home.lstrip("/") / f).unlink()


def vst3_renders_like_tool(root, bundle, tool, user, work, label):
    """Our VST3 test host loads the installed bundle and renders bit for bit what the installed
    tovik renders through Tovik.clap in the same root: the same engine from the same package."""
    home = f"/home/{user}" if user else "/root"
    root.put(work / "in.wav", f"{home}/in.wav", user)
    root.run([tool, "render", f"{home}/in.wav", f"{home}/tool.wav", *RENDER_SETTINGS], user)
    root.run([VST3_HOST, bundle, f"{home}/in.wav", f"{home}/vst3.wav", *SETTINGS], user)
    inside = root.path / home.lstrip("/")
    if not same_audio((inside / "vst3.wav").read_bytes(), (inside / "tool.wav").read_bytes()):
        raise Failure(f"{label}: {bundle} in the VST3 test host renders other samples than {tool}")
    print(f"{label}: the VST3 test host renders through {bundle} bit for bit what {tool} renders")
    for f in ("in.wav", "tool.wav", "vst3.wav"):
        (inside / f).unlink()


def install_vst3_host(root, host):
    (root.path / VST3_HOST.lstrip("/")).parent.mkdir(parents=True, exist_ok=True)
    root.put(host, VST3_HOST)
    os.chmod(root.path / VST3_HOST.lstrip("/"), 0o755)


def root_a(args, work, display, reference):
    root = Root(args.root_tar, work / "root-a", display)
    try:
        root.put(args.deb, "/tmp/tovik.deb")
        root.run(["apt-get", "install", "-y", "-q", "--no-install-recommends", "/tmp/tovik.deb"])
        (root.path / "tmp/tovik.deb").unlink()
        version = root.run(["tovik", "--version"]).stdout
        if "\nfile /usr/lib/clap/Tovik.clap\n" not in version or not version.startswith("tovik "):
            raise Failure(f"root A: tovik --version did not name /usr/lib/clap/Tovik.clap: {version!r}")
        info = root.run(["tovik", "info"]).stdout
        if not info.startswith("file:        /usr/lib/clap/Tovik.clap\n") or "org.Velmora.Tovik" not in info:
            raise Failure(f"root A: tovik info did not load /usr/lib/clap/Tovik.clap: {info[:300]!r}")
        print("root A: " + version.strip().replace("\n", "; "))
        guide_complete(root, "/usr/share/doc/tovik", "root A")
        render_and_snapshot(root, "tovik", None, reference, args.golden, work, "root-a")
        install_vst3_host(root, args.vst3_host)
        vst3_renders_like_tool(root, "/usr/lib/vst3/Tovik.vst3", "tovik", None, work, "root A")

        root.run(["apt-get", "install", "-y", "-q", "--no-install-recommends", "man-db"])
        page = root.run(["man", "tovik"]).stdout
        for expected in ("tovik render", "CLAP_PATH", "--save-state", "/usr/lib/clap/Tovik.clap"):
            if expected not in page.replace("\u2010", "-"):
                raise Failure(f"root A: man tovik lacks {expected!r}")
        print(f"root A: man tovik renders ({len(page.splitlines())} lines)")
        root.run(["apt-get", "install", "-y", "-q", "--no-install-recommends", "lilv-utils"])
        lv2_bundle_found(root, None, "/usr/lib/lv2/Tovik.lv2", "root A")
        install_script_beside_the_package(root, args)

        ours = [line for line in root.run(["dpkg", "-L", "tovik"]).stdout.splitlines() if line.strip()]
        root.run(["apt-get", "purge", "-y", "-q", "tovik"])
        # Folders that other packages own too stay; everything that was only ours goes.
        def shared_folder(p):
            return (root.path / p.lstrip("/")).is_dir() and root.run(["dpkg", "-S", p], check=False).returncode == 0
        left = [p for p in ours if p != "/." and os.path.lexists(root.path / p.lstrip("/")) and not shared_folder(p)]
        left += [str(p) for p in (root.path / "var/lib/dpkg/info").glob("tovik.*")]
        if left:
            raise Failure(f"root A: apt-get purge left {left}")
        print(f"root A: apt-get purge removed all {len(ours)} paths of the package")
    finally:
        root.close()


def root_b(args, work, display, reference):
    root = Root(args.root_tar, work / "root-b", display)
    try:
        root.run(["apt-get", "install", "-y", "-q", "--no-install-recommends", "libx11-6"])
        root.run(["useradd", "--create-home", "--shell", "/bin/sh", USER])
        home = f"/home/{USER}"
        folder = unpack_tarball(root, args.tarball, home, USER)
        guide_complete(root, folder, "root B")
        before = root.files_under(home)

        refused = root.run(["sh", f"{folder}/install.sh", "--system"], USER, check=False)
        if refused.returncode == 0 or "cannot write to /usr/lib" not in refused.stderr:
            raise Failure(f"root B: install.sh --system as a user was not refused clearly: {refused.stderr!r}")
        if os.path.lexists(root.path / "usr/lib/clap") or root.files_under(home) != before:
            raise Failure("root B: the refused install.sh --system changed something")

        root.run(["sh", f"{folder}/install.sh"], USER)
        tool = f"{home}/.local/bin/tovik"
        info = root.run([tool, "info"], USER).stdout
        if not info.startswith(f"file:        {home}/.clap/Tovik.clap\n"):
            raise Failure(f"root B: {tool} info did not find ~/.clap/Tovik.clap: {info[:300]!r}")
        print(f"root B: {tool} info loads {home}/.clap/Tovik.clap")
        render_and_snapshot(root, tool, USER, reference, args.golden, work, "root-b")
        install_vst3_host(root, args.vst3_host)
        vst3_renders_like_tool(root, f"{home}/.vst3/Tovik.vst3", tool, USER, work, "root B")
        editor_without_audio_libraries(root, tool, work)
        # lilv-utils only now: the checks above run with libx11-6 alone.
        root.run(["apt-get", "install", "-y", "-q", "--no-install-recommends", "lilv-utils"])
        lv2_bundle_found(root, USER, f"{home}/.lv2/Tovik.lv2", "root B")

        root.run(["sh", f"{folder}/install.sh", "--uninstall"], USER)
        after = root.files_under(home)
        if after != before:
            raise Failure(f"root B: install.sh --uninstall left {sorted(set(after) - set(before))}, "
                          f"removed {sorted(set(before) - set(after))}")
        print("root B: install.sh --uninstall left the home folder as it was")
        system_install_under_umask(root, folder)
    finally:
        root.close()


def guide_complete(root, folder, label):
    """The musicians' guide is there with every figure it shows."""
    guide = root.path / folder.lstrip("/") / "guide.md"
    if not guide.is_file():
        raise Failure(f"{label}: no guide at {folder}/guide.md")
    figures = re.findall(r"\]\((guide/[^)]+\.png)\)", guide.read_text())
    missing = [f for f in figures if not (guide.parent / f).is_file()]
    if not figures or missing:
        raise Failure(f"{label}: the guide's figures are missing: {missing or 'all'}")
    print(f"{label}: {folder}/guide.md with its {len(figures)} figures")


def unpack_tarball(root, tarball, home, user=None):
    name = Path(tarball).name
    root.put(tarball, f"{home}/{name}", user)
    root.run(["tar", "-C", home, "-xzf", f"{home}/{name}"], user)
    return f"{home}/{name[:-len('.tar.gz')]}"


def install_script_beside_the_package(root, args):
    """install.sh --system refuses the .deb's files, with --force too, and dpkg -V stays clean."""
    folder = unpack_tarball(root, args.tarball, "/root")
    for extra in ([], ["--force"]):
        r = root.run(["sh", f"{folder}/install.sh", "--system", *extra], check=False)
        if r.returncode == 0 or "belong to a Debian package" not in r.stderr:
            raise Failure(f"root A: install.sh --system {' '.join(extra)} over the package was not refused: "
                          f"{(r.stdout + r.stderr)[-1000:]!r}")
    verify = root.run(["dpkg", "-V", "tovik"], check=False)
    if verify.returncode != 0 or verify.stdout.strip():
        raise Failure(f"root A: after install.sh, dpkg -V tovik reports {verify.stdout.strip()!r}")
    if os.path.lexists(root.path / "usr/local/share/tovik") or os.path.lexists(root.path / "usr/local/bin/tovik"):
        raise Failure("root A: the refused install.sh --system left files in /usr/local")
    root.run(["tovik", "--version"])
    print("root A: install.sh --system (also with --force) leaves the package's files alone; dpkg -V is clean")


def system_install_under_umask(root, folder):
    """Root installs for everyone under umask 077; the other user finds and loads the plug-in."""
    root.run(["sh", "-c", f"umask 077 && sh {folder}/install.sh --system"])
    version = root.run(["/usr/local/bin/tovik", "--version"], USER).stdout
    if "\nfile /usr/lib/clap/Tovik.clap\n" not in version:
        raise Failure(f"root B: as {USER}, /usr/local/bin/tovik --version did not load /usr/lib/clap/Tovik.clap: "
                      f"{version!r}")
    # The user's own bundle is gone by now, so lilv finds the system's.
    lv2_bundle_found(root, USER, "/usr/lib/lv2/Tovik.lv2", "root B")
    root.run(["sh", f"{folder}/install.sh", "--uninstall", "--system"])
    for p in ("usr/lib/clap", "usr/lib/vst3", "usr/lib/lv2", "usr/local/bin/tovik", "usr/local/share/tovik",
              "usr/local/share/man/man1/tovik.1"):
        if os.path.lexists(root.path / p):
            raise Failure(f"root B: install.sh --uninstall --system left /{p}")
    print(f"root B: install.sh --system under umask 077 is usable by {USER}; --uninstall --system removes it")


def lv2_bundle_found(root, user, bundle, label):
    """lilv, as LV2 hosts search (~/.lv2, /usr/local/lib/lv2, /usr/lib/lv2), lists both plug-ins
    from `bundle`, and lv2apply loads each from there and renders a clip through it."""
    listed = root.run(["lv2ls"], user).stdout.split()
    missing = [uri for uri in LV2_PLUGINS if uri not in listed]
    if missing:
        raise Failure(f"{label}: lv2ls does not list {missing}: {listed}")
    home = f"/home/{user}" if user else "/root"
    for uri in LV2_PLUGINS:
        info = root.run(["lv2info", uri], user).stdout
        if f"Binary:            file://{bundle}/Tovik.so\n" not in info:
            raise Failure(f"{label}: lv2info {uri} does not name {bundle}/Tovik.so: {info[:600]!r}")
        clip = root.path / home.lstrip("/") / "lv2-in.wav"
        write_test_wav(clip, channels=2 if uri.endswith("stereo") else 1, seconds=0.5)
        root.run(["chown", f"{user or 'root'}:{user or 'root'}", f"{home}/lv2-in.wav"])
        root.run(["lv2apply", "-i", f"{home}/lv2-in.wav", "-o", f"{home}/lv2-out.wav", "-c", "drive", "12", uri], user)
        out = root.path / home.lstrip("/") / "lv2-out.wav"
        with wave.open(str(out)) as w:
            if w.getnframes() != 24000 or not any(w.readframes(w.getnframes())):
                raise Failure(f"{label}: lv2apply through {uri} wrote {w.getnframes()} frames of silence or fewer")
        clip.unlink()
        out.unlink()
    print(f"{label}: lv2ls lists both LV2 plug-ins in {bundle}; lv2apply renders through each")


def editor_without_audio_libraries(root, tool, work):
    out_path, err_path = work / "editor.out", work / "editor.err"
    with open(out_path, "w") as out, open(err_path, "w") as err:
        proc = subprocess.Popen(root.command([tool, "editor"], USER), env=root.env(USER), stdout=out, stderr=err)
    try:
        def reported():
            if proc.poll() is not None:
                raise Failure(f"root B: tovik editor ended early ({proc.returncode}): {err_path.read_text()}")
            return "editor open" in out_path.read_text() and "real time" in err_path.read_text()
        wait_for("tovik editor to open and report its output", reported, 60)
        proc.send_signal(signal.SIGTERM)
        proc.wait(timeout=30)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    notice = err_path.read_text().strip()
    for expected in ("JACK's library libjack.so.0 is not installed", "ALSA's library libasound.so.2 is not installed",
                     "playing silently in real time"):
        if expected not in notice:
            raise Failure(f"root B: tovik editor's notice lacks {expected!r}: {notice!r}")
    if proc.returncode != 0:
        raise Failure(f"root B: tovik editor ended with {proc.returncode} on SIGTERM")
    print(f"root B: tovik editor: {notice}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for name in ("--root-tar", "--deb", "--tarball", "--tool", "--plugin", "--vst3-host", "--golden", "--work"):
        parser.add_argument(name, required=True)
    args = parser.parse_args()
    if os.geteuid() != 0:
        print("clean_root_test: needs root (chroot, mount)", file=sys.stderr)
        return 1
    work = Path(args.work).resolve()
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    # A termination must still run the finally blocks that unmount.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    write_test_wav(work / "in.wav")
    reference = reference_render(args, work)
    server, display = start_xvfb(2200, 1200)
    try:
        root_a(args, work, display, reference)
        root_b(args, work, display, reference)
    except Failure as e:
        print(f"FAILED: {e}", file=sys.stderr)
        return 1
    finally:
        server.terminate()
        server.wait()
    print("clean roots: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
