"""Evaluation of a benchmark folder of tracking results, serially or on Dask.

    python3 -m mttk.eval GT_FOLDER RESULTS_FOLDER [--iou 0.5 | --distance TD]
                         [--csv FILE] [--missing-as-empty]
                         [--workers N | --scheduler ADDRESS]

GT_FOLDER holds one folder per sequence, ``<seq>/gt/gt.txt`` (and
``<seq>/seqinfo.ini``, whose seqLength bounds the result's frames); a seqmap
(``--seqmap FILE``: a first line ``name``, then one sequence a line) chooses
and orders them, otherwise every sequence folder counts, by name. The result of
sequence ``<seq>`` is ``RESULTS_FOLDER/<seq>.txt``; missing ones are an
error that names them all, unless ``--missing-as-empty`` scores them as
empty results. Every sequence gets a row of metrics, and the row
``COMBINED`` combines them all.

Everything about one sequence (reading the files, the benchmark's rules,
matching and counting) is done by the C++ kernels; this module walks the
folders, hands sequences to them and prints. A sequence gives its raw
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
from dataclasses import dataclass
from typing import Optional

from mttk import _mttk

COMBINED = "COMBINED"
# The table's and the CSV file's columns after the sequence name: (column,
# entry of the metrics, shown as a percentage).
COLUMNS = (
    ("MOTA", "MOTA", True), ("MOTP", "MOTP", True), ("IDF1", "IDF1", True),
    ("HOTA", "HOTA", True), ("DetA", "DetA", True), ("AssA", "AssA", True),
    ("LocA", "LocA", True), ("FP", "fp", False), ("FN", "fn", False), ("IDSW", "idsw", False),
    ("Frag", "frag", False), ("MT", "mostly_tracked", False), ("PT", "partially_tracked", False),
    ("ML", "mostly_lost", False),
)


@dataclass(frozen=True)
class Sequence:
    """One sequence: its name, the paths of its ground truth and result
    ('' for a missing result that is to be scored as empty), and its
    length: a result beyond it is an error."""
    name: str
    gt: str
    result: str
    length: int = 0  # seqLength of seqinfo.ini, 0 when not known


@dataclass(frozen=True)
class Options:
    """How boxes are compared and which of the benchmark's rules apply.

    similarity: 'iou' (threshold the least overlap), 'bottom' or 'center'
    (the bottom centres or the centres of the boxes as points; threshold the
    distance td, which is similarity 0.5). The three rules default (None) to
    what the ground truth supports: zero_marked (rows with conf 0 are not
    targets) always, pedestrians_only and distractors when it has classes
    (8 or 9 fields a line)."""
    similarity: str = "iou"
    threshold: float = 0.5
    zero_marked: Optional[bool] = None
    pedestrians_only: Optional[bool] = None
    distractors: Optional[bool] = None


def read_seqmap(path):
    """The sequence names of a seqmap file: a name a line, after a first
    line "name"."""
    with open(path, encoding="utf-8") as f:
        names = [line.strip() for line in f.read().splitlines()]
    names = [n for n in names if n]
    return names[1:] if names and names[0].lower() == "name" else names


def sequence_length(ini):
    """seqLength from a seqinfo.ini, read as an ini file by the kernel's
    reader (the one evaluate_mot_files uses), or 0 where the file or the
    entry is not there; a malformed file is a ValueError naming the line."""
    if not os.path.isfile(ini):
        return 0
    length = _mttk.read_seqinfo(ini)["seqLength"]
    return 0 if length is None else int(length)


def find_sequences(gt_folder, results_folder, seqmap=None, missing_as_empty=False):
    """The sequences of a benchmark folder: those the seqmap names, in its
    order, or else every folder with gt/gt.txt, by name. A result that is a
    folder is an error (IsADirectoryError); so are missing results
    (FileNotFoundError naming them all) unless missing_as_empty, when they
    are scored as empty."""
    for what, folder in (("ground-truth", gt_folder), ("results", results_folder)):
        if os.path.isfile(folder):
            raise ValueError(f"the {what} folder '{folder}' is a file; give the folders of "
                             "<seq>/gt/gt.txt and of <seq>.txt")
        if not os.path.isdir(folder):
            raise ValueError(f"cannot find the {what} folder '{folder}'")
    if seqmap:
        if not os.path.isfile(seqmap):
            raise ValueError(f"cannot find the seqmap file '{seqmap}'")
        names = read_seqmap(seqmap)
    else:
        names = sorted(d for d in os.listdir(gt_folder) if not d.startswith(".")
                       and os.path.isfile(os.path.join(gt_folder, d, "gt", "gt.txt")))
    if not names:
        raise ValueError(f"no sequence folders <seq>/gt/gt.txt in '{gt_folder}'")
    sequences, missing = [], []
    for name in names:
        gt = os.path.join(gt_folder, name, "gt", "gt.txt")
        if not os.path.isfile(gt):
            raise ValueError(f"sequence {name}: no ground truth '{gt}'")
        result = os.path.join(results_folder, name + ".txt")
        if os.path.isdir(result):
            raise IsADirectoryError(f"the result of sequence {name}, '{result}', is a folder")
        if not os.path.exists(result):
            missing.append(result)
        sequences.append(Sequence(name, os.path.abspath(gt),
                                  os.path.abspath(result) if os.path.exists(result) else "",
                                  sequence_length(os.path.join(gt_folder, name, "seqinfo.ini"))))
    # A result laid out where it is not looked for must not score as a
    # tracker that found nothing.
    if missing and not missing_as_empty:
        raise FileNotFoundError(
            f"no result file for {len(missing)} of {len(names)} sequences: "
            + ", ".join(f"'{m}'" for m in missing)
            + " (--missing-as-empty, or missing_as_empty=True, scores a missing result as empty)")
    return sequences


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


def count_all(sequences, options, client=None, batch_size=1, progress=None):
    """[(name, counts)] in the order of `sequences`: counted here (on a
    thread per core), or as batches of batch_size sequences on the Dask
    `client`. progress(done,
    total, name) is called as each sequence is counted."""
    total = len(sequences)
    if client is None:
        # The kernels release the GIL while they read and count, so the
        # sequences are counted on one thread per core, taken in order.
        threads = min(total, os.cpu_count() or 1)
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


def metrics_rows(counted):
    """[(name, metrics)]: each sequence's own, then COMBINED."""
    rows = [(name, combine([c])) for name, c in counted]
    rows.append((COMBINED, combine([c for _, c in counted])))
    return rows


def format_table(rows):
    """The printed table: metrics in percent with one decimal, counts whole."""
    out = ["%-24s %6s %6s %6s %6s %6s %6s %6s %6s %6s %5s %5s %4s %4s %4s"
           % (("sequence",) + tuple(c for c, _, _ in COLUMNS))]
    for name, m in rows:
        cells = ["%-24s" % name]
        for (column, key, pct), width in zip(COLUMNS, (6,) * 9 + (5, 5, 4, 4, 4)):
            v = m[key]
            if not pct:
                cells.append("%*d" % (width, v))
            else:
                cells.append("%*.1f" % (width, 100 * v) if math.isfinite(v) else "%*s" % (width, _exact(v)))
        out.append(" ".join(cells))
    return "\n".join(out)


def _exact(value):
    """A metric as C's %.17g writes it, NaN and Inf as Octave spells them."""
    if value != value:
        return "NaN"
    if value in (float("inf"), float("-inf")):
        return "Inf" if value > 0 else "-Inf"
    return "%.17g" % value


def check_csv_path(path):
    """Refuses, before any work is done, a CSV path that could not be
    written: its folder missing or not writable, or the path a folder."""
    folder = os.path.dirname(os.path.abspath(path))
    if os.path.isdir(path):
        raise IsADirectoryError(f"cannot write the CSV file '{path}': it is a folder")
    if not os.path.isdir(folder):
        raise FileNotFoundError(f"cannot write the CSV file '{path}': there is no folder '{folder}'")
    if not os.access(folder, os.W_OK):
        raise PermissionError(f"cannot write the CSV file '{path}': the folder '{folder}' is not writable")


def write_csv(rows, path):
    """The CSV file: a header line, then a line a sequence and COMBINED;
    metrics as fractions to 17 significant digits (they read back exactly)."""
    with open(path, "w", encoding="utf-8") as f:
        f.write(",".join(["sequence"] + [c for c, _, _ in COLUMNS]) + "\n")
        for name, m in rows:
            f.write(",".join([name] + [_exact(m[key]) if pct else "%d" % m[key]
                                       for _, key, pct in COLUMNS]) + "\n")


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


def parse_args(argv):
    p = argparse.ArgumentParser(prog="mttk-eval", description=__doc__.split("\n\n")[0])
    p.add_argument("gt_folder", metavar="GT_FOLDER")
    p.add_argument("results_folder", metavar="RESULTS_FOLDER")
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
    p.add_argument("--missing-as-empty", action="store_true",
                   help="score a sequence without a result file as an empty result "
                        "(default: name the missing files and stop)")
    where = p.add_mutually_exclusive_group()
    where.add_argument("--workers", type=int, metavar="N", help="count on a local Dask cluster of N processes")
    where.add_argument("--scheduler", metavar="ADDRESS", help="count on the Dask cluster at ADDRESS")
    p.add_argument("--batch", type=int, default=0, metavar="K",
                   help="sequences per Dask task (default: about four tasks per worker)")
    p.add_argument("--quiet", action="store_true", help="no progress lines")
    args = p.parse_args(argv)
    if args.workers is not None and args.workers < 1:
        p.error(f"--workers is {args.workers}; need 1 or more")
    return args


def options_of(args):
    if args.distance is not None:
        return Options(args.point, args.distance, args.zero_marked, args.pedestrians_only,
                       args.distractors)
    return Options("iou", 0.5 if args.iou is None else args.iou, args.zero_marked,
                   args.pedestrians_only, args.distractors)


def main(argv=None):
    args = parse_args(argv)
    try:
        if args.csv:
            check_csv_path(args.csv)
        sequences = find_sequences(args.gt_folder, args.results_folder, args.seqmap,
                                   args.missing_as_empty)
        options = options_of(args)
        client, closing = _client(args)
        try:
            batch = args.batch
            if client is not None and batch <= 0:
                workers = max(1, len(client.scheduler_info().get("workers", {})))
                batch = max(1, len(sequences) // (4 * workers))
            started = time.monotonic()

            def progress(done, total, name):
                if not args.quiet and total > 1:
                    print(f"[{done}/{total}] {name} ({time.monotonic() - started:.1f} s)",
                          file=sys.stderr, flush=True)
            counted = count_all(sequences, options, client, batch, progress)
        finally:
            for c in closing:
                c.close()
        rows = metrics_rows(counted)
    except (ValueError, OSError) as e:
        print(f"mttk-eval: {e}", file=sys.stderr)
        return 2
    # One sequence: its row is the combination.
    print(format_table(rows[:-1] if len(rows) == 2 else rows))
    if args.csv:
        write_csv(rows, args.csv)
    return 0


if __name__ == "__main__":
    sys.exit(main())
