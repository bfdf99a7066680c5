"""The tracking engine's scores beside the peer trackers', per sequence and
as means.

    python3 bench/bench_scores.py MOT OUTDIR TABLE

MOT is a benchmark folder (<seq>/det/det.txt or <seq>/det.txt, with
seqinfo.ini). Every sequence with ground truth (<seq>/gt.txt or
<seq>/gt/gt.txt) is tracked by the engine with its defaults, the frame rate
and image size from its seqinfo.ini (mttk.track(DET, OUTDIR/<seq>.txt)),
and scored by the project's own evaluation at IoU 0.5 (mttk.eval, the
benchmark's rules: the same numbers as TrackEval's): MOTA, IDF1, HOTA (the
mean over the 19 alphas), FP, FN and IDSW. Sequences without ground truth
are not scored.

The peers' rows come from MOT/README.md: each Markdown table whose first
column is headed "tracker", whose other columns are sequences and whose
cells read "MOTA / IDF1 / HOTA; FP / FN / IDSW" (percent, then counts). A
folder without such a README gives the engine's rows alone.

The table (Markdown, to TABLE, and as plain text to the terminal) has, for
each scored sequence, the engine's row, each peer's and "best peer" (per
metric the highest MOTA, IDF1 and HOTA, the fewest FP, FN and IDSW of the
peers); then the means of each tracker over the scored sequences it has,
and the engine's mean minus the best peer's mean.
"""
import argparse
import os
import re
import sys

import mttk
from mttk import eval as mot_eval
from mttk.track import find_sequences

METRICS = ("MOTA", "IDF1", "HOTA", "FP", "FN", "IDSW")
RATES = METRICS[:3]  # percent, higher is better; the rest are counts, lower is better
ENGINE = "engine (mttk.track, defaults)"
BEST = "best peer"

# A peer's cell: MOTA / IDF1 / HOTA; FP / FN / IDSW.
CELL = re.compile(r"^\s*([-\d.]+)\s*/\s*([-\d.]+)\s*/\s*([-\d.]+)\s*;\s*(\d+)\s*/\s*(\d+)\s*/\s*(\d+)\s*$")


def cells(line):
    """The cells of a Markdown table row, or None for a line that is not one."""
    line = line.strip()
    if not (line.startswith("|") and line.endswith("|")):
        return None
    return [c.strip() for c in line[1:-1].split("|")]


def peer_scores(readme):
    """{tracker: {sequence: {metric: value}}} from the README's tables of
    peer trackers (see the module's help); {} without a README. A tracker is
    named by its label up to the first " (" (the settings that follow are
    listed under the table as they are written)."""
    if not os.path.isfile(readme):
        return {}, {}
    with open(readme, encoding="utf-8") as f:
        lines = f.read().splitlines()
    peers, labels = {}, {}
    header = None
    for line in lines:
        row = cells(line)
        if row is None:
            header = None
            continue
        if header is None:
            header = row if row and row[0].lower() == "tracker" else []
            continue
        if not header or set("".join(row)) <= set("-: "):
            continue
        name = row[0].split(" (")[0]
        for sequence, cell in zip(header[1:], row[1:]):
            m = CELL.match(cell)
            if m:
                values = [float(v) for v in m.groups()]
                peers.setdefault(name, {})[sequence] = dict(zip(METRICS, values))
                labels[name] = row[0]
    return peers, labels


def engine_scores(mot, outdir):
    """{sequence: {metric: value}} of the engine on every sequence of mot
    with ground truth, its result files written to outdir. The sequences
    with ground truth, and their lengths, are the evaluation's own reading
    of the folder."""
    options = mot_eval.make_options(iou=0.5)
    scores = {}
    os.makedirs(outdir, exist_ok=True)
    dets = dict(find_sequences(mot))
    for sequence in mot_eval.find_sequences(mot, outdir, missing_as_empty=True):
        if sequence.name not in dets:
            continue
        result = os.path.join(outdir, sequence.name + ".txt")
        mttk.track(dets[sequence.name], result)
        counts = mot_eval.count_sequence(sequence._replace(result=os.path.abspath(result)), options)
        m = mot_eval.combine([counts])
        scores[sequence.name] = {"MOTA": 100 * m["MOTA"], "IDF1": 100 * m["IDF1"],
                                 "HOTA": 100 * m["HOTA"], "FP": m["fp"], "FN": m["fn"],
                                 "IDSW": m["idsw"]}
    return scores


def best_of(rows):
    """Per metric the best of rows (dicts of metric values): the highest
    rate, the fewest counts; None where no row has the metric."""
    rows = [r for r in rows if r]
    if not rows:
        return None
    return {k: (max if k in RATES else min)(r[k] for r in rows) for k in METRICS}


def mean_of(rows):
    return {k: sum(r[k] for r in rows) / len(rows) for k in METRICS}


def shown(values, counts_decimals=0):
    if values is None:
        return [""] * len(METRICS)
    return ["%.1f" % values[k] if k in RATES else "%.*f" % (counts_decimals, values[k])
            for k in METRICS]


def table(ours, peers):
    """The rows of the table: (sequence, tracker, n, cells), per sequence
    then means (n: the sequences a mean is over)."""
    rows = []
    sequences = sorted(ours)
    for s in sequences:
        rows.append((s, ENGINE, 1, shown(ours[s])))
        for name, by_sequence in peers.items():
            if s in by_sequence:
                rows.append((s, name, 1, shown(by_sequence[s])))
        best = best_of([p.get(s) for p in peers.values()])
        if best is not None:
            rows.append((s, BEST, 1, shown(best)))
    if not sequences:
        return rows
    mean = mean_of([ours[s] for s in sequences])
    rows.append(("mean", ENGINE, len(sequences), shown(mean, 1)))
    means = {}
    for name, by_sequence in peers.items():
        have = [by_sequence[s] for s in sequences if s in by_sequence]
        if have:
            means[name] = mean_of(have)
            rows.append(("mean", name, len(have), shown(means[name], 1)))
    best = best_of(list(means.values()))
    if best is not None:
        rows.append(("mean", BEST, len(sequences), shown(best, 1)))
        rows.append(("mean", "engine - best peer", len(sequences),
                     ["%+.1f" % (mean[k] - best[k]) for k in METRICS]))
    return rows


def write_markdown(path, rows, labels, readme_found):
    with open(path, "w", encoding="utf-8") as f:
        f.write("# The tracking engine's scores beside the peers\n\n")
        f.write("The engine with its defaults (frame rate and image size from seqinfo.ini), scored "
                "by mttk.eval at IoU 0.5 (TrackEval's numbers; HOTA the mean over 19 alphas), on "
                "the sequences with ground truth. MOTA, IDF1 and HOTA in percent. ")
        if readme_found:
            f.write("Peers as the MOT folder's README.md gives them; best peer: per metric the "
                    "highest rate, the fewest FP, FN, IDSW. Means are over the sequences (n) each "
                    "tracker has.\n\n")
        else:
            f.write("The MOT folder has no README.md with peer scores: the engine alone.\n\n")
        f.write("| sequence | tracker | n | " + " | ".join(METRICS) + " |\n")
        f.write("|---|---|---|" + "---|" * len(METRICS) + "\n")
        for sequence, tracker, n, values in rows:
            f.write("| %s | %s | %d | %s |\n" % (sequence, tracker, n, " | ".join(values)))
        if labels:
            f.write("\nPeers, as the README names them:\n\n")
            for name, label in labels.items():
                f.write("- %s: %s\n" % (name, label))


def print_table(rows, out=sys.stdout):
    width = max([len(t) for _, t, _, _ in rows] + [len("tracker")])
    head = "%-16s %-*s %3s " % ("sequence", width, "tracker", "n") + " ".join("%7s" % k for k in METRICS)
    print(head, file=out)
    last = None
    for sequence, tracker, n, values in rows:
        if last is not None and sequence != last:
            print("", file=out)
        last = sequence
        print("%-16s %-*s %3d " % (sequence, width, tracker, n) + " ".join("%7s" % v for v in values),
              file=out)


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("mot")
    p.add_argument("outdir")
    p.add_argument("table")
    args = p.parse_args(argv)
    readme = os.path.join(args.mot, "README.md")
    peers, labels = peer_scores(readme)
    ours = engine_scores(args.mot, args.outdir)
    if not ours:
        print("bench_scores: no sequence of %s has ground truth (gt.txt or gt/gt.txt): nothing to "
              "score" % args.mot, file=sys.stderr)
    rows = table(ours, peers)
    write_markdown(args.table, rows, labels, bool(peers))
    print_table(rows)
    print("bench_scores: %s" % args.table)
    return 0


if __name__ == "__main__":
    sys.exit(main())
