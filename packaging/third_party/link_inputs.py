"""What a GNU ld link map says went into a binary: the archives that gave members, and the
object files and shared libraries loaded directly (`-Wl,-Map=FILE`, ld and mingw's ld)."""
import os
import re

_MEMBER = re.compile(r"^(\S+\.a)\(([^)]+)\)")
_SECTION_END = re.compile(r"^(Discarded input sections|Allocating common symbols|Memory Configuration|"
                          r"As-needed library included)")
_LOAD = re.compile(r"^LOAD\s+(\S.*?)\s*$")


def linked_inputs(map_text):
    """Paths of the archives that gave at least one member, and of the objects and shared
    libraries the linker loaded, each once, normalised."""
    inputs = []
    seen = set()

    def add(path):
        path = os.path.normpath(path)
        if path not in seen:
            seen.add(path)
            inputs.append(path)

    in_members = False
    for line in map_text.splitlines():
        if line.startswith("Archive member included"):
            in_members = True
            continue
        if in_members:
            if _SECTION_END.match(line):
                in_members = False
            else:
                m = _MEMBER.match(line)
                if m:
                    add(m.group(1))
                continue
        m = _LOAD.match(line)
        # The linker's own pseudo inputs ("linker stubs", mingw's "dll stuff") are not files.
        if m and not m.group(1).endswith(".a") and m.group(1) not in ("linker stubs", "dll stuff"):
            add(m.group(1))
    return inputs
