"""The tracking engine's speed beside SORT's, per sequence, in one run.

    python3 bench/bench_sort.py MOT SORT OUTDIR TABLE [--repeat 3]

MOT is a benchmark folder (<seq>/det/det.txt or <seq>/det.txt, with
seqinfo.ini), SORT the folder of a checkout of SORT (its sort.py). For each
sequence, both run in this process, one after the other, a whole run each:

- the engine: mttk.track(DET, RESULT), reading, tracking and writing;
- SORT: its script's loop, as sort.py's main runs it (np.loadtxt of the
  detection file, Sort.update frame by frame, each frame's boxes written
  with its print format), its defaults (max_age 1, min_hits 3, IoU 0.3).

Times are wall clock and CPU time, the best of --repeat runs each, the
two trackers in turn (the machine may be shared; the best run is the one
least disturbed); frames are seqLength from
seqinfo.ini, else the largest frame number. The table (Markdown) gives
frames per second and the engine's speed as a multiple of SORT's. Result
files go to OUTDIR/engine/<seq>.txt and OUTDIR/sort/<seq>.txt.

SORT imports matplotlib, scikit-image and filterpy at the top of sort.py.
The first two only draw (--display, never used here) and are given empty
modules; filterpy's KalmanFilter, which Debian does not package, is
bench/filterpy_kalman_shim.py unless filterpy itself is importable. SORT
uses lap when it is there and SciPy's linear_sum_assignment otherwise.
"""
import argparse
import importlib.util
import os
import sys
import time
import types

import numpy as np

import mttk
from mttk.track import find_sequences

HERE = os.path.dirname(os.path.abspath(__file__))


def load_sort(folder):
    """sort.py from folder, with empty modules for its drawing imports and
    the KalmanFilter shim when filterpy is missing."""
    for name in ("matplotlib", "matplotlib.pyplot", "matplotlib.patches", "skimage", "skimage.io"):
        sys.modules[name] = types.ModuleType(name)
    sys.modules["matplotlib"].use = lambda *_: None
    sys.modules["skimage"].io = sys.modules["skimage.io"]
    if importlib.util.find_spec("filterpy") is None:
        sys.path.insert(0, HERE)
        import filterpy_kalman_shim
        sys.modules["filterpy"] = types.ModuleType("filterpy")
        sys.modules["filterpy.kalman"] = filterpy_kalman_shim
    found = importlib.util.spec_from_file_location("sort", os.path.join(folder, "sort.py"))
    if found is None:
        raise SystemExit("bench_sort: no sort.py in %s" % folder)
    sort = importlib.util.module_from_spec(found)
    found.loader.exec_module(sort)
    return sort


def run_sort(sort, det, result):
    """SORT's script on one detection file, as its main loop runs it."""
    sort.KalmanBoxTracker.count = 0  # ids from 1 in each file, as a fresh run of the script gives
    mot_tracker = sort.Sort(max_age=1, min_hits=3, iou_threshold=0.3)
    seq_dets = np.loadtxt(det, delimiter=',')
    with open(result, 'w') as out_file:
        for frame in range(int(seq_dets[:, 0].max())):
            frame += 1
            dets = seq_dets[seq_dets[:, 0] == frame, 2:7]
            dets[:, 2:4] += dets[:, 0:2]
            trackers = mot_tracker.update(dets)
            for d in trackers:
                print('%d,%d,%.2f,%.2f,%.2f,%.2f,1,-1,-1,-1' % (frame, d[4], d[0], d[1], d[2] - d[0], d[3] - d[1]),
                      file=out_file)


def frames_of(det):
    for ini in (os.path.join(os.path.dirname(det), "seqinfo.ini"),
                os.path.join(os.path.dirname(os.path.dirname(det)), "seqinfo.ini")):
        if os.path.isfile(ini):
            length = mttk._mttk.read_seqinfo(ini)["seqLength"]
            if length > 0:
                return int(length)
    return int(mttk.read_mot(det)[:, 0].max())


def timed(run):
    """(wall, CPU) seconds of one call of run."""
    wall, cpu = time.perf_counter(), time.process_time()
    run()
    return time.perf_counter() - wall, time.process_time() - cpu


def side_by_side(engine, peer, repeat):
    """The best wall and CPU times of each, the two run in turn so that a
    busy spell of the machine falls on both alike."""
    runs = [(timed(engine), timed(peer)) for _ in range(repeat)]
    return [min(r[k][m] for r in runs) for k in (0, 1) for m in (0, 1)]


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("mot")
    p.add_argument("sort")
    p.add_argument("outdir")
    p.add_argument("table")
    p.add_argument("--repeat", type=int, default=5)
    args = p.parse_args(argv)
    sort = load_sort(args.sort)
    for sub in ("engine", "sort"):
        os.makedirs(os.path.join(args.outdir, sub), exist_ok=True)
    rows = []
    for name, det in find_sequences(args.mot):
        frames = frames_of(det)
        mine = os.path.join(args.outdir, "engine", name + ".txt")
        theirs = os.path.join(args.outdir, "sort", name + ".txt")
        wall, cpu, peer_wall, peer_cpu = side_by_side(lambda: mttk.track(det, mine),
                                                      lambda: run_sort(sort, det, theirs), args.repeat)
        rows.append((name, frames, frames / wall, frames / peer_wall, peer_wall / wall,
                     frames / max(cpu, 1e-9), frames / max(peer_cpu, 1e-9), peer_cpu / max(cpu, 1e-9)))
        print("%-16s %5d frames  engine %8.0f fps  SORT %6.0f fps  %5.1f x SORT  (CPU: %8.0f, %6.0f, %5.1f x)"
              % rows[-1], flush=True)
    with open(args.table, "w") as f:
        f.write("# The tracking engine beside SORT\n\n")
        f.write("A whole run in this process, read, track and write, the best of %d each, the two in "
                "turn: the engine as mttk.track(DET, RESULT) with its defaults; SORT as its script's "
                "loop (np.loadtxt, Sort.update a frame, its print to the result file) with its "
                "defaults. Frames per second on the wall clock and on the process's CPU time (the "
                "fairer measure on a shared machine); ratio = the engine's speed / SORT's.\n\n"
                % args.repeat)
        f.write("| sequence | frames | engine fps | SORT fps | engine / SORT | engine fps (CPU) "
                "| SORT fps (CPU) | engine / SORT (CPU) |\n|---|---|---|---|---|---|---|---|\n")
        for r in rows:
            f.write("| %s | %d | %.0f | %.0f | %.1f | %.0f | %.0f | %.1f |\n" % r)
        for label, k in (("wall clock", 4), ("CPU time", 7)):
            ratios = [r[k] for r in rows]
            f.write("\nRatio on the %s: lowest %.1f, highest %.1f." % (label, min(ratios), max(ratios)))
        f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
