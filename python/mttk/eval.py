"""Evaluation of benchmark folders of tracking results, serially or on Dask.

    python3 -m mttk.eval GT_FOLDER RESULTS_FOLDER [RESULTS_FOLDER ...]
                         [--iou 0.5 | --distance TD] [--csv FILE]
                         [--per-sequence] [--curves-csv FILE] [--curves-png FILE]
                         [--missing-as-empty] [--workers N | --scheduler ADDRESS]

Folder layouts accepted (ours, and TrackEval's):

  ground truth  GT_FOLDER/<seq>/gt/gt.txt, or GT_FOLDER/<seq>/gt.txt (as
                mttk-track reads it, beside <seq>/det.txt), with
                GT_FOLDER/<seq>/seqinfo.ini (its seqLength bounds the
                result's frames); TrackEval's
                gt/<benchmark>-<split>/<seq>/gt/gt.txt is the same, given as
                GT_FOLDER = gt/<benchmark>-<split>, and its seqmap
                gt/seqmaps/<benchmark>-<split>.txt is used when there is one
  results       RESULTS_FOLDER/<seq>.txt, the tracker named after the folder;
                TrackEval's trackers/.../<name>/data/<seq>.txt, given as
                <name> or <name>/data, the tracker named <name>

A seqmap (``--seqmap FILE``: a first line ``name``, then one sequence a line)
chooses and orders the sequences, otherwise every sequence folder counts, by
name. Missing results are an error that names them all, unless
``--missing-as-empty`` scores them as empty results. Every tracker gets a row
of metrics per sequence and a row ``COMBINED`` combining them all; with
several trackers the table shows one COMBINED row a tracker (every row with
``--per-sequence``) and the CSV gains a ``tracker`` column. Progress goes to
stderr.

Everything about one sequence (reading the files, the benchmark's rules,
matching and counting), the folder layouts and the table's columns are the
C++ kernels', shared with Octave's evaluate_mot_files; this module hands
sequences to them and prints. The output files are checked before any
sequence is read (a missing folder, a picture not named .png). A sequence gives its raw
counts: CLEAR MOT and identity counts and, per HOTA threshold alpha, TP, FN,
FP and the association and localisation sums, all plain picklable data
(``count_sequence``). The metrics of any set of sequences follow from their
counts alone (``combine``, the kernel's combination rule), so a run that
counts sequences on other machines and combines the counts here gives the
same numbers, bit for bit, as a serial one: the counts are combined in
sequence order whatever order they arrive in.

With ``--workers N`` the sequences are counted on a local Dask cluster of N
worker processes; with ``--scheduler ADDRESS`` on an existing one. Each task
counts a batch of sequences from their paths: the workers read the files
where they lie, so the folders must be on storage every worker sees, at the
same paths.
"""
import argparse
import math
import os
import sys
import time
from collections import namedtuple

from mttk import _mttk

COMBINED = "COMBINED"
# The table's and the CSV file's columns after the sequence name, as the
# kernel lists them: (column, entry of the metrics, shown as a percentage,
# printed width).
COLUMNS = tuple(_mttk.report_columns())


# Plain named tuples rather than dataclasses: the command line starts
# without importing dataclasses (and inspect behind it), a good part of its
# start-up.
Sequence = namedtuple("Sequence", "name gt result length", defaults=(0,))
Sequence.__doc__ = """One sequence: its name, the paths of its ground truth and result
('' for a missing result that is to be scored as empty), and its length
(seqLength of seqinfo.ini, 0 when not known): a result beyond it is an
error."""

Options = namedtuple("Options", "similarity threshold zero_marked pedestrians_only distractors",
                     defaults=("iou", 0.5, None, None, None))
Options.__doc__ = """How boxes are compared and which of the benchmark's rules apply.

similarity: 'iou' (threshold the least overlap), 'bottom' or 'center' (the
bottom centres or the centres of the boxes as points; threshold the
distance td, which is similarity 0.5). The three rules default (None) to
what the ground truth supports: zero_marked (rows with conf 0 are not
targets) always, pedestrians_only and distractors when it has classes (8 or
9 fields a line)."""

Tracker = namedtuple("Tracker", "name folder")
Tracker.__doc__ = """One tracker's results: its name and the folder of its <seq>.txt."""


def find_runs(gt_folder, results_folders, seqmap=None, missing_as_empty=False):
    """[(Tracker, [Sequence])]: each results folder's sequences against the
    one ground truth, as the kernel resolves the layouts (see --help; a
    ground-truth file with result files is one sequence). A result that is
    a folder is an error (IsADirectoryError); so are missing results
    (FileNotFoundError naming them all, of every tracker) unless
    missing_as_empty, when they are scored as empty."""
    found = _mttk.resolve_benchmark(os.fspath(gt_folder), [os.fspath(r) for r in results_folders],
                                    os.fspath(seqmap) if seqmap else "", missing_as_empty)
    # Absolute paths: Dask's workers read them from folders of their own.
    runs = []
    for (name, results), folder in zip(found["trackers"], results_folders):
        runs.append((Tracker(name, os.path.abspath(folder)),
                     [Sequence(seq, os.path.abspath(gt), result and os.path.abspath(result), length)
                      for (seq, gt, length), result in zip(found["sequences"], results)]))
    return runs


def find_sequences(gt_folder, results_folder, seqmap=None, missing_as_empty=False):
    """The sequences of one results folder against a ground-truth folder
    (see find_runs)."""
    return find_runs(gt_folder, [results_folder], seqmap, missing_as_empty)[0][1]


def count_sequence(sequence, options):
    """The raw counts of one sequence (a dict of numbers and, under 'hota',
    of per-alpha arrays), from the kernels."""
    return _mttk.evaluate_sequence(sequence.gt, sequence.result, options.similarity,
                                   options.threshold, options.zero_marked,
                                   options.pedestrians_only, options.distractors,
                                   sequence.length)


def count_batch(sequences, options):
    """The task each worker runs: [(name, counts)] for a batch of sequences,
    read from their paths."""
    return [(s.name, count_sequence(s, options)) for s in sequences]


def combine(counts):
    """The metrics of a list of counts, combined in the order given."""
    return _mttk.combine(list(counts))


def _batches(sequences, size):
    return [sequences[k:k + size] for k in range(0, len(sequences), size)]


def _count_here(sequences, options, progress, threads):
    """[(name, counts)] in order, counted in this process on up to
    `threads` threads (the kernels release the GIL while they read and
    count), taken in order."""
    total = len(sequences)
    threads = min(total, max(1, threads))
    if threads <= 1:
        pending = (count_sequence(s, options) for s in sequences)
    else:
        from concurrent.futures import ThreadPoolExecutor
        pool = ThreadPoolExecutor(threads)
        pending = (f.result() for f in [pool.submit(count_sequence, s, options) for s in sequences])
    out = []
    try:
        for s, counts in zip(sequences, pending):
            out.append((s.name, counts))
            if progress:
                progress(len(out), total, s.name)
    finally:
        if threads > 1:
            pool.shutdown(cancel_futures=True)
    return out


def count_all(sequences, options, client=None, batch_size=1, progress=None, threads=1):
    """[(name, counts)] in the order of `sequences`: counted here (on
    `threads` threads; one by default: each further thread warms memory of
    its own, which costs more than it gains on a machine whose cores are
    busy), or as batches of batch_size sequences on the Dask `client`.
    progress(done, total, name) is called as each sequence is counted."""
    total = len(sequences)
    if client is None:
        # Memory one sequence frees is kept for the next (the kernel's
        # keepFreedHeap): given back, it is faulted in anew each time.
        _mttk.keep_freed_heap(True)
        try:
            return _count_here(sequences, options, progress, threads)
        finally:
            _mttk.keep_freed_heap(False)
    from distributed import as_completed
    batches = _batches(sequences, max(1, batch_size))
    futures = client.map(count_batch, batches, options=options, pure=False)
    position = {f.key: k for k, f in enumerate(futures)}
    results = [None] * len(batches)
    done = 0
    for future in as_completed(futures):
        batch = future.result()
        results[position[future.key]] = batch
        for name, _ in batch:
            done += 1
            if progress:
                progress(done, total, name)
    return [row for batch in results for row in batch]


def table_row(tracker, sequence, metrics):
    """One row of the table: tracker, sequence and the CSV's columns (counts
    as ints), then per_alpha, the HOTA curves against alpha (lists)."""
    row = {"tracker": tracker, "sequence": sequence}
    for column, key, _, _ in COLUMNS:
        row[column] = metrics[key]
    row["per_alpha"] = dict(alpha=metrics["alpha"], **metrics["per_alpha"])
    return row


def metrics_rows(counted, tracker=""):
    """The rows of one tracker: each sequence's own, then COMBINED."""
    rows = [table_row(tracker, name, combine([c])) for name, c in counted]
    rows.append(table_row(tracker, COMBINED, combine([c for _, c in counted])))
    return rows


def shown_rows(rows, several, per_sequence=False):
    """The rows the printed table shows: with one tracker every row (a
    single sequence alone, as it is the combination); with several, each
    tracker's COMBINED row, or every row when per_sequence."""
    if several:
        return rows if per_sequence else [r for r in rows if r["sequence"] == COMBINED]
    return rows[:-1] if len(rows) == 2 else rows


def format_table(rows, several=False):
    """The printed table: metrics in percent with one decimal, counts whole;
    a first column with the tracker when there are several."""
    width = max([7] + [len(r["tracker"]) for r in rows])
    head = ("%-*s " % (width, "tracker")) if several else ""
    out = [head + " ".join(["%-24s" % "sequence"] + ["%*s" % (w, c) for c, _, _, w in COLUMNS])]
    for r in rows:
        cells = (["%-*s" % (width, r["tracker"])] if several else []) + ["%-24s" % r["sequence"]]
        for column, _, pct, w in COLUMNS:
            v = r[column]
            if not pct:
                cells.append("%*d" % (w, v))
            else:
                cells.append("%*.1f" % (w, 100 * v) if math.isfinite(v) else "%*s" % (w, _exact(v)))
        out.append(" ".join(cells))
    return "\n".join(out)


def _exact(value):
    """A metric as C's %.17g writes it, NaN and Inf as Octave spells them."""
    if value != value:
        return "NaN"
    if value in (float("inf"), float("-inf")):
        return "Inf" if value > 0 else "-Inf"
    return "%.17g" % value


def check_outputs(csv=None, curves_csv=None, curves_png=None):
    """Refuses, before any work is done, an output file that could not be
    written (the kernel's rule, as evaluate_mot_files'): its folder missing
    (FileNotFoundError), the path a folder (IsADirectoryError), or a
    picture's name not ending in .png (ValueError)."""
    for path, png in ((csv, False), (curves_csv, False), (curves_png, True)):
        if path:
            _mttk.check_output(os.fspath(path), png)


def _names(row, several):
    return ([row["tracker"]] if several else []) + [row["sequence"]]


def write_csv(rows, path, several=False):
    """The CSV file: a header line, then a line a sequence and COMBINED (of
    each tracker, with a first column tracker when there are several);
    metrics as fractions to 17 significant digits (they read back exactly),
    by the kernel's CSV rule, the one evaluate_mot_files writes with."""
    with open(path, "w", encoding="utf-8") as f:
        f.write(",".join((["tracker"] if several else []) + ["sequence"] + [c for c, _, _, _ in COLUMNS]) + "\n")
        f.write(_mttk.csv_lines([_names(r, several) for r in rows],
                                [[float(r[c]) for c, _, _, _ in COLUMNS] for r in rows],
                                [not pct for _, _, pct, _ in COLUMNS]))


def write_curves_csv(rows, path, several=False):
    """The HOTA curves as CSV: [tracker,]sequence,alpha and the curves, a
    line per row of the table and threshold alpha."""
    curves = [k for k in rows[0]["per_alpha"] if k != "alpha"]
    with open(path, "w", encoding="utf-8") as f:
        f.write(",".join((["tracker"] if several else []) + ["sequence", "alpha"] + curves) + "\n")
        for r in rows:
            a = r["per_alpha"]
            f.write(_mttk.csv_lines([_names(r, several)] * len(a["alpha"]),
                                    [[a["alpha"][k]] + [a[c][k] for c in curves]
                                     for k in range(len(a["alpha"]))],
                                    [False] * (1 + len(curves))))


def draw_curves(rows, path):
    """A PNG of HOTA, DetA and AssA against alpha, a panel each, with one
    line a tracker (its COMBINED row). Needs matplotlib (python3-matplotlib),
    imported only here."""
    try:
        import matplotlib
        matplotlib.use("Agg")
        from matplotlib import pyplot
    except ImportError as e:
        raise ImportError(f"the picture of the curves needs matplotlib (Debian: python3-matplotlib): {e}") from e
    combined = [r for r in rows if r["sequence"] == COMBINED]
    fig, axes = pyplot.subplots(1, 3, figsize=(15, 4.8), dpi=100)
    try:
        for ax, curve in zip(axes, ("HOTA", "DetA", "AssA")):
            for r in combined:
                a = r["per_alpha"]
                ax.plot(a["alpha"], [100 * v for v in a[curve]], marker=".",
                        label="%s (%.1f)" % (r["tracker"], 100 * r[curve]))
            ax.set_title(f"{curve} against alpha")
            ax.set_xlabel("alpha (least similarity of a match)")
            ax.set_ylabel(f"{curve} (%)")
            ax.set_xlim(0, 1)
            ax.set_ylim(0, 100)
            ax.grid(True, alpha=0.3)
            ax.legend(loc="upper right", fontsize="small", title="tracker (mean)")
        fig.tight_layout()
        fig.savefig(path)
    finally:
        pyplot.close(fig)


def _client(args):
    """A Dask client for --scheduler or --workers, with what closes it."""
    if args.scheduler:
        from distributed import Client
        client = Client(args.scheduler)
        return client, [client]
    if args.workers:
        from distributed import Client, LocalCluster
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                               dashboard_address=None)
        client = Client(cluster)
        return client, [client, cluster]
    return None, []


def _progress(started, quiet):
    """progress(done, total, name): a line to stderr a sequence counted,
    when there are several and not quiet."""
    def progress(done, total, name):
        if not quiet and total > 1:
            print(f"[{done}/{total}] {name} ({time.monotonic() - started:.1f} s)", file=sys.stderr, flush=True)
    return progress


def run(runs, options, client=None, batch_size=0, progress=None, threads=1):
    """The rows of every tracker of find_runs' RUNS, in order: each
    sequence's, then the tracker's COMBINED. The sequences of all trackers
    are counted as one list (on the Dask client, if given)."""
    several = len(runs) > 1
    # Progress names the tracker too when there are several.
    labelled = [Sequence(f"{t.name} {s.name}" if several else s.name, s.gt, s.result, s.length)
                for t, seqs in runs for s in seqs]
    if client is not None and batch_size <= 0:
        workers = max(1, len(client.scheduler_info().get("workers", {})))
        batch_size = max(1, len(labelled) // (4 * workers))
    counted = count_all(labelled, options, client, batch_size, progress, threads)
    rows, at = [], 0
    for tracker, seqs in runs:
        mine = [(s.name, c) for s, (_, c) in zip(seqs, counted[at:at + len(seqs)])]
        at += len(seqs)
        rows.extend(metrics_rows(mine, tracker.name))
    return rows


def evaluate(gt, results, *, iou=None, distance=None, point="bottom", zero_marked=None,
             pedestrians_only=None, distractors=None, seqmap=None, missing_as_empty=False,
             progress=False, threads=1):
    """Scores one or several trackers' results against one ground truth.

    gt: the ground-truth folder, or one sequence's ground-truth file;
    results: a results folder or a list of them (the layouts of
    ``python3 -m mttk.eval --help``), or result files for a gt file. Boxes match at
    overlap iou (0.5 by default) or, with distance, when their points
    (point: 'bottom' or 'center') are at most that far apart. zero_marked,
    pedestrians_only and distractors choose the benchmark's rules (None:
    what the ground truth supports); seqmap chooses and orders the
    sequences; missing_as_empty scores a missing result as empty instead of
    raising FileNotFoundError; progress prints a line a sequence to stderr;
    threads counts sequences on that many threads.

    Returns a list of dicts, one a tracker and sequence and a last one a
    tracker with sequence 'COMBINED', with the CSV's field names: tracker,
    sequence, MOTA, MOTP, IDF1, HOTA, DetA, AssA, LocA (fractions), FP, FN,
    IDSW, Frag, MT, PT, ML (ints); and per_alpha, a dict of lists: alpha
    (0.05, 0.10, .., 0.95) and the curves HOTA, DetA, AssA, DetRe, DetPr,
    AssRe, AssPr and LocA against it. A file or folder that is not there is
    FileNotFoundError, a malformed one ValueError naming the file and line;
    a threshold that cannot be meant (an iou outside (0, 1], a distance
    under one pixel) is ValueError before anything is read.
    """
    if isinstance(results, (str, os.PathLike)):
        results = [results]
    results = [os.fspath(r) for r in results]
    if not results:
        raise ValueError("results: need at least one results folder")
    options = make_options(iou, distance, point, zero_marked, pedestrians_only, distractors)
    runs = find_runs(gt, results, seqmap, missing_as_empty)
    return run(runs, options, progress=_progress(time.monotonic(), not progress), threads=threads)


def _help_formatter(prog):
    """argparse's formatter as wide as the terminal, found without shutil:
    argparse makes a formatter for every option it adds, and its own way
    to the width imports shutil (and bz2 and lzma behind it) on every run."""
    try:
        width = int(os.environ["COLUMNS"])
    except (KeyError, ValueError):
        try:
            width = os.get_terminal_size(sys.stdout.fileno()).columns
        except (OSError, ValueError, AttributeError):
            width = 80
    return argparse.RawDescriptionHelpFormatter(prog, width=max(width, 40) - 2)


def parse_args(argv):
    parts = __doc__.split("\n\n")
    p = argparse.ArgumentParser(prog="mttk-eval", description=parts[0], epilog="\n\n".join(parts[2:4]),
                                formatter_class=_help_formatter)
    p.add_argument("gt_folder", metavar="GT_FOLDER",
                   help="the ground truth's folder (layouts below), or one sequence's ground-truth "
                        "file, each RESULTS_FOLDER then a result file")
    p.add_argument("results_folders", metavar="RESULTS_FOLDER", nargs="+",
                   help="one or several trackers' results, compared in one table")
    how = p.add_mutually_exclusive_group()
    how.add_argument("--iou", type=float, metavar="T",
                     help="boxes match at overlap T or more (the default, 0.5)")
    how.add_argument("--distance", type=float, metavar="TD",
                     help="compare points instead: boxes match when their points are at most TD apart")
    p.add_argument("--point", choices=("bottom", "center"), default="bottom",
                   help="with --distance, the point of a box (default: the centre of its bottom edge)")
    classes = " (default: where the ground truth has classes, 8 or 9 fields a line)"
    for rule, text in (("zero-marked", "ground-truth rows with conf 0 are not targets (default: on)"),
                       ("pedestrians-only", "only ground truth of class 1 is a target" + classes),
                       ("distractors", "result rows matched to distractor classes are dropped" + classes)):
        p.add_argument("--" + rule, dest=rule.replace("-", "_"), action=argparse.BooleanOptionalAction,
                       help=text)
    p.add_argument("--seqmap", metavar="FILE", help="the sequences to evaluate, in order")
    p.add_argument("--csv", metavar="FILE", help="also write the rows to FILE")
    p.add_argument("--per-sequence", action="store_true",
                   help="with several trackers, show every sequence's row, not only COMBINED")
    p.add_argument("--curves-csv", metavar="FILE",
                   help="write the HOTA curves (HOTA, DetA, AssA, DetRe, DetPr, AssRe, AssPr, LocA "
                        "against alpha) of every row to FILE")
    p.add_argument("--curves-png", metavar="FILE",
                   help="draw HOTA, DetA and AssA against alpha, a line a tracker, into the PNG FILE "
                        "(needs matplotlib, Debian's python3-matplotlib)")
    p.add_argument("--missing-as-empty", action="store_true",
                   help="score a sequence without a result file as an empty result "
                        "(default: name the missing files and stop)")
    p.add_argument("--threads", type=int, default=1, metavar="N",
                   help="count sequences on N threads here (default 1: a further thread warms memory of "
                        "its own, which pays only where cores are idle)")
    where = p.add_mutually_exclusive_group()
    where.add_argument("--workers", type=int, metavar="N", help="count on a local Dask cluster of N processes")
    where.add_argument("--scheduler", metavar="ADDRESS", help="count on the Dask cluster at ADDRESS")
    p.add_argument("--batch", type=int, default=0, metavar="K",
                   help="sequences per Dask task (default: about four tasks per worker)")
    p.add_argument("--quiet", action="store_true", help="no progress lines")
    args = p.parse_args(argv)
    if args.threads < 1:
        p.error(f"--threads is {args.threads}; need 1 or more")
    if args.workers is not None and args.workers < 1:
        p.error(f"--workers is {args.workers}; need 1 or more")
    return args


def make_options(iou=None, distance=None, point="bottom", zero_marked=None, pedestrians_only=None,
                 distractors=None):
    """Options from the front ends' words: IoU at least iou (0.5 by
    default), or points (point 'bottom' or 'center') within distance."""
    if iou is not None and distance is not None:
        raise ValueError("give iou or distance, not both")
    if point not in ("bottom", "center"):
        raise ValueError(f"point is {point!r}; need 'bottom' or 'center'")
    if distance is not None:
        options = Options(point, float(distance), zero_marked, pedestrians_only, distractors)
    else:
        options = Options("iou", 0.5 if iou is None else float(iou), zero_marked, pedestrians_only,
                          distractors)
    # The kernel's rule for the threshold, before any file is read.
    _mttk.check_threshold(options.similarity, options.threshold)
    return options


def options_of(args):
    return make_options(args.iou, args.distance, args.point, args.zero_marked, args.pedestrians_only,
                       args.distractors)


def main(argv=None):
    args = parse_args(argv)
    try:
        check_outputs(args.csv, args.curves_csv, args.curves_png)
        options = options_of(args)
        runs = find_runs(args.gt_folder, args.results_folders, args.seqmap, args.missing_as_empty)
        client, closing = _client(args)
        try:
            rows = run(runs, options, client, args.batch, _progress(time.monotonic(), args.quiet),
                       args.threads)
        finally:
            for c in closing:
                c.close()
    except (ValueError, OSError) as e:
        print(f"mttk-eval: {e}", file=sys.stderr)
        return 2
    several = len(runs) > 1
    print(format_table(shown_rows(rows, several, args.per_sequence), several))
    try:
        if args.csv:
            write_csv(rows, args.csv, several)
        if args.curves_csv:
            write_curves_csv(rows, args.curves_csv, several)
        if args.curves_png:
            draw_curves(rows, args.curves_png)
    except (ImportError, OSError) as e:
        print(f"mttk-eval: {e}", file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
