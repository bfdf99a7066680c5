function [V, occluder, dVdx, dVdy, dVdxj, dVdyj] = computeOcclusions2(X, Y, opts)
%COMPUTEOCCLUSIONS2 Visibility of every target from the targets in front of it.
%   [V, OCCLUDER, DVDX, DVDY, DVDXJ, DVDYJ] = COMPUTEOCCLUSIONS2(X, Y)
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
%   Every formula is smooth, so the derivatives below are exact. Absent
%   targets hide nothing, and their own V is 1 with zero derivatives.
%
%   Results, all double:
%     V         F-by-N visibility in (0, 1]; EVIDENCEFIT adds lambda*V to the
%               energy, so a hidden target pays less for missing detections.
%     OCCLUDER  F-by-N index of the target that hides most of target i
%               (largest o_ij), 0 when none hides more than 1 %.
%     DVDX      F-by-N dV(t,i)/dX(t,i), and DVDY: dV(t,i)/dY(t,i).
%     DVDXJ     F-by-N-by-N: DVDXJ(t,i,j) = dV(t,i)/dX(t,j) for j ~= i, and
%     DVDYJ     likewise for Y (zero on the diagonal j = i).
%
%   COMPUTEOCCLUSIONS2(X, Y, OPTS) takes the parameters from the struct OPTS
%   (fields sigma, tau, strength; defaults 0.4, 0.3 and 0.9, in the units of
%   X and Y, for people in metres). STRENGTH < 1 keeps every V > 0.
%
%   Example:
%     V = computeOcclusions2([1 1.1], [2 5])   % target 1 behind target 2
%
%   See also EVIDENCEFIT.
p = struct('sigma', 0.4, 'tau', 0.3, 'strength', 0.9);
if nargin >= 3
  for name = fieldnames(opts)'
    p.(name{1}) = opts.(name{1});
  end
end
[F, N] = size(X);
V = ones(F, N); occluder = zeros(F, N);
dVdx = zeros(F, N); dVdy = zeros(F, N);
dVdxj = zeros(F, N, N); dVdyj = zeros(F, N, N);
for t = 1:F
  present = find(X(t, :) ~= 0);
  if numel(present) < 2
    continue;
  end
  x = X(t, present)'; y = Y(t, present)';     % column: i, row: j after '
  dx = x - x';                                 % dx(i,j) = x_i - x_j
  dy = y' - y;                                 % dy(i,j) = y_j - y_i
  e = exp(-dx .^ 2 / (2 * p.sigma ^ 2));
  g = 1 ./ (1 + exp(-dy / p.tau));
  o = p.strength * e .* g;
  o(1:numel(present) + 1:end) = 0;             % nobody hides himself
  v = prod(1 - o, 2);
  % d(o_ij)/d(x_i) = -dx/sigma^2 * o_ij, d(o_ij)/d(y_i) = -(1 - g)/tau * o_ij;
  % the derivatives in x_j and y_j are their negatives.
  ox = -dx / p.sigma ^ 2 .* o;
  oy = -(1 - g) / p.tau .* o;
  share = v ./ (1 - o);                        % prod over m ~= j of (1 - o_im)
  V(t, present) = v;
  dVdx(t, present) = -sum(share .* ox, 2);
  dVdy(t, present) = -sum(share .* oy, 2);
  dVdxj(t, present, present) = reshape(share .* ox, [1 size(o)]);
  dVdyj(t, present, present) = reshape(share .* oy, [1 size(o)]);
  [strongest, j] = max(o, [], 2);
  hidden = strongest > 0.01;
  occluder(t, present(hidden)) = present(j(hidden));
end
end
