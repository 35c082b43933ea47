"""Reproducible .tar.gz and .zip of one folder: sorted entries, owner root, times and modes
fixed (SOURCE_DATE_EPOCH), written to a temporary file and renamed into place."""
import os
import subprocess
from pathlib import Path


def write_archive(parent, top, out):
    parent, out = Path(parent), Path(out)
    epoch = os.environ["SOURCE_DATE_EPOCH"]
    for p in sorted((parent / top).rglob("*")) + [parent / top]:
        if p.is_dir() or os.access(p, os.X_OK):
            p.chmod(0o755)
        else:
            p.chmod(0o644)
        os.utime(p, (int(epoch), int(epoch)), follow_symlinks=False)
    tmp = out.with_name(f".{out.name}.tmp")
    tmp.unlink(missing_ok=True)
    if out.name.endswith(".tar.gz"):
        tar = subprocess.Popen(["tar", "-C", str(parent), "--sort=name", "--owner=0", "--group=0",
                                "--numeric-owner", f"--mtime=@{epoch}", "--format=gnu", "-cf", "-", top],
                               stdout=subprocess.PIPE)
        with open(tmp, "wb") as f:
            subprocess.run(["gzip", "-9n"], stdin=tar.stdout, stdout=f, check=True)
        if tar.wait() != 0:
            raise SystemExit(f"tar failed for {out.name}")
    elif out.name.endswith(".zip"):
        files = sorted(str(p.relative_to(parent)) for p in (parent / top).rglob("*") if p.is_file())
        subprocess.run(["zip", "-X", "-D", "-q", "-9", str(tmp), "-@"], cwd=parent,
                       input="\n".join(files) + "\n", text=True, check=True)
    else:
        raise SystemExit(f"unknown archive type: {out.name}")
    tmp.replace(out)
