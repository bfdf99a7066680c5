%OCCLUSIONMODEL The occlusion model of COMPUTEOCCLUSIONS2, compiled.
%   [V, OCCLUDER, DEDX, DEDY, DVDX, DVDY] = OCCLUSIONMODEL(X, Y, SIGMA, TAU, STRENGTH)
%
%   X, Y       F-by-N TrackMatrices; X(t,i) ~= 0 marks target i present in
%              frame t (NaN counts as present).
%   SIGMA      footprint half-width along x (> 0, in the units of X).
%   TAU        how sharply "in front" (a larger y) switches over (> 0).
%   STRENGTH   the largest share one target hides of another,
%              0 <= STRENGTH < 1 (so that V > 0).
%
%   Target j hides the share
%     o_ij = STRENGTH * exp(-(x_i - x_j)^2 / (2 SIGMA^2)) / (1 + exp((y_i - y_j) / TAU))
%   of target i, and V(t,i) = prod over present j ~= i of (1 - o_ij).
%   Results, F-by-N double:
%     V          visibility; 1 for absent targets
%     OCCLUDER   the target with the largest o_ij (lowest index among
%                equals), 0 when none exceeds 0.01
%     DEDX/DEDY  derivative of sum over present i of V(t,i) in X(t,j)/Y(t,j)
%     DVDX/DVDY  derivative of V(t,i) in X(t,i)/Y(t,i)
%   Absent targets get zero derivatives. A frame in which a present target
%   has a non-finite x or y gets NaN in V and the derivatives of all its
%   present targets. Pairs further apart along x than
%   SIGMA*sqrt(2*log(STRENGTH*2^54)) are skipped: their o_ij < 2^-54.
%
%   COMPUTEOCCLUSIONS2 calls it with its parameters; OCCLUSION_REFERENCE
%   (examples/) is the same model written plainly in Octave.
%
%   Errors (mttk:occlusionmodel:<reason>): nargin, nargout, notRealDouble,
%   badShape (Y not the size of X, SIGMA, TAU or STRENGTH not a
%   scalar, X or Y N-D), notFinite, outOfRange (SIGMA or TAU not
%   positive, or too small or large to square; STRENGTH outside [0, 1)),
%   noMemory.
%
%   Example:
%     V = occlusionmodel([1 1.1], [2 5], 0.4, 0.3, 0.9)
%
%   See also COMPUTEOCCLUSIONS2, EVIDENCEFIT.

function varargout = occlusionmodel(varargin) %#ok<STOUT,INUSD>
% Runs only where the plug-in itself is missing: this file is its help.
error('mttk:occlusionmodel:notBuilt', ['occlusionmodel: the plug-in is not built. Build it with ' ...
      'build_plugins in MATLAB or Octave (or make build), then run mttk_setup.']);
end
