"""mttk.track: the tracking engine from Python and from the shell."""
import os
import re
import shutil
import subprocess
import sys

import numpy as np
import pytest

import mttk
from conftest import SOURCE_ROOT, octave, plugins_missing


def walkers(rng, frames=40, people=5):
    """MOT detection rows of people walking across a 640-by-480 image at
    10 frames a second, boxes growing towards the camera, with missed
    detections and a few false alarms; frames 1 .. frames."""
    start = rng.uniform([50, 200], [550, 420], size=(people, 2))
    step = rng.uniform([-6, -1], [6, 1], size=(people, 2))
    rows = []
    for f in range(1, frames + 1):
        for k in range(people):
            if rng.random() < 0.1:
                continue
            x, y = start[k] + step[k] * f + rng.normal(0, 1.5, 2)
            h = 0.6 * y - 60
            rows.append((f, -1, x - 0.2 * h, y - h, 0.4 * h, h, rng.uniform(0.6, 1.0)))
        if rng.random() < 0.1:
            rows.append((f, -1, rng.uniform(0, 600), 100, 20, 50, 0.55))
    return np.array(rows)


@pytest.fixture(scope="module")
def sequence(tmp_path_factory):
    """A sequence folder: seq/det/det.txt and seq/seqinfo.ini."""
    folder = tmp_path_factory.mktemp("track") / "seq"
    (folder / "det").mkdir(parents=True)
    (folder / "seqinfo.ini").write_text("[Sequence]\nframeRate=10\nimWidth=640\nimHeight=480\n")
    rows = walkers(np.random.default_rng(7))
    det = folder / "det" / "det.txt"
    det.write_text(mttk.write_mot(np.ascontiguousarray(rows)))
    return det, rows


def test_path_array_module_and_console_script_write_the_same_file(sequence, tmp_path):
    det, rows = sequence
    by_path = mttk.track(det, tmp_path / "path.txt")
    by_array = mttk.track(np.ascontiguousarray(rows), tmp_path / "array.txt", frame_rate=10,
                          image_size=(640, 480))
    subprocess.run([sys.executable, "-m", "mttk.track", str(det), str(tmp_path / "module.txt")],
                   check=True, capture_output=True)
    text = (tmp_path / "path.txt").read_bytes()
    assert 3 <= len(by_path.spans) <= 8
    for name in ("array.txt", "module.txt"):
        assert (tmp_path / name).read_bytes() == text, name
    np.testing.assert_array_equal(by_array.rows, by_path.rows)
    # The rows are the file as written, ids numbered by first, then last frame.
    np.testing.assert_array_equal(mttk.read_mot(tmp_path / "path.txt"), by_path.rows)
    assert np.all(np.diff(by_path.spans[:, 0]) >= 0)
    assert set(by_path.ids) == set(range(1, len(by_path.spans) + 1))


NEEDS_PLUGIN = pytest.mark.skipif(bool(plugins_missing("trackengine", "motio")),
                                  reason=plugins_missing("trackengine", "motio") or "built")


@NEEDS_PLUGIN
def test_octave_python_and_shell_write_the_same_bytes(sequence, tmp_path):
    det, _ = sequence
    ours = mttk.track(det, tmp_path / "python.txt", max_gap=2)
    subprocess.run([sys.executable, "-m", "mttk.track", str(det), str(tmp_path / "shell.txt"),
                    "--max-gap", "2"], check=True, capture_output=True)
    out = octave(f"""t = trackmot('{det}', '{tmp_path / 'octave.txt'}', 'MaxGap', 2);
printf('%d %d %d\\n', size(t.X, 2), nnz(t.X), nnz(t.taken));""", SOURCE_ROOT)
    text = (tmp_path / "python.txt").read_bytes()
    assert len(ours.spans) >= 3 and text
    assert (tmp_path / "octave.txt").read_bytes() == text
    assert (tmp_path / "shell.txt").read_bytes() == text
    # trackmot's matrices hold every written box, and the detections taken.
    tracks, boxes, taken = map(int, out.split())
    assert (tracks, boxes) == (len(ours.spans), len(ours.rows))
    assert 0.5 * len(ours.rows) < taken <= len(ours.rows)


# Odd options through Octave's trackmot, Python's mttk.track and the shell's
# mttk-track: (the reason, Octave's arguments after DET, Python's options,
# the shell's arguments (None: argparse's own refusal), the message after
# each front end's prefix, {0} and {1} the options as that front end's user
# typed them). Every front end names the options its user's way and shows
# numbers compactly.
REFUSALS = [
    ("badOption", "'MaxGap', -1", dict(max_gap=-1), ["--max-gap=-1"],
     "option {0} is -1; need a finite number > 0; {0} * "),
    ("badOption", "'FrameRate', NaN", dict(FrameRate=float("nan")), ["--frame-rate", "nan"],
     "option {0} is nan; need a finite number > 0"),
    ("badOption", "'image_size', 640", dict(image_size=640), None,
     "option {0} is 1 number; need [width height]"),
    ("badOption", "'Occlusion', 2", dict(occlusion=2), ["--occlusion", "2"],
     "option {0} is 2; need true or false"),
    ("badOption", "'Rounds', 1.5", dict(rounds=1.5), ["--rounds", "1.5"],
     "option {0} is 1.5; need a whole number"),
    ("badOption", "'DetectionScale', 1e300", dict(detection_scale=1e300),
     ["--detection-scale", "1e300"], "option {0} is 1e+300; need a number from 1e-4 to 1e4"),
    ("badOption", "'maxgap', 1e5, 'FrameRate', 1e308", dict(maxgap=1e5, frame_rate=1e308),
     ["--max-gap", "1e5", "--frame-rate", "1e308"],
     "options {0} and {1} are 100000 and 1e+308; need {0} * {1} below 1e6 frames"),
    ("badOption", "'Bogus', 1", dict(bogus=1), None,
     "unknown option '{0}'; the options are "),
    ("badOption", "'StartScore', NaN", dict(start_score=float("nan")), ["--start-score", "nan"],
     "option {0} is nan; need a finite number"),
    ("badOption", "'StartScore', []", dict(start_score=None), ["--start-score", ""],
     "option {0} is empty; need a finite number"),
]


def refusal_in_octave(det, args):
    """trackmot's error for DET and ARGS, as (identifier, message)."""
    out = octave(f"""try
  trackmot('{det}', ''{', ' + args if args else ''});
  disp('no error');
catch err
  printf('%s\\n%s\\n', err.identifier, err.message);
end""", SOURCE_ROOT)
    identifier, message = out.rstrip("\n").split("\n", 1)
    return identifier, message


@NEEDS_PLUGIN
def test_bad_options_give_the_same_refusal_from_octave_python_and_the_shell(sequence, tmp_path):
    det = sequence[0]
    for reason, args, options, shell, message in REFUSALS:
        with pytest.raises((ValueError, TypeError)) as caught:
            mttk.track(det, **options)
        ours = str(caught.value)
        theirs_id, theirs = refusal_in_octave(det, args)
        assert theirs_id == "mttk:trackmot:" + reason, (args, theirs)
        assert ours.startswith("track: ") and theirs.startswith("trackmot: "), (ours, theirs)
        octave_names = args.split("'")[1::2]
        assert theirs[len("trackmot: "):].startswith(message.format(*octave_names)), (args, theirs)
        assert ours[len("track: "):].startswith(message.format(*options)), ours
        if "unknown" in message:  # each lists the options its user's way
            assert "MaxGap, GapFill, Rounds, Picture, GroundTruth, Display" in theirs, theirs
            assert ours.endswith("max_gap, gap_fill, rounds"), ours
            continue
        rule = as_the_table_names(ours.split("; need")[1])
        assert as_the_table_names(theirs.split("; need")[1]) == rule, (theirs, ours)
        if shell is not None:
            status, stderr = run_cli(det, tmp_path / "out.txt", *shell)
            flags = [a.split("=")[0] for a in shell if a.startswith("--")]
            assert status == 1 and stderr.startswith("mttk-track: track: "), stderr
            said = stderr[len("mttk-track: track: "):].rstrip("\n")
            assert said.startswith(message.format(*flags)), (shell, stderr)
            assert as_the_table_names(said.split("; need")[1]) == rule, (said, ours)


def as_the_table_names(text):
    """text with every spelling of an option (FrameRate, framerate,
    frame_rate, --frame-rate) as the table's name, to compare messages
    across front ends."""
    for o in mttk.track.OPTIONS:
        spellings = (re.escape("--" + o["snake_name"].replace("_", "-")), o["snake_name"], o["name"])
        text = re.sub(r"(?<![\w-])(%s)(?![\w-])" % "|".join(spellings), o["name"], text,
                      flags=re.IGNORECASE)
    return text


@NEEDS_PLUGIN
def test_bad_files_give_the_same_refusal_from_octave_python_and_the_shell(sequence, tmp_path):
    det, _ = sequence
    bad = tmp_path / "bad.txt"
    bad.write_text("1,-1,10,20,30,60,0.9\n2,-1,10,20,-30,60,0.9\n")
    seq = tmp_path / "seq"
    seq.mkdir()
    (seq / "det.txt").write_text("1,-1,10,20,30,60,0.9\n")
    (seq / "seqinfo.ini").write_text("[Sequence]\nframeRate=ten\n")
    cases = [  # (file, reason, Python's exception, what the message names, whether the shell
               # takes it as a file: a folder is a folder of sequences there)
        (det.parent, "cannotRead", OSError, str(det.parent), False),
        (tmp_path / "missing.txt", "cannotRead", OSError, "missing.txt", True),
        (bad, "badLine", ValueError, "bad.txt line 2", True),
        (seq / "det.txt", "badLine", ValueError, "seqinfo.ini line 2", True),
    ]
    for path, reason, error, named, shell in cases:
        with pytest.raises(error) as caught:
            mttk.track(path)
        theirs_id, theirs = refusal_in_octave(path, "")
        assert theirs_id == "mttk:trackmot:" + reason, (path, theirs)
        assert theirs[len("trackmot: "):] == str(caught.value)[len("track: "):], (path, theirs)
        assert named in theirs, (named, theirs)
        if shell:
            status, stderr = run_cli(path, tmp_path / "out.txt")
            assert status == 1 and stderr == "mttk-track: %s\n" % caught.value, stderr


@pytest.mark.skipif(bool(plugins_missing("trackengine")), reason=plugins_missing("trackengine") or "ok")
def test_every_option_of_the_table_is_stated_in_each_help():
    help_text = octave("help trackmot", SOURCE_ROOT)
    shell = subprocess.run([sys.executable, "-m", "mttk.track", "--help"], check=True,
                           capture_output=True, text=True).stdout
    for o in mttk.track.OPTIONS:
        lines = [l for l in help_text.splitlines() if l.strip().startswith(o["name"] + " ")]
        assert len(lines) == 1, o["name"]
        if not o["optional"]:  # its default on its line
            assert " " + o["default"] + " " in lines[0] + " ", (o["name"], lines[0])
        assert o["snake_name"] in mttk.track.track.__doc__
        assert "--" + o["snake_name"].replace("_", "-") in shell
        # Python's and the shell's help name every option as their user types
        # it (start_score, --start-score), never as MATLAB does (StartScore).
        for text in (mttk.track.track.__doc__, shell):
            assert not re.search(r"\b%s\b" % o["name"], text), (o["name"], text)
    for term in ("detection + dynamic", "crowdpush", "edgelife", "(number of tracks)"):
        assert term in help_text and term in mttk.track.__doc__, term


@pytest.mark.parametrize("options, error, fragment", [
    (dict(bogus=1), TypeError, "unknown option 'bogus'"),
    (dict(max_gap=-1), ValueError, "option max_gap is -1; need a finite number > 0"),
    (dict(FrameRate=float("nan")), ValueError, "option FrameRate is nan"),
    (dict(image_size=640), ValueError, "option image_size is 1 number; need [width height]"),
    (dict(image_size="640x480"), TypeError, "option image_size is '640x480'"),
    (dict(detection_scale=1e300), ValueError, "option detection_scale is 1e+300"),
    (dict(occlusion=2), ValueError, "option occlusion is 2; need true or false"),
    (dict(rounds=1.5), ValueError, "option rounds is 1.5; need a whole number"),
    (dict(start_score=1 + 1j), TypeError, "option start_score is (1+1j), complex"),
    (dict(start_score=np.complex64(0.5)), TypeError, "option start_score is (0.5+0j), complex"),
])
def test_bad_options_are_refused_naming_option_and_value(sequence, options, error, fragment):
    with pytest.raises(error) as caught:
        mttk.track(sequence[0], **options)
    assert fragment in str(caught.value)


def test_bad_files_and_rows_are_refused_by_name(sequence, tmp_path):
    det, rows = sequence
    with pytest.raises(OSError, match="is a folder"):
        mttk.track(det.parent)
    bad = tmp_path / "bad.txt"
    bad.write_text("1,-1,10,20,30,60,0.9\n2,-1,10,20,-30,60,0.9\n")
    with pytest.raises(ValueError, match=r"bad.txt line 2: '2,-1,10,20,-30,60,0.9': width is -30"):
        mttk.track(bad)
    broken = rows.copy()
    broken[4, 0] = 0
    with pytest.raises(ValueError, match="det row 4: frame is 0"):
        mttk.track(broken)
    with pytest.raises(TypeError, match="det has dtype int64"):
        mttk.track(rows.astype(np.int64))
    done = subprocess.run([sys.executable, "-m", "mttk.track", str(bad), str(tmp_path / "o.txt"),
                           "--max-gap", "2"], capture_output=True, text=True)
    assert done.returncode == 1
    assert "bad.txt line 2" in done.stderr


def test_far_frame_numbers_cost_what_their_detections_do(tmp_path):
    """Detections only at frames 1e8 and 1e8 + 1: the same file from Python,
    the shell and Octave, tracked in a process that stays small."""
    det = tmp_path / "far.txt"
    det.write_text("100000000,-1,10,20,30,60,0.9\n100000001,-1,11,20,30,60,0.8\n"
                   "100000000,-1,300,20,30,60,0.5\n")
    code = ("import resource, mttk; t = mttk.track(%r, %r, frame_rate=2, image_size=(640, 480)); "
            "print(len(t.spans), resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)"
            % (str(det), str(tmp_path / "python.txt")))
    done = subprocess.run([sys.executable, "-c", code], check=True, capture_output=True, text=True)
    tracks, kilobytes = map(int, done.stdout.split())
    assert tracks == 1 and kilobytes < 400_000, done.stdout
    rows = mttk.read_mot(tmp_path / "python.txt")
    np.testing.assert_array_equal(rows[:, 0], [1e8, 1e8 + 1])
    status, err = run_cli(det, tmp_path / "shell.txt", "--frame-rate", 2, "--image-size", 640, 480)
    assert status == 0, err
    assert (tmp_path / "shell.txt").read_bytes() == (tmp_path / "python.txt").read_bytes()
    if not plugins_missing("trackengine", "motio"):
        out = octave(f"""t = trackmot('{det}', '{tmp_path / 'octave.txt'}', 'FrameRate', 2, 'ImageSize', [640 480]);
printf('%d %d %d\\n', size(t.X), t.frames(end));""", SOURCE_ROOT)
        assert out.split() == ["2", "1", "100000001"], out
        assert (tmp_path / "octave.txt").read_bytes() == (tmp_path / "python.txt").read_bytes()


@pytest.mark.parametrize("args, refusal", [
    # An empty value is "not given" only where the option may be left out;
    # elsewhere the shell refuses it as Python and Octave do.
    (["--start-score", ""], "option --start-score is empty; need a finite number"),
    (["--frame-rate", ""], None),
    (["--image-size", "", ""], None),
    # Negative numbers in every form float() reads are values, not options.
    (["--start-score", "-1e308"], None),
    (["--score-floor", "-1e-3"], None),
    (["--start-score", "-inf"], "option --start-score is -inf; need a finite number"),
])
def test_shell_takes_option_values_as_python_does(sequence, tmp_path, args, refusal):
    done = subprocess.run([sys.executable, "-m", "mttk.track", str(sequence[0]),
                           str(tmp_path / "o.txt"), *args], capture_output=True, text=True)
    if refusal is None:
        assert done.returncode == 0, done.stderr
    else:
        assert done.returncode == 1 and "mttk-track: track: " + refusal in done.stderr, done.stderr


def test_empty_input_gives_no_tracks_with_a_note(tmp_path):
    empty = tmp_path / "empty.txt"
    empty.write_text("")
    t = mttk.track(empty, tmp_path / "out.txt")
    assert t.rows.shape == (0, 10) and t.spans.shape == (0, 2)
    assert any("no detections" in n for n in t.notes)
    assert (tmp_path / "out.txt").read_text() == ""


def test_progress_reports_each_stage_and_its_errors_come_back(sequence):
    stages = []
    mttk.track(sequence[0], progress=lambda *a: stages.append(a[:2]))
    assert stages == [("linked", 0), ("moves", 1), ("minimised", 1), ("moves", 2),
                      ("minimised", 2), ("done", 0)]

    def fail(*_):
        raise RuntimeError("stop here")

    with pytest.raises(RuntimeError, match="stop here"):
        mttk.track(sequence[0], progress=fail)


def run_cli(*args):
    """python3 -m mttk.track in a process of its own: (status, stderr)."""
    done = subprocess.run([sys.executable, "-m", "mttk.track", *map(str, args)], capture_output=True,
                          text=True, timeout=300)
    return done.returncode, done.stderr


@pytest.fixture(scope="module")
def folder(tmp_path_factory):
    """A benchmark folder of three sequences in both layouts (A and C as
    <seq>/det/det.txt, B as <seq>/det.txt, each with seqinfo.ini), beside
    a folder without detections and a stray file, which are not sequences."""
    root = tmp_path_factory.mktemp("folder") / "mot"
    for k, (name, layout) in enumerate([("SEQ-A", "det/det.txt"), ("SEQ-B", "det.txt"),
                                        ("SEQ-C", "det/det.txt")]):
        det = root / name / layout
        det.parent.mkdir(parents=True, exist_ok=True)
        (root / name / "seqinfo.ini").write_text("[Sequence]\nframeRate=10\nimWidth=640\nimHeight=480\n")
        det.write_text(mttk.write_mot(np.ascontiguousarray(walkers(np.random.default_rng(k), frames=30))))
    (root / "notes").mkdir()
    (root / "notes" / "gt.txt").write_text("")
    (root / "README").write_text("not a sequence\n")
    return root


def results(out):
    return {p.name: p.read_bytes() for p in sorted(out.iterdir())}


@pytest.fixture(scope="module")
def serial(folder, tmp_path_factory):
    """The folder tracked serially from the shell: (results, stderr)."""
    out = tmp_path_factory.mktemp("serial") / "made" / "here"
    status, stderr = run_cli(folder, out)
    assert status == 0, stderr
    return results(out), stderr


def test_folder_gives_each_sequence_what_its_file_gives(folder, serial, tmp_path):
    files, stderr = serial
    assert list(files) == ["SEQ-A.txt", "SEQ-B.txt", "SEQ-C.txt"]
    for name in ("SEQ-A", "SEQ-B"):
        det = next(p for p in (folder / name / "det" / "det.txt", folder / name / "det.txt") if p.exists())
        mttk.track(det, tmp_path / "one.txt")
        assert (tmp_path / "one.txt").read_bytes() == files[name + ".txt"], name
    # A line a sequence, counted, with its result file.
    for k, name in enumerate(["SEQ-A", "SEQ-B", "SEQ-C"], 1):
        assert "[%d/3] %s: " % (k, name) in stderr
    assert stderr.count(" tracks, ") == 3
    by_name = mttk.track.track_folder(folder, tmp_path / "py")
    assert list(by_name) == ["SEQ-A", "SEQ-B", "SEQ-C"]
    assert all(t.error == "" and t.tracks > 0 for t in by_name.values())
    assert results(tmp_path / "py") == files


@pytest.fixture(scope="module")
def scheduler():
    """The address of a local Dask cluster of two single-threaded workers in
    this process (the engine releases the GIL, so they track in parallel)."""
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=False,
                                  dashboard_address=":0") as cluster:
        yield cluster.scheduler_address


def test_dask_on_a_running_scheduler_equals_serial(folder, serial, scheduler, tmp_path, capsys):
    assert mttk.track.main([str(folder), str(tmp_path / "out"), "--scheduler", scheduler]) == 0
    assert results(tmp_path / "out") == serial[0]
    assert capsys.readouterr().err.count(" tracks, ") == 3


def test_dask_local_cluster_of_processes_equals_serial(folder, serial, tmp_path):
    pytest.importorskip("distributed")
    status, stderr = run_cli(folder, tmp_path / "out", "--workers", "2")
    assert status == 0, stderr
    assert results(tmp_path / "out") == serial[0]


def test_a_malformed_sequence_is_named_and_the_others_are_written(folder, serial, scheduler, tmp_path,
                                                                   capsys):
    broken = tmp_path / "mot"
    shutil.copytree(folder, broken)
    det = broken / "SEQ-B" / "det.txt"
    lines = det.read_text().splitlines(keepends=True)
    lines[6] = "7,-1,10,20,-30,60,0.9\n"
    det.write_text("".join(lines))
    out = tmp_path / "out"
    out.mkdir()
    (out / "SEQ-B.txt").write_text("from an earlier run\n")
    for where in ([], ["--scheduler", scheduler]):
        assert mttk.track.main([str(broken), str(out), *where]) == 1
        stderr = capsys.readouterr().err
        assert "SEQ-B: FAILED: " in stderr and "det.txt line 7: '7,-1,10,20,-30,60,0.9': width is -30" in stderr
        assert "1 of 3 sequences failed: SEQ-B" in stderr
        # The others are written as ever; the stale result is gone.
        assert results(out) == {k: v for k, v in serial[0].items() if k != "SEQ-B.txt"}


@pytest.mark.skipif(not hasattr(os, "mkfifo"), reason="no FIFOs here")
def test_a_detection_file_that_is_no_file_fails_its_sequence_by_name(folder, serial, tmp_path):
    """det.txt as a folder or a FIFO: the sequence fails naming it, as the
    file given alone does, and is not passed over."""
    broken = tmp_path / "mot"
    shutil.copytree(folder, broken)
    det = next(p for p in (broken / "SEQ-B" / "det" / "det.txt", broken / "SEQ-B" / "det.txt")
               if p.exists())
    for make, kind in ((os.mkdir, "is a folder"), (os.mkfifo, "it is a FIFO")):
        det.unlink() if det.is_fifo() or det.is_file() else det.rmdir()
        make(det)
        with pytest.raises(OSError) as alone:
            mttk.track(det)
        assert kind in str(alone.value) and str(det) in str(alone.value), alone.value
        status, stderr = run_cli(broken, tmp_path / "out")
        assert status == 1 and "SEQ-B: FAILED: %s\n" % alone.value in stderr, stderr
        assert "1 of 3 sequences failed: SEQ-B" in stderr
        assert results(tmp_path / "out") == {k: v for k, v in serial[0].items() if k != "SEQ-B.txt"}


@pytest.mark.parametrize("make, args, fragment", [
    (lambda tmp: tmp / "empty", [], "holds no sequences: need <seq>/det/det.txt or <seq>/det.txt"),
    (lambda tmp: tmp / "mot" / "SEQ-A", [], "SEQ-A is one sequence (it holds det/det.txt): give its"),
    (None, ["--out-is-file"], "is a file; the results of a folder of sequences need a folder"),
    (None, ["--max-gap", "-1"], "option --max-gap is -1"),
    (None, ["--workers", "0"], "--workers is 0; need 1 or more"),
])
def test_folder_errors_come_before_any_tracking(folder, tmp_path, make, args, fragment):
    source = folder
    if make is not None:
        shutil.copytree(folder, tmp_path / "mot")
        source = make(tmp_path)
        (source / "SEQ-X" / "det").mkdir(parents=True)
    out = tmp_path / "out"
    if "--out-is-file" in args:
        out.write_text("")
        args = []
    status, stderr = run_cli(source, out, *args)
    assert status != 0
    assert fragment in stderr
    assert not out.is_dir() or not any(out.iterdir())


def test_help_shows_both_layouts_and_dask(capsys):
    with pytest.raises(SystemExit):
        mttk.track.main(["--help"])
    shown = capsys.readouterr().out
    for text in ("FOLDER/<seq>/det/det.txt", "FOLDER/<seq>/det.txt", "--workers N", "--scheduler ADDRESS"):
        assert text in shown
