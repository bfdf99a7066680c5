#!/usr/bin/env python3
"""Timings of the Python package, appended to the benchmark table:

1. `python -m mttk.eval` end to end on the benchmark-scale folder
   SCENES/motfolder (scripts/make-scenes.sh writes it with
   gen_mot_folder.py: 7 sequences of 1,000 frames with 30 people), beside the
   toolkit's evaluate_mot_files in octave-cli on the same folder (both whole
   runs, start-up included; the two CSV files must match);
2. a Dask run with a local cluster of two worker processes over 120 small
   sequences (gen_mot_folder.py, written once into SCENES/motmany-*), beside
   the serial run (the CSV files must match);
3. the peak memory (ru_maxrss) of trackaudit, idaudit and hotaudit on the
   200-person point scene (bench/gen_scene.py), each in a fresh process,
   beside a process that only imports numpy and mttk.

Each timing is the best of --repeats runs: the machine is shared.

Usage: bench_python.py --build BUILD --scenes SCENES --out RESULTS.md
"""
import argparse
import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
# The Dask comparison: many small sequences.
MANY = ["--sequences", "120", "--frames", "400", "--boxes", "20", "--seed", "2"]

MEMORY_CHILD = r"""
import gc, resource, sys
import numpy as np
import mttk
peak = lambda: resource.getrusage(resource.RUSAGE_SELF).ru_maxrss  # KiB
what = sys.argv[1]
def load(path):
    # frame,id,x,y as (frames, targets) arrays; x shifted by 1000 so that
    # x = 0 (absent) never stands for a real position.
    d = np.loadtxt(path, delimiter=",", skiprows=1)
    frames = d[:, 0].astype(np.intp) - 1
    ids, target = np.unique(d[:, 1], return_inverse=True)
    x = np.zeros((frames.max() + 1, len(ids)))
    y = np.zeros_like(x)
    x[frames, target] = d[:, 2] + 1000
    y[frames, target] = d[:, 3]
    return x, y
if what == "import":
    print(peak())
    sys.exit()
xg, yg = load(sys.argv[2] + "/gt.csv")
xr, yr = load(sys.argv[2] + "/res.csv")
gc.collect()
loading = peak()
# Linux: restart the peak from the memory in use now (the tracks), so
# that what the kernel takes shows above it.
with open("/proc/self/clear_refs", "w") as f:
    f.write("5")
before = peak()
if what == "trackaudit":
    mttk.trackaudit(xg, yg, xr, yr, 1.0, per_frame=False)
elif what == "idaudit":
    mttk.idaudit(xg, yg, xr, yr, 1.0)
else:
    mttk.hotaudit(xg, yg, xr, yr, 1.0)
after = peak()
tracks = sum(a.nbytes for a in (xg, yg, xr, yr)) // 1024
print(max(loading, after), tracks, before, after, xg.shape[1], xr.shape[1], xg.shape[0])
"""


DASK_UP_CHILD = r"""
import sys, time
from distributed import Client, LocalCluster
from mttk import eval as e
gt, res, repeats = sys.argv[1], sys.argv[2], int(sys.argv[3])
seqs = e.find_sequences(gt, res)
opts = e.Options("bottom", 30.0)
def best(f):
    t = float("inf")
    for _ in range(repeats):
        s = time.perf_counter(); out = f(); t = min(t, time.perf_counter() - s)
    return t, out
if __name__ == "__main__":
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as c, \
            Client(c) as client:
        ts, serial = best(lambda: e.metrics_rows(e.count_all(seqs, opts)))
        td, spread = best(lambda: e.metrics_rows(e.count_all(seqs, opts, client, len(seqs) // 8)))
    print(ts, td, repr(serial) == repr(spread))
"""


def best_time(cmd, env, repeats, cwd=None):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        subprocess.run(cmd, env=env, cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        best = min(best, time.perf_counter() - start)
    return best


def folder(scenes, name, args):
    """SCENES/name/gt and SCENES/name/res, written once by gen_mot_folder.py."""
    out = scenes / name
    if not (out / "res").is_dir():
        shutil.rmtree(out, ignore_errors=True)
        subprocess.run([sys.executable, str(ROOT / "bench" / "gen_mot_folder.py"), "--out", str(out)] + args,
                       check=True)
    return out / "gt", out / "res"


def boxes(gt):
    return sum(sum(1 for _ in open(p)) for p in Path(gt).glob("*/gt/gt.txt"))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--scenes", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--repeats", type=int, default=3)
    a = ap.parse_args()
    build = Path(a.build).resolve()
    scenes = Path(a.scenes).resolve()
    work = build / "bench" / "python"
    work.mkdir(parents=True, exist_ok=True)
    package = build / "python"
    if not list((package / "mttk").glob("_mttk*")):
        print("bench_python: no Python package in the build (MTTK_PYTHON off); skipped")
        return 0
    env = dict(os.environ, PYTHONPATH=str(package))
    py = sys.executable
    lines = ["", "## Python package", "",
             f"Python {sys.version.split()[0]}; best of {a.repeats} runs; whole processes, start-up included.",
             ""]

    # 1. Folder evaluation, Python beside Octave.
    gt, res = folder(scenes, "motfolder", [])
    n = boxes(gt)
    sequences = len(list(gt.glob("*/gt/gt.txt")))
    lines += ["| run | scene | Python (s) | Octave (s) | Octave / Python |", "|---|---|---:|---:|---:|"]
    for label, py_args, oct_args in [("IoU 0.5", ["--iou", "0.5"], "0.5, 'similarity', 'iou'"),
                                     ("points, td 30", ["--distance", "30"], "30")]:
        t_py = best_time([py, "-m", "mttk.eval", str(gt), str(res), "--quiet", "--csv",
                          str(work / "python.csv")] + py_args, env, a.repeats)
        t_oct = float("nan")
        plugins = ROOT / "utils" / "mex" / "bin"
        if shutil.which("octave-cli") and (plugins / "motevaluate.mex").exists():
            code = (f"addpath('{ROOT}/mex/bin', '{plugins}', '{ROOT}/toolkit'); "
                    f"evaluate_mot_files('{gt}', '{res}', {oct_args}, 'display', false, "
                    f"'csv', '{work}/octave.csv');")
            t_oct = best_time(["octave-cli", "--norc", "--no-history", "--no-window-system", "--eval", code],
                              env, a.repeats)
            same = (work / "python.csv").read_text() == (work / "octave.csv").read_text()
            label += "" if same else " (CSV files DIFFER)"
        lines.append(f"| mttk.eval vs evaluate_mot_files, {label} | {sequences} sequences, "
                     f"{n:,} boxes | {t_py:.2f} | {t_oct:.2f} | {t_oct / t_py:.2f} |")

    # 2. Dask with two local worker processes beside the serial run: whole
    # runs (the cluster's start included), then the counting alone on a
    # cluster that is already up.
    gt, res = folder(scenes, "motmany-" + "-".join(MANY[1::2]), MANY)
    count = len(list(gt.glob("*/gt/gt.txt")))
    serial_csv, dask_csv = work / "serial.csv", work / "dask.csv"
    base = [py, "-m", "mttk.eval", str(gt), str(res), "--quiet", "--distance", "30"]
    t_serial = best_time(base + ["--csv", str(serial_csv)], env, a.repeats)
    t_dask = best_time(base + ["--csv", str(dask_csv), "--workers", "2"], env, a.repeats)
    same = serial_csv.read_text() == dask_csv.read_text()
    up = subprocess.run([py, "-c", DASK_UP_CHILD, str(gt), str(res), str(a.repeats)], env=env, check=True,
                        capture_output=True, text=True).stdout.split()
    c_serial, c_dask, c_same = float(up[0]), float(up[1]), up[2] == "True"
    lines += ["", f"mttk.eval with --distance 30 on {count} sequences ({boxes(gt):,} boxes), serial "
              "and with a local Dask cluster of two single-threaded worker processes "
              f"(--workers 2); the machine has {os.cpu_count()} cores, shared (load average "
              f"{os.getloadavg()[0]:.1f} at the end): two workers only gain where two cores are free.", "",
              "| run | serial (s) | Dask, 2 workers (s) | serial / Dask | same numbers |",
              "|---|---:|---:|---:|---|",
              f"| whole run, the cluster's start included | {t_serial:.2f} | {t_dask:.2f} | "
              f"{t_serial / t_dask:.2f} | {'yes' if same else 'NO'} |",
              f"| counting and combining, the cluster already up | {c_serial:.2f} | {c_dask:.2f} | "
              f"{c_serial / c_dask:.2f} | {'yes' if c_same else 'NO'} |"]

    # 3. Peak memory on the 200-person point scene.
    scene = scenes / "people200"
    if (scene / "res.csv").exists():
        run = lambda *args: subprocess.run([py, "-c", MEMORY_CHILD, *args], env=env, check=True,
                                           capture_output=True, text=True).stdout.split()
        imported = int(run("import")[0])
        lines += ["", "Peak memory (ru_maxrss, MiB) on the 200-person point scene (bench/gen_scene.py "
                  "--targets 200 --fp 8) as dense (frames, targets) arrays, each kernel in a fresh "
                  "process (trackaudit without its per-frame matrices). The kernel's own is its peak "
                  "above the memory in use when it starts (the peak restarted through "
                  "/proc/self/clear_refs): a lower bound, as memory the process freed and kept "
                  "(the loading's) is reused first. The tracks' arrays are their nominal size; "
                  "untouched zero pages are not resident. TrackEval's peak on the same scene is not known: it is "
                  "not run on this machine.", "",
                  "| kernel | scene | import only | the tracks' arrays | whole process | the kernel's own |",
                  "|---|---|---:|---:|---:|---:|"]
        mib = lambda kib: f"{kib / 1024:.0f}"
        for kernel in ("trackaudit", "idaudit", "hotaudit"):
            whole, tracks, before, after, ng, nr, frames = map(int, run(kernel, str(scene)))
            lines.append(f"| {kernel} | {ng} by {nr} targets, {frames} frames | {mib(imported)} | "
                         f"{mib(tracks)} | {mib(whole)} | {(after - before) / 1024:.1f} |")
    else:
        lines += ["", f"(no 200-person scene in {scene}: peak memory not measured)"]

    text = "\n".join(lines) + "\n"
    with open(a.out, "a") as f:
        f.write(text)
    print(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
