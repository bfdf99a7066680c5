function S = random_scene(F, N, area)
%RANDOM_SCENE A random trajectory scene in the StateVector layout.
%   S = RANDOM_SCENE(F, N, AREA) gives N targets over F frames, each present
%   on one random span of frames and walking through AREA = [xmin xmax ymin
%   ymax] (default [0 100 0 100]). S has fields X, Y (F-by-N, 0 where
%   absent), spans (N-by-2), index (the StateIndexMatrix), state (the
%   StateVector) and L (its length). Every present x is nonzero. Uses the
%   current state of rand/randn.
if nargin < 3
  area = [0 100 0 100];
end
X = zeros(F, N); Y = zeros(F, N); index = zeros(F, N); spans = zeros(N, 2);
state = zeros(0, 1);
for i = 1:N
  s = sort(randi(F, 1, 2));
  spans(i, :) = s;
  K = s(2) - s(1) + 1;
  x = area(1) + (area(2) - area(1)) * rand + cumsum(randn(K, 1));
  y = area(3) + (area(4) - area(3)) * rand + cumsum(randn(K, 1));
  x(x == 0) = 0.5;
  X(s(1):s(2), i) = x;
  Y(s(1):s(2), i) = y;
  index(s(1):s(2), i) = numel(state) + (1:2:2 * K);
  state = [state; reshape([x'; y'], [], 1)]; %#ok<AGROW>
end
S = struct('X', X, 'Y', Y, 'spans', spans, 'index', index, 'state', state, ...
           'L', numel(state));
end
