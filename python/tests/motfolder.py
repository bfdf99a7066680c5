#!/usr/bin/env python3
"""The tests' benchmark folder in the MOT layout: GT/<seq>/gt/gt.txt (the
later benchmarks' ground truth, frame,id,left,top,width,height,conf,class,
visibility) with GT/<seq>/seqinfo.ini, and RES/<seq>.txt, a tracking result
made from the ground truth with box noise, missed boxes, spurious boxes (each
a new identity) and identity swaps. Some ground-truth rows have conf 0, some
are distractors (class 8) or static people (class 7); every --no-result-th
sequence has no result file. Deterministic for a seed. Needs numpy.

Usage: motfolder.py OUT [--sequences N] [--frames F] [--targets T] ...
writes OUT/gt and OUT/res."""
import argparse
import os

import numpy as np


def write_sequence(gt_dir, res_dir, name, rng, frames, targets, fp, p_miss, swap_every, write_result):
    seq = os.path.join(gt_dir, name)
    os.makedirs(os.path.join(seq, "gt"), exist_ok=True)
    with open(os.path.join(seq, "seqinfo.ini"), "w") as f:
        f.write(f"[Sequence]\nname={name}\nimDir=img1\nframeRate=30\nseqLength={frames}\n"
                "imWidth=1920\nimHeight=1080\nimExt=.jpg\n")
    pos = rng.uniform([100, 100], [1700, 900], size=(targets, 2))
    size = rng.uniform([30, 80], [80, 200], size=(targets, 2))
    cls = np.where(rng.random(targets) < 0.1, rng.choice([7, 8], targets), 1)
    conf = np.where(rng.random(targets) < 0.05, 0, 1)
    hyp = np.arange(targets) + 1
    next_id = targets + 1
    gt_lines, res_lines = [], []
    for f in range(1, frames + 1):
        pos = np.clip(pos + rng.normal(0, 3, pos.shape), 0, 1800)
        if swap_every and f % swap_every == 0 and targets >= 2:
            i, j = rng.choice(targets, 2, replace=False)
            hyp[[i, j]] = hyp[[j, i]]
        keep = rng.random(targets) >= p_miss
        noisy = pos + rng.normal(0, 2, pos.shape)
        for k in range(targets):
            gt_lines.append("%d,%d,%.2f,%.2f,%.2f,%.2f,%d,%d,1\n"
                            % (f, k + 1, pos[k, 0], pos[k, 1], size[k, 0], size[k, 1], conf[k], cls[k]))
            if keep[k]:
                res_lines.append("%d,%d,%.2f,%.2f,%.2f,%.2f,1,-1,-1,-1\n"
                                 % (f, hyp[k], noisy[k, 0], noisy[k, 1], size[k, 0], size[k, 1]))
        for _ in range(rng.poisson(fp)):
            x, y = rng.uniform([0, 0], [1800, 900])
            res_lines.append("%d,%d,%.2f,%.2f,50,120,1,-1,-1,-1\n" % (f, next_id, x, y))
            next_id += 1
    with open(os.path.join(seq, "gt", "gt.txt"), "w") as out:
        out.writelines(gt_lines)
    if write_result:
        with open(os.path.join(res_dir, name + ".txt"), "w") as out:
            out.writelines(res_lines)


def generate(out, sequences=4, frames=50, targets=8, fp=1.0, p_miss=0.05, swap_every=20,
             no_result_every=0, seed=0):
    """Writes OUT/gt and OUT/res; returns their paths."""
    rng = np.random.default_rng(seed)
    gt_dir, res_dir = os.path.join(out, "gt"), os.path.join(out, "res")
    os.makedirs(gt_dir, exist_ok=True)
    os.makedirs(res_dir, exist_ok=True)
    for s in range(sequences):
        write_result = not (no_result_every and (s + 1) % no_result_every == 0)
        write_sequence(gt_dir, res_dir, "SEQ-%03d" % (s + 1), rng, frames, targets, fp, p_miss,
                       swap_every, write_result)
    return gt_dir, res_dir


if __name__ == "__main__":
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("out")
    ap.add_argument("--sequences", type=int, default=4)
    ap.add_argument("--frames", type=int, default=50)
    ap.add_argument("--targets", type=int, default=8)
    ap.add_argument("--fp", type=float, default=1.0, help="spurious boxes per frame (mean)")
    ap.add_argument("--p-miss", type=float, default=0.05)
    ap.add_argument("--swap-every", type=int, default=20)
    ap.add_argument("--no-result-every", type=int, default=0)
    ap.add_argument("--seed", type=int, default=0)
    a = ap.parse_args()
    generate(a.out, a.sequences, a.frames, a.targets, a.fp, a.p_miss, a.swap_every,
             a.no_result_every, a.seed)
