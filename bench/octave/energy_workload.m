function S = energy_workload(F, N, K, dense)
%ENERGY_WORKLOAD The energy benchmarks' workload: N targets over F frames.
%   Each target spans K consecutive frames at a random start, or every frame
%   when DENSE is true. Fields as RANDOM_SCENE: X, Y, spans, index, L.
rand('seed', 1); randn('seed', 1); %#ok<RAND>
if dense
  K = F;
end
X = zeros(F, N); Y = zeros(F, N); index = zeros(F, N); spans = zeros(N, 2);
L = 0;
for i = 1:N
  first = 1 + floor(rand * (F - K + 1));
  f = first:first + K - 1;
  spans(i, :) = [first, first + K - 1];
  X(f, i) = 50 + 40 * rand + cumsum(0.3 * randn(K, 1));
  Y(f, i) = 50 + 40 * rand + cumsum(0.3 * randn(K, 1));
  index(f, i) = L + (1:2:2 * K);
  L = L + 2 * K;
end
S = struct('X', X, 'Y', Y, 'spans', spans, 'index', index, 'L', L);
end
