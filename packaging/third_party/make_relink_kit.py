#!/usr/bin/env python3
"""Writes the relink kit of the `tovik` tool: our own object code as static archives, the
prebuilt archives of the permissively licensed libraries it links, the link command as a
script, a script that builds libsndfile from its source package as our release does, and a
README. With them a user can relink tovik against a libsndfile of their own.

  make_relink_kit.py --platform linux|windows --build DIR --deps PREFIX --version X.Y.Z
                     --sources NAME --toolchain FILE --out KIT.tar.gz|KIT.zip
Reproducible: member order and names fixed, times SOURCE_DATE_EPOCH."""
import argparse
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from ar_members import read_members  # noqa: E402
from archive import write_archive  # noqa: E402

HERE = Path(__file__).resolve().parent
SNDFILE = "libsndfile.a"
# Flags of the link line that name build folders: the kit's link has none of them.
DROPPED_PREFIXES = ("-ffile-prefix-map=", "-fdebug-prefix-map=", "-fmacro-prefix-map=", "-Wl,-Map=",
                    "-Wl,--out-implib,")
# The compilers' own libraries are named, not copied: the user's toolchain brings them.
TOOLCHAIN_DIRS = ("/usr/lib/gcc/", "/usr/x86_64-w64-mingw32/lib/")


def link_command(build, target):
    lines = subprocess.run(["ninja", "-C", str(build), "-t", "commands", target], check=True,
                           capture_output=True, text=True).stdout.splitlines()
    words = shlex.split(lines[-1])
    while words and words[0] in (":", "&&"):
        words.pop(0)
    while words and words[-1] in (":", "&&"):
        words.pop()
    expanded = []
    for w in words:  # a response file holds part of the line
        if w.startswith("@") and (build / w[1:]).is_file():
            expanded += shlex.split((build / w[1:]).read_text())
        else:
            expanded.append(w)
    return expanded


def our_input(word):
    return not word.startswith("-") and not os.path.isabs(word) and word.endswith((".o", ".obj", ".res", ".a"))


def write_ar(ar, out, members, work):
    """A deterministic archive of `members` [(name, bytes)], names made unique in order."""
    folder = Path(tempfile.mkdtemp(dir=work))
    files = []
    for i, (name, body) in enumerate(members):
        f = folder / f"{i:04d}-{Path(name).name}"
        f.write_bytes(body)
        files.append(f.name)
    out.unlink(missing_ok=True)
    subprocess.run([ar, "rcsD", str(out.resolve())] + files, cwd=folder, check=True)


def make_kit(args, kit, work):
    build = Path(args.build).resolve()
    deps = Path(args.deps).resolve()
    words = link_command(build, "tovik")
    compiler, words = words[0], words[1:]
    ar = "x86_64-w64-mingw32-ar" if args.platform == "windows" else "ar"
    (kit / "lib").mkdir(parents=True)
    (kit / "third-party" / "lib").mkdir(parents=True)

    objects, archive_members, line, placed, exe = [], [], [], False, None
    i = 0
    while i < len(words):
        w = words[i]
        i += 1
        if w == "-o":
            exe = Path(words[i]).name
            i += 1
            continue
        if w.startswith(DROPPED_PREFIXES):
            continue
        if our_input(w):
            if w.endswith(".a"):
                archive_members += [(f"{Path(w).stem}-{n}", b) for n, b in read_members(build / w)]
            else:
                objects.append((w.replace("/", "-"), (build / w).read_bytes()))
            if not placed:
                line += ["-Wl,--whole-archive", '"$kit/lib/libtovik-main.a"', "-Wl,--no-whole-archive",
                         '"$kit/lib/libtovik.a"']
                placed = True
            continue
        if os.path.isabs(w) and w.endswith(".a"):
            name = Path(w).name
            if w.startswith(TOOLCHAIN_DIRS):
                line.append("-l" + name.removeprefix("lib").removesuffix(".a"))
            elif name == SNDFILE:
                line.append('"$sndfile"')
            else:
                shutil.copyfile(w, kit / "third-party" / "lib" / name)
                line.append(f'"$kit/third-party/lib/{name}"')
            continue
        if os.path.isabs(w) and ".so" in Path(w).name:
            line.append("-l" + Path(w).name.split(".so")[0].removeprefix("lib"))
            continue
        if os.path.isabs(w):
            raise SystemExit(f"make_relink_kit: unexpected input on tovik's link line: {w}")
        line.append(shlex.quote(w))
    if not placed or exe is None or SNDFILE not in " ".join(words):
        raise SystemExit("make_relink_kit: tovik's link line lacks our objects, -o or libsndfile.a")
    write_ar(ar, kit / "lib" / "libtovik-main.a", objects, work)
    write_ar(ar, kit / "lib" / "libtovik.a", archive_members, work)

    # libsndfile's own dependencies (Linux: its codecs), headers and pkg-config files, for
    # building it as ours was built.
    if args.platform == "linux":
        for d in ("FLAC", "ogg", "vorbis", "opus"):
            shutil.copytree(deps / "include" / d, kit / "third-party" / "include" / d)
        pc_dir = kit / "third-party" / "lib" / "pkgconfig"
        pc_dir.mkdir()
        for pc in sorted((deps / "lib" / "pkgconfig").glob("*.pc")):
            if pc.stem.split("-")[0] in ("flac", "ogg", "vorbis", "vorbisenc", "vorbisfile", "opus"):
                text = pc.read_text().replace(str(deps), "${pcfiledir}/../..")
                (pc_dir / pc.name).write_text(text)
    else:
        shutil.copyfile(args.toolchain, kit / "toolchain-mingw64.cmake")

    cxx_default = Path(compiler).name
    link = kit / "link.sh"
    link.write_text(
        "#!/bin/sh\n"
        f"# link.sh LIBSNDFILE.a [OUTPUT]: links {exe} from this kit and the libsndfile archive given.\n"
        "set -eu\n"
        'kit=$(cd "$(dirname "$0")" && pwd)\n'
        'sndfile=${1:?"usage: link.sh LIBSNDFILE.a [OUTPUT]"}\n'
        f'out=${{2:-{exe}}}\n'
        f'exec "${{CXX:-{cxx_default}}}" {" ".join(line)} -o "$out"\n')
    build_sh = (HERE / "kit" / f"build-libsndfile-{args.platform}.sh").read_text()
    (kit / "build-libsndfile.sh").write_text(build_sh)
    readme = (HERE / "kit" / f"README-{args.platform}.txt").read_text()
    readme = readme.replace("@VERSION@", args.version).replace("@SOURCES@", args.sources)
    readme = readme.replace("@EXE@", exe).replace("@SOURCES_DIR@", args.sources.removesuffix(".tar.gz")).replace("@CXX@", cxx_default)
    (kit / "README.txt").write_text(readme.replace("\n", "\r\n") if args.platform == "windows" else readme)
    for f in (link, kit / "build-libsndfile.sh"):
        f.chmod(0o755)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--platform", choices=("linux", "windows"), required=True)
    ap.add_argument("--build", required=True, help="the release build folder (ninja)")
    ap.add_argument("--deps", required=True, help="the static libraries' folder (linux-deps.sh / win-deps.sh)")
    ap.add_argument("--version", required=True)
    ap.add_argument("--sources", required=True, help="file name of the third-party sources tarball")
    ap.add_argument("--toolchain", help="cmake/toolchain-mingw64.cmake (windows)")
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    out = Path(args.out).resolve()
    top = out.name.removesuffix(".tar.gz").removesuffix(".zip")
    with tempfile.TemporaryDirectory(prefix="tovik-relink-kit-") as tmp:
        work = Path(tmp)
        make_kit(args, work / "stage" / top, work)
        write_archive(work / "stage", top, out)
    print(out)


if __name__ == "__main__":
    main()
