"""Tracking: a MOT detection file to a MOT result file of boxes, or a
benchmark folder of sequences to a folder of result files.

    python3 -m mttk.track DET OUT [--frame-rate 25] [--image-size W H] ...
    python3 -m mttk.track FOLDER OUT [--workers N | --scheduler ADDRESS] ...

DET is a MOT detection file and OUT the result file. FOLDER holds one
folder a sequence, in either of the benchmark's layouts:

    FOLDER/<seq>/det/det.txt  with FOLDER/<seq>/seqinfo.ini
    FOLDER/<seq>/det.txt      with FOLDER/<seq>/seqinfo.ini

and OUT is a folder (made when missing) that gets OUT/<seq>.txt for each,
with a line on stderr as each sequence is done. --workers N tracks the
sequences on a local Dask cluster of N processes, --scheduler ADDRESS on a
running one; each task reads its detection file and writes its result file
itself (only names travel), and the files equal a serial run's byte for
byte. A sequence that cannot be tracked (a malformed line: its file and
line are named) leaves no result file and does not stop the others; the
exit status is then 1. A folder with no sequences, or an OUT that is a
file, is refused before any sequence is tracked, and so is a bad option.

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
import re
import sys
import textwrap
import time
import types
from dataclasses import dataclass
from typing import Tuple

import numpy as np

from mttk import _mttk

__all__ = ["Tracks", "track", "track_folder", "find_sequences", "OPTIONS", "main"]

# Where a sequence folder keeps its detections, in the order looked for.
LAYOUTS = (os.path.join("det", "det.txt"), "det.txt")

# The engine's option table: one dict an option (name, snake_name, count,
# optional, default, rule, help).
OPTIONS = tuple(_mttk.track_options())


def _spelled(text, flags=False):
    """text of the option table, each option's name (the table spells them as
    MATLAB does: StartScore) as Python's keyword (start_score) or, with flags,
    as the shell's flag (--start-score)."""
    for o in OPTIONS:
        name = "--" + o["snake_name"].replace("_", "-") if flags else o["snake_name"]
        text = re.sub(r"\b%s\b" % o["name"], name, text)
    return text


@dataclass(frozen=True)
class Tracks:
    """What track returns. rows is the result file, one row a line:
    frame, id, left, top, width, height, conf, -1, -1, -1 (frame by frame,
    ids ascending within a frame); spans[i] is the first and last frame of
    the track with id i + 1 (ids numbered by first frame, then last frame).
    The energies are the tracker's after linking and at the end; noise and
    motion the scatter and acceleration it estimated, detection_scale and
    dynamic the weights it used; notes what it decided without failing.
    Every array holds rows of boxes or tracks, never a row per frame, so a
    file whose frame numbers run to 1e8 or 2^31-1 costs what its lines do
    (trackmot's frame-by-track matrices switch to a row per frame that a
    track spans for such files; see its help)."""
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
    the option (as you spelled it; options you did not give in snake_case)
    and value; an unknown option, or a value that is not a number, a bool, a
    pair of numbers or None, a TypeError; a file that cannot be read or
    written an OSError.
    """
    return _track(det, result, progress, options)


def _track(det, result, progress, options, flags=False):
    """track, its messages naming the options as the shell's flags
    (--max-gap) with flags, else as the caller typed them."""
    if isinstance(det, (str, bytes, os.PathLike)):
        det = os.fsdecode(det)
    result = "" if result is None else os.fsdecode(result)
    r = _mttk.track(det, result, options, progress, flags)
    r["notes"] = tuple(r["notes"])
    return Tracks(**r)


def find_sequences(folder):
    """[(name, det)] for the sequences of a benchmark folder, by name: each
    folder of `folder` that holds det/det.txt or det.txt (in that order).
    Whatever stands under that name counts, a folder, a FIFO or a broken
    link too, so that tracking it fails naming it as the file given alone
    would, rather than the sequence being passed over unseen. A folder
    with none, or one that is itself a sequence, is a ValueError saying
    which layouts were looked for; one that is not there an OSError."""
    folder = os.fsdecode(folder)
    for layout in LAYOUTS:
        if os.path.lexists(os.path.join(folder, layout)):
            raise ValueError("%s is one sequence (it holds %s): give its detection file, or the "
                             "folder that holds it with the others" % (folder, layout))
    found = []
    for name in sorted(os.listdir(folder)):
        for layout in LAYOUTS:
            det = os.path.join(folder, name, layout)
            if os.path.lexists(det):
                found.append((name, det))
                break
    if not found:
        raise ValueError("%s holds no sequences: need %s or %s" % (
            folder, os.path.join("<seq>", LAYOUTS[0]), os.path.join("<seq>", LAYOUTS[1])))
    return found


@dataclass(frozen=True)
class Tracked:
    """One sequence of a folder, as track_folder reports it: its result
    file, tracks, boxes and seconds, the engine's notes, and error, the
    message when it could not be tracked ('' when it was)."""
    name: str
    result: str
    tracks: int = 0
    boxes: int = 0
    seconds: float = 0.0
    notes: Tuple[str, ...] = ()
    error: str = ""


def track_sequence(name, det, result, options, flags=False):
    """The task of one sequence: tracks det into result and reports it as
    Tracked (flags: messages name options as the shell's flags). A file or
    line the engine refuses is reported, not raised, and a result file left
    from an earlier run is removed, so that OUT never holds a file this run
    did not write for a sequence."""
    start = time.perf_counter()
    try:
        t = _track(det, result, None, options, flags)
    except (ValueError, TypeError, OSError) as e:
        if os.path.isfile(result):
            os.remove(result)
        return Tracked(name, result, error=str(e))
    return Tracked(name, result, len(t.spans), len(t.rows), time.perf_counter() - start, t.notes)


def _folder_jobs(folder, out, options, flags=False):
    """[(name, det, result)] for track_folder, after refusing what would fail
    every sequence: no sequences, an out that is a file, bad options (the
    engine checks them on no detections at all). Makes the folder out."""
    sequences = find_sequences(folder)
    out = os.fsdecode(out)
    if os.path.exists(out) and not os.path.isdir(out):
        raise OSError("%s is a file; the results of a folder of sequences need a folder" % out)
    _track(np.zeros((0, 6)), None, None, dict(dict(frame_rate=25, image_size=(640, 480)), **options),
           flags)
    os.makedirs(out, exist_ok=True)
    return [(name, det, os.path.join(out, name + ".txt")) for name, det in sequences]


def track_folder(folder, out, client=None, progress=None, *, _flags=False, **options):
    """Tracks every sequence of a benchmark folder (see find_sequences) into
    out/<seq>.txt and returns {seq: Tracked}, by name. With a Dask client,
    each sequence is one task that reads and writes its files where it runs
    (folder and out must be seen alike there); the files are a serial run's
    byte for byte. progress(done, total, tracked) is called as each
    sequence finishes. A sequence that fails has its message in
    Tracked.error and no result file; the others are still written. A
    folder with no sequences, an out that is a file and bad options are
    refused (ValueError, OSError, TypeError) before anything is tracked.
    (_flags: messages name options as the shell's flags, for the shell.)"""
    jobs = _folder_jobs(folder, out, options, _flags)
    done = {}

    def finished(t):
        done[t.name] = t
        if progress:
            progress(len(done), len(jobs), t)

    if client is None:
        for job in jobs:
            finished(track_sequence(*job, options, _flags))
    else:
        from distributed import as_completed
        futures = [client.submit(track_sequence, *job, options, _flags, pure=False) for job in jobs]
        for future in as_completed(futures):
            finished(future.result())
    return {name: done[name] for name, _, _ in jobs}


def _options_help():
    lines = ["", "Options (keyword arguments, any case; MATLAB's names work too):", ""]
    for o in OPTIONS:
        lines.append(_spelled("    %s: %s. Default %s; %s." % (o["snake_name"], o["help"],
                                                                o["default"], o["rule"])))
    return "\n".join(lines)


track.__doc__ += _options_help()


def _value(text):
    """A command-line option value: true/false, empty (None: the engine takes
    it as "not given" where an option may be, and refuses it elsewhere, as
    from Python and Octave), or a number."""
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


# An option left off the command line (None is an option given empty).
_NOT_GIVEN = object()

# A negative number as float() reads it: -1e-3, -.5, -inf, -nan.
_NEGATIVE_NUMBER = re.compile(r"^-(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$|^-(inf|infinity|nan)$",
                              re.IGNORECASE)


class _HelpFormatter(argparse.RawDescriptionHelpFormatter):
    """The options' help wrapped between words only, so that a flag such as
    --start-score named in it stays whole."""

    def _split_lines(self, text, width):
        return textwrap.wrap(" ".join(text.split()), width, break_on_hyphens=False)


def main(argv=None):
    parser = argparse.ArgumentParser(
        prog="mttk-track", description=__doc__.split("\n\n")[0],
        epilog=__doc__.split("\n\n", 2)[2], formatter_class=_HelpFormatter)
    parser.add_argument("det", metavar="DET",
                        help="a MOT detection file, or FOLDER, a folder of sequences")
    parser.add_argument("out", metavar="OUT",
                        help="the result file to write, or the folder of result files")
    parser.add_argument("--verbose", action="store_true", help="print each stage's energy")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--workers", type=int, metavar="N",
                       help="track a folder's sequences on a local Dask cluster of N processes")
    where.add_argument("--scheduler", metavar="ADDRESS",
                       help="track a folder's sequences on the Dask cluster at ADDRESS")
    for o in OPTIONS:
        parser.add_argument("--" + o["snake_name"].replace("_", "-"), dest=o["snake_name"],
                            type=_value, nargs=o["count"] if o["count"] > 1 else None,
                            default=_NOT_GIVEN, metavar="V" if o["count"] == 1 else ("W", "H"),
                            help=_spelled("%s (default %s; %s)" % (o["help"], o["default"],
                                                                   o["rule"]), flags=True))
    # argparse takes only -2 and -2.5 for negative numbers, and any other
    # word that starts with '-' for an option: --score-floor -1e-3 or
    # --start-score -inf would be refused as a missing value.
    parser._negative_number_matcher = _NEGATIVE_NUMBER
    args = parser.parse_args(argv)
    if args.workers is not None and args.workers < 1:
        parser.error("--workers is %d; need 1 or more" % args.workers)
    options = {}
    for o in OPTIONS:
        value = getattr(args, o["snake_name"])
        if isinstance(value, list) and all(v is None for v in value):
            value = None  # --image-size "" "": the pair given empty
        if value is not _NOT_GIVEN:
            options[o["snake_name"]] = value
    if os.path.isdir(args.det):
        return _main_folder(args, options)
    if args.workers or args.scheduler:
        parser.error("--workers and --scheduler track a folder of sequences; %s is not a folder"
                     % args.det)

    def report(stage, round_, energy, tracks, moves):
        print("mttk-track: %-9s round %d: %d tracks, %d moves, E %.10g"
              % (stage, round_, tracks, moves, energy), file=sys.stderr)

    start = time.perf_counter()
    try:
        t = _track(args.det, args.out, report if args.verbose else None, options, flags=True)
    except (ValueError, TypeError, OSError) as e:
        print("mttk-track: %s" % e, file=sys.stderr)
        return 1
    for note in t.notes:
        print("mttk-track: %s: %s" % (args.det, note), file=sys.stderr)
    print("mttk-track: %s: %d tracks, %d boxes in %.3f s -> %s"
          % (args.det, len(t.spans), len(t.rows), time.perf_counter() - start, args.out),
          file=sys.stderr)
    return 0


def _main_folder(args, options):
    """The shell's folder mode: a line on stderr a sequence, exit status 1
    when any sequence or the folder itself failed."""
    from mttk.eval import _client

    def report(done, total, t):
        if t.error:
            line = "FAILED: %s" % t.error
        else:
            line = "%d tracks, %d boxes in %.3f s -> %s" % (t.tracks, t.boxes, t.seconds, t.result)
        print("mttk-track: [%d/%d] %s: %s" % (done, total, t.name, line), file=sys.stderr, flush=True)
        for note in t.notes:
            print("mttk-track: %s: %s" % (t.name, note), file=sys.stderr)

    try:
        _folder_jobs(args.det, args.out, options, flags=True)
        client, closing = _client(args) if args.workers or args.scheduler else (None, [])
        try:
            results = track_folder(args.det, args.out, client, report, _flags=True, **options)
        finally:
            for c in closing:
                c.close()
    except (ValueError, TypeError, OSError) as e:
        print("mttk-track: %s" % e, file=sys.stderr)
        return 1
    failed = [t.name for t in results.values() if t.error]
    if failed:
        print("mttk-track: %d of %d sequences failed: %s" % (len(failed), len(results), ", ".join(failed)),
              file=sys.stderr)
        return 1
    return 0


class _Module(types.ModuleType):
    """This module, callable: mttk.track(det, ...) is mttk.track.track(det, ...)."""

    def __call__(self, det, result=None, progress=None, **options):
        return track(det, result, progress, **options)


sys.modules[__name__].__class__ = _Module

if __name__ == "__main__":
    # Run as the package's module, so that Dask workers find the tasks by name.
    from mttk.track import main as _package_main
    sys.exit(_package_main())
