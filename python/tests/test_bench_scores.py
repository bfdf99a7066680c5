"""make bench-mot's scores: the engine beside the peers of a MOT folder's README."""
import importlib.util
import shutil
import subprocess
import sys

import numpy as np
import pytest

import mttk
from conftest import SOURCE_ROOT
from test_track import walkers

SCRIPT = SOURCE_ROOT / "bench" / "bench_scores.py"

README = """# Some sequences

| sequence | frames |
|---|---|
| SEQ-A | 40 |

## Peer trackers

| tracker | SEQ-A | SEQ-B | SEQ-C |
|---|---|---|---|
| Alpha (its settings: a 1, b 2) | 50.0 / 60.0 / 40.0; 10 / 20 / 3 | 10.0 / 20.0 / 30.0; 1 / 2 / 3 | 99.0 / 99.0 / 99.0; 0 / 0 / 0 |
| Beta | 55.5 / 50.0 / 45.0; 12 / 18 / 5 | - | 1.0 / 1.0 / 1.0; 9 / 9 / 9 |
"""


@pytest.fixture(scope="module")
def bench():
    found = importlib.util.spec_from_file_location("bench_scores", SCRIPT)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


@pytest.fixture(scope="module")
def folder(tmp_path_factory):
    """SEQ-A (det/det.txt, gt/gt.txt) and SEQ-C (det.txt, gt.txt) with ground
    truth, SEQ-B without; the ground truth is the people walkers() draws,
    every frame, ids by person."""
    root = tmp_path_factory.mktemp("scores") / "mot"
    for k, (name, det, gt) in enumerate((("SEQ-A", "det/det.txt", "gt/gt.txt"),
                                         ("SEQ-B", "det.txt", None), ("SEQ-C", "det.txt", "gt.txt"))):
        seq = root / name
        (seq / "det").mkdir(parents=True)
        (seq / "gt").mkdir()
        (seq / "seqinfo.ini").write_text("[Sequence]\nframeRate=10\nimWidth=640\nimHeight=480\nseqLength=40\n")
        rows = walkers(np.random.default_rng(k))
        (seq / det).write_text(mttk.write_mot(np.ascontiguousarray(rows)))
        if gt:
            truth = walkers(np.random.default_rng(k))
            truth = truth[truth[:, 6] > 0.55]  # the false alarms are not people
            truth[:, 1] = 1 + np.arange(len(truth)) % 5
            truth[:, 6] = 1
            (seq / gt).write_text(mttk.write_mot(np.ascontiguousarray(truth)))
    return root


def test_peers_are_read_from_the_readme_tables_of_trackers(bench, tmp_path):
    (tmp_path / "README.md").write_text(README)
    peers, labels = bench.peer_scores(str(tmp_path / "README.md"))
    assert list(peers) == ["Alpha", "Beta"]
    assert labels["Alpha"] == "Alpha (its settings: a 1, b 2)"
    assert peers["Alpha"]["SEQ-A"] == dict(MOTA=50, IDF1=60, HOTA=40, FP=10, FN=20, IDSW=3)
    assert "SEQ-B" not in peers["Beta"]  # a cell that is not a score
    assert bench.peer_scores(str(tmp_path / "missing.md")) == ({}, {})


def test_scored_sequences_beside_the_peers_best_and_means(bench, folder, tmp_path):
    (folder / "README.md").write_text(README)
    table = tmp_path / "SCORES.md"
    done = subprocess.run([sys.executable, str(SCRIPT), str(folder), str(tmp_path / "out"), str(table)],
                          check=True, capture_output=True, text=True)
    rows = {(r[0], r[1]): r for r in map(bench.cells, table.read_text().splitlines())
            if r and (r[0].startswith("SEQ") or r[0] == "mean")}
    # Only the sequences with ground truth, the engine's own scores there.
    assert {s for s, _ in rows} == {"SEQ-A", "SEQ-C", "mean"}
    for name, gt in (("SEQ-A", "gt/gt.txt"), ("SEQ-C", "gt.txt")):
        seq = mttk.eval.Sequence(name, str(folder / name / gt), str(tmp_path / "out" / (name + ".txt")), 40)
        m = mttk.eval.combine([mttk.eval.count_sequence(seq, mttk.eval.make_options(iou=0.5))])
        ours = rows[(name, bench.ENGINE)][3:]
        assert ours == ["%.1f" % (100 * m["MOTA"]), "%.1f" % (100 * m["IDF1"]), "%.1f" % (100 * m["HOTA"]),
                        str(m["fp"]), str(m["fn"]), str(m["idsw"])], (name, ours)
        assert float(ours[0]) > 50, ours
    # Best peer: the highest rates, the fewest counts, of the peers on that sequence.
    assert rows[("SEQ-A", "best peer")][3:] == ["55.5", "60.0", "45.0", "10", "18", "3"]
    # Means over the scored sequences each tracker has; the engine's minus the best.
    assert rows[("mean", "Alpha")][2:] == ["2", "74.5", "79.5", "69.5", "5.0", "10.0", "1.5"]
    engine = [float(v) for v in rows[("mean", bench.ENGINE)][3:]]
    best = [float(v) for v in rows[("mean", "best peer")][3:]]
    gap = [float(v) for v in rows[("mean", "engine - best peer")][3:]]
    assert np.allclose(np.subtract(engine, best), gap, atol=0.11)
    assert "engine (mttk.track, defaults)" in done.stdout and "best peer" in done.stdout


def test_without_a_readme_the_engine_stands_alone(folder, tmp_path):
    bare = tmp_path / "mot"
    shutil.copytree(folder, bare)
    (bare / "README.md").unlink(missing_ok=True)
    table = tmp_path / "SCORES.md"
    subprocess.run([sys.executable, str(SCRIPT), str(bare), str(tmp_path / "out"), str(table)], check=True,
                   capture_output=True, text=True)
    text = table.read_text()
    assert "no README.md with peer scores" in text
    assert text.count("| engine (mttk.track, defaults) |") == 3 and "best peer" not in text
