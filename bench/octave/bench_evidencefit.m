function rows = bench_evidencefit
%BENCH_EVIDENCEFIT evidencefit against a vectorised .m version of the same
%   closed form, default occlusion arrays, value and gradient: F = 1000,
%   N = 100 targets with spans of 300 frames, D = 30 slots, about 70 %
%   present.
F = 1000; N = 100; K = 300; D = 30;
S = energy_workload(F, N, K, false);
DX = 100 * rand(F, D) .* (rand(F, D) < 0.7); DY = 100 * rand(F, D); DS = rand(F, D);
args = {S.X, S.Y, DX, DY, DS, 2, 0.5, S.spans, S.L, 0};
[E1, G1] = evidencefit(args{:});
[E2, G2] = evidencefit_m(args{:});
assert(abs(E1 - E2) <= 1e-9 * abs(E1) && max(abs(G1 - G2)) <= 1e-9 * max(abs(G1)));
rows = {'evidencefit', 'F=1000, N=100, spans of 300, D=30', 'vectorised .m', ...
  best_time(@() evidencefit_m(args{:}), 5), best_time(@() evidencefit(args{:}), 5)};
end

function [E, G] = evidencefit_m(X, Y, DX, DY, DS, s, lambda, spans, L, ~)
% Every (frame, target) of the spans against every slot of its frame at once.
[F, N] = size(X);
frames = arrayfun(@(i) (spans(i, 1):spans(i, 2))', 1:N, 'UniformOutput', false);
targets = arrayfun(@(i) i * ones(spans(i, 2) - spans(i, 1) + 1, 1), 1:N, ...
                   'UniformOutput', false);
t = vertcat(frames{:}); i = vertcat(targets{:});
e = t + (i - 1) * F;
dx = DX(t, :) - X(e); dy = DY(t, :) - Y(e);
w = DS(t, :) .* (DX(t, :) ~= 0);
W = dx .^ 2 + dy .^ 2 + s ^ 2;
E = sum(lambda - sum(w * s ^ 2 ./ W, 2));
G = zeros(L, 1);
G(1:2:end) = -sum(2 * s ^ 2 * w .* dx ./ W .^ 2, 2) + lambda * 0;
G(2:2:end) = -sum(2 * s ^ 2 * w .* dy ./ W .^ 2, 2) + lambda * 0;
end
