%SMOOTHPATH Dynamic (constant-velocity) energy term and its gradient.
%   E = SMOOTHPATH(X, Y, C, TRACKSPANS, n)
%   [E, G] = SMOOTHPATH(X, Y, C, TRACKSPANS, n)
%
%   Penalises the acceleration of every trajectory:
%
%     E = (1/C) * sum over targets i, frames l = first_i .. last_i-2 of
%         (x(l) - 2x(l+1) + x(l+2))^2 + (y(l) - 2y(l+1) + y(l+2))^2
%
%   X, Y        F-by-N TrackMatrices (rows frames, columns targets).
%   C           The normalising divisor; E and every entry of G are divided
%               by it (C = 0 gives Inf or NaN, by IEEE rules).
%   TRACKSPANS  N-by-2: row i holds the first and last frame of target i,
%               with 1 <= first <= last <= F (truncated toward zero).
%               Frames inside a span are used as they are, 0 included.
%   n           The gradient length (truncated toward zero): the StateVector
%               length 2*sum(last - first + 1) or more.
%
%   G is the n-by-1 GradientVector, dE/dx then dE/dy for each target and
%   frame of its span, in the StateVector's order; entries beyond the
%   StateVector are 0. It is computed only when asked for; E is the same
%   either way.
%
%   Errors (mttk:smoothpath:<reason>): nargin, nargout, notRealDouble,
%   badShape (Y not the size of X, TRACKSPANS not N-by-2, C or N not a
%   scalar, any argument N-D), badSpan,
%   notFinite, outOfRange (n negative, or shorter than the StateVector
%   when G is asked for), noMemory (G larger than can be had).
%
%   Example:
%     [E, G] = smoothpath([0; 1; 3], [0; 0; 0], 1, [1 3], 6)
%     % E = 1, G = [2; 0; -4; 0; 2; 0]
%
%   See also UNPACKSTATE, CROWDPUSH, EDGELIFE, EVIDENCEFIT.

function varargout = smoothpath(varargin) %#ok<STOUT,INUSD>
% Runs only where the plug-in itself is missing: this file is its help.
error('mttk:smoothpath:notBuilt', ['smoothpath: the plug-in is not built. Build it with ' ...
      'build_plugins in MATLAB or Octave (or make build), then run mttk_setup.']);
end
