function tracks = trackmot(detfile, resultfile, varargin)
%TRACKMOT Track people from a MOT detection file into a MOT result file.
%   TRACKS = TRACKMOT(DETFILE, RESULTFILE) reads the detections of DETFILE
%   (READMOTDETECTIONS), links them into starting tracks (LINKDETECTIONS,
%   gated in box heights), improves the set of tracks and their paths by
%   minimising the tracker's energy (TRACKENERGY) with discrete moves on
%   the track set and L-BFGS on the positions (LBFGSDESCENT), and writes
%   one box per track and frame to RESULTFILE:
%
%     frame, id, left, top, width, height, conf, -1, -1, -1
%
%   RESULTFILE '' writes nothing. TRACKS = TRACKMOT(..., OPTS) takes
%   options from a struct or from name-value pairs:
%
%     FrameRate    frames a second (default: frameRate of a seqinfo.ini
%                  beside DETFILE or one folder up, else 25)
%     ImageSize    [width height] in pixels (default: imWidth, imHeight
%                  of that seqinfo.ini, else the extent of the boxes)
%     MinScore     0.5   detections the linker may start and grow tracks
%                        from; the moves may still take lower ones
%     ScoreFloor   0.5   detection score that is worth nothing: weights
%                        are (score - ScoreFloor) / (1 - ScoreFloor)
%     Optimise     true  false: the linker's tracks as they are, boxes of
%                        the detections they took (filled across gaps)
%     Occlusion    false true: the occlusion model computeOcclusions2
%                        lowers the cost of frames where a track is hidden
%                        (sigma 0.25, tau 0.2 plane units, strength 0.9,
%                        passed to it as its parameters)
%     MissCost     0.15  cost of a track's frame without a detection
%     TrackCost    1     seconds of missed frames a track is worth: each
%                        track pays MissCost * FrameRate * TrackCost
%     DetectionScale []  reach of a detection's pull, in box heights
%                        ([]: twice the detections' scatter, see below)
%     MaxGap       1     seconds a track may miss and be bridged
%     Rounds       2     rounds of moves and continuous minimisation
%     Picture      ''    a PNG file name: draws the tracks there, 1600 x
%                        760 pixels: in the image (each track a line of
%                        its own colour, labelled with its id, over the
%                        detections) and over time (id against frame,
%                        thick where a detection was taken), titled with
%                        the sequence (name of seqinfo.ini, else the
%                        folder), frames, tracks and scores; a picture
%                        that cannot be drawn is a warning
%                        (mttk:trackmot:noPicture), the tracks are kept
%     GroundTruth  ''    a MOT ground-truth file: the tracks are scored
%                        against it (EVALUATE_MOT_FILES, IoU 0.5), into
%                        TRACKS.scores and the picture's title
%     Display      'off' 'iter': each stage, round, move counts and energy,
%                        and L-BFGS's iterations
%
%   The energy lives in a plane measured in person heights: a ground
%   model h(y) = a*y + b is fitted to the boxes (height against the
%   bottom edge y; a constant height when no such trend holds), and a
%   bottom point (x, y) maps to v = log(h(y)) / a (v = y / b for a
%   constant height), so that a step dy is dy / h(y) heights at any
%   depth, and u = (x - cx) / median height. In that plane
%
%     E = detection + dynamic*smoothpath + exclusion*crowdpush
%         + persistence*edgelife + trackCost*(number of tracks)
%
%   detection  EVIDENCEFIT with s = DetectionScale and lambda = MissCost:
%              each frame of a track costs MissCost (times the
%              visibility with Occlusion) and is paid back by w for a
%              detection of weight w under it, so a track gains on
%              detections whose weight exceeds MissCost and loses on the
%              rest: scores decide which tracks pay for themselves;
%   dynamic    SMOOTHPATH, weight (noise/s)^2 / motion, where noise is
%              the detections' scatter about a path and motion the
%              variance of a path's change of velocity from one frame to
%              the next, both fitted to the second differences of the
%              starting tracks at lags 1 to 4 (6*noise^2 + motion*L^3):
%              the balance of the two likelihoods, for any frame rate
%              and camera;
%   exclusion  CROWDPUSH, weight 0.02, scale 0.2 heights;
%   persistence EDGELIFE over the image's extent, border 0.5 heights,
%              weight 0.2 * MissCost * FrameRate;
%   trackCost  MissCost * FrameRate * TrackCost per track.
%
%   Moves, each accepted when it lowers E (its change computed from the
%   tracks it touches only; TRACKMOVES): split a track at a link that
%   leaves the gate, extend a track at either end onto an unused
%   detection, merge two tracks across a gap, shrink a track by an end
%   frame, remove a track, add a track linked from unused detections. A
%   track a move builds is the least-squares path through its detections
%   under the quadratic approximation of its detection and dynamic terms.
%   Each round of moves is followed by L-BFGS on every position, and the
%   box sizes come from the detections each track took, smoothed along it
%   and interpolated across its gaps.
%
%   TRACKS is a struct: X, Y (F-by-N bottom centres, pixels, 0 outside a
%   track's span), W, H (box widths and heights), spans (N-by-2), ids
%   (1..N), taken (F-by-N slot of the detection each track took, 0 none),
%   energy (E after each stage), seconds (the time each stage took),
%   options (the options used, defaults filled in, and Sequence, the
%   sequence's name) and, with GroundTruth, scores (EVALUATE_MOT_FILES's
%   result for the sequence).
%
%   Errors (mttk:trackmot:<reason>): nargin, badOption (also Occlusion
%   true without computeOcclusions2 on the path: mttk_setup('examples')
%   puts it there), badLine and cannotRead (a seqinfo.ini that MOTIO
%   cannot read); and those of READMOTDETECTIONS and WRITEMOT.
%
%   Example:
%     tracks = trackmot('TUD-Stadtmitte/det.txt', 'result.txt', 'FrameRate', 25);
%
%   See also READMOTDETECTIONS, LINKDETECTIONS, TRACKENERGY, LBFGSDESCENT.
if nargin < 2
  error('mttk:trackmot:nargin', 'trackmot: need DETFILE and RESULTFILE; got %d arguments', nargin);
end
clock0 = tic;
o = options(detfile, varargin);
say = strcmp(o.Display, 'iter');
[DX, DY, DS, DH, DW] = readmotdetections(detfile);
F = size(DX, 1);
present = DX ~= 0 & DH > 0;
seconds = struct('read', toc(clock0));

% The plane of person heights.
model = groundmodel(DY(present), DH(present));
[model, area] = planearea(model, o.ImageSize);
[U, V] = toplane(DX, DY, model, o.ImageSize);
U(~present) = 0; V(~present) = 0;
weight = (DS - o.ScoreFloor) / (1 - o.ScoreFloor);
weight(~present) = 0;
weight = max(weight, 0);

% Starting tracks, and from them how much the detections scatter and the
% people accelerate.
clock1 = tic;
maxgap = max(1, round(o.MaxGap * o.FrameRate));
[~, ~, spans, taken] = linkdetections(DX, DY, DS, struct('Gate', 0.5, 'MaxGap', maxgap, ...
    'MinLength', 1, 'MinScore', o.MinScore, 'Heights', DH, 'HeightRatio', 1.4));
[noise, motion] = scatter(U, V, taken);
scene = struct('U', U, 'V', V, 'S', weight, 'H', DH, 'present', present, 'area', area, ...
               'w', energyweights(o, noise, motion), 'fps', o.FrameRate, ...
               'model', struct('sigma', 0.25, 'tau', 0.2, 'strength', 0.9));
[X, Y, spans] = trackmoves(scene, [], [], spans, taken, struct('Moves', {{}}));
seconds.link = toc(clock1);
[e, terms] = setenergy(scene, X, Y, spans);
energy = struct('linked', e);
if say
  disp(terms);
  fprintf('trackmot: ground model h = %.3g y + %.3g (hmin %.3g); image %s at %g fps\n', model.a, model.b, ...
          model.hmin, mat2str(o.ImageSize), o.FrameRate);
  fprintf('trackmot: detection noise %.3g, motion %.3g: detection scale %.3g, dynamic %.4g\n', noise, ...
          motion, scene.w.detectionScale, scene.w.dynamic);
  fprintf('trackmot: %d frames, %d detections, %d linked tracks, E %.6g\n', F, nnz(present), ...
          size(X, 2), energy.linked);
end

if o.Optimise
  clock2 = tic;
  for round = 1:o.Rounds
    [X, Y, spans, taken, movelist] = trackmoves(scene, X, Y, spans, taken, struct('MaxGap', maxgap));
    moved = size(movelist, 1);
    if say
      e1 = setenergy(scene, X, Y, spans);
    end
    [X, Y] = minimise(scene, X, Y, spans, o.Display);
    if say
      e2 = setenergy(scene, X, Y, spans);
      kinds = unique(movelist(:, 1))';
      for k = kinds
        fprintf('  %s: %d\n', k{1}, nnz(strcmp(movelist(:, 1), k{1})));
      end
      fprintf('trackmot: round %d: %d moves, %d tracks, E %.6g; minimised E %.6g\n', round, moved, ...
              size(X, 2), e1, e2);
    end
  end
  energy.final = setenergy(scene, X, Y, spans);
  seconds.optimise = toc(clock2);
end

% Back to the image, with sizes from the detections taken.
[X, Y, spans, taken] = ordertracks(X, Y, spans, taken);
[PX, PY] = fromplane(X, Y, model, o.ImageSize);
[W, H] = tracksizes(DW, DH, taken, spans);
PX(X == 0) = 0; PY(X == 0) = 0;
tracks = struct('X', PX, 'Y', PY, 'W', W, 'H', H, 'spans', spans, 'ids', (1:size(X, 2))', ...
                'taken', taken, 'energy', energy, 'seconds', seconds, 'options', o);
if ~isempty(resultfile)
  writeboxes(resultfile, tracks);
end
if ~isempty(o.GroundTruth)
  m = scores(o.GroundTruth, resultfile, tracks);
  if ~isempty(m)
    tracks.scores = m;
  end
end
if ~isempty(o.Picture)
  picture(o.Picture, tracks, DX, DY, o);
end
tracks.seconds.total = toc(clock0);
end

% ---------------------------------------------------------------------------
% The plane of person heights

function model = groundmodel(y, h)
% h = a*y + b fitted to the bottom edges y and heights h, twice, the second
% time without the boxes the first fit misses by more than 3 MADs. A trend
% that explains less than a third of the variance, or does not grow
% towards the camera, gives a constant height.
model = struct('a', 0, 'b', median([h; 1]), 'hmin', 1);
if numel(y) >= 10
  keep = true(size(y));
  for pass = 1:2
    A = [y(keep), ones(nnz(keep), 1)];
    c = A \ h(keep);
    r = h - (c(1) * y + c(2));
    keep = abs(r) <= 3 * 1.4826 * median(abs(r - median(r))) + eps;
  end
  explained = 1 - sum(r(keep) .^ 2) / max(sum((h(keep) - mean(h(keep))) .^ 2), eps);
  if c(1) > 0 && explained > 1 / 3
    model.a = c(1); model.b = c(2);
  else
    model.b = median(h);
  end
end
model.hmin = max(0.25 * median([h; 1]), 1);
model.hmid = median([h; 1]);
if model.a > 0
  model.ymin = (model.hmin - model.b) / model.a;   % below it, h(y) = hmin
end
end

function [u, v] = toplane(x, y, m, image)
cx = image(1) / 2;
if m.a > 0
  h = max(m.a * y + m.b, m.hmin);
  v = log(h) / m.a + min(y - m.ymin, 0) / m.hmin;
else
  h = m.b + 0 * y;
  v = y / m.b;
end
u = (x - cx) ./ m.hmid;
% Shift both into positive values: a plane position of exactly 0 would
% read as absent.
[u, v] = deal(u + m.offset(1), v + m.offset(2));
end

function [x, y] = fromplane(u, v, m, image)
u = u - m.offset(1); v = v - m.offset(2);
cx = image(1) / 2;
if m.a > 0
  vmin = log(m.hmin) / m.a;
  y = (exp(m.a * max(v, vmin)) - m.b) / m.a;
  low = v < vmin;
  y(low) = m.ymin + (v(low) - vmin) * m.hmin;
  h = max(m.a * y + m.b, m.hmin);
else
  y = v * m.b;
  h = m.b + 0 * y;
end
x = u .* m.hmid + cx;
end

function [m, area] = planearea(m, image)
% The bounding box of the image's border in the plane, and the offset
% that puts it two heights clear of 0.
t = linspace(0, 1, 50)';
bx = [t * image(1); t * image(1); zeros(50, 1); image(1) + zeros(50, 1)];
by = [zeros(50, 1); image(2) + zeros(50, 1); t * image(2); t * image(2)];
m.offset = [0 0];
[u, v] = toplane(bx, by, m, image);
m.offset = 2 - [min(u), min(v)];
area = [min(u) max(u) min(v) max(v)] + m.offset([1 1 2 2]);
end

function [noise, motion] = scatter(U, V, taken)
% The spread of the detections about a person's path (NOISE, in plane
% units) and of the path's own second differences per frame (MOTION,
% the variance of a frame's change of velocity), from the starting
% tracks: over runs of detected frames, the second differences at lag L
% have variance 6*NOISE^2 + MOTION*L^3 (white noise on a path whose
% acceleration is white noise), fitted over L = 1 to 4 with robust
% variances, so that identity switches of the linker count little.
F = size(taken, 1);
lags = (1:4)';
spread = nan(numel(lags), 1);
for j = 1:numel(lags)
  L = lags(j);
  t = (L + 1:F - L)';
  a = taken(t - L, :); b = taken(t, :); c = taken(t + L, :);
  ok = a > 0 & b > 0 & c > 0;
  [r, i] = find(ok);
  if numel(r) < 10
    continue;
  end
  r = r + L;
  pick = @(P, rows) P(rows + (taken(rows + (i - 1) * F) - 1) * F);
  d = [pick(U, r + L) - 2 * pick(U, r) + pick(U, r - L); pick(V, r + L) - 2 * pick(V, r) + pick(V, r - L)];
  spread(j) = (1.4826 * median(abs(d - median(d)))) ^ 2;
end
known = isfinite(spread);
noise = 0.05; motion = 1e-4;
if nnz(known) >= 2
  c = [ones(nnz(known), 1), lags(known) .^ 3] \ spread(known);
  noise = sqrt(max(c(1), 6 * 0.01 ^ 2) / 6);
  motion = max(c(2), 1e-6);
end
end

function w = energyweights(o, noise, motion)
% Near a detection of weight 1 the detection term grows like d^2/s^2;
% with s = 2*NOISE, weighing the squared second differences by
% (NOISE/s)^2 / MOTION balances them as the likelihoods of the noise and
% the motion would.
w = trackweights(1);
miss = o.MissCost;
w.detectionScale = o.DetectionScale;
if isempty(w.detectionScale)
  w.detectionScale = 2 * noise;
end
w.occlusion = miss;
w.callback = o.Occlusion;
w.dynamic = (noise / w.detectionScale) ^ 2 / motion;
w.exclusion = 0.02;
w.exclusionScale = 0.2;
w.persistence = 0.2 * miss * o.FrameRate;
w.borderScale = 0.5;
w.trackCost = miss * o.FrameRate * o.TrackCost;
end

% ---------------------------------------------------------------------------
% Tracks

function [E, terms] = setenergy(scene, X, Y, spans)
[state, index] = packstate(X, Y);
[E, ~, terms] = trackenergy(state, index, spans, scene.U, scene.V, scene.S, scene.area, scene.w, scene.model);
end

function [X, Y] = minimise(scene, X, Y, spans, display)
if isempty(X)
  return;
end
[state, index] = packstate(X, Y);
energy = @(s) trackenergy(s, index, spans, scene.U, scene.V, scene.S, scene.area, scene.w, scene.model);
state = lbfgsdescent(energy, state, struct('MaxIterations', 30, 'FunctionTolerance', 1e-7, ...
                                          'Display', display));
[X, Y] = unpackstate(state, index, size(X, 1), size(X, 2));
end

function [X, Y, spans, taken] = ordertracks(X, Y, spans, taken)
[~, order] = sortrows([spans, (1:size(spans, 1))']);
X = X(:, order); Y = Y(:, order); spans = spans(order, :); taken = taken(:, order);
end

function [W, H] = tracksizes(DW, DH, taken, spans)
% Box sizes along each track: the sizes of the detections it took,
% smoothed by a running mean over 5 of them and interpolated across gaps.
[F, N] = size(taken);
W = zeros(F, N); H = zeros(F, N);
for i = 1:N
  f = find(taken(:, i));
  if isempty(f)
    continue;
  end
  slot = f + (taken(f, i) - 1) * F;
  h = smoothrun(DH(slot)); w = smoothrun(DW(slot));
  t = (spans(i, 1):spans(i, 2))';
  if numel(f) == 1
    H(t, i) = h; W(t, i) = w;
  else
    H(t, i) = straight(f, h, t); W(t, i) = straight(f, w, t);
  end
end
end

function v = straight(f, s, t)
% Linear interpolation (and extrapolation) of S, given on the ascending
% frames F, to the consecutive frames T: the values interp1 gives for
% 'linear', 'extrap', computed in the same order, at a fraction of its
% cost. Each frame takes the segment that starts at the last F at or
% before it (the first or last segment outside F's range).
marks = accumarray(min(max(f - t(1) + 1, 1), numel(t) + 1), f >= t(1), [numel(t) + 1, 1]);
at = min(max(cumsum(marks(1:numel(t))) + nnz(f < t(1)), 1), numel(f) - 1);
slope = diff(s) ./ diff(f);
v = slope(at) .* (t - f(at)) + s(at);
end

function s = smoothrun(v)
n = numel(v);
k = min(5, n);
s = conv(v, ones(k, 1), 'same') ./ conv(ones(n, 1), ones(k, 1), 'same');
end

function writeboxes(file, tracks)
[t, i] = find(tracks.X);
at = t + (i - 1) * size(tracks.X, 1);
[~, order] = sortrows([t, i]);
at = at(order); t = t(order); i = i(order);
w = tracks.W(at); h = tracks.H(at);
writemot(file, struct('frame', t, 'id', tracks.ids(i), 'left', tracks.X(at) - w / 2, ...
                      'top', tracks.Y(at) - h, 'width', w, 'height', h, 'score', ones(numel(t), 1)));
end

function picture(file, tracks, DX, DY, o)
% trackmot's picture (TRACKPICTURE), titled with the sequence, its frames,
% the tracks and, with ground truth, the scores. The tracks are already
% made: a picture that cannot be drawn is a warning, not an error.
heading = {sprintf('%s: %d frames, %d tracks', o.Sequence, size(tracks.X, 1), size(tracks.X, 2))};
if isfield(tracks, 'scores')
  m = tracks.scores;
  heading{2} = sprintf('MOTA %.1f %%,  IDF1 %.1f %%,  HOTA %.1f %%  (IoU 0.5;  FP %d,  FN %d,  IDSW %d)', ...
                       100 * m.MOTA, 100 * m.IDF1, 100 * m.HOTA, m.falsePositives, m.misses, m.mismatches);
end
try
  trackpicture(file, tracks, DX, DY, o.ImageSize, heading);
catch err
  warning('mttk:trackmot:noPicture', 'trackmot: no picture in %s: %s', file, err.message);
end
end

function m = scores(gtfile, resultfile, tracks)
% The tracks scored against the ground truth as the benchmark scores boxes
% (IoU 0.5), from a scratch result file when RESULTFILE is ''. The tracks
% are already made: a file that cannot be scored is a warning.
scratch = '';
if isempty(resultfile)
  scratch = [tempname() '.txt'];
  resultfile = scratch;
  writeboxes(resultfile, tracks);
end
try
  m = evaluate_mot_files(gtfile, resultfile, 0.5, 'similarity', 'iou', 'display', false);
  m = m(1);
catch err
  m = [];
  warning('mttk:trackmot:noScores', 'trackmot: cannot score against %s: %s', gtfile, err.message);
end
if ~isempty(scratch)
  delete(scratch);
end
end

% ---------------------------------------------------------------------------
% Options

function o = options(detfile, args)
if numel(args) == 1 && isstruct(args{1})
  given = args{1};
elseif mod(numel(args), 2) == 0 && all(cellfun(@ischar, args(1:2:end)))
  given = struct();
  for k = 1:2:numel(args)
    given.(args{k}) = args{k + 1};
  end
else
  error('mttk:trackmot:badOption', 'trackmot: OPTS must be a struct or name-value pairs');
end
info = seqinfo(detfile);
number = @(v) isnumeric(v) && isscalar(v) && isreal(v) && isfinite(v);
positive = @(v) number(v) && v > 0;
flag = @(v) (islogical(v) || isnumeric(v)) && isscalar(v);
o = struct('FrameRate', info.frameRate, 'ImageSize', info.imageSize, 'MinScore', 0.5, ...
           'ScoreFloor', 0.5, 'Optimise', true, 'Occlusion', false, 'MissCost', 0.15, ...
           'TrackCost', 1, 'DetectionScale', [], 'MaxGap', 1, 'Rounds', 2, ...
           'Picture', '', 'GroundTruth', '', 'Display', 'off');
rules = {positive, 'a finite number > 0'
         @(v) isnumeric(v) && isreal(v) && (isempty(v) || (numel(v) == 2 && all(v > 0 & isfinite(v)))), ...
         '[width height] in pixels'
         number, 'a finite number'
         @(v) number(v) && v < 1, 'a finite number < 1'
         flag, 'true or false'
         flag, 'true or false'
         positive, 'a finite number > 0'
         @(v) number(v) && v >= 0, 'a finite number >= 0'
         @(v) isempty(v) || positive(v), 'a finite number > 0 (or [])'
         positive, 'a finite number > 0'
         @(v) number(v) && v >= 0 && v == fix(v), 'a whole number >= 0'
         @ischar, 'a file name (or '''')'
         @(v) ischar(v) && (isempty(v) || exist(v, 'file') == 2), ...
         'the name of a ground-truth file that exists (or '''')'
         @(v) ischar(v) && any(strcmp(v, {'off', 'iter'})), '''off'' or ''iter'''};
o = takeoptions('trackmot', 'OPTS', 'badOption', o, given, rules);
o.Optimise = logical(o.Optimise); o.Occlusion = logical(o.Occlusion);
if o.Occlusion && ~any(exist('computeOcclusions2') == [2 3]) %#ok<EXIST>
  error('mttk:trackmot:badOption', ['trackmot: Occlusion true needs the occlusion model ' ...
        'computeOcclusions2, which is not on the path; run mttk_setup(''examples'')']);
end
if isempty(o.ImageSize)
  [~, ~, ~, DH, DW] = readmotdetections(detfile);   % rare: no seqinfo.ini
  o.ImageSize = [max([DW(:); 1]) * 4, max([DH(:); 1]) * 2];
end
o.ImageSize = double(o.ImageSize(:)');
o.Sequence = info.name;
end

function info = seqinfo(detfile)
% frameRate and image size from a seqinfo.ini beside DETFILE or one
% folder up; 25 and [] where there is none.
[here, base] = fileparts(detfile);
[up, folder] = fileparts(here);
if strcmp(folder, 'det')             % <seq>/det/det.txt
  [~, folder] = fileparts(up);
end
if isempty(folder)
  folder = base;
end
info = struct('frameRate', 25, 'imageSize', [], 'name', folder);
for folder = {here, fileparts(here)}
  file = fullfile(folder{1}, 'seqinfo.ini');
  if exist(file, 'file') ~= 2
    continue;
  end
  try
    [S, ~, name] = motio('seqinfo', file);   % [seqLength frameRate imWidth imHeight], NaN: not given
  catch err
    [reason, message] = callee_error(err, 'motio');
    error(['mttk:trackmot:' reason], 'trackmot: %s', message);
  end
  if isfinite(S(2))
    info.frameRate = S(2);
  end
  if all(isfinite(S(3:4)))
    info.imageSize = S(3:4);
  end
  if ~isempty(name)
    info.name = name;
  end
  return;
end
end
