function result = demo_tracker(outdir)
%DEMO_TRACKER Track a small crowd from its detections with the mttk toolkit.
%   DEMO_TRACKER builds a seeded scene of people walking through a 20 m by
%   15 m area, with noisy detections, misses and false alarms. The tracker
%   sees the detections only: LINKDETECTIONS links them frame to frame
%   into starting tracks, and LBFGSDESCENT minimises the tracker's energy
%   (TRACKENERGY: detection with occlusion reasoning by computeOcclusions2,
%   dynamic, exclusion and persistence terms) over their StateVector. The
%   ground truth serves only to score the start and the result (MOTA, MOTP,
%   IDF1, identity switches, mostly tracked / partially tracked / mostly
%   lost) and to draw it, in grey, beside both, as a camera sees them,
%   with the scores in each panel's title and a legend.
%
%   DEMO_TRACKER(OUTDIR) writes the picture to OUTDIR/tracks.png (default:
%   the current folder; '' draws nothing). RESULT holds the scene, the
%   detections, both track sets, the energies and both evaluations.
%
%   It expects the plug-ins, the toolkit and the examples on the path:
%   mttk_setup('examples') puts them there (make demo does), and so does
%   pkg load mttk for the installed package.
if nargin < 1
  outdir = pwd;
end
rand('state', 11); randn('state', 11); %#ok<RAND>

% ---- The scene (the ground truth is for scoring only) ---------------------
area = [0 20 0 15];                          % metres: xmin xmax ymin ymax
[Xgt, Ygt] = walk_people(100, 15, area);     % F-by-N, 4 frames a second
[DX, DY, DS] = detect(Xgt, Ygt, area);
fprintf('Scene: %d people over %d frames, %d detections (%d per frame at most)\n', ...
        size(Xgt, 2), size(Xgt, 1), nnz(DX), size(DX, 2));

% ---- Starting tracks from the detections alone ------------------------------
[X0, Y0] = linkdetections(DX, DY, DS, struct('Gate', 1, 'MaxGap', 4, 'MinLength', 4));
[state, index, spans] = packstate(X0, Y0);
[F, N] = size(index);
fprintf('Linked %d starting tracks\n', N);

% ---- The energy, minimised --------------------------------------------------
w = trackweights();                          % people in metres
w.callback = true;                           % occlusions from computeOcclusions2
energy = @(s) trackenergy(s, index, spans, DX, DY, DS, area, w);
fprintf('\nMinimising E over %d unknowns (L-BFGS):\n', numel(state));
E0 = energy(state);
[state, E1] = lbfgsdescent(energy, state, struct('MaxIterations', 150, 'Display', 'iter'));
[X1, Y1] = unpackstate(state, index, F, N);

before = audit(Xgt, Ygt, X0, Y0);
after = audit(Xgt, Ygt, X1, Y1);
fprintf('\nEnergy %.3f -> %.3f\n\n', E0, E1);
fprintf('%-10s %7s %7s %7s %7s %9s %5s %9s\n', '', 'MOTA', 'MOTP', 'IDF1', 'recall', ...
        'precision', 'IDSW', 'MT/PT/ML');
print_row('start', before);
print_row('optimised', after);

% ---- The picture -----------------------------------------------------------
if ~isempty(outdir)
  file = fullfile(outdir, 'tracks.png');
  draw(file, Xgt, Ygt, X0, Y0, X1, Y1, DX, DY, area, before, after);
  fprintf('\nPicture of the tracks in the camera image: %s\n', file);
end

result = struct('Xgt', Xgt, 'Ygt', Ygt, 'DX', DX, 'DY', DY, 'DS', DS, 'X0', X0, 'Y0', Y0, ...
                'X1', X1, 'Y1', Y1, 'E0', E0, 'E1', E1, 'before', before, 'after', after);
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

function m = audit(Xgt, Ygt, X, Y)
% CLEAR MOT, identity and HOTA within 1 m, by name.
m = scoretracks(X, Y, Xgt, Ygt, 1.0, struct('Layout', 'frames'));
m.IDSW = m.mismatches; m.MT = m.mostlyTracked; m.PT = m.partiallyTracked; m.ML = m.mostlyLost;
end

function print_row(name, m)
fprintf('%-10s %6.1f%% %6.1f%% %6.1f%% %6.1f%% %8.1f%% %5d %5d/%d/%d\n', name, 100 * m.MOTA, ...
        100 * m.MOTP, 100 * m.IDF1, 100 * m.recall, 100 * m.precision, m.IDSW, m.MT, m.PT, m.ML);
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

function draw(file, Xgt, Ygt, X0, Y0, X1, Y1, DX, DY, area, before, after)
% Two panels, the linked start and the optimised tracks, each over the
% ground truth (grey), the detections (dots) and the tracking area's
% border (dashed), in the camera image, cropped to the area; each title
% carries that track set's scores, and a legend names the layers.
cam = camera();
if exist('OCTAVE_VERSION', 'builtin') && any(strcmp(available_graphics_toolkits(), 'gnuplot'))
  warning('off', 'Octave:gnuplot-graphics');
  graphics_toolkit('gnuplot');                 % renders without a display
end
pixels = [1600 640];
fig = figure('visible', 'off', 'position', [0 0 pixels]);
scores = @(m) sprintf('MOTA %.1f%%, MOTP %.1f%%, IDF1 %.1f%%, IDSW %d', 100 * m.MOTA, ...
                      100 * m.MOTP, 100 * m.IDF1, m.IDSW);
panels = {X0, Y0, sprintf('start: %d tracks linked', size(X0, 2)), scores(before)
          X1, Y1, 'optimised', scores(after)};
for k = 1:2
  ax = axes('position', [0.05 + 0.5 * (k - 1), 0.14, 0.42, 0.76]);
  % Both panels draw the same layers: the first names them, in a band
  % left free above the area.
  h = plottracks(panels{k, 1}, panels{k, 2}, struct('Area', area, 'Detections', {{DX, DY}}, ...
                 'Truth', {{Xgt, Ygt}}, 'Camera', {cam}, 'Axes', ax, 'Legend', k == 1));
  v = get(ax, 'ylim');
  set(ax, 'ylim', [v(1) - 0.4 * diff(v), v(2)], 'fontsize', 5);
  box(ax, 'on');
  title(ax, panels{k, 3}, 'fontsize', 6);
  xlabel(ax, panels{k, 4}, 'fontsize', 6);
  if k == 1
    set(h.legend, 'fontsize', 5, 'orientation', 'horizontal', 'location', 'north');
  end
end
savepng(fig, file, pixels);                    % no Ghostscript needed
close(fig);
end
