%IDAUDIT Identity metrics of a tracking result against ground truth.
%   [IDF1, IDP, IDR, IDTP, IDFN, IDFP, MATCH] = IDAUDIT(XGT, YGT, XRES, YRES, TD)
%
%   XGT, YGT    Ground truth, Ng-by-Fg: row i is ground-truth target i,
%               column t frame t (the transpose of the TrackMatrices).
%   XRES, YRES  The tracking result, Nr-by-F, F <= Fg; frames 1..F count.
%   TD          The distance threshold, a scalar >= 0; Inf is allowed.
%   As for TRACKAUDIT: a target is absent from a frame where its x is 0
%   (NaN counts as present), YGT and YRES need at least as many elements as
%   their x matrices, and any of the four may be sparse (an entry that is
%   not stored is 0, so absent); the work then grows with the presences.
%
%   Let m(i,j) be the number of frames in which ground-truth target i and
%   result target j are both present and at most TD apart (the test
%   TRACKAUDIT makes: exact at every magnitude; a NaN or infinite
%   coordinate difference is within no TD). IDAUDIT assigns
%   result targets to ground-truth targets one to one so that the sum of
%   m over the assigned pairs is as large as it can be (an exact optimal
%   assignment on the sparse graph of pairs that ever came within TD):
%
%    IDTP   that largest sum: the presences explained by one fixed identity
%    IDFN   ground-truth presences in frames 1..F minus IDTP
%    IDFP   result presences minus IDTP
%    IDP    IDTP/(IDTP + IDFP), identity precision
%    IDR    IDTP/(IDTP + IDFN), identity recall
%    IDF1   2*IDTP/(2*IDTP + IDFP + IDFN)
%    MATCH  Ng-by-1: the result target assigned to each ground-truth
%           target, 0 where none is (a pair with m = 0 is never assigned).
%           Where several assignments are optimal, any one of them.
%
%   Zero denominators give IEEE results: with no presences at all the three
%   ratios are NaN.
%
%   Working memory grows with the pairs that ever come within TD: a crowd
%   of n targets all within TD of one another in some frame makes n^2 pairs.
%
%   Errors (mttk:idaudit:<reason>): nargin, nargout, notRealDouble,
%   badShape (YGT or YRES smaller than its x matrix, TD not a scalar, any
%   argument N-D, fewer ground-truth frames than result frames), notFinite (TD NaN), outOfRange
%   (TD negative), noMemory.
%
%   Example:
%     % Two people over four frames; result track 1 follows person 1 for
%     % three frames and then jumps to person 2, track 2 follows person 2.
%     Xgt = [1 1 1 1; 5 5 5 5]; Ygt = ones(2, 4);
%     Xres = [1 1 1 5; 0 5 5 0]; Yres = ones(2, 4);
%     [idf1, idp, idr, idtp, idfn, idfp, match] = idaudit(Xgt, Ygt, Xres, Yres, 0.5)
%     % idtp = 5, idfn = 3, idfp = 1, idf1 = 10/14, match = [1; 2]
%     idf1 = idaudit(sparse(Xgt), Ygt, sparse(Xres), Yres, 0.5)  % the same
%
%   See also TRACKAUDIT, ASSIGNPAIRS.

function varargout = idaudit(varargin) %#ok<STOUT,INUSD>
% Runs only where the plug-in itself is missing: this file is its help.
error('mttk:idaudit:notBuilt', ['idaudit: the plug-in is not built. Build it with ' ...
      'build_plugins in MATLAB or Octave (or make build), then run mttk_setup.']);
end
