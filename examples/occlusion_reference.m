function [V, occluder, dEdx, dEdy, dVdx, dVdy] = occlusion_reference(X, Y, sigma, tau, strength)
%OCCLUSION_REFERENCE The occlusion model of COMPUTEOCCLUSIONS2, frame by frame.
%   [V, OCCLUDER, DEDX, DEDY, DVDX, DVDY] = OCCLUSION_REFERENCE(X, Y, SIGMA, TAU, STRENGTH)
%   computes what the OCCLUSIONMODEL plug-in computes (see COMPUTEOCCLUSIONS2
%   for the model and the six F-by-N results), written plainly: one frame
%   at a time, every pair of present targets in an N-by-N matrix, no pair
%   skipped. It is the readable definition that the plug-in is tested
%   against; trackers use COMPUTEOCCLUSIONS2.
%
%   See also COMPUTEOCCLUSIONS2, OCCLUSIONMODEL, EVIDENCEFIT.
p = struct('sigma', sigma, 'tau', tau, 'strength', strength);
[F, N] = size(X);
V = ones(F, N); occluder = zeros(F, N);
dEdx = zeros(F, N); dEdy = zeros(F, N); dVdx = zeros(F, N); dVdy = zeros(F, N);
for t = 1:F
  present = find(X(t, :) ~= 0);
  x = X(t, present)'; y = Y(t, present)';     % columns: i is the row index
  if ~all(isfinite([x; y]))
    % No position to reason about: every present target of the frame is NaN.
    [V(t, present), dEdx(t, present), dEdy(t, present), dVdx(t, present), ...
     dVdy(t, present)] = deal(NaN);
    continue;
  end
  if numel(present) < 2
    continue;
  end
  dx = x - x';                                 % dx(i,j) = x_i - x_j
  dy = y' - y;                                 % dy(i,j) = y_j - y_i
  g = 1 ./ (1 + exp(-dy / p.tau));
  o = p.strength * exp(-dx .^ 2 / (2 * p.sigma ^ 2)) .* g;   % o(i,j) = o_ij
  o(1:numel(present) + 1:end) = 0;             % nobody hides himself
  v = prod(1 - o, 2);
  % d(o_ij)/d(x_i) = -dx(i,j)/sigma^2 * o_ij and d(o_ij)/d(y_i) =
  % -(1 - g(i,j))/tau * o_ij; the derivatives in x_j and y_j are their
  % negatives. Jx(i,j) = dV_i/dx_j, so dV_i/dx_i = -sum over j ~= i of
  % Jx(i,j), and the diagonal completes the matrix.
  share = v ./ (1 - o);                        % prod over m ~= j of (1 - o_im)
  Jx = -dx / p.sigma ^ 2 .* o .* share;
  Jy = -(1 - g) / p.tau .* o .* share;
  Jx(1:numel(present) + 1:end) = -sum(Jx, 2);
  Jy(1:numel(present) + 1:end) = -sum(Jy, 2);
  V(t, present) = v;
  dVdx(t, present) = diag(Jx);
  dVdy(t, present) = diag(Jy);
  % The frame's total visibility sum_i V_i, differentiated in x_j and y_j.
  dEdx(t, present) = sum(Jx, 1);
  dEdy(t, present) = sum(Jy, 1);
  [strongest, j] = max(o, [], 2);
  hidden = strongest > 0.01;
  occluder(t, present(hidden)) = present(j(hidden));
end
end
