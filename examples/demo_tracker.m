function result = demo_tracker(outdir)
%DEMO_TRACKER Track a small crowd end to end with the seven mttk plug-ins.
%   DEMO_TRACKER builds a seeded scene of people walking through a 20 m by
%   15 m area, with noisy detections, misses and false alarms; starts from a
%   clearly wrong guess of the trajectories (noisy, two identities swapped);
%   minimises the tracker's energy
%
%     E = detection + a*dynamic + b*exclusion + c*persistence
%
%   over the StateVector with L-BFGS, using the plug-ins' gradients; scores
%   the guess and the result against the ground truth with TRACKAUDIT; and
%   draws the tracks as a camera sees them (SCENEPROJECT) into a PNG.
%
%   DEMO_TRACKER(OUTDIR) writes the picture to OUTDIR/tracks.png (default:
%   the current folder; '' draws nothing). RESULT holds the scene, the two
%   track sets, the energies and both evaluations.
%
%   It expects mex/bin, utils/mex/bin and examples on the path; `make demo`
%   sets them up.
if nargin < 1
  outdir = pwd;
end
rand('state', 11); randn('state', 11); %#ok<RAND>

% ---- The scene --------------------------------------------------------
area = [0 20 0 15];                          % metres: xmin xmax ymin ymax
[Xgt, Ygt] = walk_people(100, 15, area);     % F-by-N, 4 frames a second
[F, N] = size(Xgt);
[DX, DY, DS] = detect(Xgt, Ygt, area);
spans = zeros(N, 2);
for i = 1:N
  present = find(Xgt(:, i) ~= 0);
  spans(i, :) = [present(1) present(end)];
end
fprintf('Scene: %d people over %d frames, %d detections (%d per frame at most)\n', ...
        N, F, nnz(DX), size(DX, 2));

% ---- A wrong start: noise, and two pairs of identities swapped -----------
X0 = Xgt + 0.6 * randn(F, N) .* (Xgt ~= 0);
Y0 = Ygt + 0.6 * randn(F, N) .* (Xgt ~= 0);
[X0, Y0] = swap_identities(X0, Y0, spans);
[state, index, L] = pack_state(X0, Y0, spans);

% ---- The energy ------------------------------------------------------------
w = struct('a', 0.5, 'b', 0.05, 'c', 1, ...          % term weights
           'sdet', 0.3, 'lambda', 0.3, ...           % detection scale, occlusion weight
           'cdyn', 1, 'sexc', 0.5, 'bper', 1);       % dynamic divisor, scales
energy = @(s) tracker_energy(s, index, F, N, spans, L, DX, DY, DS, area, w);

score = @(X, Y) audit(Xgt, Ygt, X, Y);
before = score(X0, Y0);
fprintf('\nMinimising E over %d unknowns (L-BFGS):\n', L);
fprintf('%5s %14s %11s\n', 'iter', 'energy', 'step');
E0 = energy(state);
[state, E1] = lbfgs(energy, state, 150);
[X1, Y1] = unpackstate(state, index, F, N);
after = score(X1, Y1);

fprintf('\nEnergy %.3f -> %.3f\n\n', E0, E1);
fprintf('%-10s %8s %8s %8s %9s %5s %9s\n', '', 'MOTA', 'MOTP', 'recall', 'precision', ...
        'IDSW', 'MT/PT/ML');
print_row('start', before);
print_row('optimised', after);

% ---- The picture -----------------------------------------------------------
if ~isempty(outdir)
  file = fullfile(outdir, 'tracks.png');
  draw(file, Xgt, Ygt, X1, Y1, DX, DY, area);
  fprintf('\nPicture of the tracks in the camera image: %s\n', file);
end

result = struct('Xgt', Xgt, 'Ygt', Ygt, 'X0', X0, 'Y0', Y0, 'X1', X1, 'Y1', Y1, ...
                'DX', DX, 'DY', DY, 'DS', DS, 'E0', E0, 'E1', E1, ...
                'before', before, 'after', after);
end

% ============================================================================

function [X, Y] = walk_people(F, N, area)
% People walking at 0.8 to 1.6 m/s with slowly turning headings, 4 frames a
% second. Half are in the area from the first frame; the others enter
% through a border later. Each leaves when it crosses a border.
dt = 0.25;
X = zeros(F, N); Y = zeros(F, N);
for i = 1:N
  speed = (0.8 + 0.8 * rand) * dt;
  if i <= N / 2
    first = 1;
    p = [area(1) + 2 + (area(2) - area(1) - 4) * rand, area(3) + 2 + (area(4) - area(3) - 4) * rand];
    heading = 2 * pi * rand;
  else
    first = 2 + floor(60 * rand);
    side = randi(4);
    along = 0.15 + 0.7 * rand;
    entry = {[area(1) + 0.05, area(3) + along * (area(4) - area(3))], 0
             [area(2) - 0.05, area(3) + along * (area(4) - area(3))], pi
             [area(1) + along * (area(2) - area(1)), area(3) + 0.05], pi / 2
             [area(1) + along * (area(2) - area(1)), area(4) - 0.05], -pi / 2};
    p = entry{side, 1};
    heading = entry{side, 2} + 0.6 * (rand - 0.5);
  end
  for t = first:F
    inside = p(1) > area(1) && p(1) < area(2) && p(2) > area(3) && p(2) < area(4);
    if ~inside
      break;
    end
    X(t, i) = p(1); Y(t, i) = p(2);
    heading = heading + 0.06 * randn;
    p = p + speed * [cos(heading), sin(heading)];
  end
end
end

function [DX, DY, DS] = detect(X, Y, area)
% A detector that finds a present person with probability 0.88, 12 cm off
% on average, with a score from 0.6 to 1, and adds about one false alarm a
% frame anywhere in the area with a score from 0.2 to 0.6. One detection
% per slot, slots padded with 0.
F = size(X, 1);
rows = cell(F, 1);
for t = 1:F
  present = find(X(t, :) ~= 0);
  hit = present(rand(size(present)) < 0.88);
  d = [X(t, hit)' + 0.12 * randn(numel(hit), 1), Y(t, hit)' + 0.12 * randn(numel(hit), 1), ...
       0.6 + 0.4 * rand(numel(hit), 1)];
  nfa = sum(rand(3, 1) < 0.4);
  fa = [area(1) + (area(2) - area(1)) * rand(nfa, 1), ...
        area(3) + (area(4) - area(3)) * rand(nfa, 1), 0.2 + 0.4 * rand(nfa, 1)];
  rows{t} = [d; fa];
end
D = max(cellfun(@(r) size(r, 1), rows));
DX = zeros(F, D); DY = zeros(F, D); DS = zeros(F, D);
for t = 1:F
  k = size(rows{t}, 1);
  DX(t, 1:k) = rows{t}(:, 1)'; DY(t, 1:k) = rows{t}(:, 2)'; DS(t, 1:k) = rows{t}(:, 3)';
end
end

function [X, Y] = swap_identities(X, Y, spans)
% Swaps the rest of the trajectories of two pairs of targets that overlap
% in time, from the middle of their overlap: the start then follows one
% person and jumps to another.
N = size(X, 2);
swapped = 0;
for i = 1:N
  for j = i + 1:N
    from = max(spans(i, 1), spans(j, 1)); to = min(spans(i, 2), spans(j, 2));
    if swapped < 2 && to - from > 20
      t = round((from + to) / 2):to;
      [X(t, i), X(t, j)] = deal(X(t, j), X(t, i));
      [Y(t, i), Y(t, j)] = deal(Y(t, j), Y(t, i));
      swapped = swapped + 1;
      break;
    end
  end
end
end

function [state, index, L] = pack_state(X, Y, spans)
% The StateVector and StateIndexMatrix of TrackMatrices X, Y over spans.
[F, N] = size(X);
index = zeros(F, N);
L = 0;
for i = 1:N
  f = spans(i, 1):spans(i, 2);
  index(f, i) = L + (1:2:2 * numel(f));
  L = L + 2 * numel(f);
end
state = zeros(L, 1);
present = index ~= 0;
state(index(present)) = X(present);
state(index(present) + 1) = Y(present);
end

function [E, G] = tracker_energy(state, index, F, N, spans, L, DX, DY, DS, area, w)
% The tracker's energy and its gradient in the StateVector's layout.
[X, Y] = unpackstate(state, index, F, N);
[Ed, Gd] = evidencefit(X, Y, DX, DY, DS, w.sdet, w.lambda, spans, L, 1);
[Em, Gm] = smoothpath(X, Y, w.cdyn, spans, L);
[Ex, Gx] = crowdpush(X, Y, w.sexc, index, L);
[Ep, Gp] = edgelife(X, Y, area, w.bper, spans, L);
E = Ed + w.a * Em + w.b * Ex + w.c * Ep;
G = Gd + w.a * Gm + w.b * Gx + w.c * Gp;
end

function [x, f] = lbfgs(fun, x, maxIter)
% Limited-memory BFGS with a backtracking (Armijo) line search; prints the
% energy and the step length of every iteration.
memory = 7;
S = zeros(numel(x), 0); Yk = zeros(numel(x), 0);
[f, g] = fun(x);
for it = 1:maxIter
  % Two-loop recursion for the search direction.
  q = g; k = size(S, 2); alpha = zeros(k, 1);
  for m = k:-1:1
    alpha(m) = (S(:, m)' * q) / (Yk(:, m)' * S(:, m));
    q = q - alpha(m) * Yk(:, m);
  end
  if k > 0
    q = q * (S(:, k)' * Yk(:, k)) / (Yk(:, k)' * Yk(:, k));
  else
    q = q / max(1, norm(g));
  end
  for m = 1:k
    beta = (Yk(:, m)' * q) / (Yk(:, m)' * S(:, m));
    q = q + S(:, m) * (alpha(m) - beta);
  end
  d = -q;
  if g' * d >= 0
    d = -g / max(1, norm(g)); S = S(:, []); Yk = Yk(:, []);
  end
  t = 1;
  while true
    xn = x + t * d;
    [fn, gn] = fun(xn);
    if fn <= f + 1e-4 * t * (g' * d) || t < 1e-10
      break;
    end
    t = t / 2;
  end
  s = xn - x; y = gn - g;
  fprintf('%5d %14.4f %11.3g\n', it, fn, norm(s));
  if s' * y > 1e-12
    S = [S, s]; Yk = [Yk, y]; %#ok<AGROW>
    if size(S, 2) > memory
      S(:, 1) = []; Yk(:, 1) = [];
    end
  end
  done = abs(f - fn) <= 1e-9 * max(1, abs(f)) || norm(gn) < 1e-6;
  x = xn; f = fn; g = gn;
  if done
    break;
  end
end
end

function m = audit(Xgt, Ygt, X, Y)
% trackaudit within 1 m, target-major, as a struct of the reported metrics.
r = cell(1, 16);
[r{:}] = trackaudit(Xgt', Ygt', X', Y', 1.0);
m = struct('MOTA', r{1}, 'MOTP', r{2}, 'IDSW', r{9}, 'MT', r{12}, 'PT', r{13}, 'ML', r{14}, ...
           'recall', r{15}, 'precision', r{16});
end

function print_row(name, m)
fprintf('%-10s %7.1f%% %7.1f%% %7.1f%% %8.1f%% %5d %5d/%d/%d\n', name, 100 * m.MOTA, ...
        100 * m.MOTP, 100 * m.recall, 100 * m.precision, m.IDSW, m.MT, m.PT, m.ML);
end

function [cam, width, height] = camera()
% A 1280x720 camera with a 4 mm lens and a 5.5 um pixel pitch, mounted
% 10 m up and 8 m beyond the area's edge at y = 15 m, looking down towards
% its middle, so that people with a larger y stand nearer the camera (as
% computeOcclusions2 assumes); some barrel distortion (kappa1 < 0, in
% 1/mm^2). World units are metres, sensor units millimetres.
width = 1280; height = 720;
C = [10; 23; 10]; target = [10; 6.5; 0];
forward = (target - C) / norm(target - C);
right = cross(forward, [0; 0; 1]); right = right / norm(right);
down = cross(forward, right);
R = [right'; down'; forward'];
cam = {0.0055, 0.0055, 1, width / 2, height / 2, 4, -8e-3, R, -R * C};
end

function draw(file, Xgt, Ygt, X, Y, DX, DY, area)
% The tracking area's border (dashed), the ground truth (grey), the
% optimised tracks (colours) and the detections (dots) in the camera image.
[cam, width, height] = camera();
[gu, gv] = sceneproject(Xgt, Ygt, zeros(size(Xgt)), cam{:});
[tu, tv] = sceneproject(X, Y, zeros(size(X)), cam{:});
[du, dv] = sceneproject(DX, DY, zeros(size(DX)), cam{:});
if exist('OCTAVE_VERSION', 'builtin') && any(strcmp(available_graphics_toolkits(), 'gnuplot'))
  warning('off', 'Octave:gnuplot-graphics');
  warning('off', 'print:nogs');                % pngcairo needs no Ghostscript
  graphics_toolkit('gnuplot');                 % renders without a display
end
fig = figure('visible', 'off', 'position', [0 0 width height]);
hold on;
set(gca, 'fontsize', 5);
% A world x of exactly 0 means "absent" to sceneproject, so the border at
% xmin = 0 is drawn a hair inside.
k = linspace(0, 1, 50)';
area(1) = area(1) + 1e-9;
bx = [area(1) + k * (area(2) - area(1)); area(2) + 0 * k; area(2) - k * (area(2) - area(1)); area(1) + 0 * k];
by = [area(3) + 0 * k; area(3) + k * (area(4) - area(3)); area(4) + 0 * k; area(4) - k * (area(4) - area(3))];
[bu, bv] = sceneproject(bx, by, zeros(size(bx)), cam{:});
plot(bu, bv, 'k--', 'linewidth', 1);
nan0 = @(a, b) a + 0 ./ (b ~= 0);            % absent points become NaN gaps
present = DX ~= 0;
plot(du(present), dv(present), '.', 'color', [0.55 0.55 0.55], 'markersize', 4);
for i = 1:size(Xgt, 2)
  plot(nan0(gu(:, i), Xgt(:, i)), nan0(gv(:, i), Xgt(:, i)), '-', ...
       'color', [0.7 0.7 0.7], 'linewidth', 3);
end
colours = lines(size(X, 2));
for i = 1:size(X, 2)
  plot(nan0(tu(:, i), X(:, i)), nan0(tv(:, i), X(:, i)), '-', ...
       'color', colours(i, :), 'linewidth', 1.5);
end
axis([0 width 0 height]); axis ij; box on;
title('optimised tracks (colour), ground truth (grey), detections (dots), tracking area (dashed)', 'fontsize', 6);
xlabel('image x (pixels)'); ylabel('image y (pixels)');
print(fig, file, '-dpngcairo', sprintf('-S%d,%d', width, height));
close(fig);
end
