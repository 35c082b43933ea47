#!/usr/bin/env python3
"""The licence check of the packages (packaging/third_party/check_linked.py) on small link
maps: it passes a binary whose inputs are all ours or listed with their sources, and fails one
that links a library it does not know, a library whose source package the tarball lacks, GPL
code without an exception, or an LGPL library linked statically without a relink kit."""
import io
import subprocess
import sys
import tarfile
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
THIRD_PARTY = HERE.parent.parent / "packaging" / "third_party"
sys.path.insert(0, str(THIRD_PARTY))
from libraries import Library, licence_problem  # noqa: E402
from link_inputs import linked_inputs  # noqa: E402

DEPS = "/home/u/.cache/tovik/linux-deps/0123456789abcdef"
# The shape GNU ld writes: a member with its referencing file on the next line or on the same
# line, the section's end, then LOAD lines for objects, archives and shared libraries.
MAP = f"""Archive member included to satisfy reference by file (symbol)

host/libtovik_cli.a(render.cpp.o)
                              host/CMakeFiles/tovik.dir/cli/main.cpp.o (tovik::runRender)
{DEPS}/lib/libsndfile.a(sndfile.c.o)
                              host/libtovik_cli.a(render.cpp.o) (sf_open)
{DEPS}/lib/libz.a(adler32.o)  {DEPS}/lib/libpng16.a(png.o) (adler32)
/usr/lib/gcc/x86_64-linux-gnu/12/libstdc++.a(string-inst.o)
                              host/libtovik_cli.a(render.cpp.o) (std::string)
EXTRA_MEMBER
Discarded input sections

 .text          0x0000000000000000        0x0 /usr/lib/x86_64-linux-gnu/crti.o

Memory Configuration

Linker script and memory map

LOAD /usr/lib/x86_64-linux-gnu/Scrt1.o
LOAD host/CMakeFiles/tovik.dir/cli/main.cpp.o
LOAD host/libtovik_cli.a
LOAD {DEPS}/lib/libcairo.a
LOAD /usr/lib/x86_64-linux-gnu/libX11.so
LOAD /lib/x86_64-linux-gnu/libc.so.6
"""


def sources_tarball(folder, packages):
    path = Path(folder) / "Tovik-9.9.9-third-party-sources.tar.gz"
    with tarfile.open(path, "w:gz") as t:
        for p in packages:
            info = tarfile.TarInfo(f"Tovik-9.9.9-third-party-sources/sources/{p}/{p}_1.0-1.dsc")
            info.size = 4
            t.addfile(info, io.BytesIO(b"dsc\n"))
    return path


def check(folder, map_text, packages, relinkable=("libsndfile",)):
    map_path = Path(folder) / "tovik.map"
    map_path.write_text(map_text)
    cmd = [sys.executable, str(THIRD_PARTY / "check_linked.py"), "--sources",
           str(sources_tarball(folder, packages)), "--ours", "/work/build-package"]
    cmd += [a for p in relinkable for a in ("--relinkable", p)]
    return subprocess.run(cmd + [str(map_path)], capture_output=True, text=True)


class LinkMapTest(unittest.TestCase):
    def test_inputs_are_the_archives_that_gave_members_and_the_loaded_files(self):
        inputs = linked_inputs(MAP.replace("EXTRA_MEMBER\n", ""))
        self.assertEqual(inputs, [
            "host/libtovik_cli.a", f"{DEPS}/lib/libsndfile.a", f"{DEPS}/lib/libz.a",
            "/usr/lib/gcc/x86_64-linux-gnu/12/libstdc++.a", "/usr/lib/x86_64-linux-gnu/Scrt1.o",
            "host/CMakeFiles/tovik.dir/cli/main.cpp.o", "/usr/lib/x86_64-linux-gnu/libX11.so",
            "/lib/x86_64-linux-gnu/libc.so.6"])
        # LOAD names libcairo.a, but no member of it was taken: not linked.
        self.assertNotIn(f"{DEPS}/lib/libcairo.a", inputs)


class CheckTest(unittest.TestCase):
    CASES = [
        # (what, extra archive member line, packages in the tarball, relinkable, failure text)
        ("all known, sources present", "", ["libsndfile", "zlib"], ["libsndfile"], None),
        ("an unknown library", "/opt/other/lib/libmystery.a(m.o)\n", ["libsndfile", "zlib"],
         ["libsndfile"], "libmystery.a is not in libraries.tsv"),
        ("a source package missing", "", ["libsndfile"], ["libsndfile"], "source package zlib"),
        ("LGPL linked statically without a relink kit", "", ["libsndfile", "zlib"], [],
         "linked statically without a relink kit"),
    ]

    def test_cases(self):
        for what, extra, packages, relinkable, failure in self.CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as tmp:
                r = check(tmp, MAP.replace("EXTRA_MEMBER\n", extra), packages, relinkable)
                if failure is None:
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertIn("tovik: libsndfile, zlib, GCC run time", r.stdout)
                else:
                    self.assertEqual(r.returncode, 1, r.stdout)
                    self.assertIn(failure, r.stderr)

    def test_gpl_needs_an_exception(self):
        gpl = Library("*", "x", "x", "GPL-2.0-or-later", "included")
        self.assertIn("without an exception", licence_problem(gpl, set()))
        runtime = Library("*", "GCC run time", "gcc-12", "GPL-3.0-or-later WITH GCC-exception-3.1", "runtime")
        self.assertIsNone(licence_problem(runtime, set()))
        # A dual licence reads by the chosen one, written first.
        freetype = Library("*", "FreeType", "freetype", "FTL (chosen of FTL and GPL-2.0-or-later)", "included")
        self.assertIsNone(licence_problem(freetype, set()))


if __name__ == "__main__":
    unittest.main()
