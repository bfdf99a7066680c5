#!/usr/bin/env python3
"""mttk's evaluation side by side with TrackEval, end to end, in one run.

On the benchmark-scale folder (gen_mot_folder.py: 7 sequences of 1,000
frames with 30 people; IoU 0.5; HOTA, CLEAR and Identity; the table
written), each timing the best of --repeats:

- from the shell: `python3 -m mttk.eval GT RES --csv` as a whole process,
  start-up included, beside TrackEval's Evaluator as a whole process
  (python3, import, evaluate); wall time, and the CPU time of the same
  runs (both count the sequences one after another);
- inside a running Octave: evaluate_mot_files (files read, evaluated, CSV
  written) timed with tic/toc, beside TrackEval's evaluate() call inside a
  running Python (its import excluded);
- the floor: the files' bytes read into memory (Python, open().read()),
  and the files read and parsed by the kernel's reader alone (mttk.read_mot,
  the freed memory kept from file to file as the evaluation keeps it).

TrackEval is a peer, not part of mttk: give its checkout with --trackeval
(make bench TRACKEVAL=/path). Its MOT15 layout is made of links to the
generated files under BUILD/bench/trackeval; np.float and np.int, which it
still uses and current numpy no longer has, are put back before it is
imported. The combined HOTA, MOTA and IDF1 of both are printed beside the
timings as a check that the same work was done.

Usage: bench_trackeval.py --trackeval PATH --build BUILD --scenes SCENES
       --out RESULTS.md [--repeats N]
"""
import argparse
import os
import resource
import shutil
import subprocess
import sys
import time
from pathlib import Path

from bench_python import ROOT, folder

# TrackEval in a child process: argv = checkout, gt folder, trackers folder,
# seqmap folder, repeats, mode ("process": one evaluation, nothing printed;
# "inside": the best time of evaluate() over the repeats, and the combined
# scores).
TRACKEVAL_CHILD = r"""
import sys, time
import numpy as np
for name, kind in (("float", float), ("int", int)):
    if not hasattr(np, name):
        setattr(np, name, kind)
checkout, gt, trackers, seqmaps, repeats, mode = sys.argv[1:]
sys.path.insert(0, checkout)
import trackeval
config = trackeval.Evaluator.get_default_eval_config()
config.update(USE_PARALLEL=False, PRINT_RESULTS=False, PRINT_CONFIG=False, TIME_PROGRESS=False,
              DISPLAY_LESS_PROGRESS=True, OUTPUT_SUMMARY=False, OUTPUT_DETAILED=False,
              PLOT_CURVES=False, OUTPUT_EMPTY_CLASSES=False)
data = trackeval.datasets.MotChallenge2DBox.get_default_dataset_config()
data.update(GT_FOLDER=gt, TRACKERS_FOLDER=trackers, SEQMAP_FOLDER=seqmaps, BENCHMARK="MOT15",
            SPLIT_TO_EVAL="train", TRACKERS_TO_EVAL=["mttk"], PRINT_CONFIG=False,
            OUTPUT_FOLDER=trackers)
metrics = [trackeval.metrics.HOTA(), trackeval.metrics.CLEAR({"THRESHOLD": 0.5, "PRINT_CONFIG": False}),
           trackeval.metrics.Identity({"THRESHOLD": 0.5, "PRINT_CONFIG": False})]
best = float("inf")
for _ in range(int(repeats) if mode == "inside" else 1):
    evaluator = trackeval.Evaluator(config)
    start = time.perf_counter()
    res, _ = evaluator.evaluate([trackeval.datasets.MotChallenge2DBox(data)], metrics)
    best = min(best, time.perf_counter() - start)
if mode == "inside":
    c = res["MotChallenge2DBox"]["mttk"]["COMBINED_SEQ"]["pedestrian"]
    print(best, 100 * c["HOTA"]["HOTA"].mean(), 100 * c["CLEAR"]["MOTA"], 100 * c["Identity"]["IDF1"])
"""

# The floor, in a child process: argv = gt folder, results folder, repeats.
FLOOR_CHILD = r"""
import sys, time
from pathlib import Path
import mttk
gt, res, repeats = Path(sys.argv[1]), Path(sys.argv[2]), int(sys.argv[3])
files = sorted(gt.glob("*/gt/gt.txt")) + sorted(res.glob("*.txt"))
def best(f):
    t = float("inf")
    for _ in range(repeats):
        s = time.perf_counter(); f(); t = min(t, time.perf_counter() - s)
    return t
size = sum(p.stat().st_size for p in files)
def read():
    for p in files:
        with open(p, "rb") as f:
            f.read()
# Parsed as the evaluation reads: the memory one file frees kept for the next.
mttk._mttk.keep_freed_heap(True)
print(size, best(read), best(lambda: [mttk.read_mot(p) for p in files]))
"""


def best_run(cmd, env, repeats):
    """The best wall time of `repeats` runs of cmd, and the CPU time (user
    and system, its threads and children included) of that run."""
    best = (float("inf"), float("nan"))
    for _ in range(repeats):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        subprocess.run(cmd, env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wall = time.perf_counter() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime
        best = min(best, (wall, cpu))
    return best


def trackeval_layout(trackeval_dir, gt, res):
    """TrackEval's MOT15 train layout, of links to the generated files:
    gt/MOT15-train/<seq>/{gt/gt.txt, seqinfo.ini}, seqmaps/MOT15-train.txt
    and trackers/MOT15-train/mttk/data/<seq>.txt."""
    shutil.rmtree(trackeval_dir, ignore_errors=True)
    names = sorted(p.name for p in gt.iterdir() if (p / "gt" / "gt.txt").is_file())
    for name in names:
        seq = trackeval_dir / "gt" / "MOT15-train" / name
        (seq / "gt").mkdir(parents=True)
        (seq / "gt" / "gt.txt").symlink_to(gt / name / "gt" / "gt.txt")
        (seq / "seqinfo.ini").symlink_to(gt / name / "seqinfo.ini")
        data = trackeval_dir / "trackers" / "MOT15-train" / "mttk" / "data"
        data.mkdir(parents=True, exist_ok=True)
        (data / f"{name}.txt").symlink_to(res / f"{name}.txt")
    (trackeval_dir / "seqmaps").mkdir()
    (trackeval_dir / "seqmaps" / "MOT15-train.txt").write_text("name\n" + "\n".join(names) + "\n")
    return [str(trackeval_dir / d) for d in ("gt", "trackers", "seqmaps")]


def combined(csv_path):
    """HOTA, MOTA and IDF1 (percent) of the COMBINED row of mttk's CSV."""
    lines = Path(csv_path).read_text().splitlines()
    head = lines[0].split(",")
    row = next(line.split(",") for line in lines if line.startswith("COMBINED,"))
    return [100 * float(row[head.index(k)]) for k in ("HOTA", "MOTA", "IDF1")]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--trackeval", required=True)
    ap.add_argument("--build", required=True)
    ap.add_argument("--scenes", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--repeats", type=int, default=3)
    a = ap.parse_args()
    checkout = Path(a.trackeval).resolve()
    if not (checkout / "trackeval" / "__init__.py").is_file():
        print(f"bench_trackeval: {checkout} is not a TrackEval checkout (no trackeval/__init__.py)")
        return 2
    build = Path(a.build).resolve()
    work = build / "bench" / "trackeval"
    work.mkdir(parents=True, exist_ok=True)
    gt, res = folder(Path(a.scenes).resolve(), "motfolder", [])
    package = build / "python"
    env = dict(os.environ, PYTHONPATH=str(package))
    py = sys.executable
    te = trackeval_layout(work / "layout", gt, res)

    # From the shell: whole processes.
    csv = work / "python.csv"
    t_py, cpu_py = best_run([py, "-m", "mttk.eval", str(gt), str(res), "--quiet", "--csv", str(csv)],
                            env, a.repeats)
    ours = combined(csv)
    t_te, cpu_te = best_run([py, "-c", TRACKEVAL_CHILD, str(checkout), *te, "1", "process"], env,
                            a.repeats)

    # Inside a running interpreter: TrackEval's evaluate(), Octave's
    # evaluate_mot_files.
    out = subprocess.run([py, "-c", TRACKEVAL_CHILD, str(checkout), *te, str(a.repeats), "inside"],
                         env=env, check=True, capture_output=True, text=True).stdout.splitlines()[-1].split()
    t_te_inside, theirs = float(out[0]), [float(v) for v in out[1:4]]
    t_oct, same_csv = float("nan"), None
    plugins = ROOT / "utils" / "mex" / "bin"
    if shutil.which("octave-cli") and (plugins / "motevaluate.mex").exists():
        code = (f"addpath('{ROOT}/mex/bin', '{plugins}', '{ROOT}/toolkit'); best = Inf; "
                f"for k = 1:{a.repeats + 1}, t = tic; "
                f"evaluate_mot_files('{gt}', '{res}', 0.5, 'similarity', 'iou', 'display', false, 'csv', '{work}/octave.csv'); "
                "if k > 1, best = min(best, toc(t)); end, end, printf('%.6f\\n', best);")
        t_oct = float(subprocess.run(["octave-cli", "--norc", "--no-history", "--no-window-system",
                                      "--eval", code], env=env, check=True, capture_output=True,
                                     text=True).stdout.split()[-1])
        same_csv = (work / "octave.csv").read_text() == csv.read_text()

    # The floor.
    size, t_read, t_parse = subprocess.run([py, "-c", FLOOR_CHILD, str(gt), str(res), str(a.repeats)],
                                           env=env, check=True, capture_output=True,
                                           text=True).stdout.split()
    size, t_read, t_parse = int(size), float(t_read), float(t_parse)

    scores = lambda s: "HOTA %.3f, MOTA %.3f, IDF1 %.3f" % tuple(s)
    lines = ["", "## End to end beside TrackEval", "",
             f"The benchmark-scale folder (gen_mot_folder.py: 7 sequences x 1,000 frames x 30 people, "
             f"{size / 1e6:.1f} MB of text), IoU 0.5, HOTA + CLEAR + Identity; best of {a.repeats}; "
             f"TrackEval {checkout.name} in the same run (MOT15 layout of links, np.float/np.int "
             f"restored, nothing printed or written). Load average {os.getloadavg()[0]:.1f}.", "",
             "| front end | mttk (s) | TrackEval (s) | TrackEval / mttk |", "|---|---:|---:|---:|",
             f"| shell: `python3 -m mttk.eval --csv`, whole process / TrackEval's Evaluator, whole "
             f"process | {t_py:.3f} | {t_te:.3f} | {t_te / t_py:.1f}x |",
             f"| the same, CPU time (user + system) | {cpu_py:.3f} | {cpu_te:.3f} | {cpu_te / cpu_py:.1f}x |",
             f"| inside Octave: `evaluate_mot_files` (CSV written) / inside Python: TrackEval's "
             f"evaluate() | {t_oct:.3f} | {t_te_inside:.3f} | {t_te_inside / t_oct:.1f}x |", "",
             f"Same results: mttk {scores(ours)}; TrackEval {scores(theirs)}"
             + ("" if same_csv is None else f"; Octave's CSV {'equals' if same_csv else 'DIFFERS from'} "
                "Python's") + ".", "",
             f"The floor: reading the {len(list(gt.glob('*/gt/gt.txt'))) * 2} files' bytes takes "
             f"{t_read * 1e3:.0f} ms (Python, warm cache); the kernel's reader reads and parses them in "
             f"{t_parse * 1e3:.0f} ms. The shell's whole run is {t_py / t_parse:.1f}x the reading and "
             f"parsing alone, Octave's {t_oct / t_parse:.1f}x."]
    text = "\n".join(lines) + "\n"
    print(text)
    with open(a.out, "a", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
