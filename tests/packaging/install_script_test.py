#!/usr/bin/env python3
"""install.sh run from an unpacked tarball's layout in a temporary HOME: it replaces only files it
installed, keeps what it replaces with --force and puts it back on --uninstall, never touches a
Debian package's file, leaves nothing behind after a failed copy, makes folders every user can
read whatever the umask, removes only the folders it made and only when they are empty (the LV2
bundle's too), and says clearly when a folder on the way is a file or a dangling link.

The package database is a stand-in dpkg-query on PATH that owns the paths listed in a file; the
real one, with a second user, is exercised by clean_root_test.py.

usage: install_script_test.py --script packaging/linux/install.sh
"""
import argparse
import hashlib
import os
import resource
import shutil
import stat
import subprocess
import sys
import tempfile
from pathlib import Path

PLUGIN_SIZE = 300_000
VST3_LIBRARY = "Contents/x86_64-linux/Tovik.so"  # inside the bundle folder
BUNDLE_FILES = ("manifest.ttl", "tovik.ttl", "Tovik.so")
FAKE_DPKG_QUERY = """#!/bin/sh
[ "$1" = -S ] && grep -qxF "$2" "$TOVIK_TEST_OWNED" && { echo "tovik: $2"; exit 0; }
echo "dpkg-query: no path found matching pattern $2" >&2
exit 1
"""


class Failure(Exception):
    pass


class Setup:
    """A folder laid out as the tarball unpacks, a HOME with a file of its own, and a stand-in
    dpkg-query."""

    def __init__(self, script, base):
        self.base = base
        self.pkg = base / "Tovik-linux"
        self.home = base / "home"
        self.owned = base / "owned"
        bin_dir = base / "fake-bin"
        for d in (self.pkg, self.home / "Music", bin_dir):
            d.mkdir(parents=True)
        shutil.copyfile(script, self.pkg / "install.sh")
        self.write_release(b"v1")
        (self.home / "Music" / "take1.wav").write_bytes(b"RIFF mine")
        (bin_dir / "dpkg-query").write_text(FAKE_DPKG_QUERY)
        (bin_dir / "dpkg-query").chmod(0o755)
        self.owned.write_text("")
        self.path = f"{bin_dir}:/usr/bin:/bin"
        self.clap = self.home / ".clap" / "Tovik.clap"
        self.vst3 = self.home / ".vst3" / "Tovik.vst3" / VST3_LIBRARY
        self.bundle = self.home / ".lv2" / "Tovik.lv2"
        self.tool = self.home / ".local" / "bin" / "tovik"
        self.page = self.home / ".local" / "share" / "man" / "man1" / "tovik.1"
        self.record = self.home / ".local" / "share" / "tovik" / "installed-files"

    def write_release(self, tag):
        """The files of a release; `tag` makes one release's bytes differ from another's."""
        (self.pkg / "Tovik.clap").write_bytes(tag + os.urandom(PLUGIN_SIZE))
        (self.pkg / "Tovik.vst3" / VST3_LIBRARY).parent.mkdir(parents=True, exist_ok=True)
        (self.pkg / "Tovik.vst3" / VST3_LIBRARY).write_bytes(tag + os.urandom(PLUGIN_SIZE))
        (self.pkg / "Tovik.lv2").mkdir(exist_ok=True)
        for name in BUNDLE_FILES:
            (self.pkg / "Tovik.lv2" / name).write_bytes(tag + name.encode())
        (self.pkg / "tovik").write_bytes(b"#!/bin/sh\necho " + tag + b"\n")
        (self.pkg / "tovik").chmod(0o755)
        (self.pkg / "tovik.1").write_bytes(b".TH TOVIK 1 " + tag + b"\n")

    def run(self, *args, umask=0o022, file_limit=None, expect=0):
        def limits():
            os.umask(umask)
            if file_limit is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE, (file_limit, file_limit))
        env = {"HOME": str(self.home), "PATH": self.path, "LANG": "C", "TOVIK_TEST_OWNED": str(self.owned)}
        r = subprocess.run(["sh", str(self.pkg / "install.sh"), *args], env=env, capture_output=True, text=True,
                           preexec_fn=limits, timeout=120)
        ok = r.returncode == 0 if expect == 0 else r.returncode != 0
        if not ok:
            raise Failure(f"install.sh {' '.join(args)} exited {r.returncode}, expected "
                          f"{'0' if expect == 0 else 'a failure'}:\n{r.stdout}{r.stderr}")
        return r.stdout + r.stderr

    def snapshot(self):
        """Every path under HOME with its mode and its content's (or link's) fingerprint."""
        found = {}
        for p in sorted(self.home.rglob("*")):
            st = p.lstat()
            if stat.S_ISLNK(st.st_mode):
                what = "-> " + os.readlink(p)
            elif stat.S_ISDIR(st.st_mode):
                what = "dir"
            else:
                what = hashlib.sha256(p.read_bytes()).hexdigest()
            found[str(p.relative_to(self.home))] = (stat.S_IMODE(st.st_mode), what)
        return found


def same(before, after, what):
    if before != after:
        changed = sorted(k for k in set(before) | set(after) if before.get(k) != after.get(k))
        raise Failure(f"{what}: these paths changed: {changed}")


def expect_text(output, text, what):
    if text not in output:
        raise Failure(f"{what}: the output lacks {text!r}:\n{output}")


def mode_of(p):
    return stat.S_IMODE(p.lstat().st_mode)


def case_umask_and_clean_uninstall(s):
    before = s.snapshot()
    s.run(umask=0o077)
    bundle_files = [(s.bundle / name, 0o644) for name in BUNDLE_FILES]
    for p, mode in ((s.clap, 0o644), (s.vst3, 0o644), (s.tool, 0o755), (s.page, 0o644), (s.clap.parent, 0o755),
                    (s.home / ".local", 0o755), (s.page.parent, 0o755), (s.bundle.parent, 0o755),
                    (s.bundle, 0o755), *bundle_files):
        if mode_of(p) != mode:
            raise Failure(f"under umask 077 {p} has mode {oct(mode_of(p))}, not {oct(mode)}")
    if s.vst3.read_bytes() != (s.pkg / "Tovik.vst3" / VST3_LIBRARY).read_bytes():
        raise Failure("the installed VST3 bundle differs from the folder's")
    for installed, source in ((s.clap, "Tovik.clap"), *((s.bundle / n, f"Tovik.lv2/{n}") for n in BUNDLE_FILES)):
        if installed.read_bytes() != (s.pkg / source).read_bytes():
            raise Failure(f"the installed {installed} differs from the folder's {source}")
    if sorted(p.name for p in s.bundle.iterdir()) != sorted(BUNDLE_FILES):
        raise Failure(f"the installed bundle holds {sorted(p.name for p in s.bundle.iterdir())}")
    s.run()  # again over its own installation: no --force needed
    s.run("--uninstall")
    same(before, s.snapshot(), "install then --uninstall")


def case_foreign_file_refused_then_backed_up(s):
    s.clap.parent.mkdir()
    s.clap.write_bytes(b"someone else's plug-in")
    s.clap.chmod(0o444)
    before = s.snapshot()
    out = s.run(expect="fail")
    expect_text(out, str(s.clap), "a file it did not install")
    expect_text(out, "--force", "a file it did not install")
    same(before, s.snapshot(), "the refused installation")
    out = s.run("--force")
    expect_text(out, f"{s.clap}.tovik-backup", "--force")
    if s.clap.read_bytes() != (s.pkg / "Tovik.clap").read_bytes():
        raise Failure("--force did not install the plug-in")
    if Path(f"{s.clap}.tovik-backup").read_bytes() != b"someone else's plug-in":
        raise Failure("--force did not keep the file it replaced")
    out = s.run("--uninstall")
    expect_text(out, f"put back {s.clap}", "--uninstall after --force")
    same(before, s.snapshot(), "--uninstall after --force")


def case_bundle_folders_kept_while_not_empty(s):
    """~/.lv2 holds another plug-in's bundle and the user adds a preset to Tovik.lv2: --uninstall
    removes Tovik's three files and keeps both folders with what is in them."""
    other = s.home / ".lv2" / "Other.lv2" / "manifest.ttl"
    s.run()
    other.parent.mkdir()
    other.write_bytes(b"another plug-in")
    preset = s.bundle / "my-preset.ttl"
    preset.write_bytes(b"my preset")
    out = s.run("--uninstall")
    for name in BUNDLE_FILES:
        expect_text(out, f"removed {s.bundle / name}", "--uninstall of the bundle")
    if other.read_bytes() != b"another plug-in" or preset.read_bytes() != b"my preset":
        raise Failure("--uninstall touched a file in the LV2 folders that it had not installed")
    if sorted(p.name for p in s.bundle.iterdir()) != ["my-preset.ttl"]:
        raise Failure(f"--uninstall left {sorted(p.name for p in s.bundle.iterdir())} in {s.bundle}")


def case_changed_after_install_is_left(s):
    s.run()
    s.tool.write_bytes(b"#!/bin/sh\necho my own tovik\n")
    s.page.unlink()
    out = s.run("--uninstall")
    if s.tool.read_bytes() != b"#!/bin/sh\necho my own tovik\n":
        raise Failure("--uninstall removed a file the user had put there after installing")
    expect_text(out, f"{s.tool} (changed since it was installed)", "--uninstall of a changed file")
    if f"removed {s.page}" in out:
        raise Failure(f"--uninstall says it removed {s.page}, which was already gone:\n{out}")
    expect_text(out, f"already gone: {s.page}", "--uninstall of a file already gone")
    if s.clap.exists() or s.record.exists():
        raise Failure("--uninstall left the unchanged plug-in or the record")
    # The file left is the user's now: a new installation does not take it without --force.
    s.run(expect="fail")


def case_package_files_untouched(s):
    s.clap.parent.mkdir()
    s.clap.write_bytes(b"the package's plug-in")
    s.owned.write_text(f"{s.clap}\n")
    before = s.snapshot()
    for args in ((), ("--force",)):
        out = s.run(*args, expect="fail")
        expect_text(out, "Debian package", f"install.sh {' '.join(args)} over a package's file")
        same(before, s.snapshot(), f"install.sh {' '.join(args)} over a package's file")
    # A file of ours that a package took over later stays with the package.
    s.owned.write_text("")
    s.run("--force")
    s.owned.write_text(f"{s.clap}\n")
    out = s.run("--uninstall")
    expect_text(out, f"{s.clap} (it belongs to the Debian package tovik)", "--uninstall of a package's file")
    if not s.clap.exists():
        raise Failure("--uninstall removed a file that belongs to a package")


def case_failed_copy_changes_nothing(s):
    # A fresh installation: nothing at all may remain.
    before = s.snapshot()
    out = s.run(file_limit=100_000, expect="fail")
    same(before, s.snapshot(), "a fresh installation whose copy failed")
    if "Tovik is installed" in out:
        raise Failure(f"a failed installation said it was installed:\n{out}")
    # Over an earlier installation: the old files and the record stay as they were.
    s.run()
    s.write_release(b"v2")
    before = s.snapshot()
    s.run(file_limit=100_000, expect="fail")
    same(before, s.snapshot(), "an update whose copy failed")
    s.run("--uninstall")
    if s.clap.exists():
        raise Failure("after a failed update, --uninstall did not remove the earlier installation")


def case_folder_on_the_way_is_not_a_folder(s):
    for kind, make, text in (("a file", lambda p: p.write_bytes(b"x"), "is a file, not a folder"),
                             ("a dangling link", lambda p: p.symlink_to(s.base / "nowhere"), "is a link to")):
        target = s.home / ".clap"
        make(target)
        before = s.snapshot()
        out = s.run(expect="fail")
        expect_text(out, f"{target} {text}", f"~/.clap as {kind}")
        if "mkdir" in out:
            raise Failure(f"~/.clap as {kind}: a raw mkdir error:\n{out}")
        same(before, s.snapshot(), f"~/.clap as {kind}")
        target.unlink()


def case_record_of_an_older_installer(s):
    """An installation by the earlier install.sh (a record without checksums) is removed."""
    before = s.snapshot()
    for p, src in ((s.clap, "Tovik.clap"), (s.tool, "tovik"), (s.page, "tovik.1")):
        p.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(s.pkg / src, p)
    s.record.parent.mkdir(parents=True)
    s.record.write_text("".join(f"file {p}\n" for p in (s.clap, s.tool, s.page)))
    dirs = [s.clap.parent, s.home / ".local", s.tool.parent, s.home / ".local/share", s.page.parent.parent,
            s.page.parent, s.record.parent]
    Path(f"{s.record}.dirs").write_text("".join(f"dir {d}\n" for d in dirs))
    s.run("--uninstall")
    same(before, s.snapshot(), "--uninstall of an older installer's installation")


CASES = [case_umask_and_clean_uninstall, case_foreign_file_refused_then_backed_up,
         case_bundle_folders_kept_while_not_empty, case_changed_after_install_is_left, case_package_files_untouched, case_failed_copy_changes_nothing,
         case_folder_on_the_way_is_not_a_folder, case_record_of_an_older_installer]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--script", required=True)
    args = parser.parse_args()
    failed = 0
    for case in CASES:
        with tempfile.TemporaryDirectory(prefix="tovik-install-") as base:
            try:
                case(Setup(Path(args.script).resolve(), Path(base)))
                print(f"passed: {case.__name__}")
            except (Failure, OSError) as e:
                failed += 1
                print(f"FAILED: {case.__name__}: {e}", file=sys.stderr)
    print(f"{len(CASES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
