function [V, occluder, dEdx, dEdy, dVdx, dVdy] = computeOcclusions2(X, Y, opts)
%COMPUTEOCCLUSIONS2 Visibility of every target from the targets in front of it.
%   [V, OCCLUDER, DEDX, DEDY, DVDX, DVDY] = COMPUTEOCCLUSIONS2(X, Y)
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
%   frame in which a present target has a non-finite x or y gets NaN in
%   every result of its present targets (and no occluder).
%
%   Results, all F-by-N double:
%     V         visibility in (0, 1]; EVIDENCEFIT adds lambda*V(t,i) to the
%               energy for every frame t of target i's span, so a hidden
%               target pays less for missing detections.
%     OCCLUDER  the target that hides most of target i (largest o_ij), 0
%               when none hides more than 1 %.
%     DEDX      DEDX(t,j) = sum over present i (j included) of
%               dV(t,i)/dX(t,j): how the frame's total visibility changes
%               when target j moves along x. EVIDENCEFIT adds lambda*DEDX to
%               the gradient, which makes its gradient exact.
%     DEDY      likewise for Y.
%     DVDX      dV(t,i)/dX(t,i), a target's own visibility against its own
%     DVDY      position, and likewise for Y.
%
%   Writing your own model. EVIDENCEFIT adds lambda*R1(t,i) to the energy
%   and lambda*R3(t,i), lambda*R4(t,i) to the x and y entries of target i in
%   frame t, and never reads R2, R5 or R6. Its gradient is the exact
%   derivative of its energy when R3(t,j) and R4(t,j) are the derivatives
%   of sum_i R1(t,i) in X(t,j) and Y(t,j), the sum taken over every target i
%   whose span contains frame t. This model takes "present" (x ~= 0) for
%   "in its span", which holds for X from UNPACKSTATE as long as no
%   position in a span is exactly 0. R1(t,:) may depend only on row t of X
%   and Y, since the plug-in has no place for cross-frame derivatives.
%
%   COMPUTEOCCLUSIONS2(X, Y, OPTS) takes the parameters from the struct OPTS
%   (fields sigma, tau, strength; defaults 0.4, 0.3 and 0.9, in the units of
%   X and Y, for people in metres). 0 <= STRENGTH < 1 keeps every V > 0.
%
%   Speed. Pairs of targets further apart along x than SIGMA*sqrt(2*log(
%   STRENGTH*2^54)) (about 8.6 SIGMA) are skipped: they hide less than half
%   a unit in the last place of 1, so 1 - o_ij rounds to 1 and V is as if
%   they were counted. The remaining pairs of all frames are handled at once.
%   OCCLUSION_REFERENCE computes the same results frame by frame, plainly.
%
%   Example:
%     V = computeOcclusions2([1 1.1], [2 5])   % target 1 behind target 2
%
%   See also EVIDENCEFIT, OCCLUSION_REFERENCE, UNPACKSTATE.
p = struct('sigma', 0.4, 'tau', 0.3, 'strength', 0.9);
if nargin >= 3
  for name = fieldnames(opts)'
    p.(name{1}) = opts.(name{1});
  end
end
[F, N] = size(X);
if F * N == 0
  [V, occluder, dEdx, dEdy, dVdx, dVdy] = deal(zeros(F, N));
  return;
end
% One list of the present targets, frame after frame, each frame's sorted
% by x and followed by at least one NaN: the columns of X.' sorted (absent
% targets as NaN go last), cut below the most crowded frame plus one row.
Xt = X.';
Xt(Xt == 0) = NaN;
bad = false(1, F);                             % frames that get NaN
if ~(all(isfinite(X(:))) && all(isfinite(Y(:))))
  bad = any(~isnan(Xt) & ~isfinite(Xt + Y.') | (isnan(Xt) & X.' ~= 0), 1);
  Xt(:, bad) = NaN;
end
[x, who] = sort(Xt, 1);
rows = max(sum(~isnan(x), 1)) + 1;
x(rows, :) = NaN;
who(rows, :) = 1;
e = (who(1:rows, :) - 1) * F + (1:F);          % each entry's element of X
who = reshape(who(1:rows, :), [], 1);
e = e(:);
x = reshape(x(1:rows, :), [], 1);
y = reshape(Y(e), [], 1);
n = numel(x);
cut = abs(p.sigma) * sqrt(2 * max(0, log(abs(p.strength) * 2 ^ 54)));
s2 = 2 * p.sigma ^ 2;
% Pass 1, one offset k at a time: the pairs (a, b = a + k) of one frame
% with x_b - x_a < cut. Such a pair exists only if (a, a + k - 1) did, so
% the candidates a only shrink, and never cross a frame's closing NaN.
% Within one offset an entry is an a at most once and a b at most once, so
% the products v(a) .* ... never collide.
v = ones(n, 1);                                % each entry's visibility
A = cell(1, 0); D = A; G = A; OA = A; OB = A;
a = find(~isnan(x));
k = 1;
while true
  a = a(x(a + k) - x(a) < cut);
  if isempty(a)
    break;
  end
  b = a + k;
  d = x(a) - x(b);
  w = p.strength * exp(-(d .* d) / s2);
  gab = 1 ./ (1 + exp((y(a) - y(b)) / p.tau)); % b in front of a: near 1
  oab = w .* gab;                               % the share of a that b hides
  oba = w - oab;
  v(a) = v(a) .* (1 - oab);
  v(b) = v(b) .* (1 - oba);
  A{k} = a; D{k} = d; G{k} = gab; OA{k} = oab; OB{k} = oba; %#ok<AGROW>
  k = k + 1;
end
b = cellfun(@plus, A, num2cell(1:numel(A)), 'UniformOutput', false);
a = vertcat(zeros(0, 1), A{:}); b = vertcat(zeros(0, 1), b{:});
d = vertcat(zeros(0, 1), D{:}); gab = vertcat(zeros(0, 1), G{:});
oab = vertcat(zeros(0, 1), OA{:}); oba = vertcat(zeros(0, 1), OB{:});
% Pass 2, every pair at once. With ta = V_a o_ab / (1 - o_ab),
%   dV_a/dx_b = -(x_a - x_b) / SIGMA^2 * ta,  dV_a/dy_b = -(1 - g_ab) / TAU * ta,
% and dV_a/du_a, dV_a/dz_a are minus their sums over a's partners; the
% derivatives of the pair's total visibility in a and in b are opposite.
ta = v(a) .* oab ./ (1 - oab);
tb = v(b) .* oba ./ (1 - oba);
px = d .* ta; qx = d .* tb;
py = (1 - gab) .* ta; qy = gab .* tb;
into = [a; b];
sum2 = @(va, vb) accumarray(into, [va; vb], [n, 1]);
cx = sum2(px + qx, -px - qx) / p.sigma ^ 2;
cy = sum2(py - qy, qy - py) / p.tau;
sx = sum2(px, -qx) / p.sigma ^ 2;
sy = sum2(py, qy) / p.tau;
% The occluder: the partner of the largest share above 1 %, of equal shares
% the one of the lowest target.
h = [oab; oba] > 0.01;
o = [oab; oba];
o = o(h); hidden = into(h); by = who([b; a]); by = by(h);
strongest = accumarray(hidden, o, [n, 1], @max);
top = o == strongest(hidden);
last = accumarray(hidden(top), N + 1 - by(top), [n, 1], @max);   % the lowest
by = zeros(n, 1);
by(last > 0) = N + 1 - last(last > 0);          % none hides: 0 (NaN in Octave)
on = ~isnan(x);
e = e(on);
V = ones(F, N); V(e) = v(on);
occluder = zeros(F, N); occluder(e) = by(on);
dEdx = zeros(F, N); dEdx(e) = cx(on);
dEdy = zeros(F, N); dEdy(e) = cy(on);
dVdx = zeros(F, N); dVdx(e) = sx(on);
dVdy = zeros(F, N); dVdy(e) = sy(on);
if any(bad)
  nan = X ~= 0 & bad.';
  V(nan) = NaN; dEdx(nan) = NaN; dEdy(nan) = NaN; dVdx(nan) = NaN; dVdy(nan) = NaN;
end
end
