%EDGELIFE Persistence energy term and its gradient.
%   E = EDGELIFE(X, Y, AREA, B, TRACKSPANS, n)
%   [E, G] = EDGELIFE(X, Y, AREA, B, TRACKSPANS, n)
%
%   Penalises trajectories that start or end away from the border of the
%   tracking area. A target that starts after frame 1 pays phi(d) at its
%   first frame, and one that ends before frame F pays phi(d) at its last:
%
%     phi(d) = 1 / (1 + exp(1 - d/B))
%
%   where d is the distance to the nearest of the four border lines of AREA,
%   measured along one axis (about 0.27 on the border, 0.5 at d = B, towards
%   1 far inside or outside). Ties go to xmax over xmin, ymax over ymin, and
%   to the y border over the x border.
%
%   X, Y        F-by-N TrackMatrices (rows frames, columns targets).
%   AREA        The TrackingArea [xmin xmax ymin ymax], a vector (further
%               elements are ignored) with xmin <= xmax and ymin <= ymax.
%   B           The border scale.
%   TRACKSPANS  N-by-2: first and last frame of each target,
%               1 <= first <= last <= F (truncated toward zero).
%   n           The gradient length: the StateVector length or more when G
%               is asked for.
%
%   G is the n-by-1 GradientVector: the derivative of each term with
%   respect to the coordinate of its nearest border, at that frame's x or y
%   entry, inside the area and outside it. A one-frame span strictly inside
%   the sequence pays phi twice and gets both derivatives.
%
%   Errors (mttk:edgelife:<reason>): nargin, nargout, notRealDouble,
%   badShape (AREA not a vector of four or more elements, Y not the size of
%   X, TRACKSPANS not N-by-2, B or N not a scalar, any argument N-D), badSpan, notFinite, outOfRange (n negative or
%   shorter than the StateVector when G is asked for, xmin > xmax or
%   ymin > ymax), noMemory (G larger than can be had).
%
%   Example:
%     [E, G] = edgelife([0; 2; 1], [0; 15; 1], [0 10 0 20], 2, [2 3], 4)
%     % E = 0.5, G = [0.125; 0; 0; 0]
%
%   See also UNPACKSTATE, SMOOTHPATH, CROWDPUSH, EVIDENCEFIT.

function varargout = edgelife(varargin) %#ok<STOUT,INUSD>
% Runs only where the plug-in itself is missing: this file is its help.
error('mttk:edgelife:notBuilt', ['edgelife: the plug-in is not built. Build it with ' ...
      'build_plugins in MATLAB or Octave (or make build), then run mttk_setup.']);
end
