"""Tracking: a MOT detection file to a MOT result file of boxes.

    python3 -m mttk.track DET OUT [--frame-rate 25] [--image-size W H] ...

The tracker is the C++ engine of the kernels (the same as the toolkit's
trackmot): it fits a ground model and works in a plane measured in person
heights, links starting tracks frame to frame, estimates the detections'
scatter and the people's acceleration, then alternates moves on the set of
tracks (split, extend, merge, shrink, remove, add; each kept when it lowers
the energy) with L-BFGS on every position, and writes one box per track and
frame. In that plane the energy is

    E = detection + dynamic * smoothpath + exclusion * crowdpush
        + persistence * edgelife + track_cost * (number of tracks)

with the detection term's scale detection_scale and its cost of a frame
without a detection miss_cost, the dynamic weight (noise / s)^2 / motion,
exclusion 0.02 at 0.2 heights, persistence 0.2 * miss_cost * frame_rate
over the image's border (0.5 heights), and each track paying
miss_cost * frame_rate * track_cost. The options, their defaults and rules
come from the engine's own table, as the toolkit's and the shell's do.
"""
import argparse
import os
import sys
import time
import types
from dataclasses import dataclass
from typing import Tuple

import numpy as np

from mttk import _mttk

__all__ = ["Tracks", "track", "OPTIONS", "main"]

# The engine's option table: one dict an option (name, snake_name, count,
# optional, default, rule, help).
OPTIONS = tuple(_mttk.track_options())


@dataclass(frozen=True)
class Tracks:
    """What track returns. rows is the result file, one row a line:
    frame, id, left, top, width, height, conf, -1, -1, -1 (frame by frame,
    ids ascending within a frame); spans[i] is the first and last frame of
    the track with id i + 1 (ids numbered by first frame, then last frame).
    The energies are the tracker's after linking and at the end; noise and
    motion the scatter and acceleration it estimated, detection_scale and
    dynamic the weights it used; notes what it decided without failing."""
    rows: np.ndarray
    spans: np.ndarray
    energy_linked: float
    energy_final: float
    noise: float
    motion: float
    detection_scale: float
    dynamic: float
    notes: Tuple[str, ...]

    @property
    def frames(self):
        return self.rows[:, 0]

    @property
    def ids(self):
        return self.rows[:, 1]

    @property
    def boxes(self):
        """(n, 4): left, top, width, height."""
        return self.rows[:, 2:6]


def track(det, result=None, progress=None, **options):
    """Tracks the detections det and returns the tracks (Tracks), writing
    the result file `result` when it is given.

    det is the path of a MOT detection file (frame, id, left, top, width,
    height, score, ...; the frame rate and image size not given come from a
    seqinfo.ini beside it or one folder up) or a float64 C-contiguous array
    of MOT rows, shape (n, 6) to (n, 10). progress, when given, is called
    as progress(stage, round, energy, tracks, moves) after each stage. The
    GIL is released while the engine works.

    A bad line or option value is a ValueError naming the file and line or
    the option and value; an unknown option a TypeError; a file that cannot
    be read or written an OSError.
    """
    if isinstance(det, (str, bytes, os.PathLike)):
        det = os.fsdecode(det)
    result = "" if result is None else os.fsdecode(result)
    r = _mttk.track(det, result, options, progress)
    r["notes"] = tuple(r["notes"])
    return Tracks(**r)


def _options_help():
    lines = ["", "Options (keyword arguments, any case; MATLAB's names work too):", ""]
    for o in OPTIONS:
        lines.append("    %s: %s. Default %s; %s." % (o["snake_name"], o["help"], o["default"],
                                                      o["rule"]))
    return "\n".join(lines)


track.__doc__ += _options_help()


def _value(text):
    """A command-line option value: true/false, empty (the default), or a number."""
    lowered = text.strip().lower()
    if lowered in ("true", "yes", "on"):
        return True
    if lowered in ("false", "no", "off"):
        return False
    if lowered == "":
        return None
    try:
        return float(text)
    except ValueError:
        raise argparse.ArgumentTypeError("%r is not a number, true or false" % text)


def main(argv=None):
    parser = argparse.ArgumentParser(
        prog="mttk-track", description=__doc__.split("\n\n")[0],
        epilog=__doc__.split("\n\n", 2)[2], formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("det", help="a MOT detection file")
    parser.add_argument("out", help="the result file to write")
    parser.add_argument("--verbose", action="store_true", help="print each stage's energy")
    for o in OPTIONS:
        parser.add_argument("--" + o["snake_name"].replace("_", "-"), dest=o["snake_name"],
                            type=_value, nargs=o["count"] if o["count"] > 1 else None,
                            metavar="V" if o["count"] == 1 else ("W", "H"),
                            help="%s (default %s; %s)" % (o["help"], o["default"], o["rule"]))
    args = parser.parse_args(argv)
    options = {o["snake_name"]: getattr(args, o["snake_name"]) for o in OPTIONS
               if getattr(args, o["snake_name"]) is not None}

    def report(stage, round_, energy, tracks, moves):
        print("mttk-track: %-9s round %d: %d tracks, %d moves, E %.10g"
              % (stage, round_, tracks, moves, energy), file=sys.stderr)

    start = time.perf_counter()
    try:
        t = track(args.det, args.out, progress=report if args.verbose else None, **options)
    except (ValueError, TypeError, OSError) as e:
        print("mttk-track: %s" % e, file=sys.stderr)
        return 1
    for note in t.notes:
        print("mttk-track: %s: %s" % (args.det, note), file=sys.stderr)
    print("mttk-track: %s: %d tracks, %d boxes in %.3f s -> %s"
          % (args.det, len(t.spans), len(t.rows), time.perf_counter() - start, args.out),
          file=sys.stderr)
    return 0


class _Module(types.ModuleType):
    """This module, callable: mttk.track(det, ...) is mttk.track.track(det, ...)."""

    def __call__(self, det, result=None, progress=None, **options):
        return track(det, result, progress, **options)


sys.modules[__name__].__class__ = _Module

if __name__ == "__main__":
    sys.exit(main())
