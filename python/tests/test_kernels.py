"""The bound kernels on numpy arrays: orientation, results, and the checks
on every argument."""
import os
import threading

import numpy as np
import pytest

import mttk


def tracks(rows):
    """Target-major rows (as the Octave plug-ins take them, Ng-by-F) as the
    (frames, targets) array the package takes."""
    return np.ascontiguousarray(np.array(rows, dtype=float).T)


# Two people, four frames; the tracker swaps their identities in frame 3.
SWAP = dict(xgt=tracks([[10, 10, 10, 10], [20, 20, 20, 20]]), ygt=np.ones((4, 2)),
            xres=tracks([[10.25, 10.25, 20.125, 20.125], [20.375, 20.375, 10.5, 10.5]]),
            yres=np.ones((4, 2)), td=1.0)


def test_trackaudit_counts_and_per_frame_orientation():
    r = mttk.trackaudit(**SWAP)
    assert (r.MOTA, r.MOTP, r.misses, r.false_positives, r.mismatches) == (0.75, 0.6875, 0, 0, 2)
    assert r.mostly_tracked == 2 and r.recall == 1 and r.precision == 1
    # (frames, targets), 0-based partners, -1 for none.
    np.testing.assert_array_equal(r.correspondences, [[0, 1], [0, 1], [1, 0], [1, 0]])
    np.testing.assert_array_equal(r.false_positive_ids, -np.ones((4, 2)))
    np.testing.assert_array_equal(r.match_distances[2], [0.5, 0.125])
    assert r.correspondences.dtype == np.intp
    quick = mttk.trackaudit(**SWAP, per_frame=False)
    assert quick.correspondences is None and quick.MOTA == r.MOTA


def test_trackaudit_unequal_counts_of_targets_and_frames():
    # Three ground-truth targets over five frames, one result that follows
    # target 2 (index 1) from frame 1 on and a false positive in frame 4;
    # target 0 is absent (x = 0) in frames 0 and 1.
    xgt = tracks([[0, 0, 5, 5, 5], [10, 10, 10, 10, 10], [30, 30, 30, 30, 30]])
    xres = tracks([[0, 10.5, 10.5, 10.5, 10.5], [0, 0, 0, 0, 50]])
    r = mttk.trackaudit(xgt, np.zeros_like(xgt), xres, np.zeros_like(xres), 1.0)
    assert r.correspondences.shape == (5, 3) and r.false_positive_ids.shape == (5, 2)
    np.testing.assert_array_equal(r.correspondences[:, 1], [-1, 0, 0, 0, 0])
    np.testing.assert_array_equal(r.false_positive_ids[4], [1, -1])
    assert (r.misses, r.false_positives) == (3 + 1 + 5, 1)
    # Matched in 4 of its 5 frames, exactly 80 %: partially tracked.
    assert (r.mostly_tracked, r.partially_tracked, r.mostly_lost) == (0, 1, 2)


def test_result_shorter_than_ground_truth_and_empty_scenes():
    xgt = tracks([[1, 1, 1]])
    r = mttk.trackaudit(xgt, xgt, tracks([[1]]), tracks([[1]]), 0.5)
    assert r.misses == 0 and r.correspondences.shape == (1, 1)
    # No result targets: every presence is a miss.
    empty = np.zeros((3, 0))
    r = mttk.trackaudit(xgt, xgt, empty, empty, 0.5)
    assert (r.misses, r.MOTA) == (3, 0) and r.false_positive_ids.shape == (3, 0)
    # Nothing at all: NaN rates, as IEEE arithmetic gives.
    i = mttk.idaudit(np.zeros((2, 2)), np.zeros((2, 2)), np.zeros((2, 1)), np.zeros((2, 1)), 1.0)
    assert np.isnan(i.IDF1) and i.IDTP == 0
    np.testing.assert_array_equal(i.match, [-1, -1])


def test_idaudit_whole_track_assignment():
    xgt = tracks([[1, 1, 1, 1], [5, 5, 5, 5]])
    xres = tracks([[1, 1, 1, 5], [0, 5, 5, 0]])
    r = mttk.idaudit(xgt, np.ones((4, 2)), xres, np.ones((4, 2)), 0.5)
    assert (r.IDTP, r.IDFN, r.IDFP) == (5, 3, 1)
    assert r.IDF1 == 10 / 14 and r.IDP == 5 / 6 and r.IDR == 5 / 8
    np.testing.assert_array_equal(r.match, [0, 1])
    # Crossing over beats taking the largest overlap first.
    r = mttk.idaudit(tracks([[1] * 5, [5] * 5]), np.ones((5, 2)),
                     tracks([[1, 1, 1, 5, 5], [0, 0, 0, 1, 1]]), np.ones((5, 2)), 0.0)
    assert r.IDTP == 4
    np.testing.assert_array_equal(r.match, [1, 0])


@pytest.mark.parametrize("cost, unmatched, goal, pairs, free_rows, free_cols", [
    # Greedy would take the cheapest pair (0, 0) and pay 1 + 5 + 5.
    ([[1, 2], [2, 10]], 5, "min", [[1, 0], [0, 1]], [], []),
    ([[4, 1], [1, 4]], 0, "max", [[0, 0], [1, 1]], [], []),
    # A pair costing 2 * unmatched is no better than leaving both out.
    ([[6, 7]], 3, "min", np.zeros((0, 2)), [0], [0, 1]),
    # inf (min) and -inf (max) cannot be chosen.
    ([[np.inf, 1], [1, np.inf]], 100, "min", [[1, 0], [0, 1]], [], []),
    ([[-np.inf, 9], [9, 8]], 0, "max", [[1, 0], [0, 1]], [], []),
    ([[np.inf], [np.inf]], -1, "min", np.zeros((0, 2)), [0, 1], [0]),
    # Tall: the third row stays out.
    ([[1, 2], [2, 1], [5, 5]], 10, "min", [[0, 0], [1, 1]], [2], []),
    (np.zeros((0, 3)), 1, "min", np.zeros((0, 2)), [], [0, 1, 2]),
])
def test_assignpairs_worked_examples(cost, unmatched, goal, pairs, free_rows, free_cols):
    a = mttk.assignpairs(np.array(cost, dtype=float), unmatched, goal)
    np.testing.assert_array_equal(a.pairs, np.array(pairs).reshape(-1, 2))
    np.testing.assert_array_equal(a.unassigned_rows, free_rows)
    np.testing.assert_array_equal(a.unassigned_cols, free_cols)
    assert a.pairs.shape[1] == 2 and a.pairs.dtype == np.intp


def test_inputs_are_read_in_place_and_never_written():
    args = {k: (v.copy() if isinstance(v, np.ndarray) else v) for k, v in SWAP.items()}
    for v in args.values():
        if isinstance(v, np.ndarray):
            v.flags.writeable = False  # read-only arrays are taken as they are
    want = mttk.trackaudit(**SWAP)
    got = mttk.trackaudit(**args)
    assert got.MOTA == want.MOTA
    for k, v in args.items():
        if isinstance(v, np.ndarray):
            np.testing.assert_array_equal(v, SWAP[k])
    # A C-contiguous view into a larger buffer is used without a copy.
    big = np.zeros((8, 2))
    big[:4] = SWAP["xgt"]
    assert mttk.trackaudit(big[:4], SWAP["ygt"], SWAP["xres"], SWAP["yres"], 1.0).MOTA == 0.75


def test_threads_share_the_kernels():
    # The kernels run without the GIL; concurrent calls give the same numbers.
    rng = np.random.default_rng(1)
    xgt = rng.uniform(1, 100, (300, 40))
    xres = xgt + rng.normal(0, 0.5, xgt.shape)
    want = mttk.idaudit(xgt, xgt, xres, xres, 1.0)
    got = []
    threads = [threading.Thread(target=lambda: got.append(mttk.idaudit(xgt, xgt, xres, xres, 1.0)))
               for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all(g.IDTP == want.IDTP and g.IDF1 == want.IDF1 for g in got) and len(got) == 4


OK = np.ones((3, 2))
BAD_CALLS = [
    # (call, exception, fragments of the message)
    (lambda: mttk.trackaudit([[1.0]], OK, OK, OK, 1), TypeError, ["xgt", "numpy float64 array", "list"]),
    (lambda: mttk.trackaudit(OK.astype(np.float32), OK, OK, OK, 1), TypeError, ["xgt", "float32"]),
    (lambda: mttk.idaudit(OK, OK.astype(np.int64), OK, OK, 1), TypeError, ["ygt", "int64"]),
    (lambda: mttk.trackaudit(OK, OK, OK.astype(">f8"), OK, 1), TypeError, ["xres", "float64"]),
    (lambda: mttk.trackaudit(OK, OK, OK, np.ones((2, 3)).T, 1), TypeError, ["yres", "C-contiguous"]),
    (lambda: mttk.trackaudit(OK, OK, np.ones((3, 4))[:, ::2], OK, 1), TypeError, ["xres", "C-contiguous"]),
    (lambda: mttk.trackaudit(np.ones(3), OK, OK, OK, 1), ValueError, ["xgt", "(3,)", "2 dimensions"]),
    (lambda: mttk.idaudit(OK, np.ones((3, 3)), OK, OK, 1), ValueError, ["ygt", "(3, 3)", "xgt", "(3, 2)"]),
    (lambda: mttk.trackaudit(np.ones((2, 2)), np.ones((2, 2)), OK, OK, 1), ValueError,
     ["xgt has 2 frames", "xres 3"]),
    (lambda: mttk.trackaudit(OK, OK, OK, OK, float("nan")), ValueError, ["td is nan"]),
    (lambda: mttk.idaudit(OK, OK, OK, OK, -1.0), ValueError, ["td is -1.0"]),
    (lambda: mttk.assignpairs([[1.0]], 1), TypeError, ["cost", "list"]),
    (lambda: mttk.assignpairs(np.ones((2, 2, 2)), 1), ValueError, ["cost", "(2, 2, 2)"]),
    (lambda: mttk.assignpairs(np.array([[1, np.nan]]), 1), ValueError, ["cost[0, 1] is nan"]),
    (lambda: mttk.assignpairs(np.array([[1, -np.inf]]), 1), ValueError, ["cost[0, 1] is -inf", "inf for"]),
    (lambda: mttk.assignpairs(np.array([[1, np.inf]]), 1, "max"), ValueError, ["cost[0, 1] is inf"]),
    (lambda: mttk.assignpairs(np.ones((1, 1)), np.inf), ValueError, ["unmatched is inf"]),
    (lambda: mttk.assignpairs(np.ones((1, 1)), 1, "least"), ValueError, ["goal", "'min' or 'max'"]),
]


@pytest.mark.parametrize("call, error, fragments", BAD_CALLS)
def test_bad_arguments_are_named(call, error, fragments):
    with pytest.raises(error) as info:
        call()
    for fragment in fragments:
        assert fragment in str(info.value)


def test_mot_text_round_trip(tmp_path):
    rng = np.random.default_rng(4)
    n = 50
    boxes = np.column_stack([rng.integers(1, 2**31 - 1, n), rng.integers(-5, 10**12, n),
                             rng.normal(0, 1e3, (n, 4)) * [1, 1, 0, 0] + np.abs(rng.normal(0, 50, (n, 4))),
                             rng.random(n)]).astype(float)
    boxes[0, 2:6] = [0.1, 1 / 3, 1e-300, 12345678.5]  # shortest forms that read back exactly
    text = mttk.write_mot(boxes)
    assert text.count("\n") == n and text.splitlines()[0].endswith(",-1,-1,-1")
    back = mttk.parse_mot(text)
    assert back.shape == (n, 10) and back.dtype == np.float64 and back.flags.c_contiguous
    np.testing.assert_array_equal(back[:, :7], boxes)
    # Six fields: conf 1. From a file, fields a line lacks are NaN.
    six = mttk.write_mot(np.ascontiguousarray(boxes[:2, :6]))
    np.testing.assert_array_equal(mttk.parse_mot(six)[:, 6], [1, 1])
    path = tmp_path / "gt.txt"
    path.write_text("1 2 3 4 5 6\n\n2,3,4,5,6,7,0,1,0.5\r\n")
    table = mttk.read_mot(path)
    assert table.shape == (2, 9) and np.isnan(table[0, 6:]).all() and table[1, 7] == 1
    assert mttk.parse_mot("").shape == (0, 0)


@pytest.mark.parametrize("call, fragments", [
    (lambda: mttk.parse_mot("1,1,1,1,1,1\n2,x,1,1,1,1\n", "res.txt"), ["res.txt line 2", "'2,x,1,1,1,1'"]),
    (lambda: mttk.parse_mot("0,1,1,1,1,1\n"), ["text line 1", "frame"]),
    (lambda: mttk.write_mot(np.array([[1.5, 1, 0, 0, 1, 1]])), ["boxes[0]: frame is 1.5", "whole number"]),
    (lambda: mttk.write_mot(np.array([[1, 1, 0, 0, 1, 1], [1, 1, np.nan, 0, 1, 1]])),
     ["boxes[1]: left is nan", "finite"]),
    (lambda: mttk.write_mot(np.ones((2, 5))), ["boxes has shape (2, 5)", "(n, 6) or (n, 7)"]),
    (lambda: mttk.write_mot(np.ones((1, 6)), "r.txt\0x"), ["path holds a NUL character"]),
])
def test_bad_mot_text_is_named(call, fragments):
    with pytest.raises(ValueError) as info:
        call()
    for fragment in fragments:
        assert fragment in str(info.value)


def test_read_mot_refuses_what_is_not_a_regular_file(tmp_path):
    # A FIFO with no writer, or a device that never ends, would block the
    # reader for good: each is refused before it is opened, as an OSError
    # naming the file and what it is.
    fifo = tmp_path / "res.txt"
    os.mkfifo(fifo)
    cases = [("/no/such/file.txt", "no such file"), (tmp_path, "folder"), (fifo, "FIFO")]
    if os.path.exists("/dev/zero"):
        cases.append(("/dev/zero", "device"))
    for path, what in cases:
        with pytest.raises(OSError) as info:
            mttk.read_mot(path)
        assert f"cannot read {path}: " in str(info.value) and what in str(info.value)


def test_read_mot_quotes_a_bad_line_as_ascii(tmp_path):
    # The quote keeps 80 bytes of the line; a multi-byte character cut at
    # the 80th byte, or a Latin-1 byte, is quoted as \xNN, never lost.
    path = tmp_path / "gt.txt"
    line = "1,1,1,1,1," + "x" * 69 + "\u00e9\u00e9"
    path.write_bytes(b"\xef\xbb\xbf1,1,1,1,1,1\n" + line.encode() + b"\n1,1,\xe9,1,1,1\n")
    with pytest.raises(ValueError) as info:
        mttk.read_mot(path)
    message = str(info.value)
    assert message.isascii() and f"{path} line 2: '1,1,1,1,1,x" in message
    assert "x\\xC3...': field 6" in message
    path.write_bytes(b"1,1,\xe9,1,1,1\n")
    with pytest.raises(ValueError, match=r"line 1: '1,1,\\xE9,1,1,1': field 3 \('\\xE9'\)"):
        mttk.read_mot(path)


def test_write_mot_to_a_file_reports_every_failed_write(tmp_path):
    boxes = np.array([[1, 2, 0.5, 0, 1, 1]])
    assert mttk.write_mot(boxes, tmp_path / "r.txt") is None
    assert (tmp_path / "r.txt").read_text() == mttk.write_mot(boxes)
    # A full disk shows only at the flush; a folder cannot be opened.
    for path, fragment in (("/dev/full", "could not write all of /dev/full"), (tmp_path, "cannot open")):
        if path == "/dev/full" and not os.path.exists(path):
            continue
        with pytest.raises(OSError, match=fragment):
            mttk.write_mot(boxes, path)
