function cases = test_trackmot
% Tests of trackmot and trackmoves.
cases = {@boxes_round_trip, @settings_from_seqinfo, @picture_and_scores, @moves_fire_and_hold, ...
         @energy_with_occlusion_parameters, @bad_options, @every_real_sequence};
end

% ---------------------------------------------------------------------------
% A small scene in the MOT format

function [dir_, det] = scene_file(rows)
% Writes ROWS (frame, left, top, width, height, score) as a detection file
% in a fresh folder.
dir_ = tempname();
mkdir(dir_);
det = fullfile(dir_, 'det.txt');
n = size(rows, 1);
writemot(det, struct('frame', rows(:, 1), 'id', -ones(n, 1), 'left', rows(:, 2), 'top', rows(:, 3), ...
                     'width', rows(:, 4), 'height', rows(:, 5), 'score', rows(:, 6)));
end

function removefolder(folder)
files = dir(folder);
for f = files(~[files.isdir])'
  delete(fullfile(folder, f.name));
end
rmdir(folder);
end

function rows = two_walkers
% Two people walking towards each other's side at 25 frames a second, one
% near (200 px tall), one far (100 px), 40 frames; the near one is not
% detected in frames 15 to 17.
t = (1:40)';
near = [t, 100 + 3 * t, 250 + 0 * t, 80 + 0 * t, 200 + 0 * t, 0.95 + 0 * t];
far = [t, 500 - 2 * t, 150 + 0 * t, 40 + 0 * t, 100 + 0 * t, 0.9 + 0 * t];
near(15:17, :) = [];
rows = [near; far];
end

function boxes_round_trip
[folder, det] = scene_file(two_walkers());
cleanup = onCleanup(@() removefolder(folder));
res = fullfile(folder, 'res.txt');
for optimise = [false true]
  t = trackmot(det, res, 'FrameRate', 25, 'ImageSize', [640 480], 'Optimise', optimise);
  R = readmot(res);
  assert(isequal(sort(unique(R.id))', 1:2) && isequal(t.ids, [1; 2]), 'ids %s', mat2str(unique(R.id)'));
  assert(numel(R.frame) == 80, '%d boxes; need one per track and frame', numel(R.frame));
  for id = 1:2
    f = R.frame(R.id == id);
    assert(isequal(f, (1:40)'), 'track %d: frames %s', id, mat2str(f'));
  end
  % The near track's boxes, gaps included, are the detections' boxes.
  near = R.id == R.id(R.frame == 1 & R.height > 150);
  assert(all(abs(R.height(near) - 200) < 1e-6) && all(abs(R.width(near) - 80) < 1e-6));
  gap = near & R.frame >= 15 & R.frame <= 17;
  assert(all(abs(R.left(gap) - (100 + 3 * R.frame(gap))) < 1), 'gap not filled along the path');
  assert(all(abs(R.top(near) - 250) < 1), 'tops %s', mat2str(R.top(near)', 4));
  assert(isequal(t.spans, [1 40; 1 40]) && nnz(t.taken) == 77);
end
end

function settings_from_seqinfo
[folder, det] = scene_file(two_walkers());
cleanup = onCleanup(@() removefolder(folder));
fid = fopen(fullfile(folder, 'seqinfo.ini'), 'w');
fprintf(fid, '; frameRate=99\n[Sequence]\nname=walkers\nframeRate=7e0\nimWidth=800\nimHeight=600\n');
fclose(fid);
t = trackmot(det, '');
assert(t.options.FrameRate == 7 && isequal(t.options.ImageSize, [800 600]));
assert(strcmp(t.options.Sequence, 'walkers'), 'sequence %s', t.options.Sequence);
t = trackmot(det, '', struct('FrameRate', 30));
assert(t.options.FrameRate == 30 && isequal(t.options.ImageSize, [800 600]));
end

function picture_and_scores
% Picture draws a 1600 x 760 PNG (gnuplot's cairo device, no Ghostscript)
% and leaves the warning states as they were; GroundTruth scores the
% tracks; a picture that cannot be written is a warning, and the tracks
% are still returned.
rows = two_walkers();
[folder, det] = scene_file(rows);
cleanup = onCleanup(@() removefolder(folder));
gt = fullfile(folder, 'gt.txt');
n = size(rows, 1);
writemot(gt, struct('frame', rows(:, 1), 'id', 1 + (rows(:, 5) < 150), 'left', rows(:, 2), 'top', rows(:, 3), ...
                    'width', rows(:, 4), 'height', rows(:, 5), 'score', ones(n, 1)));
before = warning();
png = fullfile(folder, 'tracks.png');
t = trackmot(det, '', 'Picture', png, 'GroundTruth', gt, 'FrameRate', 25, 'ImageSize', [640 480]);
assert(exist(png, 'file') == 2 && isequal(warning(), before));
info = imfinfo(png);
assert(info.Width == 1600 && info.Height == 760, 'picture of %d x %d', info.Width, info.Height);
assert(t.scores.MOTA > 0.9 && t.scores.mismatches == 0, 'MOTA %g', t.scores.MOTA);
lastwarn('');
t = trackmot(det, '', 'Picture', fullfile(folder, 'no-such-folder', 'tracks.png'));
[message, id] = lastwarn();
assert(strcmp(id, 'mttk:trackmot:noPicture') && ~isempty(strfind(message, 'no-such-folder')), ...
       'warning %s: %s', id, message);
assert(size(t.X, 2) == 2, 'the tracks are lost');
end

% ---------------------------------------------------------------------------
% Moves, in a plane of unit-height people

function S = plane(F, dets)
% A scene for trackmoves: DETS rows (frame, u, v, weight) in plane units.
D = max(accumarray(dets(:, 1), 1, [F 1]));
S.U = zeros(F, D); S.V = S.U; S.S = S.U; S.H = S.U;
for t = 1:F
  r = dets(dets(:, 1) == t, :);
  k = 1:size(r, 1);
  S.U(t, k) = r(:, 2); S.V(t, k) = r(:, 3); S.S(t, k) = r(:, 4); S.H(t, k) = 1;
end
S.present = S.U ~= 0;
S.area = [0 20 0 20];
w = trackweights(1);
w.detectionScale = 0.1; w.occlusion = 0.2; w.dynamic = 200; w.exclusion = 0.02;
w.exclusionScale = 0.2; w.persistence = 0.5; w.borderScale = 0.5; w.trackCost = 2;
S.w = w; S.fps = 10;
S.model = struct('sigma', 0.25, 'tau', 0.2, 'strength', 0.9);
end

function E = total(S, X, Y, spans)
[state, index] = packstate(X, Y);
E = trackenergy(state, index, spans, S.U, S.V, S.S, S.area, S.w, S.model);
end

function rows = walk(frames, u0, du, v, weight)
frames = frames(:);
rows = [frames, u0 + du * (frames - frames(1)), v + 0 * frames, weight + 0 * frames];
end

function moves_fire_and_hold
F = 20;
% {kind, detections, tracks (cell of [frame slot] lists), fires}
% Two walkers at v 5 and 10; slots follow the order of the rows.
good = walk(1:20, 5, 0.05, 5, 0.9);
t = {
  'extend', [good; walk(1:20, 12, 0, 12, 0.9)], {[(1:16)', ones(16, 1)]}, true
  'extend', [good(1:16, :); walk(17:20, 9, 0.05, 5, 0.9)], {[(1:16)', ones(16, 1)]}, false
  'merge',  good, {[(1:8)', ones(8, 1)], [(12:20)', ones(9, 1)]}, true
  'merge',  [walk(1:8, 5, 0.05, 5, 0.9); walk(12:20, 9, 0.05, 5, 0.9)], ...
            {[(1:8)', ones(8, 1)], [(12:20)', ones(9, 1)]}, false
  'remove', [good; walk(3:6, 12, 0, 12, 0.05)], {[(1:20)', ones(20, 1)], [(3:6)', 2 * ones(4, 1)]}, true
  'remove', good, {[(1:20)', ones(20, 1)]}, false
  'shrink', [good(1:18, :); 19, 5.9, 5, 0], {[(1:19)', ones(19, 1)]}, true
  'shrink', good, {[(1:20)', ones(20, 1)]}, false
  'split',  [walk(1:10, 5, 0.05, 5, 0.9); walk(11:20, 8, 0.05, 5, 0.9)], {[(1:20)', ones(20, 1)]}, true
  'split',  good, {[(1:20)', ones(20, 1)]}, false
  'add',    [good; walk(5:16, 12, 0.02, 12, 0.9)], {[(1:20)', ones(20, 1)]}, true
  'add',    [good; walk(5:6, 12, 0.02, 12, 0.9)], {[(1:20)', ones(20, 1)]}, false
};
% Slots: the rows of each frame in the order given.
for r = 1:size(t, 1)
  dets = t{r, 2};
  S = plane(F, dets);
  taken = zeros(F, numel(t{r, 3}));
  for i = 1:numel(t{r, 3})
    fk = t{r, 3}{i};
    taken(fk(:, 1), i) = fk(:, 2);
  end
  spans = zeros(size(taken, 2), 2);
  [X, Y, spans] = trackmoves(S, [], [], spans, taken, struct('Moves', {{}}));
  E0 = total(S, X, Y, spans);
  [X1, Y1, spans1, ~, moves] = trackmoves(S, X, Y, spans, taken, ...
      struct('Moves', {t(r, 1)}, 'MaxMoves', 1, 'MaxGap', 5));
  fired = size(moves, 1) == 1;
  assert(fired == t{r, 4}, 'row %d (%s): fired %d', r, t{r, 1}, fired);
  E1 = total(S, X1, Y1, spans1);
  if fired
    assert(strcmp(moves{1, 1}, t{r, 1}) && moves{1, 2} < 0);
    assert(abs((E1 - E0) - moves{1, 2}) <= 1e-9 * max(1, abs(E0)), ...
           'row %d (%s): change %.12g, recomputed %.12g', r, t{r, 1}, moves{1, 2}, E1 - E0);
  else
    assert(E1 == E0 && isequal(spans1, spans));
  end
end
end

function energy_with_occlusion_parameters
% With the callback, the occlusion model's parameters reach it through
% trackenergy, and the gradient stays exact; other parameters, other energy.
X = [3 3.2 6; 3.1 3.3 6.1; 3.2 3.4 6.2];
Y = [5 6 5; 5.1 6.1 5.1; 5.2 6.2 5.2];
[state, index, spans] = packstate(X, Y);
DX = X + 0.05; DY = Y; DS = 0.8 * ones(size(X));
w = trackweights(1); w.callback = true; w.trackCost = 1;
model = struct('sigma', 0.25, 'tau', 0.2, 'strength', 0.9);
energy = @(X, Y) trackenergy(packstate(X, Y), index, spans, DX, DY, DS, [0 10 0 10], w, model);
check_gradient(energy, X, Y, index, 1e-5);
E1 = trackenergy(state, index, spans, DX, DY, DS, [0 10 0 10], w, model);
E2 = trackenergy(state, index, spans, DX, DY, DS, [0 10 0 10], w, struct('sigma', 2));
assert(E1 ~= E2, 'the parameters did not reach the model');
end

function bad_options
[folder, det] = scene_file(two_walkers());
cleanup = onCleanup(@() removefolder(folder));
% {id, args}
t = {
  'mttk:trackmot:nargin',     {det}
  'mttk:trackmot:badOption',  {det, '', 'FrameRate', 0}
  'mttk:trackmot:badOption',  {det, '', 'ImageSize', [640 0]}
  'mttk:trackmot:badOption',  {det, '', 'MissCost', -1}
  'mttk:trackmot:badOption',  {det, '', 'ScoreFloor', 1}
  'mttk:trackmot:badOption',  {det, '', 'Display', 'loud'}
  'mttk:trackmot:badOption',  {det, '', 'framerate', 25}
  'mttk:trackmot:badOption',  {det, '', 'FrameRate'}
  'mttk:trackmot:badOption',  {det, '', 'GroundTruth', fullfile(folder, 'missing-gt.txt')}
  'mttk:readmotdetections:cannotRead', {fullfile(folder, 'missing.txt'), ''}
};
for r = 1:size(t, 1)
  expect_error(t{r, 1}, 1, @trackmot, t{r, 2}{:});
end
% Occlusion without the occlusion model on the path says where it is.
saved = path();
restore = onCleanup(@() path(saved));
for k = 1:3  % the examples folder, and a package's copy
  if ~isempty(which('computeOcclusions2'))
    rmpath(fileparts(which('computeOcclusions2')));
  end
end
assert(isempty(which('computeOcclusions2')), 'computeOcclusions2 still at %s', which('computeOcclusions2'));
expect_error({'mttk:trackmot:badOption', 'mttk_setup(''examples'')'}, 1, @trackmot, det, '', ...
             'Occlusion', true);
end

function every_real_sequence
% trackmot runs over every sequence of the MOT folder (mot_data_folder)
% without an error, and keeps a sensible share of the detections; skipped
% where there is no such folder.
root = mot_data_folder();
if ~exist(root, 'dir')
  fprintf('        skipped: no MOT folder %s\n', root);
  return;
end
names = dir(root);
names = names([names.isdir] & ~strncmp({names.name}, '.', 1));
for k = 1:numel(names)
  det = fullfile(root, names(k).name, 'det.txt');
  if exist(det, 'file') ~= 2
    continue;
  end
  t = trackmot(det, '');
  detections = nnz(readmotdetections(det));
  assert(size(t.X, 2) > 0 && nnz(t.X) > 0.3 * detections && nnz(t.X) < 2 * detections, ...
         '%s: %d boxes from %d detections', names(k).name, nnz(t.X), detections);
end
end
