"""The X server as the editor test sees it: the window tree, the screen's pixels and a window
manager's close request (through our small x_probe tool), real pointer and key events
(through xdotool), and the image comparisons the test makes."""
import subprocess
from dataclasses import dataclass
from pathlib import Path

import numpy as np
from PIL import Image

from headless_daw import Failure

# The editor gallery's tolerance: a pixel differs when a channel is off by more than 8 levels,
# and a picture matches when at most 0.1 % of its pixels differ.
LEVELS = 8
MATCH_FRACTION = 0.001


@dataclass(frozen=True)
class Window:
    id: int
    parent: int
    x: int  # on the screen
    y: int
    width: int
    height: int
    viewable: bool
    name: str

    @property
    def size(self):
        return self.width, self.height


class Screen:
    def __init__(self, env, probe, workdir):
        self.env = env
        self.probe = str(probe)
        self.capture_file = Path(workdir) / "capture.ppm"

    def _run(self, args, what):
        out = subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=20)
        if out.returncode != 0:
            raise Failure(f"{what} failed: {out.stderr.strip()}")
        return out.stdout

    def windows(self):
        result = []
        for line in self._run([self.probe, "tree"], "x_probe tree").splitlines():
            fields = line.split(" ", 7)
            wid, parent = int(fields[0], 16), int(fields[1], 16)
            x, y, w, h, viewable = (int(f) for f in fields[2:7])
            result.append(Window(wid, parent, x, y, w, h, bool(viewable),
                                 fields[7] if len(fields) > 7 else ""))
        return result

    def capture(self, x, y, width, height):
        """The screen's pixels in that rectangle, as (height, width, 3) uint8."""
        self._run([self.probe, "capture", str(x), str(y), str(width), str(height),
                   str(self.capture_file)], "x_probe capture")
        with Image.open(self.capture_file) as image:
            return np.asarray(image.convert("RGB"))

    def capture_window(self, window):
        return self.capture(window.x, window.y, window.width, window.height)

    def close(self, window):
        """What a window manager does when the user clicks the window's close button."""
        self._run([self.probe, "close", hex(window.id)], "x_probe close")

    def xdotool(self, *commands):
        words = [str(c) for c in commands]
        self._run(["xdotool", *words], f"xdotool {' '.join(words)}")

    def drag(self, start, end, steps=8, button=1):
        """Press at start, move to end in steps as a hand would, release there."""
        commands = ["mousemove", *start, "mousedown", button]
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i // steps
            y = start[1] + (end[1] - start[1]) * i // steps
            commands += ["sleep", "0.02", "mousemove", x, y]
        self.xdotool(*commands, "sleep", "0.05", "mouseup", button)


def save_png(pixels, path):
    Image.fromarray(pixels).save(path)


def load_png(path):
    with Image.open(path) as image:
        return np.asarray(image.convert("RGB"))


def differing(a, b):
    """Pixels where any channel is more than LEVELS apart."""
    return np.abs(a.astype(np.int16) - b.astype(np.int16)).max(axis=2) > LEVELS


def matches(a, b):
    return a.shape == b.shape and differing(a, b).mean() <= MATCH_FRACTION


def scaled(pixels, width, height):
    return np.asarray(Image.fromarray(pixels).resize((width, height), Image.LANCZOS))
