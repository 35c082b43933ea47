"""The members of a Unix ar archive (GNU and BSD long names), in order, duplicates kept."""
from pathlib import Path


def read_members(path):
    """[(name, bytes)] of the archive's object members (not its symbol or name tables)."""
    data = Path(path).read_bytes()
    if not data.startswith(b"!<arch>\n"):
        raise ValueError(f"{path}: not an ar archive")
    pos, names, members = 8, b"", []
    while pos + 60 <= len(data):
        header = data[pos:pos + 60]
        raw_name = header[:16].decode("ascii").rstrip()
        size = int(header[48:58].decode("ascii").strip())
        body = data[pos + 60:pos + 60 + size]
        pos += 60 + size + (size & 1)
        if raw_name in ("/", "/SYM64/", "__.SYMDEF", "__.SYMDEF SORTED"):
            continue
        if raw_name == "//":
            names = body
            continue
        if raw_name.startswith("#1/"):  # BSD: the name opens the body
            length = int(raw_name[3:])
            name, body = body[:length].rstrip(b"\0").decode(), body[length:]
        elif raw_name.startswith("/") and raw_name[1:].isdigit():  # GNU: offset into //
            start = int(raw_name[1:])
            end = names.index(b"/\n", start)
            name = names[start:end].decode()
        else:
            name = raw_name.removesuffix("/")
        members.append((name, body))
    return members
