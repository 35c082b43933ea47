#!/usr/bin/env python3
"""Writes Tovik-<version>-third-party-sources.tar.gz: the Debian source packages of every
library linked into a binary we ship, exactly the versions our dependency scripts built (as
Debian's archive serves them: .dsc, upstream and Debian tarballs), the scripts and flags that
built them, and a README mapping binary -> library -> version -> licence -> file.

  make_sources.py --version X.Y.Z --out FILE --scripts FILE... --cache DIR --ours DIR...
                  --platform NAME:VERSIONS_TXT:MAPS_DIR ...
Each --platform names a release build: its dependency folder's versions.txt and its link maps;
--ours the folders of our own inputs (source tree, build folders). Downloads are kept in
--cache, one folder per source package version."""
import argparse
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from archive import write_archive  # noqa: E402
from libraries import chosen_licence, classify, read_table  # noqa: E402
from link_inputs import linked_inputs  # noqa: E402

BINARY_NAMES = {"tovik": "tovik", "tovik_clap": "Tovik.clap", "tovik_vst3": "Tovik.vst3", "tovik_lv2": "Tovik.lv2"}


def read_versions(path):
    """{source package: (version, upstream tarball only)} from a dependency folder's versions.txt."""
    versions = {}
    for line in Path(path).read_text().splitlines():
        parts = line.split(" ", 2)
        if len(parts) >= 2 and parts[1][:1].isdigit():
            versions[parts[0]] = (parts[1], "upstream tarball only" in line)
    return versions


def installed_source_version(package):
    """The source version of the installed Debian package that holds a static archive we take
    from the system rather than build."""
    out = subprocess.run(["dpkg-query", "-S", package], capture_output=True, text=True)
    owner = out.stdout.split(":")[0] if out.returncode == 0 else None
    if not owner:
        raise SystemExit(f"make_sources: no installed package owns {package}")
    out = subprocess.run(["dpkg-query", "-W", "-f", "${source:Package} ${source:Version}", owner],
                         capture_output=True, text=True, check=True)
    source, version = out.stdout.split()
    return source, version


def fetch(package, version, cache):
    """The folder holding the source package's files, downloaded once, and whether it is whole.
    A mirror may no longer serve every file of an older version: the upstream tarball alone is
    kept then (the README says so)."""
    folder = Path(cache) / f"{package}_{version.replace(':', '%3a')}"
    if (folder / ".complete").exists():
        return folder, not (folder / ".upstream-only").exists()
    shutil.rmtree(folder, ignore_errors=True)
    tmp = Path(tempfile.mkdtemp(dir=cache, prefix=".fetch-"))
    rc = subprocess.run(["apt-get", "source", "--download-only", "-qq", f"{package}={version}"],
                        cwd=tmp, capture_output=True, text=True)
    files = sorted(p for p in tmp.iterdir() if p.is_file())
    whole = rc.returncode == 0 and any(p.suffix == ".dsc" for p in files)
    if not whole:
        if not any(".orig.tar." in p.name for p in files):
            shutil.rmtree(tmp)
            raise SystemExit(f"make_sources: cannot download the source package {package} {version}:\n"
                             f"{rc.stderr.strip()}")
        (tmp / ".upstream-only").write_text("")
    (tmp / ".complete").write_text("")
    tmp.rename(folder)
    return folder, whole


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--version", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--scripts", nargs="+", required=True, help="the scripts that built the libraries")
    ap.add_argument("--cache", required=True)
    ap.add_argument("--platform", action="append", required=True, help="NAME:VERSIONS_TXT:MAPS_DIR")
    ap.add_argument("--ours", action="append", default=[], help="a folder of our own inputs")
    args = ap.parse_args()
    Path(args.cache).mkdir(parents=True, exist_ok=True)
    rows = read_table()
    out = Path(args.out).resolve()
    top = out.name.removesuffix(".tar.gz")

    used = {}      # (package, version) -> built from the upstream tarball alone
    partial = []   # source packages whose Debian changes the mirror no longer serves
    lines = []     # README rows
    not_included = {}
    for entry in args.platform:
        name, versions_txt, maps_dir = entry.split(":")
        versions = read_versions(versions_txt)
        for map_file in sorted(Path(maps_dir).glob("*.map")):
            binary = BINARY_NAMES.get(map_file.stem)
            if binary is None:
                continue
            for path in linked_inputs(map_file.read_text(errors="replace")):
                row = classify(path, rows, args.ours)
                if row is None:
                    continue
                if row.sources != "included":
                    not_included.setdefault((row.name, row.source, row.licence, row.sources), set()).add(name)
                    continue
                if row.source in versions:
                    version, built_upstream = versions[row.source]
                else:
                    source, version = installed_source_version(path)
                    if source != row.source:
                        raise SystemExit(f"make_sources: {path} comes from {source}, not {row.source}")
                    built_upstream = False
                used[(row.source, version)] = built_upstream
                line = (name, binary, row.name, version, chosen_licence(row), f"sources/{row.source}/")
                if line not in lines:
                    lines.append(line)

    with tempfile.TemporaryDirectory(prefix="tovik-sources-") as tmp:
        stage = Path(tmp) / top
        for package, version in sorted(used):
            folder, whole = fetch(package, version, args.cache)
            if not whole and not used[(package, version)]:
                partial.append(package)
            dest = stage / "sources" / package
            dest.mkdir(parents=True, exist_ok=True)
            for f in sorted(folder.iterdir()):
                if f.is_file() and not f.name.startswith("."):
                    shutil.copyfile(f, dest / f.name)
        (stage / "build").mkdir()
        for s in args.scripts:
            shutil.copyfile(s, stage / "build" / Path(s).name)
        for entry in args.platform:
            name, versions_txt = entry.split(":")[:2]
            shutil.copyfile(versions_txt, stage / "build" / f"versions-{name}.txt")
        (stage / "README.txt").write_text(readme(top, lines, not_included, used, partial))
        write_archive(Path(tmp), top, out)
    print(out)


def readme(top, lines, not_included, used, partial):
    table = [("system", "binary", "library", "version", "licence", "source in this archive")] + sorted(lines)
    widths = [max(len(r[i]) for r in table) for i in range(len(table[0]))]
    fmt = "  ".join(f"{{:{w}}}" for w in widths)
    text = [f"{top}", "=" * len(top), "",
            "The source code of every library linked into Tovik's binaries, as Debian 12's archive",
            "serves it (the .dsc, the upstream tarball and Debian's changes; `dpkg-source -x FILE.dsc`",
            "unpacks one), in exactly the version our release was built from, with the scripts that",
            "built them (build/: linux-deps.sh, win-deps.sh and what they share; the compiler flags",
            "are in them; build/versions-*.txt lists the versions and the compiler of each system).",
            "Cairo is used under the Mozilla Public License 1.1 (of its two licences, LGPL-2.1 and",
            "MPL-1.1); libsndfile under the LGPL 2.1 or later: the relink kits",
            "(Tovik-*-relink-kit.*) let you link the tovik command with a libsndfile of your own.",
            "", fmt.format(*table[0]), fmt.format(*("-" * w for w in widths))]
    text += [fmt.format(*r).rstrip() for r in table[1:]]
    upstream = sorted(p for (p, _v), only in used.items() if only)
    if upstream:
        text += ["", "Built from the upstream tarball alone (the Debian archive we build from no longer",
                 f"served Debian's changes for that version): {', '.join(upstream)}."]
    if partial:
        text += ["", "Upstream tarball and .dsc only (Debian's changes for that version, with which Debian",
                 "built the archive we link, are no longer on the mirror we fetch from; they are at",
                 f"snapshot.debian.org under the same version): {', '.join(sorted(partial))}."]
    text += ["", "Linked, and not in this archive: the compilers' and C libraries' run-time parts,",
             "under terms that allow linking them into any program, and the user's own system",
             "libraries, which Tovik does not ship:", ""]
    for (name, source, licence, kind), systems in sorted(not_included.items()):
        where = "the system's, not shipped" if kind == "system" else "run time"
        text.append(f"  {name} ({source}; {', '.join(sorted(systems))}; {where}): {licence}")
    return "\n".join(text) + "\n"


if __name__ == "__main__":
    main()
