%UNPACKSTATE Turn a StateVector into per-frame TrackMatrices.
%   [X, Y] = UNPACKSTATE(STATE, INDEX, FRAMES, TARGETS) returns the F-by-N
%   TrackMatrices X and Y (rows frames, columns targets) of the StateVector
%   STATE, where F = FRAMES and N = TARGETS.
%
%   STATE    The StateVector: for each target, for each frame of its span,
%            x then y. Its shape is not consulted.
%   INDEX    The StateIndexMatrix, F-by-N (only its first F*N elements in
%            column-major order are read): INDEX(t,i) is the position in
%            STATE of the x coordinate of target i in frame t, and 0 where
%            the target is absent. Entries are truncated toward zero, so
%            anything in (-1, 1) means absent.
%   FRAMES   F, the number of frames; TARGETS: N, the number of targets.
%            Both are truncated toward zero and must be 0 or more.
%
%   X(t,i) = STATE(p) and Y(t,i) = STATE(p+1) with p = fix(INDEX(t,i));
%   absent entries are 0 in both. Values are copied as they are, NaN and
%   Inf included.
%
%   Errors (identifiers mttk:unpackstate:<reason>): nargin, nargout,
%   notRealDouble, badShape (INDEX has fewer than F*N elements, FRAMES or
%   TARGETS not a scalar, any argument N-D), notFinite,
%   outOfRange, badIndex when an entry of INDEX is NaN, negative beyond -1,
%   or a position whose x or y lies outside STATE, and noMemory when X and
%   Y are larger than can be had.
%
%   Example:
%     [X, Y] = unpackstate([10 20 30 40 50 60], [1 0; 3 5], 2, 2)
%     % X = [10 0; 30 50], Y = [20 0; 40 60]
%
%   See also SMOOTHPATH, CROWDPUSH, EDGELIFE, EVIDENCEFIT.

function varargout = unpackstate(varargin) %#ok<STOUT,INUSD>
% Runs only where the plug-in itself is missing: this file is its help.
error('mttk:unpackstate:notBuilt', ['unpackstate: the plug-in is not built. Build it with ' ...
      'build_plugins in MATLAB or Octave (or make build), then run mttk_setup.']);
end
