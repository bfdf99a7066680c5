function [X, Y, spans] = linkdetections(DX, DY, DS, opts)
%LINKDETECTIONS Starting tracks from detections alone, linked frame to frame.
%   [X, Y, SPANS] = LINKDETECTIONS(DX, DY, DS) links the detections of
%   consecutive frames into tracks and returns them as F-by-N
%   TrackMatrices with their N-by-2 TrackSpans, ready for PACKSTATE or
%   TRACKENERGY. DX, DY and DS are F-by-D detection tables (row t frame t,
%   one detection a column, DX == 0 an empty slot; READMOTDETECTIONS).
%
%   Frame by frame, every live track predicts its position at constant
%   velocity from its last detection, and the detections are assigned to
%   the predictions by ASSIGNPAIRS, exactly: the sum of the distances
%   between prediction and detection over the linked pairs is least,
%   where a pair farther apart than Gate cannot be linked and a track or
%   detection left over costs Gate. A detection left over starts a new
%   track; a track that finds no detection for more than MaxGap frames in
%   a row ends at its last detection. Afterwards, tracks with fewer than
%   MinLength detections are dropped (most false alarms), the frames
%   missed inside a track are filled by linear interpolation, and the
%   tracks are numbered by their first frame.
%
%   [X, Y, SPANS] = LINKDETECTIONS(DX, DY, DS, OPTS) takes options from
%   the struct OPTS (missing fields take their defaults):
%     Gate       1     the farthest link, in the units of DX and DY (1 m
%                      suits people walking, at 4 frames a second or more)
%     MaxGap     3     frames in a row a track may miss and go on
%     MinLength  3     detections a track needs to be kept
%     MinScore   0     detections with DS below it are not used (nor
%                      are those with a NaN or infinite coordinate)
%     Smoothing  0.5   weight of the newest step in the velocity estimate
%                      (1: the last step only; 0: no velocity at all)
%   Every target is present on every frame of its span; X and Y are 0
%   outside it, and F is the row count of DX.
%
%   Errors (mttk:linkdetections:<reason>): nargin, notRealDouble (DX, DY
%   or DS not a real, full double matrix), badShape (DX not F-by-D, or DY
%   or DS not the size of DX), badOption.
%
%   Example:
%     [DX, DY, DS] = readmotdetections('det.txt');
%     [X, Y, spans] = linkdetections(DX / 50, DY / 50, DS);   % 50 px a metre
%
%   See also ASSIGNPAIRS, READMOTDETECTIONS, PACKSTATE, TRACKENERGY.
if nargin < 3
  error('mttk:linkdetections:nargin', 'linkdetections: need DX, DY and DS; got %d arguments', nargin);
end
if nargin < 4
  opts = struct();
end
o = options(opts);
requiredouble('linkdetections', {'DX', 'DY', 'DS'}, {DX, DY, DS});
if ndims(DX) > 2 || ~isequal(size(DY), size(DX)) || ~isequal(size(DS), size(DX))
  error('mttk:linkdetections:badShape', 'linkdetections: DX is %s, DY %s and DS %s; need one F-by-D size', ...
        mat2str(size(DX)), mat2str(size(DY)), mat2str(size(DS)));
end
F = size(DX, 1);
usable = DX ~= 0 & isfinite(DX) & isfinite(DY) & DS >= o.MinScore;

% Tracks as they grow: the frame, x and y of each linked detection.
frames = {}; xs = {}; ys = {};
live = zeros(0, 1);                    % indices of the live tracks
pos = zeros(0, 2); vel = zeros(0, 2); seen = zeros(0, 1);
for t = 1:F
  k = find(usable(t, :));
  P = [DX(t, k)', DY(t, k)'];
  linked = zeros(0, 2);
  if ~isempty(live) && ~isempty(k)
    pred = pos + vel .* (t - seen);
    d = sqrt((pred(:, 1) - P(:, 1)') .^ 2 + (pred(:, 2) - P(:, 2)') .^ 2);
    d(d > o.Gate) = Inf;
    linked = assignpairs(d, o.Gate);
  end
  % Extend the linked tracks.
  for m = 1:size(linked, 1)
    r = linked(m, 1); p = P(linked(m, 2), :);
    n = live(r);
    frames{n}(end + 1) = t; xs{n}(end + 1) = p(1); ys{n}(end + 1) = p(2);
    step = (p - pos(r, :)) / (t - seen(r));
    vel(r, :) = o.Smoothing * step + (1 - o.Smoothing) * vel(r, :);
    pos(r, :) = p; seen(r) = t;
  end
  % End the tracks that missed too long, start tracks at the new detections.
  % Indexing by rows keeps every list a column, also when it empties: a
  % deletion would leave 1-by-0 lists, and the next track would then be
  % appended below a phantom live track 0.
  going = t - seen <= o.MaxGap;
  live = live(going, :); pos = pos(going, :); vel = vel(going, :); seen = seen(going, :);
  fresh = true(numel(k), 1);
  fresh(linked(:, 2)) = false;
  for j = find(fresh)'
    frames{end + 1} = t; xs{end + 1} = P(j, 1); ys{end + 1} = P(j, 2); %#ok<AGROW>
    live(end + 1, 1) = numel(frames); %#ok<AGROW>
  end
  pos = [pos; P(fresh, :)]; vel = [vel; zeros(nnz(fresh), 2)]; seen = [seen; t + zeros(nnz(fresh), 1)]; %#ok<AGROW>
end

keep = find(cellfun('length', frames) >= o.MinLength);
N = numel(keep);
X = zeros(F, N); Y = zeros(F, N); spans = zeros(N, 2);
for i = 1:N
  n = keep(i);
  X(frames{n}, i) = xs{n};
  Y(frames{n}, i) = ys{n};
  spans(i, :) = frames{n}([1 end]);
end
[X, Y] = fillgaps(X, Y, spans);
end

function o = options(given)
number = @(v) isnumeric(v) && isscalar(v) && isreal(v) && ~isnan(v);
whole = @(v) number(v) && v >= 0 && v == fix(v);
o = struct('Gate', 1, 'MaxGap', 3, 'MinLength', 3, 'MinScore', 0, 'Smoothing', 0.5);
rules = {@(v) number(v) && v > 0 && isfinite(v), 'a finite number > 0'
         whole, 'a whole number >= 0'
         whole, 'a whole number >= 0'
         number, 'a number'
         @(v) number(v) && v >= 0 && v <= 1, 'a number from 0 to 1'};
o = takeoptions('linkdetections', 'OPTS', 'badOption', o, given, rules);
o = structfun(@double, o, 'UniformOutput', false);
end
