"""mttk.eval on a small generated benchmark folder: the CLI, the rules of
the layout, and Dask runs whose numbers equal the serial run's."""
import os
import pickle
import shutil
import subprocess
import sys
import time
from pathlib import Path

import pytest

import mttk
from mttk import eval as mttk_eval

COLUMNS = "sequence,MOTA,MOTP,IDF1,HOTA,DetA,AssA,LocA,FP,FN,IDSW,Frag,MT,PT,ML"


def run(args, capsys):
    code = mttk_eval.main([str(a) for a in args] + ["--quiet"])
    out, err = capsys.readouterr()
    return code, out, err


def csv_rows(path):
    lines = path.read_text().splitlines()
    return lines[0], {line.split(",")[0]: line.split(",")[1:] for line in lines[1:]}


def test_cli_table_and_csv(mot_folder, tmp_path, capsys):
    gt, res = mot_folder
    code, out, _ = run([gt, res, "--iou", "0.5", "--csv", tmp_path / "m.csv", "--missing-as-empty"],
                       capsys)
    assert code == 0
    header, rows = csv_rows(tmp_path / "m.csv")
    assert header == COLUMNS
    assert list(rows) == ["SEQ-001", "SEQ-002", "SEQ-003", "SEQ-004", "SEQ-005", "COMBINED"]
    table = out.splitlines()
    assert table[0].split() == COLUMNS.split(",") and len(table) == 7
    assert table[-1].startswith("COMBINED")
    # SEQ-003 has no result file: asked to, an empty result, every target missed.
    fp, fn = int(rows["SEQ-003"][7]), int(rows["SEQ-003"][8])
    assert fp == 0 and fn > 0 and float(rows["SEQ-003"][0]) == 0
    # Counts add up over the sequences; MOTA follows from the summed counts.
    for k in range(7, 14):
        assert int(rows["COMBINED"][k]) == sum(int(r[k]) for s, r in rows.items() if s != "COMBINED")


def test_counts_are_plain_data_that_combine_in_any_grouping(mot_folder):
    gt, res = mot_folder
    with pytest.raises(FileNotFoundError, match="SEQ-003.txt"):
        mttk_eval.find_sequences(gt, res)
    sequences = mttk_eval.find_sequences(gt, res, missing_as_empty=True)
    options = mttk_eval.Options("bottom", 25.0)
    counted = mttk_eval.count_all(sequences, options)
    travelled = pickle.loads(pickle.dumps(counted))
    whole = mttk_eval.combine(c for _, c in counted)
    assert mttk_eval.combine(c for _, c in travelled) == whole
    assert whole["sequences"] == 5 and len(counted[0][1]["hota"]["TP"]) == 19
    # A single sequence's metrics are its combination of one.
    one = mttk_eval.combine([counted[0][1]])
    assert one["tp"] == counted[0][1]["tp"] and 0 < one["HOTA"] < 1


def test_seqmap_picks_and_orders(mot_folder, tmp_path, capsys):
    gt, res = mot_folder
    seqmap = tmp_path / "seqmap.txt"
    seqmap.write_text("name\nSEQ-004\n\nSEQ-002\n")
    code, out, _ = run([gt, res, "--seqmap", seqmap, "--csv", tmp_path / "m.csv"], capsys)
    assert code == 0
    assert list(csv_rows(tmp_path / "m.csv")[1]) == ["SEQ-004", "SEQ-002", "COMBINED"]
    # One sequence: the table shows its row alone (it is the combination).
    seqmap.write_text("name\nSEQ-001\n")
    code, out, _ = run([gt, res, "--seqmap", seqmap], capsys)
    assert [line.split()[0] for line in out.splitlines()] == ["sequence", "SEQ-001"]


def copy_folder(mot_folder, tmp_path):
    gt, res = mot_folder
    shutil.copytree(gt, tmp_path / "gt")
    shutil.copytree(res, tmp_path / "res")
    return tmp_path / "gt", tmp_path / "res"


EMPTY = ["--missing-as-empty"]  # the folder's SEQ-003 has no result


@pytest.mark.parametrize("damage, args, fragments", [
    # (what to do to the folder, extra arguments, what the error names)
    (lambda gt, res: (res / "SEQ-002.txt").write_text("1,5,10,10,20,40,1\n1,5,10\n"), EMPTY,
     ["SEQ-002.txt line 2", "3 fields"]),
    (lambda gt, res: (gt / "SEQ-001" / "gt" / "gt.txt").write_text("1,1,0,0,-5,40,1,1,1\n"), EMPTY,
     ["SEQ-001", "gt.txt line 1", "width is -5"]),
    (lambda gt, res: (res / "SEQ-001.txt").write_text("41,5,10,10,20,40,1\n"), EMPTY,
     ["SEQ-001.txt has frame 41", "40 frames"]),
    (lambda gt, res: (gt / "seqmap.txt").write_text("name\nSEQ-009\n"), ["--seqmap", "GT/seqmap.txt"],
     ["SEQ-009", "no ground truth"]),
    (lambda gt, res: None, ["--distance", "0"] + EMPTY, ["threshold is 0;", "at least 1 pixel"]),
    (lambda gt, res: None, ["--iou", "1.5"] + EMPTY, ["threshold is 1.5", "(0, 1]"]),
    # A threshold that cannot be meant is refused first, before the folders are read.
    (lambda gt, res: shutil.rmtree(res), ["--iou", "50"], ["mttk-eval: threshold is 50;", "(0, 1]"]),
    (lambda gt, res: shutil.rmtree(res), EMPTY, ["results folder"]),
    (lambda gt, res: (shutil.rmtree(res), res.write_text("1,1,0,0,5,5,1\n")), EMPTY,
     ["results folder", "is a file", "<seq>.txt"]),
    # Missing results are named, all of them, unless asked to count as empty.
    (lambda gt, res: (res / "SEQ-001.txt").unlink(), [],
     ["no result file for 2 of 5 sequences", "SEQ-001.txt", "SEQ-003.txt", "--missing-as-empty"]),
    (lambda gt, res: (res / "SEQ-003.txt").mkdir(), [], ["SEQ-003", "is a folder"]),
    # A ground truth that is a folder is named, not passed over.
    (lambda gt, res: ((gt / "SEQ-002" / "gt" / "gt.txt").unlink(), (gt / "SEQ-002" / "gt" / "gt.txt").mkdir()),
     EMPTY, ["SEQ-002", "gt.txt: it is a folder"]),
    (lambda gt, res: (gt / "SEQ-002" / "seqinfo.ini").write_bytes(b"[Sequence]\nframeRate=3\xe9\n"), EMPTY,
     ["SEQ-002", "seqinfo.ini line 2", "frameRate is '3\\xE9'"]),
])
def test_bad_folders_are_named(mot_folder, tmp_path, capsys, damage, args, fragments):
    gt, res = copy_folder(mot_folder, tmp_path)
    damage(gt, res)
    args = [str(gt / "seqmap.txt") if a == "GT/seqmap.txt" else a for a in args]
    code, out, err = run([gt, res] + args, capsys)
    assert code == 2 and out == ""
    for fragment in fragments:
        assert fragment in err


def test_module_and_console_script_run(mot_folder, tmp_path):
    # python -m mttk.eval as a user runs it, progress on stderr.
    gt, res = mot_folder
    done = subprocess.run([sys.executable, "-m", "mttk.eval", gt, res, "--distance", "30", "--missing-as-empty",
                           "--csv", str(tmp_path / "m.csv")], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    assert "[5/5] SEQ-005" in done.stderr and "COMBINED" in done.stdout


def test_trackers_compare_in_one_table(tracker_folders, tmp_path, capsys):
    gt, (alpha, beta) = tracker_folders
    both = tmp_path / "both.csv"
    code, out, _ = run([gt, alpha, beta, "--csv", both], capsys)
    assert code == 0
    lines = both.read_text().splitlines()
    assert lines[0] == "tracker," + COLUMNS
    # TrackEval's seqmap beside the ground truth picks and orders the
    # sequences; a tracker is named after its folder (alpha above data).
    assert [l.split(",")[:2] for l in lines[1:]] == [
        [t, s] for t in ("alpha", "beta") for s in ("SEQ-004", "SEQ-001", "SEQ-002", "COMBINED")]
    # Each tracker's rows are what it scores alone.
    for name, folder in (("alpha", alpha), ("beta", beta + "/")):
        alone = tmp_path / (name + ".csv")
        assert run([gt, folder, "--csv", alone], capsys)[0] == 0
        assert alone.read_text().splitlines() == [COLUMNS] + [l[len(name) + 1:] for l in lines[1:]
                                                                if l.startswith(name + ",")]
    assert lines[4] != lines[8]
    # The table: a tracker's COMBINED row each, or every row on request.
    assert [l.split()[:2] for l in out.splitlines()] == [["tracker", "sequence"], ["alpha", "COMBINED"],
                                                          ["beta", "COMBINED"]]
    code, out, _ = run([gt, alpha, beta, "--per-sequence"], capsys)
    assert len(out.splitlines()) == 9
    # Two folders of one name could not be told apart.
    code, out, err = run([gt, alpha, alpha + "/data"], capsys)
    assert code == 2 and "two results folders give the tracker name 'alpha'" in err


def test_evaluate_returns_the_rows_and_curves(tracker_folders, tmp_path, capsys):
    gt, (alpha, beta) = tracker_folders
    rows = mttk.evaluate(gt, [alpha, Path(beta)])
    assert run([gt, alpha, beta, "--csv", tmp_path / "m.csv", "--curves-csv", tmp_path / "c.csv"], capsys)[0] == 0
    lines = (tmp_path / "m.csv").read_text().splitlines()
    fields = lines[0].split(",")
    assert [list(r)[:-1] for r in rows] == [fields] * len(rows) and list(rows[0])[-1] == "per_alpha"
    for row, line in zip(rows, lines[1:]):
        assert all(type(row[f]) is int for f in ("FP", "FN", "IDSW", "Frag", "MT", "PT", "ML"))
        assert line == ",".join(mttk_eval._exact(row[f]) if type(row[f]) is float else str(row[f])
                                for f in fields)
        # Each score is the mean of its curve over the 19 thresholds.
        curves = row["per_alpha"]
        assert curves["alpha"] == pytest.approx([0.05 * k for k in range(1, 20)], abs=1e-15)
        for name in ("HOTA", "DetA", "AssA", "LocA"):
            assert sum(curves[name]) / 19 == pytest.approx(row[name], rel=1e-12)
        assert all(h <= max(d, a) + 1e-12 for h, d, a in zip(curves["HOTA"], curves["DetA"], curves["AssA"]))
    # The curves' CSV: a line a row and threshold, the same numbers.
    curve_lines = (tmp_path / "c.csv").read_text().splitlines()
    assert curve_lines[0] == "tracker,sequence,alpha,HOTA,DetA,AssA,DetRe,DetPr,AssRe,AssPr,LocA"
    assert len(curve_lines) == 1 + 19 * len(rows)
    last = curve_lines[-1].split(",")
    assert last[:2] == ["beta", "COMBINED"]
    assert [float(v) for v in last[3:]] == [rows[-1]["per_alpha"][c][-1] for c in curve_lines[0].split(",")[3:]]
    # One tracker: no tracker column in the file, the name in the rows.
    assert mttk.evaluate(gt, beta, iou=0.5)[0]["tracker"] == "beta"
    with pytest.raises(FileNotFoundError, match="ground-truth folder"):
        mttk.evaluate(tmp_path / "nowhere", alpha)


def test_picture_only_when_asked(tracker_folders, tmp_path):
    # matplotlib is imported for the picture alone; the table does not wait for it.
    gt, trackers = tracker_folders
    code = ("import sys; from mttk import eval as e; assert e.main(sys.argv[1:]) == 0; "
            "print('matplotlib' in sys.modules)")
    picture = tmp_path / "curves.png"
    for extra, imported in (([], "False"), (["--curves-png", str(picture)], "True")):
        done = subprocess.run([sys.executable, "-c", code, gt, *trackers, "--quiet", *extra],
                              capture_output=True, text=True, timeout=120)
        assert done.returncode == 0, done.stderr
        assert done.stdout.splitlines()[-1] == imported
    assert picture.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n" and picture.stat().st_size > 10000
    # Without matplotlib the table and CSV are still written; the picture is
    # an error that says what to install.
    hidden = "import sys; sys.modules['matplotlib'] = None; " + code
    done = subprocess.run([sys.executable, "-c", hidden.replace("== 0", "== 2"), gt, *trackers, "--quiet",
                           "--csv", str(tmp_path / "m.csv"), "--curves-png", str(tmp_path / "none.png")],
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    assert "python3-matplotlib" in done.stderr and "COMBINED" in done.stdout
    assert (tmp_path / "m.csv").exists() and not (tmp_path / "none.png").exists()


def test_version_and_help():
    assert mttk.__version__ == (Path(__file__).parents[2] / "VERSION").read_text().strip()
    done = subprocess.run([sys.executable, "-m", "mttk.eval", "--help"], capture_output=True, text=True,
                          timeout=60)
    assert done.returncode == 0 and done.stderr == ""
    for layout in ("<seq>/gt/gt.txt", "gt/seqmaps/<benchmark>-<split>.txt", "<name>/data/<seq>.txt"):
        assert layout in done.stdout


@pytest.fixture
def dask_cluster(tmp_path):
    """A scheduler and two single-threaded workers on 127.0.0.1, started as
    processes and stopped afterwards; yields the scheduler's address."""
    pytest.importorskip("distributed")
    from distributed import Client
    scheduler_file = tmp_path / "scheduler.json"
    env = dict(os.environ, DASK_DISTRIBUTED__WORKER__DAEMON="False")
    common = ["--no-dashboard"]
    procs = [subprocess.Popen([sys.executable, "-m", "distributed.cli.dask_scheduler", "--host", "127.0.0.1",
                               "--port", "0", "--scheduler-file", str(scheduler_file)] + common,
                              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)]
    try:
        deadline = time.monotonic() + 60
        while not scheduler_file.exists() and time.monotonic() < deadline:
            time.sleep(0.1)
        for _ in range(2):
            procs.append(subprocess.Popen(
                [sys.executable, "-m", "distributed.cli.dask_worker", "--scheduler-file", str(scheduler_file),
                 "--host", "127.0.0.1", "--nworkers", "1", "--nthreads", "1"] + common,
                env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        with Client(scheduler_file=str(scheduler_file), timeout=60) as client:
            client.wait_for_workers(2, timeout=60)
            yield client.scheduler.address
    finally:
        for p in reversed(procs):
            p.terminate()
        for p in reversed(procs):
            try:
                p.wait(timeout=30)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()


def test_dask_scheduler_run_equals_serial(mot_folder, tmp_path, capsys, dask_cluster):
    gt, res = mot_folder
    serial, spread = tmp_path / "serial.csv", tmp_path / "dask.csv"
    assert run([gt, res, "--csv", serial] + EMPTY, capsys)[0] == 0
    # Batches of two sequences: tasks finish in any order, the rows do not.
    assert run([gt, res, "--csv", spread, "--scheduler", dask_cluster, "--batch", "2"] + EMPTY,
               capsys)[0] == 0
    assert spread.read_text() == serial.read_text()


def test_local_cluster_run_equals_serial(mot_folder, tmp_path, capsys):
    pytest.importorskip("distributed")
    gt, res = mot_folder
    serial, spread = tmp_path / "serial.csv", tmp_path / "dask.csv"
    assert run([gt, res, "--distance", "30", "--csv", serial] + EMPTY, capsys)[0] == 0
    assert run([gt, res, "--distance", "30", "--csv", spread, "--workers", "2"] + EMPTY, capsys)[0] == 0
    assert spread.read_text() == serial.read_text()


def test_output_paths_are_checked_before_the_evaluation(mot_folder, tmp_path, capsys):
    # The results folder is missing too: the output path, checked first, is
    # the error reported, so that a long evaluation is never lost at its end.
    gt, _ = mot_folder
    for option, path, what in (("--csv", tmp_path / "no" / "m.csv", "CSV file '{}': there is no folder"),
                               ("--csv", tmp_path, "CSV file '{}': it is a folder"),
                               ("--curves-csv", tmp_path / "no" / "c.csv", "CSV file '{}': there is no folder"),
                               ("--curves-png", tmp_path / "curves.jpg", "PNG file '{}': its name must end in .png"),
                               ("--curves-png", tmp_path / "curves", "PNG file '{}': its name must end in .png"),
                               ("--curves-png", tmp_path / "no" / "c.png", "PNG file '{}': there is no folder")):
        code, _, err = run([gt, tmp_path / "no-results", option, path], capsys)
        assert code == 2 and "cannot write the " + what.format(path) in err, err


@pytest.mark.parametrize("field, value, need", [
    ("tp", -1, "a whole number >= 0"),
    ("fp", float("nan"), "a whole number >= 0"),
    ("fn", 2 ** 70, "a whole number >= 0"),
    ("idsw", 1.5, "a whole number >= 0"),
    ("frag", "3", "a number"),
    ("similarity_sum", float("inf"), "a finite number >= 0"),
    ("hota TP", [1.0] * 18, "a sequence of 19 numbers"),
    ("hota AssA[4]", float("nan"), "a finite number >= 0"),
])
def test_combine_names_a_bad_count(mot_folder, field, value, need):
    gt, res = mot_folder
    counts = mttk_eval.count_all(mttk_eval.find_sequences(gt, res, missing_as_empty=True)[:1],
                                 mttk_eval.Options())[0][1]
    assert mttk_eval.combine([counts])["tp"] == counts["tp"]
    if field.startswith("hota"):
        name = field.split()[1].split("[")[0]
        if "[" in field:
            counts["hota"][name][4] = value
        else:
            counts["hota"][name] = value
    else:
        counts[field] = value
    with pytest.raises(ValueError, match=f"combine: {field.replace('[', '.').replace(']', '.')} is .*; need {need}"):
        mttk_eval.combine([counts])


def test_command_line_evaluates_without_numpy(mot_folder, tmp_path):
    # numpy is most of the package's import time; the folder evaluation
    # reads, counts and combines without it.
    gt, res = mot_folder
    code = ("import runpy, sys\n"
            f"sys.argv = ['mttk-eval', {str(gt)!r}, {str(res)!r}, '--missing-as-empty', '--quiet', "
            f"'--csv', {str(tmp_path / 'm.csv')!r}]\n"
            "try:\n    runpy.run_module('mttk.eval', run_name='__main__')\n"
            "except SystemExit as e:\n    assert e.code == 0, e.code\n"
            "print('numpy' in sys.modules)\n")
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines()[-1] == "False" and (tmp_path / "m.csv").is_file()


def test_sequences_counted_on_threads_come_in_order(mot_folder):
    # count_all on several threads: the rows and the progress calls keep
    # the sequences' order, and the counts are those of each sequence
    # counted alone.
    gt, res = mot_folder
    sequences = mttk_eval.find_sequences(gt, res, missing_as_empty=True)
    options = mttk_eval.Options("bottom", 25.0)
    seen = []
    out = mttk_eval.count_all(sequences, options, progress=lambda done, total, name: seen.append((done, name)),
                              threads=3)
    assert [name for name, _ in out] == [s.name for s in sequences]
    assert seen == [(k + 1, s.name) for k, s in enumerate(sequences)]
    assert out == [(s.name, mttk_eval.count_sequence(s, options)) for s in sequences]
