%CROWDPUSH Exclusion energy term, which keeps targets apart, and its gradient.
%   E = CROWDPUSH(X, Y, S, STATEINDEX, n)
%   [E, G] = CROWDPUSH(X, Y, S, STATEINDEX, n)
%
%   In every frame, every ordered pair of distinct present targets adds
%   S^2 over their squared distance:
%
%     E = sum over frames t, present i, present j ~= i of S^2 / d_ij(t)^2
%
%   so each unordered pair counts twice. A target is present where
%   X(t,i) ~= 0 (NaN counts as present); Y is never tested.
%
%   X, Y        F-by-N TrackMatrices (rows frames, columns targets).
%   S           The exclusion scale.
%   STATEINDEX  The F-by-N StateIndexMatrix: the StateVector position of
%               x(t,i) at every present position. Read only when G is asked
%               for; then every present entry must lie in 1..n-1.
%   n           The gradient length (truncated toward zero).
%
%   G is the n-by-1 GradientVector: dE/dx at STATEINDEX(t,i) and dE/dy at
%   the next entry. Entries of targets that are alone in a frame stay 0. Two
%   present targets at the same place give E = Inf and NaN in their entries.
%
%   Errors (mttk:crowdpush:<reason>): nargin, nargout, notRealDouble,
%   badShape (Y or STATEINDEX not F-by-N, S or N not a scalar, any
%   argument N-D), badIndex (a present position
%   outside the gradient), notFinite, outOfRange (n negative),
%   noMemory (G larger than can be had).
%
%   Example:
%     [E, G] = crowdpush([1 4], [2 6], 5, [1 3], 4)
%     % E = 2, G = [0.48; 0.64; -0.48; -0.64]
%
%   See also UNPACKSTATE, SMOOTHPATH, EDGELIFE, EVIDENCEFIT.

function varargout = crowdpush(varargin) %#ok<STOUT,INUSD>
% Runs only where the plug-in itself is missing: this file is its help.
error('mttk:crowdpush:notBuilt', ['crowdpush: the plug-in is not built. Build it with ' ...
      'build_plugins in MATLAB or Octave (or make build), then run mttk_setup.']);
end
