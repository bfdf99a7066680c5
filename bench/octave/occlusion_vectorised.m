function [V, occluder, dEdx, dEdy, dVdx, dVdy] = occlusion_vectorised(X, Y, sigma, tau, strength)
%OCCLUSION_VECTORISED The occlusion model of COMPUTEOCCLUSIONS2 as vectorised
%   Octave code: the .m equivalent that bench_occlusion times the
%   occlusionmodel plug-in against. Same arguments, results and cut-off
%   along x as OCCLUSIONMODEL.
%
%   All frames at once: the present targets of every frame sorted along x in
%   one list, the pairs within the cut-off taken one offset at a time.
p = struct('sigma', sigma, 'tau', tau, 'strength', strength);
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
