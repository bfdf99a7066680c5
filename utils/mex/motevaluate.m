%MOTEVALUATE Benchmark-style evaluation of one sequence, and combination (plug-in).
%   [C, NAMES] = MOTEVALUATE('sequence', GT, RES, THRESHOLD, SIMILARITY, RULES)
%   scores one sequence. GT and RES are n-by-k rows (frame, id, left, top,
%   width, height, and for GT optionally conf in column 7 and class in
%   column 8); SIMILARITY is 'iou' (THRESHOLD the least overlap, in (0, 1])
%   or 'bottom' / 'centre' (points; THRESHOLD the distance td > 0); RULES is
%   [zeroMarked pedestriansOnly distractors], each 0 or 1. C is one row of
%   raw counts that add up over sequences (CLEAR, identity, preprocessing
%   and the HOTA counts per threshold); NAMES labels its columns.
%
%   [M, NAMES] = MOTEVALUATE('combine', C) turns n rows of counts into n+1
%   rows of metrics (MOTA, MOTP, IDF1, HOTA, DetA, AssA, LocA, ... and the
%   summed counts): one per row of C and a last one for them all.
%
%   EVALUATE_MOT_FILES states the rules; it is the usual way in.
%
%   See also EVALUATE_MOT_FILES, READMOT.
