"""The package and the Octave plug-ins share the kernels: on the same
inputs their numbers must be equal bit for bit. Each test writes its
fixture, runs the plug-ins in octave-cli on it and compares every result;
they skip where Octave or the built plug-ins are not there."""
import numpy as np
import pytest

import mttk
from mttk import eval as mttk_eval
from conftest import octave, plugins_missing


def bits(a):
    """Doubles as their bit patterns, so that NaN equals NaN and -0 is not 0."""
    return np.ascontiguousarray(np.asarray(a, dtype=np.float64)).view(np.uint64)


def point_scene(rng, ng, nr, frames, absent=0.15):
    """Target-major point tracks as (frames, targets) arrays, on a coarse
    grid so that distances tie, with absences (x = 0)."""
    def tracks(n):
        x = rng.integers(1, 12, (frames, n)).astype(float)
        x[rng.random(x.shape) < absent] = 0
        return x, rng.integers(0, 6, (frames, n)).astype(float)
    return tracks(ng) + tracks(nr)


SCENES = [  # (ground-truth targets, result targets, frames, td)
    (6, 7, 30, 1.5),
    (12, 9, 25, 2.0),
    (1, 4, 10, 3.0),
    (5, 0, 8, 1.0),
]


@pytest.mark.skipif(bool(plugins_missing("trackaudit", "idaudit", "hotaudit")),
                    reason=plugins_missing("trackaudit", "idaudit", "hotaudit") or "ok")
def test_evaluations_equal_the_plugins(tmp_path):
    rng = np.random.default_rng(11)
    script = []
    want = []
    for k, (ng, nr, frames, td) in enumerate(SCENES):
        xg, yg, xr, yr = point_scene(rng, ng, nr, frames)
        xr = xr[: frames - k]  # results may stop before the ground truth
        yr = yr[: frames - k]
        for name, a in zip(("xg", "yg", "xr", "yr"), (xg, yg, xr, yr)):
            a.tofile(tmp_path / f"{name}{k}.bin")  # (F, N) C order is Octave's N-by-F
        script.append(f"""
rd = @(n, r, c) reshape(fread(fopen(n), r * c, 'double'), r, c);
Xg = rd('xg{k}.bin', {ng}, {frames}); Yg = rd('yg{k}.bin', {ng}, {frames});
Xr = rd('xr{k}.bin', {nr}, {frames - k}); Yr = rd('yr{k}.bin', {nr}, {frames - k});
out = cell(1, 20); [out{{:}}] = trackaudit(Xg, Yg, Xr, Yr, {td});
ids = cell(1, 7); [ids{{:}}] = idaudit(Xg, Yg, Xr, Yr, {td});
[h, hc] = hotaudit(Xg, Yg, Xr, Yr, {td});
f = fopen('out{k}.bin', 'w');
for v = [out, ids], fwrite(f, full(v{{1}}), 'double'); end
fwrite(f, [h.HOTA h.DetA h.AssA h.DetRe h.DetPr h.AssRe h.AssPr h.LocA h.OWTA h.HOTA0 h.LocA0 h.HOTALocA0], 'double');
fwrite(f, [hc.TP hc.FN hc.FP hc.AssA hc.AssRe hc.AssPr hc.LocA], 'double');
fclose(f);""")
        c = mttk.trackaudit(xg, yg, xr, yr, td)
        i = mttk.idaudit(xg, yg, xr, yr, td)
        h = mttk.hotaudit(xg, yg, xr, yr, td)
        # The plug-ins' results in their order: 1-based indices, 0 for none,
        # per-frame matrices target-major (the same bytes as ours).
        scalars = lambda *names, r=c: [getattr(r, n) for n in names]
        want.append(np.concatenate([np.ravel(v) for v in [
            scalars("MOTA", "MOTP", "miss_rate", "false_positive_rate", "mismatch_rate",
                    "mismatches_per_target_frame", "misses", "false_positives", "mismatches"),
            c.correspondences + 1, c.false_positive_ids + 1,
            scalars("mostly_tracked", "partially_tracked", "mostly_lost", "recall", "precision",
                    "false_alarms_per_frame"), [0.0], [c.MOTAL], c.match_distances,
            scalars("IDF1", "IDP", "IDR", "IDTP", "IDFN", "IDFP", r=i), i.match + 1,
            scalars("HOTA", "DetA", "AssA", "DetRe", "DetPr", "AssRe", "AssPr", "LocA", "OWTA",
                    "HOTA0", "LocA0", "HOTALocA0", r=h),
            *(h.counts[n] for n in ("TP", "FN", "FP", "AssA", "AssRe", "AssPr", "LocA"))]]))
    octave("\n".join(script), tmp_path)
    for k, w in enumerate(want):
        got = np.fromfile(tmp_path / f"out{k}.bin")
        assert got.size == w.size, f"scene {k}"
        np.testing.assert_array_equal(bits(got), bits(w), err_msg=f"scene {k}")


@pytest.mark.skipif(bool(plugins_missing("assignpairs")), reason=plugins_missing("assignpairs") or "ok")
def test_assignpairs_equals_the_plugin(tmp_path):
    rng = np.random.default_rng(5)
    script, want = [], []
    for k, (rows, cols, goal) in enumerate([(7, 5, "min"), (4, 9, "max"), (8, 8, "min")]):
        cost = rng.integers(0, 6, (rows, cols)).astype(float)  # ties: several optima
        cost[rng.random(cost.shape) < 0.3] = np.inf if goal == "min" else -np.inf
        np.asfortranarray(cost).T.tofile(tmp_path / f"c{k}.bin")  # column-major for Octave
        script.append(f"""
C = reshape(fread(fopen('c{k}.bin'), {rows * cols}, 'double'), {rows}, {cols});
[M, uR, uC] = assignpairs(C, 2.5, '{goal}');
f = fopen('a{k}.bin', 'w'); fwrite(f, [size(M, 1); M(:); uR(:); uC(:)], 'double'); fclose(f);""")
        a = mttk.assignpairs(cost, 2.5, goal)
        want.append(np.concatenate([[len(a.pairs)], (a.pairs + 1).T.ravel(), a.unassigned_rows + 1,
                                    a.unassigned_cols + 1]).astype(float))
    octave("\n".join(script), tmp_path)
    for k, w in enumerate(want):
        np.testing.assert_array_equal(np.fromfile(tmp_path / f"a{k}.bin"), w, err_msg=f"cost {k}")


@pytest.mark.parametrize("how, octave_options", [
    (["--iou", "0.5"], "0.5, 'similarity', 'iou'"),
    (["--distance", "30"], "30, 'similarity', 'point'"),
    (["--distance", "40", "--point", "center", "--no-distractors"],
     "40, 'point', 'center', 'distractors', false"),
])
def test_folder_evaluation_equals_the_toolkit(mot_folder, tmp_path, how, octave_options):
    missing = plugins_missing("motio", "motevaluate")
    if missing:
        pytest.skip(missing)
    gt, res = mot_folder
    ours, theirs = tmp_path / "python.csv", tmp_path / "octave.csv"
    # The folder's SEQ-003 has no result: both front ends score it as empty when asked.
    assert mttk_eval.main([gt, res, "--quiet", "--csv", str(ours), "--missing-as-empty"] + how) == 0
    octave(f"evaluate_mot_files('{gt}', '{res}', {octave_options}, 'csv', '{theirs}', 'display', false, "
           "'missingAsEmpty', true);", tmp_path)
    assert ours.read_text() == theirs.read_text()


def test_tracker_comparison_equals_the_toolkit(tracker_folders, tmp_path):
    # Several trackers in TrackEval's layout and ours: the same table and
    # curves, byte for byte, and a picture from each front end.
    missing = plugins_missing("motio", "motevaluate")
    if missing:
        pytest.skip(missing)
    gt, (alpha, beta) = tracker_folders
    files = {k: (tmp_path / f"python-{k}", tmp_path / f"octave-{k}") for k in ("table.csv", "curves.csv",
                                                                                "curves.png")}
    assert mttk_eval.main([gt, alpha, beta, "--quiet", "--csv", str(files["table.csv"][0]),
                           "--curves-csv", str(files["curves.csv"][0]),
                           "--curves-png", str(files["curves.png"][0])]) == 0
    octave(f"m = evaluate_mot_files('{gt}', {{'{alpha}', '{beta}'}}, 0.5, 'similarity', 'iou', "
           f"'csv', '{files['table.csv'][1]}', 'curvesCsv', '{files['curves.csv'][1]}', "
           f"'curvesPng', '{files['curves.png'][1]}', 'display', false);", tmp_path)
    for ours, theirs in (files["table.csv"], files["curves.csv"]):
        assert ours.read_text() == theirs.read_text()
    for picture in files["curves.png"]:
        assert picture.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n" and picture.stat().st_size > 10000
    # Progress goes to stderr from both, the table to stdout.
    out, err = octave(f"evaluate_mot_files('{gt}', {{'{alpha}', '{beta}'}}, 0.5, 'similarity', 'iou');",
                      tmp_path, stderr=True)
    assert "[6/6] beta SEQ-002" in err and "[" not in out and out.splitlines()[-1].startswith("beta ")


# Odd folders that both front ends must answer alike: (name, what to do to a
# two-sequence folder S1, S2 of gt/<seq>/gt/gt.txt with seqLength 4 and
# res/<seq>.txt, whether a seqmap gt/seqmap.txt is given, missing results
# as empty, and the outcome: "csv" for a table, or the error's reason and
# what its message must name). A damage may return the names of the output
# files to ask for ({"png": ...} for the picture of the curves, "csv" for
# the table), relative to the case's folder.
BOM = b"\xef\xbb\xbf"


def _rename(root, old, new):
    (root / "gt" / old).rename(root / "gt" / new)
    (root / "res" / (old + ".txt")).rename(root / "res" / (new + ".txt"))


def _prepend(path, data):
    path.write_bytes(data + path.read_bytes())


ODD_FOLDERS = [
    ("seqmap naming a sequence twice", lambda r: (r / "gt" / "seqmap.txt").write_text("name\nS1\nS2\nS1\n"),
     True, False, ("badFile", "S1 twice")),
    ("BOM at the start of a seqmap", lambda r: (r / "gt" / "seqmap.txt").write_bytes(BOM + b"name\nS2\n"),
     True, False, "csv"),
    ("missing result", lambda r: (r / "res" / "S2.txt").unlink(), False, False, ("noFile", "S2.txt")),
    ("missing result, as empty", lambda r: (r / "res" / "S2.txt").unlink(), False, True, "csv"),
    ("result that is a folder", lambda r: ((r / "res" / "S2.txt").unlink(), (r / "res" / "S2.txt").mkdir()),
     False, True, ("noFile", "is a folder")),
    ("BOM at the start of a result", lambda r: _prepend(r / "res" / "S1.txt", BOM), False, False, "csv"),
    ("BOM at the start of the ground truth", lambda r: _prepend(r / "gt" / "S2" / "gt" / "gt.txt", BOM),
     False, False, "csv"),
    ("comma in a sequence name", lambda r: _rename(r, "S2", "S,2"), False, False, "csv"),
    ("quote in a sequence name", lambda r: _rename(r, "S2", 'S"2'), False, False, "csv"),
    ("percent and backslash in a sequence name", lambda r: _rename(r, "S2", "S%d\\n2"), False, False, "csv"),
    ("frame beyond seqLength", lambda r: (r / "res" / "S1.txt").write_text("5,1,0,0,10,10,1\n"), False, False,
     ("badFile", "S1.txt has frame 5")),
    ("empty frames", lambda r: ((r / "gt" / "S1" / "gt" / "gt.txt").write_text(
        "1,1,0,0,10,10,1\n2,1,0,0,10,10,1\n4,1,0,0,10,10,1\n"),
        (r / "res" / "S1.txt").write_text("1,7,0,0,10,10,1\n3,7,0,0,10,10,1\n4,8,1,0,10,10,1\n")),
     False, False, "csv"),
    ("empty result file", lambda r: (r / "res" / "S1.txt").write_text(""), False, False, "csv"),
    ("seqmap with blank lines and spaces", lambda r: (r / "gt" / "seqmap.txt").write_text("name\n\n  S2 \n\nS1\n"),
     True, False, "csv"),
    ("seqmap naming a sequence without ground truth",
     lambda r: (r / "gt" / "seqmap.txt").write_text("name\nS1\nS9\n"), True, False, ("noFile", "sequence S9")),
    ("ground truth beside the detections (<seq>/gt.txt)",
     lambda r: (r / "gt" / "S2" / "gt" / "gt.txt").rename(r / "gt" / "S2" / "gt.txt"), False, False, "csv"),
    ("results in TrackEval's <name>/data", lambda r: _into_data(r / "res"), False, False, "csv"),
    ("picture not named .png", lambda r: {"png": "curves.jpg"}, False, False, ("badOption", "must end in .png")),
    ("table in a folder that is not there", lambda r: {"csv": "nowhere/table.csv"}, False, False,
     ("noFile", "there is no folder")),
    ("table that is a folder", lambda r: ((r / "table").mkdir(), {"csv": "table"})[1], False, False,
     ("noFile", "it is a folder")),
]


def _into_data(res):
    (res / "data").mkdir()
    for f in res.glob("*.txt"):
        f.rename(res / "data" / f.name)


def odd_folder(root, damage):
    """The two-sequence folder under ROOT, with DAMAGE done to it; the
    output files the case asks for ({} for none)."""
    for seq, shift in (("S1", 0), ("S2", 3)):
        (root / "gt" / seq / "gt").mkdir(parents=True)
        (root / "gt" / seq / "seqinfo.ini").write_text("[Sequence]\nseqLength=4\n")
        (root / "gt" / seq / "gt" / "gt.txt").write_text(
            "".join(f"{f},1,{shift * f},0,10,10,1\n{f},2,50,0,10,10,1\n" for f in (1, 2, 3)))
    (root / "res").mkdir()
    for seq, shift in (("S1", 0), ("S2", 3)):
        (root / "res" / (seq + ".txt")).write_text(
            "".join(f"{f},{1 + (f > 2)},{shift * f + 1},0,10,10,1\n" for f in (1, 2, 3)))
    outputs = damage(root)
    return outputs if isinstance(outputs, dict) else {}


def test_odd_folders_answer_alike(tmp_path):
    # Each odd folder through both front ends: the same CSV files (table
    # and curves), or the same error reason with a message naming the same
    # thing.
    missing = plugins_missing("motio", "motevaluate")
    if missing:
        pytest.skip(missing)
    script = []
    for k, (name, damage, seqmap, as_empty, _) in enumerate(ODD_FOLDERS):
        root = tmp_path / f"case{k}"
        outputs = {kind: str(root / path) for kind, path in odd_folder(root, damage).items()}
        outputs.setdefault("csv", str(root / "octave.csv"))
        options = ("'seqmap', fullfile(root, 'gt', 'seqmap.txt'), " if seqmap else "") + \
            "".join(f"'{option}', '{outputs[kind]}', " for kind, option in (("png", "curvesPng"), ("csv", "csv"))
                    if kind in outputs) + f"'missingAsEmpty', {str(as_empty).lower()}"
        script.append(f"root = '{root}';\n"
                      "try\n"
                      f"  evaluate_mot_files(fullfile(root, 'gt'), fullfile(root, 'res'), 0.5, 'similarity', 'iou', "
                      f"'display', false, 'curvesCsv', fullfile(root, 'octave-curves.csv'), {options});\n"
                      "catch err\n"
                      "  fid = fopen(fullfile(root, 'octave.err'), 'w'); "
                      "fprintf(fid, '%s\\n%s', err.identifier, err.message); fclose(fid);\n"
                      "end\n")
        try:
            # As mttk-eval runs: the output files checked first.
            mttk_eval.check_outputs(outputs["csv"], None, outputs.get("png"))
            rows = mttk_eval.evaluate(root / "gt", root / "res", seqmap=root / "gt" / "seqmap.txt" if seqmap else None,
                                      missing_as_empty=as_empty)
            mttk_eval.write_csv(rows, root / "python.csv")
            mttk_eval.write_curves_csv(rows, root / "python-curves.csv")
        except (OSError, ValueError) as e:
            # A ValueError is a malformed file or a bad option: Octave's reason tells which.
            reason = "noFile" if isinstance(e, OSError) else "badFile|badOption"
            (root / "python.err").write_text(f"mttk:evaluate_mot_files:{reason}\n{e}")
    octave("".join(script), tmp_path)
    differences = []  # every case that differs, not only the first
    for k, (name, _, _, _, outcome) in enumerate(ODD_FOLDERS):
        root = tmp_path / f"case{k}"
        got = {side: ((root / f"{side}.err").read_text().split("\n", 1) if (root / f"{side}.err").exists()
                      else (root / f"{side}.csv").read_text()) for side in ("python", "octave")}
        if outcome == "csv":
            if got["python"] != got["octave"] or not all(isinstance(v, str) for v in got.values()):
                differences.append((name, got))
            elif (root / "python-curves.csv").read_text() != (root / "octave-curves.csv").read_text():
                differences.append((name, "the curves' CSV files differ"))
        else:
            reason, fragment = outcome
            if not all(isinstance(v, list) and reason in v[0].split(":")[-1].split("|") and fragment in v[1]
                       for v in got.values()):
                differences.append((name, got))
    assert not differences, "\n".join(map(str, differences))


# Rows the writers refuse: writemot and write_mot by one rule, in the same words.
BAD_ROWS = [
    [0, 1, 0, 0, 1, 1],
    [-2, 1, 0, 0, 1, 1],
    [2**31, 1, 0, 0, 1, 1],
    [1, 2**53, 0, 0, 1, 1],
    [1, -2**53, 0, 0, 1, 1],
    [1, 0.5, 0, 0, 1, 1],
    [1, 1, 0, 0, 1, -1],
    [1, 1, np.inf, 0, 1, 1],
]


def test_writers_refuse_the_same_rows_in_the_same_words(tmp_path):
    missing = plugins_missing("motio")
    if missing:
        pytest.skip(missing)
    ours = []
    for row in BAD_ROWS:
        with pytest.raises(ValueError) as info:
            mttk.write_mot(np.array([[1, 1, 0, 0, 1, 1], row], dtype=float))
        assert str(info.value).startswith("write_mot: boxes[1]: ")
        ours.append(str(info.value).split("]: ", 1)[1])
    rows = "; ".join(" ".join(repr(float(v)).replace("inf", "Inf") for v in r) for r in BAD_ROWS)
    out = octave(f"""B = [{rows}];
for k = 1:size(B, 1)
  try
    writemot('w.txt', [1 1 0 0 1 1; B(k, :)]);
    disp('written');
  catch err
    assert(strcmp(err.identifier, 'mttk:writemot:badInput'));
    disp(strrep(err.message, 'writemot: T row 2: ', ''));
  end
end""", tmp_path)
    assert out.splitlines() == ours
    assert not (tmp_path / "w.txt").exists()

# seqinfo.ini files: each front end reads them through the same reader,
# into the same values or the same refusal.
SEQINFO = [
    b"[Sequence]\nname=A\nseqLength=40\nframeRate=30\nimWidth=1920\nimHeight=1080\n",
    b"; seqLength=5\n# seqLength=6\n[Sequence]\nseqLength=40\nframeRate=2.5e1\n",
    b"\xef\xbb\xbf[sequence]\r\nSEQLENGTH : 7\r\nname=Caf\xe9\r\n",
    b"[Sequence]\nseqLength=99999999999999999999999\n",
    b"[Sequence]\nseqLength=12.5\n",
    b"[Sequence]\nframeRate=2\xe9\n",
    b"[Sequence]\nseqLength=3\nseqLength=4\n",
    b"[Sequence\nseqLength=3\n",
]


def test_seqinfo_reads_alike_in_both_front_ends(tmp_path):
    missing = plugins_missing("motio")
    if missing:
        pytest.skip(missing)
    ours = []
    for k, text in enumerate(SEQINFO):
        path = tmp_path / f"s{k}.ini"
        path.write_bytes(text)
        try:
            info = mttk_eval._mttk.read_seqinfo(str(path))
            values = (info[k] for k in ("seqLength", "frameRate", "imWidth", "imHeight"))
            ours.append(" ".join("NaN" if v is None else "%g" % v for v in values))
        except ValueError as e:
            ours.append(str(e))
    out = octave(f"""for k = 0:{len(SEQINFO) - 1}
  f = fullfile(pwd, sprintf('s%d.ini', k));
  try
    S = motio('seqinfo', f);
    disp(strtrim(sprintf('%g ', S)));
  catch err
    assert(strcmp(err.identifier, 'mttk:motio:badLine'));
    disp(strrep(err.message, 'motio: ', ''));
  end
end""", tmp_path)
    assert out.splitlines() == ours
    assert ours[:3] == ["40 30 1920 1080", "40 25 NaN NaN", "7 NaN NaN NaN"]