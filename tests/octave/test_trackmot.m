function cases = test_trackmot
% Tests of trackmot, the front end over the tracking engine (trackengine).
cases = {@boxes_round_trip, @options_in_any_case_and_as_used, @settings_from_seqinfo, ...
         @picture_and_scores, @energy_with_occlusion_parameters, @bad_options, ...
         @occlusion_without_the_examples, @every_real_sequence, @rows_follow_the_tracks_at_far_frames};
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
% A detector's scores spread: the near one scores low in frame 30, which
% sets the file's lowest score (scores are read by their place between
% the file's lowest and highest).
near(near(:, 1) == 30, 6) = 0.6;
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

function options_in_any_case_and_as_used
% Names in any case, and in Python's snake_case, from pairs or a struct,
% give the same tracks; options holds what was used, defaults filled in,
% and the matrices agree with the file written.
[folder, det] = scene_file(two_walkers());
cleanup = onCleanup(@() removefolder(folder));
res = {fullfile(folder, 'a.txt'), fullfile(folder, 'b.txt'), fullfile(folder, 'c.txt')};
a = trackmot(det, res{1}, 'FrameRate', 25, 'ImageSize', [640 480], 'MaxGap', 0.5);
b = trackmot(det, res{2}, 'framerate', 25, 'IMAGESIZE', [640 480], 'max_gap', 0.5);
c = trackmot(det, res{3}, struct('frame_rate', int32(25), 'imageSize', [640 480], 'MaxGap', 0.5));
text = fileread(res{1});
assert(~isempty(text) && strcmp(fileread(res{2}), text) && strcmp(fileread(res{3}), text));
assert(isequal(a.X, b.X, c.X) && isequal(a.taken, c.taken));
o = a.options;
assert(o.MaxGap == 0.5 && o.MinScore == 0 && o.Rounds == 2 && islogical(o.Optimise) && o.Optimise);
assert(o.DetectionScale > 0 && isequal(o.ImageSize, [640 480]) && strcmp(o.Display, 'off'));
assert(isfield(a.energy, 'final') && a.energy.final <= a.energy.linked);
R = readmot(res{1});
at = R.frame + (R.id - 1) * size(a.X, 1);
assert(max(abs(a.X(at) - (R.left + R.width / 2))) < 1e-6 && max(abs(a.Y(at) - (R.top + R.height))) < 1e-6);
assert(isequal(a.H(at), R.height) && nnz(a.X) == numel(R.frame));
% taken names each detection by its place in its frame: the near walker
% is the first row of each frame it is detected in.
near = a.H(1, :) > 150;
assert(all(a.taken(a.taken(:, near) > 0, near) == 1));
l = trackmot(det, '', 'FrameRate', 25, 'Optimise', false);
assert(~isfield(l.energy, 'final') && ~l.options.Optimise);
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
% A broken seqinfo.ini fails the run only where it is needed, naming its
% line; the sequence is then named after the folder.
fid = fopen(fullfile(folder, 'seqinfo.ini'), 'w');
fprintf(fid, '[Sequence]\nname=walkers\nframeRate=fast\n');
fclose(fid);
expect_error({'mttk:trackmot:badLine', 'seqinfo.ini line 3'}, 1, @trackmot, det, '');
t = trackmot(det, '', 'FrameRate', 25, 'ImageSize', [640 480]);
[~, name] = fileparts(folder);
assert(strcmp(t.options.Sequence, name), 'sequence %s', t.options.Sequence);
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

function rows_follow_the_tracks_at_far_frames
% Frame numbers of 1e8: the matrices get a row for each frame the tracks
% span (frames says which), not 1e8 rows, and so does the picture; a
% sequence of ordinary length keeps a row for every frame 1..F.
rows = [1e8, 10, 20, 30, 60, 0.9; 1e8 + 1, 11, 20, 30, 60, 0.8; 1e8, 300, 20, 30, 60, 0.5];
[folder, det] = scene_file(rows);
cleanup = onCleanup(@() removefolder(folder));
res = fullfile(folder, 'res.txt');
png = fullfile(folder, 'tracks.png');
t = trackmot(det, res, 'FrameRate', 2, 'ImageSize', [640 480], 'Picture', png);
R = readmot(res);
assert(isequal(t.frames, [1e8; 1e8 + 1]) && isequal(size(t.X), [2 1]) && all(t.X(:) > 0), ...
       'frames %s, X of %s', mat2str(t.frames), mat2str(size(t.X)));
assert(isequal(R.frame, t.frames) && isequal(t.taken, [1; 1]) && exist(png, 'file') == 2);
t = trackmot(det, '', 'FrameRate', 2, 'ImageSize', [640 480], 'TrackCost', 1000);
assert(isempty(t.frames) && isequal(size(t.X), [0 0]), 'no tracks: X of %s', mat2str(size(t.X)));
[folder2, det2] = scene_file(two_walkers());
cleanup2 = onCleanup(@() removefolder(folder2));
t = trackmot(det2, '', 'FrameRate', 25, 'ImageSize', [640 480]);
assert(isequal(t.frames, (1:40)') && size(t.X, 1) == 40);
end

% ---------------------------------------------------------------------------
% The energy in MATLAB (trackenergy), as users build on it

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
  'mttk:trackmot:badOption',  {det, '', 'Bogus', 25}
  'mttk:trackmot:badOption',  {det, '', 'FrameRate'}
  'mttk:trackmot:badOption',  {det, '', 'MissCost', 'cheap'}
  'mttk:trackmot:badOption',  {det, '', 'GroundTruth', fullfile(folder, 'missing-gt.txt')}
  'mttk:trackmot:cannotRead', {fullfile(folder, 'missing.txt'), ''}
  'mttk:trackmot:cannotRead', {folder, ''}
  'mttk:trackmot:cannotWrite', {det, fullfile(folder, 'no-such-folder', 'res.txt')}
};
for r = 1:size(t, 1)
  expect_error(t{r, 1}, 1, @trackmot, t{r, 2}{:});
end
% The message names the option and its value, or the file and the line.
expect_error({'mttk:trackmot:badOption', 'option MissCost is -1; need a finite number > 0'}, 1, ...
             @trackmot, det, '', 'MissCost', -1);
expect_error({'mttk:trackmot:badOption', 'option miss_cost is ''cheap''; need a finite number > 0'}, 1, ...
             @trackmot, det, '', 'miss_cost', 'cheap');
fid = fopen(fullfile(folder, 'bad.txt'), 'w');
fprintf(fid, '1,-1,10,20,30,60,0.9\n2,-1,10,20,-30,60,0.9\n');
fclose(fid);
expect_error({'mttk:trackmot:badLine', 'bad.txt line 2'}, 1, @trackmot, fullfile(folder, 'bad.txt'), '');
% A lone detection in frame 2^31-1 beside the walkers: the tracks' rows
% follow the frames they span, not the largest frame number (F-by-N
% matrices to that frame once got Octave killed for memory).
[far, farDet] = scene_file([two_walkers(); 2147483647, 300, 150, 40, 100, 0.9]);
farCleanup = onCleanup(@() removefolder(far));
t = trackmot(farDet, '', 'FrameRate', 25, 'ImageSize', [640 480], 'Optimise', false);
assert(numel(t.frames) == size(t.X, 1) && size(t.X, 1) < 100 && t.frames(end) == 2147483647);
% A result written over the detections or the ground truth would lose them:
% refused, and the file is as it was.
copyfile(det, fullfile(folder, 'gt.txt'));
before = fileread(det);
expect_error({'mttk:trackmot:badOption', 'is the detection file'}, 1, @trackmot, det, det);
expect_error({'mttk:trackmot:badOption', 'is the GroundTruth file'}, 1, @trackmot, det, ...
             fullfile(folder, 'gt.txt'), 'ground_truth', fullfile(folder, 'gt.txt'));
assert(strcmp(fileread(det), before) && strcmp(fileread(fullfile(folder, 'gt.txt')), before));
% A picture's name reaches gnuplot quoted: a quote in it is refused (the
% rest of the name would run as gnuplot's commands), as is another format.
lastwarn('');
t = trackmot(det, '', 'Picture', fullfile(folder, 'x''; system ''touch PWNED''; set output ''y.png'));
[message, id] = lastwarn();
assert(strcmp(id, 'mttk:trackmot:noPicture') && ~isempty(strfind(message, 'quote')) && size(t.X, 2) == 2);
assert(exist(fullfile(folder, 'y.png'), 'file') == 0 && exist('PWNED', 'file') == 0);
fig = figure('visible', 'off');
closer = onCleanup(@() close(fig));
expect_error({'mttk:savepng:badArgument', 'must end in .png'}, 0, @savepng, fig, fullfile(folder, 'a.jpg'), [100 100]);
expect_error({'mttk:savepng:badArgument', 'quote'}, 0, @savepng, fig, fullfile(folder, 'it"s.png'), [100 100]);
end

function occlusion_without_the_examples
% Occlusion runs the compiled model itself: it needs nothing of examples/
% on the path, and changes the energy.
[folder, det] = scene_file(two_walkers());
cleanup = onCleanup(@() removefolder(folder));
saved = path();
restore = onCleanup(@() path(saved));
for k = 1:3  % the examples folder, and a package's copy
  if ~isempty(which('computeOcclusions2'))
    rmpath(fileparts(which('computeOcclusions2')));
  end
end
assert(isempty(which('computeOcclusions2')), 'computeOcclusions2 still at %s', which('computeOcclusions2'));
on = trackmot(det, '', 'FrameRate', 25, 'ImageSize', [640 480], 'Occlusion', true);
off = trackmot(det, '', 'FrameRate', 25, 'ImageSize', [640 480]);
assert(on.options.Occlusion && size(on.X, 2) == 2 && on.energy.final ~= off.energy.final);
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
