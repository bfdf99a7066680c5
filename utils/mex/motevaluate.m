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
%   C = MOTEVALUATE('files', GTFILE, RESFILE, THRESHOLD, SIMILARITY, RULES,
%   SEQLENGTH, GTFORMAT) scores one sequence from its files, read and
%   preprocessed by the benchmark's rules; GTFILE and RESFILE may be cells
%   of as many names, SEQLENGTH one a sequence, for a row of C each (the
%   memory one sequence frees kept for the next; an optional ninth
%   argument, THREADS, counts them on that many threads, the first failing
%   sequence in order the one reported). RESFILE '' is an empty result;
%   RULES(k) NaN leaves rule k to its default (conf 0 is never a target;
%   the class rules where the ground truth has classes, by GTFORMAT 'auto',
%   'classes' or 'world'); SEQLENGTH 0 where not known, else a result frame
%   beyond it is an error.
%
%   L = MOTEVALUATE('layout', GT, RES, SEQMAP, MISSINGASEMPTY) resolves the
%   sequences and result files of GT (a folder or a file) against RES (a
%   name, or a cell of names, one a tracker), as EVALUATE_MOT_FILES states:
%   L.name, L.gt and L.seqLength a sequence each, L.tracker a tracker each,
%   L.result{s, t} ('' for a missing result scored as empty).
%
%   [HEADINGS, FIELDS, ISMETRIC, WIDTHS] = MOTEVALUATE('columns') is the
%   benchmark table's columns after the sequence: heading, the field of
%   'combine''s results it shows, whether it is a metric (a fraction) and
%   its printed width.
%
%   MOTEVALUATE('output', FILE, KIND) is an error (noFolder, isFolder,
%   badName) where the evaluation could not write FILE, a 'csv' or 'png'
%   file: its folder missing, FILE a folder, a picture not named .png.
%
%   EVALUATE_MOT_FILES states the rules; it is the usual way in.
%
%   See also EVALUATE_MOT_FILES, READMOT.

function varargout = motevaluate(varargin) %#ok<STOUT,INUSD>
% Runs only where the plug-in itself is missing: this file is its help.
error('mttk:motevaluate:notBuilt', ['motevaluate: the plug-in is not built. Build it with ' ...
      'build_plugins in MATLAB or Octave (or make build), then run mttk_setup.']);
end
