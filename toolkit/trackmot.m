function tracks = trackmot(detfile, resultfile, varargin)
%TRACKMOT Track people from a MOT detection file into a MOT result file.
%   TRACKS = TRACKMOT(DETFILE, RESULTFILE) reads the detections of DETFILE
%   (a MOT file: frame, id, left, top, width, height, score, ...), links
%   them into starting tracks, improves the set of tracks and their paths
%   by minimising the tracker's energy with discrete moves on the track set
%   and L-BFGS on the positions, and writes one box per track and frame to
%   RESULTFILE:
%
%     frame, id, left, top, width, height, conf, -1, -1, -1
%
%   RESULTFILE '' writes nothing. The tracker is the compiled engine of the
%   plug-in TRACKENGINE, the same that Python's mttk.track and the shell's
%   python3 -m mttk.track run: the same file gives the same result file,
%   byte for byte, from each.
%
%   TRACKS = TRACKMOT(..., OPTS) takes options from a struct or from
%   name-value pairs, names in any case (snake_case, as Python spells
%   them, too); an unknown name is refused. The tracker's options, from
%   its own table (name, default, meaning):
%
%     FrameRate      frameRate of a seqinfo.ini beside DETFILE or one
%                    folder up, else 25: frames a second
%     ImageSize      imWidth, imHeight of that seqinfo.ini, else 4 times
%                    the widest box by 2 times the tallest: [width height]
%                    in pixels; tracks start and end for free at its border
%     MinScore       0     detections the linker may take, by their place
%                          r in the file's score range (r = (score -
%                          lowest) / (highest - lowest)); the moves may
%                          still take lower ones
%     StartScore     0.8   place r from which a detection starts a track:
%                          in each frame the linker gives the live tracks
%                          the detections at StartScore or above first,
%                          then the others, which extend tracks but start
%                          none
%     ScoreFloor     -0.25 place in the score range that is worth nothing:
%                          weights are (r - ScoreFloor) / (1 - ScoreFloor),
%                          so a file's lowest score weighs 0.2; scaled or
%                          shifted scores give the same tracks
%     Optimise       true  false: the linker's tracks as they are, boxes of
%                          the detections they took (filled across gaps)
%     Occlusion      false true: the occlusion model (sigma 0.25, tau 0.2
%                          heights, strength 0.9; the compiled model that
%                          computeOcclusions2 calls, called directly) lowers
%                          the cost of frames where a track is hidden
%     MissCost       0.15  cost of a track's frame without a detection
%     TrackCost      1     seconds of missed frames a track is worth: each
%                          track pays MissCost * FrameRate * TrackCost
%     DetectionScale []    reach of a detection's pull, in box heights
%                          ([]: twice the detections' scatter, see below)
%     MaxGap         1     seconds a track may miss and be bridged
%     GapFill        0.8   seconds of a bridged gap that are written: a
%                          track keeps its id across a longer gap, but
%                          writes no boxes there
%     Rounds         2     rounds of moves, each followed by L-BFGS on
%                          every position
%
%   and trackmot's own:
%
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
%     Display      'off' 'iter': each stage's round, tracks, moves and
%                        energy, and the fitted noise and motion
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
%              starting tracks at lags 1 to 4 (6*noise^2 + motion*L^3);
%   exclusion  CROWDPUSH, weight 0.02, scale 0.2 heights;
%   persistence EDGELIFE over the image's extent, border 0.5 heights,
%              weight 0.2 * MissCost * FrameRate;
%   trackCost  MissCost * FrameRate * TrackCost per track.
%
%   Moves, each accepted when it lowers E (its change computed from the
%   tracks it touches only): split a track at a link that leaves the
%   gate, extend a track at either end onto an unused detection, merge two
%   tracks across a gap, shrink a track by an end frame, remove a track,
%   add a track linked from unused detections. Each round of moves is
%   followed by L-BFGS on every position, and the box sizes come from the
%   detections each track took, smoothed along it and interpolated across
%   its gaps. TRACKENERGY, LINKDETECTIONS and LBFGSDESCENT compute the same
%   energy, link and minimise in MATLAB for those who build on them.
%
%   TRACKS is a struct: X, Y (F-by-N bottom centres, pixels, 0 outside a
%   track's span), W, H (box widths and heights), frames (F-by-1: the
%   frame of each row), spans (N-by-2), ids (1..N, numbered by first
%   frame, then last frame), taken (F-by-N: the detection each track took,
%   by its place among the frame's detections in file order, 0 none),
%   energy (E after linking, and at the end with Optimise), seconds
%   (track: the engine's run with reading and writing; total), options
%   (the options used, defaults filled in, and Sequence, the sequence's
%   name) and, with GroundTruth, scores (EVALUATE_MOT_FILES's result for
%   the sequence).
%
%   The rows are the frames 1 to the detections' last frame (frames is
%   then (1:F)', and X(f, :) is frame f), unless those matrices would
%   hold more than 2^24 numbers (F * (N + 1), with frames): then there is
%   a row only for each frame that some track spans, in order, so that a
%   file whose frame numbers run to 1e8 or 2^31-1 costs what its
%   detections do. Find a frame's row with find(tracks.frames == f).
%
%   Errors (mttk:trackmot:<reason>): nargin; badOption (the option, named
%   as you spelled it, and its value); cannotRead (a file that cannot be read, or a folder); badLine
%   (the file, of the detections or their seqinfo.ini, and the line);
%   cannotWrite (RESULTFILE); noMemory.
%
%   Example:
%     tracks = trackmot('TUD-Stadtmitte/det.txt', 'result.txt', 'FrameRate', 25);
%
%   See also TRACKENGINE, READMOTDETECTIONS, LINKDETECTIONS, TRACKENERGY, LBFGSDESCENT.
if nargin < 2
  error('mttk:trackmot:nargin', 'trackmot: need DETFILE and RESULTFILE; got %d arguments', nargin);
end
clock0 = tic;
[given, o] = options(varargin);
if ~isempty(o.GroundTruth) && ~isempty(resultfile) && samefile(o.GroundTruth, resultfile)
  error('mttk:trackmot:badOption', ['trackmot: the result file %s is the GroundTruth file; ' ...
        'writing it would lose the ground truth'], resultfile);
end
try
  [B, spans, S, notes, used] = trackengine(detfile, resultfile, given, double(strcmp(o.Display, 'iter')));
catch err
  [reason, message] = callee_error(err, 'trackengine');
  if strcmp(reason, 'badOption') && strncmp(message, 'unknown option', 14)
    message = [message ', Picture, GroundTruth, Display'];   % the engine lists its own
  end
  error(['mttk:trackmot:' reason], 'trackmot: %s', message);
end
seconds = struct('track', toc(clock0));
if strcmp(o.Display, 'iter')
  fprintf('trackmot: detection noise %.3g, motion %.3g: detection scale %.3g, dynamic %.4g\n', S(7:10));
  for k = 1:numel(notes)
    fprintf('trackmot: %s\n', notes{k});
  end
end

% The boxes as matrices of frame by track, 0 outside a track's span: a row
% for each frame 1..F (F the detections' last frame) while those matrices
% and the frames stay below DENSE numbers; past that, a row only for each
% frame that a track spans, so that memory follows the tracks, not the
% largest frame number.
N = S(1);
F = S(11);
DENSE = 2^24;
if F * (N + 1) <= DENSE
  frames = (1:F)';
  row = B(:, 1);
else
  covered = arrayfun(@(a, b) a:b, spans(:, 1), spans(:, 2), 'UniformOutput', false);
  frames = unique([zeros(1, 0), covered{:}])';
  [~, row] = ismember(B(:, 1), frames);
end
at = row + (B(:, 2) - 1) * numel(frames);
[X, Y, W, H, taken] = deal(zeros(numel(frames), N));
X(at) = B(:, 8); Y(at) = B(:, 9); W(at) = B(:, 5); H(at) = B(:, 6); taken(at) = B(:, 10);
energy = struct('linked', S(2));
if used.Optimise
  energy.final = S(3);
end
used.Picture = o.Picture;
used.GroundTruth = o.GroundTruth;
used.Display = o.Display;
used.Sequence = sequence(detfile);
tracks = struct('X', X, 'Y', Y, 'W', W, 'H', H, 'frames', frames, 'spans', spans, 'ids', (1:N)', ...
                'taken', taken, 'energy', energy, 'seconds', seconds, 'options', used);
if ~isempty(o.GroundTruth)
  m = scores(o.GroundTruth, resultfile, B);
  if ~isempty(m)
    tracks.scores = m;
  end
end
if ~isempty(o.Picture)
  picture(o.Picture, tracks, detfile, used);
end
tracks.seconds.total = toc(clock0);
end

% ---------------------------------------------------------------------------
% Picture and scores

function picture(file, tracks, detfile, o)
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
  % The detections' bottom centres as rows of the file, which cost what
  % the lines do, whatever their frame numbers.
  D = readmot(detfile);
  trackpicture(file, tracks, D.left + D.width / 2, D.top + D.height, o.ImageSize, heading);
catch err
  warning('mttk:trackmot:noPicture', 'trackmot: no picture in %s: %s', file, err.message);
end
end

function m = scores(gtfile, resultfile, B)
% The tracks scored against the ground truth as the benchmark scores boxes
% (IoU 0.5), from a scratch result file when RESULTFILE is ''. The tracks
% are already made: a file that cannot be scored is a warning.
scratch = '';
if isempty(resultfile)
  scratch = [tempname() '.txt'];
  resultfile = scratch;
  writemot(resultfile, struct('frame', B(:, 1), 'id', B(:, 2), 'left', B(:, 3), 'top', B(:, 4), ...
                              'width', B(:, 5), 'height', B(:, 6), 'score', B(:, 7)));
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

function [given, o] = options(args)
% The engine's options as name-value pairs (GIVEN: names as written, values
% as doubles; the engine checks both against its table) and trackmot's own
% (O: Picture, GroundTruth, Display), from a struct or from name-value
% pairs; names in any case.
if numel(args) == 1 && isstruct(args{1}) && isscalar(args{1})
  names = fieldnames(args{1})';
  values = struct2cell(args{1})';
elseif mod(numel(args), 2) == 0 && all(cellfun(@ischar, args(1:2:end)))
  names = args(1:2:end);
  values = args(2:2:end);
else
  error('mttk:trackmot:badOption', 'trackmot: OPTS must be a struct or name-value pairs');
end
o = struct('Picture', '', 'GroundTruth', '', 'Display', 'off');
own = fieldnames(o);
snake = {'picture', 'ground_truth', 'display'};   % Python's names for them
rules = {@ischar, 'a file name (or '''')'
         @(v) ischar(v) && (isempty(v) || exist(v, 'file') == 2), ...
         'the name of a ground-truth file that exists (or '''')'
         @(v) ischar(v) && any(strcmp(v, {'off', 'iter'})), '''off'' or ''iter'''};
given = {};
for k = 1:numel(names)
  mine = find(strcmpi(names{k}, own) | strcmpi(names{k}, snake'));
  v = values{k};
  if ~isempty(mine)
    if ~rules{mine, 1}(v)
      error('mttk:trackmot:badOption', 'trackmot: option %s must be %s', names{k}, rules{mine, 2});
    end
    o.(own{mine}) = v;
  else
    if islogical(v) || (isnumeric(v) && isreal(v))
      v = double(v);
    end
    given(end + 1:end + 2) = {names{k}, v}; %#ok<AGROW>
  end
end
end

function same = samefile(a, b)
% Whether the names A and B are one file (that exists).
same = false;
if exist(a, 'file') ~= 2 || exist(b, 'file') ~= 2
  return;
end
if exist('canonicalize_file_name', 'builtin') || exist('canonicalize_file_name', 'file')
  same = strcmp(canonicalize_file_name(a), canonicalize_file_name(b));
else
  same = strcmp(which(a), which(b)) || strcmp(a, b);
end
end

function name = sequence(detfile)
% The sequence's name: name of a seqinfo.ini beside DETFILE or one folder
% up, else the folder (<seq>/det/det.txt or <seq>/det.txt), else the
% file's name. The engine reads that seqinfo.ini only for what the options
% leave out: one it did not need does not fail the tracks made.
[here, base] = fileparts(detfile);
[up, name] = fileparts(here);
if strcmp(name, 'det')
  [~, name] = fileparts(up);
end
if isempty(name)
  name = base;
end
for folder = {here, fileparts(here)}
  file = fullfile(folder{1}, 'seqinfo.ini');
  if exist(file, 'file') == 2
    try
      [~, ~, named] = motio('seqinfo', file);
    catch
      named = '';
    end
    if ~isempty(named)
      name = named;
    end
    return;
  end
end
end
