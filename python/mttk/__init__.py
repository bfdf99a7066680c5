"""mttk: the evaluation and assignment kernels of the mttk toolkit, for numpy.

Tracks are arrays of shape (frames, targets): ``x[t, i]`` is the x coordinate
of target i in frame t, float64 and C-contiguous (numpy's default). A target
is absent from a frame where its x is 0 (NaN counts as present). This is the
memory order the kernels read (the targets of one frame side by side), so the
arrays are used in place, never copied; it is the transpose of the Octave
plug-ins' Ng-by-Fg shape over the same bytes. Arrays of another dtype or
layout are refused with a TypeError naming the argument, so that no copy is
made behind the caller's back: ``numpy.ascontiguousarray(a, dtype=float)``
converts, and ``numpy.ascontiguousarray(a.T)`` turns a (targets, frames)
array around.

Indices in the results are 0-based, with -1 for none (the plug-ins count
from 1, with 0 for none). Every kernel runs with the GIL released.

``evaluate(gt, results, ...)`` scores benchmark folders of one or several
trackers and returns the table's rows as plain Python data (see
mttk.eval.evaluate); ``python3 -m mttk.eval`` (mttk-eval) does the same
from the shell.
"""
from __future__ import annotations

import os

from mttk import _mttk

# numpy is imported where it is used, not here: the folder evaluation
# (python3 -m mttk.eval) reads, counts and combines without it, and
# importing it would be most of the command's start-up.

__version__ = _mttk.__version__

__all__ = ["evaluate", "ClearMot", "Identity", "Assignment", "Hota", "trackaudit", "idaudit", "assignpairs",
           "hotaudit", "read_mot", "parse_mot", "write_mot", "track"]


# The result types (mttk.results), imported when first asked for: the
# folder evaluation never needs them, nor dataclasses behind them.
_RESULTS = ("ClearMot", "Identity", "Assignment", "Hota")


def __getattr__(name):
    """mttk.evaluate (from mttk.eval) and mttk.track, the tracker (a callable
    module: mttk.track(det, result, **options)), are imported when first
    asked for, so that python3 -m mttk.eval and python3 -m mttk.track run
    their module as the main module without a second copy; so are the
    result types."""
    if name == "evaluate":
        from mttk.eval import evaluate
        return evaluate
    if name == "track":
        import importlib
        return importlib.import_module("mttk.track")
    if name in _RESULTS:
        from mttk import results
        return getattr(results, name)
    raise AttributeError(f"module 'mttk' has no attribute {name!r}")


def _indices(one_based):
    """1-based float indices with 0 for none, as the kernels write them, to
    0-based integers with -1 for none."""
    import numpy as np

    return np.asarray(one_based).astype(np.intp) - 1


def trackaudit(xgt, ygt, xres, yres, td, per_frame=True):
    """CLEAR MOT evaluation of a result (xres, yres of shape (F, Nr)) against
    ground truth (xgt, ygt of shape (Fg, Ng), Fg >= F) with distance
    threshold td >= 0, the same matching and numbers as the trackaudit
    plug-in: per frame, the pairs of the frame before are kept while within
    td, then the closest remaining pair within td is made, again and again.
    With per_frame=False the per-frame arrays are not made."""
    r = _mttk.trackaudit(xgt, ygt, xres, yres, td, per_frame)
    if per_frame:
        r["correspondences"] = _indices(r["correspondences"])
        r["false_positive_ids"] = _indices(r["false_positive_ids"])
    from mttk.results import ClearMot
    return ClearMot(**r)


def idaudit(xgt, ygt, xres, yres, td):
    """Identity metrics IDF1, IDP, IDR (and their counts) from the best
    one-to-one assignment of result tracks to ground-truth tracks, a frame
    counting for a pair when both are present and at most td apart; tracks
    as for trackaudit."""
    r = _mttk.idaudit(xgt, ygt, xres, yres, td)
    r["match"] = _indices(r["match"])
    from mttk.results import Identity
    return Identity(**r)


def assignpairs(cost, unmatched, goal="min"):
    """The exact optimal one-to-one pairing of the rows and columns of
    cost (float64, C-contiguous), where leaving a row or a column unpaired
    costs `unmatched`; goal "min" or "max". An entry of inf (with "min") or
    -inf (with "max") is a pair that cannot be chosen."""
    from mttk.results import Assignment
    return Assignment(**_mttk.assignpairs(cost, unmatched, goal))


def hotaudit(xgt, ygt, xres, yres, td):
    """HOTA of point tracks (as for trackaudit): a ground-truth point and a
    result point d apart have similarity max(0, 1 - d/(2 td)), the same
    numbers as the hotaudit plug-in."""
    from mttk.results import Hota
    return Hota(**_mttk.hotaudit(xgt, ygt, xres, yres, td))


def read_mot(path):
    """A file in the MOT benchmark's text format (6 to 10 numbers a line,
    frame, id, left, top, width, height, conf, x, y, z; commas or white
    space between them) as a (rows, fields) float64 array; fields a line
    lacks are NaN. A bad line is a ValueError naming the file and the line;
    a file that cannot be read (missing, a folder, a FIFO or a device, which
    are refused before they are opened) is an OSError naming it."""
    return _mttk.read_mot(os.fspath(path))


def parse_mot(text, name="text"):
    """MOT text (str) as read_mot reads a file; name names it in errors."""
    return _mttk.parse_mot(text, name)


def write_mot(boxes, path=None):
    """Result boxes, an (n, 6) or (n, 7) float64 array of frame, id, left,
    top, width, height[, conf], as MOT result text (conf 1 where not given),
    or, with a path, written to that file (returns None). The rule is
    writemot's and read_mot's: frames whole numbers from 1 to 2^31-1, ids
    whole numbers below 2^53 in magnitude, every value finite, width and
    height >= 0; a row that breaks it is a ValueError naming the row and the
    value. A file that cannot be opened, written or closed (a full disk
    included) is an OSError."""
    return _mttk.write_mot(boxes, None if path is None else os.fsdecode(path))
