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
%   [M, NAMES, A, CURVES] = MOTEVALUATE('combine', C) also gives the HOTA
%   curves: A(i, a, k) is curve CURVES{k} (alpha itself, then HOTA, DetA,
%   AssA, DetRe, DetPr, AssRe, AssPr, LocA) of row i at the threshold
%   alpha = 0.05, 0.10, .., 0.95 numbered a.
%
%   EVALUATE_MOT_FILES states the rules; it is the usual way in.
%
%   See also EVALUATE_MOT_FILES, READMOT.

function varargout = motevaluate(varargin) %#ok<STOUT,INUSD>
% Runs only where the plug-in itself is missing: this file is its help.
error('mttk:motevaluate:notBuilt', ['motevaluate: the plug-in is not built. Build it with ' ...
      'build_plugins in MATLAB or Octave (or make build), then run mttk_setup.']);
end
