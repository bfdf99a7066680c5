%TRACKAUDIT Score a tracking result against ground truth (CLEAR MOT).
%   [MOTA, MOTP, MISSRATE, FPRATE, MMERATE, MMEPERTF, MISSES, FPS, MMES,
%    CORR, FPIDS, MT, PT, ML, RECALL, PRECISION, FAPF, RESERVED, MOTAL,
%    MATCHDIST] = TRACKAUDIT(XGT, YGT, XRES, YRES, TD)
%
%   XGT, YGT    Ground truth, Ng-by-Fg: row i is ground-truth target i,
%               column t frame t (the transpose of the TrackMatrices).
%   XRES, YRES  The tracking result, Nr-by-F, F <= Fg frames.
%   TD          The distance threshold, a scalar >= 0 in the coordinates'
%               unit. With 0 nothing is paired; with Inf any two targets
%               whose coordinates differ by finite amounts can be.
%   YGT and YRES need at least as many elements as their x matrices and are
%   read at the same positions. A target is absent from a frame where its x
%   is 0 (NaN counts as present).
%
%   The four may be full or sparse, in any mix: an entry that is not stored
%   is 0, so a sparse x lists the presences, and the work grows with them,
%   not with targets times frames. When any of them is sparse, CORR, FPIDS
%   and MATCHDIST come back sparse (their full() is what full tracks give).
%   Those three are made only when asked for.
%
%   Matching, frame by frame, greedy rather than optimal: a pair of the
%   previous frame is kept while both targets are present and at most TD
%   apart; then, if TD > 0, the closest remaining pair within TD is made,
%   again and again (ties go to the lower ground-truth, then result index).
%   A pair exactly TD apart counts as within TD. "Within TD" is decided
%   exactly, at every magnitude, and is the same test IDAUDIT makes: the
%   Euclidean distance is at most TD; a NaN or infinite coordinate
%   difference is within no TD. From the third frame on, a
%   matched target that was present in the previous frame counts an
%   identity switch when its partner differs from its last partner.
%
%   With G the ground-truth presences, C the matches, FN the misses, FP the
%   false positives, IDSW the identity switches and S the sum of match
%   distances, the results are:
%
%    1 MOTA       1 - (FN + FP + IDSW)/G
%    2 MOTP       1 - (S/C)/TD: a normalised score, 1 for perfect alignment
%                 and 0 when the mean match distance equals TD
%    3 MISSRATE   FN/G
%    4 FPRATE     FP/G
%    5 MMERATE    IDSW/G
%    6 MMEPERTF   (IDSW/Ng)/Fg, identity switches per target and frame
%    7 MISSES     FN
%    8 FPS        FP
%    9 MMES       IDSW
%   10 CORR       Ng-by-F: CORR(i,t) is the result target paired with
%                 ground-truth target i in frame t, 0 for none
%   11 FPIDS      Nr-by-F: column t lists frame t's false positives
%                 (result indices, ascending) from the top; the rest is 0
%   12 MT         targets matched in more than 80 % of their present frames
%                 (mostly tracked)
%   13 PT         targets matched in 20 % to 80 %, both inclusive
%                 (partially tracked)
%   14 ML         targets matched in less than 20 % (mostly lost); a target
%                 never present in frames 1..F is in none of the three
%   15 RECALL     C/G
%   16 PRECISION  C/(FP + C)
%   17 FAPF       FP/Fg, false alarms per frame
%   18 RESERVED   always 0
%   19 MOTAL      1 - (FN + FP + log10(IDSW + 1))/G
%   20 MATCHDIST  Ng-by-F: column t holds the distances of frame t's pairs,
%                 in increasing ground-truth index, from the top; the rest 0
%
%   Zero denominators give IEEE results: with no ground truth G = 0 and the
%   rates are NaN or Inf; with no match MOTP is NaN.
%
%   Errors (mttk:trackaudit:<reason>): nargin, nargout, notRealDouble
%   (also complex or logical sparse), badShape (YGT or YRES smaller than its
%   x matrix, TD not a scalar, any argument N-D, fewer
%   ground-truth frames than result frames), notFinite (TD NaN), outOfRange (TD negative), noMemory.
%
%   Example:
%     Xgt = [1 2 3]; Ygt = [1 1 1];
%     [mota, motp] = trackaudit(Xgt, Ygt, Xgt + 0.1, Ygt, 0.5)
%     % mota = 1, motp = 0.8
%     [mota, ~, ~, ~, ~, ~, ~, ~, ~, corr] = trackaudit(sparse(Xgt), Ygt, ...
%                                               sparse(Xgt + 0.1), Ygt, 0.5)
%     % the same, with corr = sparse([1 1 1])
%
%   See also IDAUDIT, EVALUATE_MOT_FILES.

function varargout = trackaudit(varargin) %#ok<STOUT,INUSD>
% Runs only where the plug-in itself is missing: this file is its help.
error('mttk:trackaudit:notBuilt', ['trackaudit: the plug-in is not built. Build it with ' ...
      'build_plugins in MATLAB or Octave (or make build), then run mttk_setup.']);
end
