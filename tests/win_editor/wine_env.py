"""What the Wine editor tests share: a private Xvfb and Wine's quiet, quick environment."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xvfb import start_xvfb  # noqa: E402

__all__ = ["start_xvfb", "wine_environment"]


def wine_environment(display, prefix):
    return dict(os.environ, DISPLAY=display, WINEPREFIX=prefix, WINEDEBUG="-all",
                WINEDLLOVERRIDES="mscoree,mshtml=")
