%ASSIGNPAIRS Optimal one-to-one pairing of rows and columns, with a cost for leaving one out.
%   [M, UR, UC] = ASSIGNPAIRS(COST, COSTUNMATCHED)
%   [M, UR, UC] = ASSIGNPAIRS(COST, COSTUNMATCHED, GOAL)
%
%   Pairs the rows of the matrix COST with its columns, each row and each
%   column at most once, so that
%
%     sum of COST(i, j) over the pairs (i, j)
%     + COSTUNMATCHED * (rows left unpaired + columns left unpaired)
%
%   is least (GOAL 'min', the default), or, with GOAL 'max', so that the
%   sum of COST over the pairs minus that is greatest. The answer is exact:
%   shortest augmenting paths on the graph of the pairs that can be chosen
%   (after rounds of augmenting row reduction), with optimality certified
%   by the dual. COST is read where it lies: working memory grows with the
%   rows and columns, not with the pairs, and a sparse COST is never made
%   full. Tied costs (ones(n), counts) are no slower than random ones. A
%   call cannot be interrupted (the MEX interface has no way to look for
%   Ctrl-C); make bench measures the largest cases (full 4000-by-4000,
%   sparse 100,000-by-100,000 with 11 pairs a column).
%
%   COST           Real double matrix, full or sparse. Full: every entry is
%                  a pair that can be chosen except Inf (-Inf with 'max');
%                  NaN is an error. Sparse: only the stored entries can be
%                  chosen (a stored Inf, or -Inf with 'max', cannot).
%   COSTUNMATCHED  Finite real scalar: the cost of each row and each column
%                  left unpaired. A pair costing 2*COSTUNMATCHED or more
%                  ('min'), or worth -2*COSTUNMATCHED or less ('max'), is
%                  never chosen: leaving both out is no worse.
%   GOAL           'min' (default) or 'max', in any case.
%
%   M              P-by-2 pairs [row column], sorted by column.
%   UR, UC         The rows and the columns left unpaired, ascending, as
%                  column vectors.
%
%   Where several pairings are optimal, any one of them may be returned.
%
%   Errors (mttk:assignpairs:<reason>): nargin, nargout, notRealDouble
%   (COST or COSTUNMATCHED complex, not double, COSTUNMATCHED sparse),
%   badShape (COSTUNMATCHED not a scalar, COST N-D), notFinite (COSTUNMATCHED NaN or
%   infinite; a NaN in COST, or -Inf with 'min', +Inf with 'max'),
%   outOfRange (GOAL neither 'min' nor 'max'), noMemory.
%
%   Example:
%     C = [1 2; 2 10];
%     M = assignpairs(C, 5)
%     % M = [2 1; 1 2]: 2 + 2 = 4, where the cheapest pair (1, 1) alone
%     % would leave row 2 and column 2 out, 1 + 5 + 5 = 11.
%     [M, uR, uC] = assignpairs(sparse([1 2], [1 1], [3 1], 2, 2), 5)
%     % M = [2 1], uR = 1, uC = 2: column 2 has no pair that can be chosen.
%     M = assignpairs([4 1; 1 4], 0, 'max')
%     % M = [1 1; 2 2]

function varargout = assignpairs(varargin) %#ok<STOUT,INUSD>
% Runs only where the plug-in itself is missing: this file is its help.
error('mttk:assignpairs:notBuilt', ['assignpairs: the plug-in is not built. Build it with ' ...
      'build_plugins in MATLAB or Octave (or make build), then run mttk_setup.']);
end
