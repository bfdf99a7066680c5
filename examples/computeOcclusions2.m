function [V, occluder, dEdx, dEdy, dVdx, dVdy] = computeOcclusions2(X, Y, params)
%COMPUTEOCCLUSIONS2 Visibility of every target from the targets in front of it.
%   [V, OCCLUDER, DEDX, DEDY, DVDX, DVDY] = COMPUTEOCCLUSIONS2(X, Y)
%   [...] = COMPUTEOCCLUSIONS2(X, Y, PARAMS)
%   is the occlusion model that EVIDENCEFIT calls in callback mode, and a
%   starting point for your own. X and Y are the F-by-N TrackMatrices (rows
%   frames, columns targets; X == 0 marks an absent target).
%
%   The model. The camera looks along the y axis from beyond the largest y:
%   a target with a larger y is nearer the camera, "in front". Each target
%   has a footprint of half-width SIGMA along x. Target j hides a share
%
%     o_ij = STRENGTH * exp(-(x_i - x_j)^2 / (2 SIGMA^2)) * g(y_j - y_i),
%     g(u) = 1 / (1 + exp(-u / TAU)),
%
%   of target i: much when j stands in front of i (g near 1) and in line with
%   it along x, little otherwise. TAU sets how sharply "in front" switches
%   over, in world units. The visibility of i is the share that no other
%   present target hides:
%
%     V(t,i) = prod over present j ~= i of (1 - o_ij)
%
%   Absent targets hide nothing; their own V is 1 with zero derivatives. A
%   frame in which a present target has a non-finite x or y gets NaN in the
%   results of all its present targets (and no occluders).
%
%   Results, all F-by-N double:
%     V         visibility in (0, 1]; EVIDENCEFIT adds lambda*V(t,i) to the
%               energy for every frame t of target i's span, so a hidden
%               target pays less for missing detections.
%     OCCLUDER  the target that hides most of target i (largest o_ij, the
%               lowest index among equals), 0 when none hides more than 1 %.
%     DEDX      DEDX(t,j) = sum over present i (j included) of
%               dV(t,i)/dX(t,j): how the frame's total visibility changes
%               as target j moves along x. EVIDENCEFIT adds lambda*DEDX to
%               the gradient, which makes its gradient exact.
%     DEDY      likewise for Y.
%     DVDX      dV(t,i)/dX(t,i): a target's own visibility against its own
%     DVDY      position, and likewise for Y.
%
%   Writing your own model. EVIDENCEFIT calls COMPUTEOCCLUSIONS2(X, Y) by
%   name, or COMPUTEOCCLUSIONS2(X, Y, PARAMS) when it is given PARAMS as its
%   11th argument (any value, passed on as it is; a model that takes two
%   arguments keeps working without it). It adds lambda*R1(t,i) to the
%   energy and lambda*R3(t,i) and lambda*R4(t,i) to the x and y entries of
%   target i in frame t, for every frame of the target's span, and never
%   reads R2, R5 or R6. Its gradient is the exact derivative of its energy
%   when
%     - R3(t,j) and R4(t,j) are the derivatives of sum_i R1(t,i) in X(t,j)
%       and Y(t,j), the sum taken over every target i whose span holds
%       frame t (j included), and
%     - R1(t,:) depends on row t of X and Y only.
%   This model counts a target when x ~= 0. That is the same set when X
%   comes from UNPACKSTATE and no position inside a span is exactly 0.
%
%   PARAMS sets the model's scale, in the units of X and Y: a struct with
%   any of the fields sigma, tau and strength, or the vector [SIGMA TAU
%   STRENGTH]. Without it (or with []) they are 0.4, 0.3 and 0.9, for people
%   in metres; a tracker working in pixels passes its own, for example
%     evidencefit(..., useCallback, struct('sigma', 12, 'tau', 9))
%   SIGMA, TAU > 0, and 0 <= STRENGTH < 1 keeps every V > 0. Another field,
%   or a PARAMS that is neither, raises mttk:computeOcclusions2:badOption.
%
%   The work is done by the OCCLUSIONMODEL plug-in, which skips pairs
%   further apart along x than about 8.6 SIGMA (they hide less than 2^-54,
%   so 1 - o_ij rounds to 1). OCCLUSION_REFERENCE is the same model written
%   plainly in Octave, frame by frame: read it to see the arithmetic.
%
%   Example:
%     V = computeOcclusions2([1 1.1], [2 5])   % target 1 behind target 2
%
%   See also EVIDENCEFIT, OCCLUSIONMODEL, OCCLUSION_REFERENCE, UNPACKSTATE.
p = {0.4, 0.3, 0.9};   % sigma, tau, strength, checked by the plug-in
if nargin < 3 || (isnumeric(params) && isempty(params))
  % the defaults
elseif isnumeric(params) && numel(params) == 3
  p = num2cell(params);
elseif isstruct(params) && isscalar(params) && ...
       all(ismember(fieldnames(params), {'sigma'; 'tau'; 'strength'}))
  names = {'sigma', 'tau', 'strength'};
  for k = 1:3
    if isfield(params, names{k})
      p{k} = params.(names{k});
    end
  end
else
  error('mttk:computeOcclusions2:badOption', ...
        ['computeOcclusions2: PARAMS must be a struct with the fields sigma, tau and ' ...
         'strength only, or the vector [sigma tau strength]']);
end
[V, occluder, dEdx, dEdy, dVdx, dVdy] = occlusionmodel(X, Y, p{:});
end
