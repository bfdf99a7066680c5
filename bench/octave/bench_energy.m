function rows = bench_energy
%BENCH_ENERGY The three energy plug-ins against vectorised .m versions of the
%   same closed forms, value and gradient, on F = 1000 frames and N = 100
%   targets with spans of 300 frames (every target in every frame for
%   crowdpush). One row each: {plug-in, workload, compared with, seconds of
%   the .m version, seconds of the plug-in}.
F = 1000; N = 100; K = 300;
S = energy_workload(F, N, K, false);
D = energy_workload(F, N, K, true);
area = [0 100 0 100];
rows = {};

[E1, G1] = smoothpath(S.X, S.Y, 2, S.spans, S.L);
[E2, G2] = smoothpath_m(S.X, S.Y, 2, S.spans, S.index, S.L);
assert(abs(E1 - E2) <= 1e-9 * E1 && max(abs(G1 - G2)) <= 1e-9 * max(abs(G1)));
rows(end + 1, :) = {'smoothpath', 'F=1000, N=100, spans of 300', 'vectorised .m', ...
  best_time(@() smoothpath_m(S.X, S.Y, 2, S.spans, S.index, S.L), 5), ...
  best_time(@() smoothpath(S.X, S.Y, 2, S.spans, S.L), 5)};

[E1, G1] = crowdpush(D.X, D.Y, 1.5, D.index, D.L);
[E2, G2] = crowdpush_m(D.X, D.Y, 1.5, D.index, D.L);
assert(abs(E1 - E2) <= 1e-9 * E1 && max(abs(G1 - G2)) <= 1e-9 * max(abs(G1)));
rows(end + 1, :) = {'crowdpush', 'F=1000, N=100, all present', 'vectorised .m', ...
  best_time(@() crowdpush_m(D.X, D.Y, 1.5, D.index, D.L), 2), ...
  best_time(@() crowdpush(D.X, D.Y, 1.5, D.index, D.L), 5)};

[E1, G1] = edgelife(S.X, S.Y, area, 4, S.spans, S.L);
[E2, G2] = edgelife_m(S.X, S.Y, area, 4, S.spans, S.L);
assert(abs(E1 - E2) <= 1e-12 * E1 && max(abs(G1 - G2)) <= 1e-12);
rows(end + 1, :) = {'edgelife', 'F=1000, N=100, spans of 300', 'vectorised .m', ...
  best_time(@() edgelife_m(S.X, S.Y, area, 4, S.spans, S.L), 20), ...
  best_time(@() edgelife(S.X, S.Y, area, 4, S.spans, S.L), 20)};
end

function [E, G] = smoothpath_m(X, Y, c, spans, index, L)
F = size(X, 1);
l = (1:F - 2)';
valid = l >= spans(:, 1)' & l + 2 <= spans(:, 2)';
ax = (X(1:end-2, :) - 2 * X(2:end-1, :) + X(3:end, :)) .* valid;
ay = (Y(1:end-2, :) - 2 * Y(2:end-1, :) + Y(3:end, :)) .* valid;
E = sum(ax(:) .^ 2 + ay(:) .^ 2) / c;
z = zeros(2, size(X, 2));
gx = 2 * [z; ax] - 4 * [z(1, :); ax; z(1, :)] + 2 * [ax; z];
gy = 2 * [z; ay] - 4 * [z(1, :); ay; z(1, :)] + 2 * [ay; z];
present = index ~= 0;
G = zeros(L, 1);
G(index(present)) = gx(present) / c;
G(index(present) + 1) = gy(present) / c;
end

function [E, G] = crowdpush_m(X, Y, s, index, L)
E = 0;
G = zeros(L, 1);
s2 = s * s;
for t = 1:size(X, 1)
  p = find(X(t, :) ~= 0);
  x = X(t, p)'; y = Y(t, p)';
  dx = x - x'; dy = y - y';
  D = dx .^ 2 + dy .^ 2;
  D(1:numel(p) + 1:end) = Inf;        % no pair of a target with itself
  E = E + sum(s2 ./ D(:));
  w = s2 ./ D .^ 2;
  G(index(t, p)) = sum(-4 * dx .* w, 2);
  G(index(t, p) + 1) = sum(-4 * dy .* w, 2);
end
end

function [E, G] = edgelife_m(X, Y, area, b, spans, L)
[F, N] = size(X);
K = spans(:, 2) - spans(:, 1) + 1;
off = [0; cumsum(2 * K(1:end-1))];
% Start terms, then end terms, as one list of positions.
ends = [spans(:, 1); spans(:, 2)];
take = [spans(:, 1) >= 2; spans(:, 2) < F];
slot = [off; off + 2 * (K - 1)];
e = ends + F * [0:N-1, 0:N-1]' ;
x = X(e(take)); y = Y(e(take)); slot = slot(take);
d = abs([area(1) - x, area(2) - x, area(3) - y, area(4) - y]);
[mx, kx] = min(d(:, [2 1]), [], 2); kx = 2 - kx;            % ties to xmax
[my, ky] = min(d(:, [4 3]), [], 2); ky = 4 - ky;            % ties to ymax
usey = my <= mx;
dist = mx; dist(usey) = my(usey);
code = kx; code(usey) = ky(usey);
q = exp(1 - dist / b);
E = sum(1 ./ (q + 1));
grows = [x >= area(1), x > area(2), y >= area(3), y > area(4)];
sigma = 2 * grows(sub2ind(size(grows), (1:numel(code))', code + 1)) - 1;
gamma = sigma .* (1 / b) .* q ./ (q + 1) .^ 2;
G = accumarray(slot + 1 + (code >= 2), gamma, [L 1]);
end
