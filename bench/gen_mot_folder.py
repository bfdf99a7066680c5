#!/usr/bin/env python3
"""Synthetic MOT benchmark folder for the end-to-end evaluation benchmark:
--sequences sequences of --frames frames with --boxes people each, as 2015
ground truth (frame,id,left,top,width,height,1,-1,-1,-1) in
<out>/gt/<seq>/gt/gt.txt with <seq>/seqinfo.ini, and a tracking result in
<out>/res/<seq>.txt: the boxes moved by a few pixels, with misses, false
alarms (each a new identity) and an identity swap every 50 frames, scores
in (0, 1]. Needs python3-numpy."""
import argparse
import os

import numpy as np

ap = argparse.ArgumentParser()
ap.add_argument("--sequences", type=int, default=7)
ap.add_argument("--frames", type=int, default=1000)
ap.add_argument("--boxes", type=int, default=30)
ap.add_argument("--seed", type=int, default=0)
ap.add_argument("--out", default=".")
a = ap.parse_args()
rng = np.random.default_rng(a.seed)
os.makedirs(os.path.join(a.out, "res"), exist_ok=True)
for s in range(a.sequences):
    name = "SEQ-%02d" % (s + 1)
    folder = os.path.join(a.out, "gt", name)
    os.makedirs(os.path.join(folder, "gt"), exist_ok=True)
    with open(os.path.join(folder, "seqinfo.ini"), "w") as f:
        f.write("[Sequence]\nname=%s\nseqLength=%d\nframeRate=30\nimWidth=1920\nimHeight=1080\n"
                % (name, a.frames))
    pos = rng.uniform([0, 0], [1800, 900], size=(a.boxes, 2))
    size = rng.uniform([30, 80], [60, 160], size=(a.boxes, 2))
    ids = np.arange(a.boxes) + 100
    next_id = 10000
    gt, res = [], []
    for t in range(1, a.frames + 1):
        pos = np.clip(pos + rng.normal(0, 3, pos.shape), 0, [1800, 900])
        if t % 50 == 0:
            i, j = rng.choice(a.boxes, 2, replace=False)
            ids[[i, j]] = ids[[j, i]]
        for k in range(a.boxes):
            gt.append("%d,%d,%.2f,%.2f,%.2f,%.2f,1,-1,-1,-1" % (t, k + 1, *pos[k], *size[k]))
            if rng.random() < 0.05:
                continue
            p = pos[k] + rng.normal(0, 4, 2)
            res.append("%d,%d,%.2f,%.2f,%.2f,%.2f,%.3f,-1,-1,-1"
                       % (t, ids[k], *p, *size[k], rng.uniform(0.3, 1)))
        for _ in range(2):
            next_id += 1
            p = rng.uniform([0, 0], [1800, 900])
            res.append("%d,%d,%.2f,%.2f,40,100,%.3f,-1,-1,-1" % (t, next_id, *p, rng.uniform(0.1, 0.5)))
    with open(os.path.join(folder, "gt", "gt.txt"), "w") as f:
        f.write("\n".join(gt) + "\n")
    with open(os.path.join(a.out, "res", name + ".txt"), "w") as f:
        f.write("\n".join(res) + "\n")
