"""The table of what may be linked into Tovik's binaries (libraries.tsv beside this file)."""
import fnmatch
import os
from dataclasses import dataclass
from pathlib import Path

TABLE = Path(__file__).resolve().parent / "libraries.tsv"


@dataclass(frozen=True)
class Library:
    pattern: str
    name: str
    source: str    # Debian source package
    licence: str   # the terms we use it under (the chosen one first)
    sources: str   # included | runtime | system


def read_table(path=TABLE):
    rows = []
    for number, line in enumerate(Path(path).read_text().splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) != 5 or fields[4] not in ("included", "runtime", "system"):
            raise ValueError(f"{path}:{number}: expected 5 tab-separated fields, the last "
                             f"included, runtime or system")
        rows.append(Library(*fields))
    return rows


def classify(path, rows, build_dirs):
    """The row for a linked input; None for our own objects; KeyError for an unknown input."""
    if not os.path.isabs(path):
        return None  # relative to the build folder: ours
    for d in build_dirs:
        if os.path.commonpath([path, os.path.abspath(d)]) == os.path.abspath(d):
            return None
    for row in rows:
        if fnmatch.fnmatchcase(path, row.pattern):
            return row
    raise KeyError(path)


def chosen_licence(row):
    return row.licence.split(" (")[0]


def licence_problem(row, relinkable):
    """Why the row's terms do not allow it in a closed binary as we ship it, or None."""
    chosen = chosen_licence(row)
    if "GPL" in chosen and not chosen.startswith("LGPL") and " WITH " not in chosen:
        return f"{row.name} is under {chosen} without an exception that allows linking it"
    if chosen.startswith("LGPL") and row.sources == "included" and row.source not in relinkable:
        return f"{row.name} ({chosen}) is linked statically without a relink kit"
    return None
