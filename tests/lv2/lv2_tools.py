"""What the LV2 tests share: the environment in which LV2's tools find the built bundle (and
the LV2 specifications Debian installs), and a runner that says what failed."""
import argparse
import os
import subprocess
from pathlib import Path


class Failure(Exception):
    """The message says what differed."""


def lv2_env(bundle):
    """LV2_PATH naming the build's bundle folder first, so an installed Tovik never answers."""
    env = dict(os.environ)
    env["LV2_PATH"] = f"{Path(bundle).resolve().parent}:/usr/lib/lv2"
    return env


def run(args, env=None, timeout=120):
    out = subprocess.run([str(a) for a in args], capture_output=True, text=True, env=env,
                         timeout=timeout)
    if out.returncode != 0:
        raise Failure(f"{' '.join(map(str, args))} failed ({out.returncode}):\n"
                      f"{out.stdout}{out.stderr}")
    return out.stdout


def parse_args(doc, extra=()):
    """The LV2 tests' command line (--bundle, --tovik, --plugin and the `extra` (option, help)
    pairs) and the LV2 environment."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--bundle", required=True, help="the built Tovik.lv2")
    parser.add_argument("--tovik", required=True, help="the tovik tool")
    parser.add_argument("--plugin", required=True, help="the built Tovik.clap")
    for option, text in extra:
        parser.add_argument(option, required=True, help=text)
    args = parser.parse_args()
    return args, lv2_env(args.bundle)
