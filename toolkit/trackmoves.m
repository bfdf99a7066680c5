function [X, Y, spans, taken, moves] = trackmoves(scene, X, Y, spans, taken, opts)
%TRACKMOVES Change the set of tracks where that lowers the tracker's energy.
%   [X, Y, SPANS, TAKEN, MOVES] = TRACKMOVES(SCENE, X, Y, SPANS, TAKEN)
%   tries discrete moves on the tracks X, Y (F-by-N TrackMatrices, filled
%   on every frame of their N-by-2 SPANS) and keeps each move that lowers
%   the energy of TRACKENERGY (with its per-track cost):
%
%     split    cut a track in two at its worst link (the largest jump
%              from the position its last detections predict, or the
%              longest run of frames without a detection);
%     remove   a track whose own share of the energy is positive;
%     shrink   drop a track's first or last frame;
%     extend   add an unused detection after a track's end or before its
%              start (within OPTS.MaxGap frames), the frames between filled;
%     merge    join a track that ends to one that starts within MaxGap
%              frames, across the gap;
%     add      link unused detections (LINKDETECTIONS) into new tracks.
%
%   Removal and shrinking first screen out the tracks and ends that pay
%   for themselves plainly (detection weights well above the cost of
%   their frames, ends on their detections). A move's change of energy is
%   computed from the tracks it touches:
%   their own terms (detection, dynamic, persistence, track cost) and their
%   exclusion and occlusion terms with the other tracks of the frames they
%   cover, so it is the change of the whole energy. Candidates are gated:
%   a detection or track start must lie within 0.5 + Speed * gap/FrameRate
%   units of the track's position extrapolated at constant velocity, and
%   box heights may differ by at most a factor of 1.4.
%
%   SCENE is a struct: U, V, S (the F-by-D detection tables of positions
%   and weights for TRACKENERGY), H (the boxes' heights, for the height
%   gate), area (TrackingArea), w (TRACKWEIGHTS fields), model (the
%   occlusion model's parameters, used when w.callback is on), fps. TAKEN, F-by-N,
%   is the slot of the detection each track took in each frame (0: none);
%   a move rebuilds the tracks it touches from their detections.
%
%   With X empty, the tracks are first built from TAKEN as the moves build
%   them: smoothed through their detections (see COLUMN below).
%
%   OPTS (struct): MaxGap (frames, default 25), Speed (units a second,
%   default 1.5), Moves (cell array of the kinds to try, default all),
%   MaxMoves (default Inf). MOVES lists what was accepted: one row a move,
%   {kind, change of energy}.
%
%   See also TRACKMOT, TRACKENERGY, LINKDETECTIONS.
if nargin < 6
  opts = struct();
end
o = struct('MaxGap', 25, 'Speed', 1.5, 'Moves', {{'split', 'extend', 'merge', 'shrink', 'remove', 'add'}}, ...
           'MaxMoves', Inf);
for name = fieldnames(opts)'
  o.(name{1}) = opts.(name{1});
end
moves = cell(0, 2);
if isempty(X) && ~isempty(taken)
  F = size(taken, 1);
  N = size(taken, 2);
  X = zeros(F, N); Y = X;
  for i = 1:N
    [f, k] = detections(taken, i);
    [X(:, i), Y(:, i), spans(i, :)] = column(scene, f, k, F);
  end
end
% Tracks that are 0 outside their spans, as TrackMatrices are and as the
% moves leave them, need no masking of their rows in LOCALENERGY.
scene.clean = isclean(X, spans) && isclean(Y, spans);
tries = {@splits, @extends, @merges, @shrinks, @removes, @adds};
kinds = {'split', 'extend', 'merge', 'shrink', 'remove', 'add'};
for k = 1:numel(kinds)
  if any(strcmp(kinds{k}, o.Moves)) && size(moves, 1) < o.MaxMoves
    [X, Y, spans, taken, moves] = tries{k}(scene, X, Y, spans, taken, moves, o);
  end
end
end

% ---------------------------------------------------------------------------
% The energy of some tracks, with the rest of the scene

function e = localenergy(scene, Xc, Yc, sc, X, Y, spans, others)
% Energy of the tracks Xc, Yc (spans sc) among the tracks OTHERS of X, Y
% (indices or a logical mask): their own terms and the change they bring
% to the exclusion term (and the occlusion term, with the callback) of
% the frames they cover. Only the rows of those frames are passed on, so
% its cost follows the tracks it is asked about, not the sequence.
w = scene.w;
if isempty(sc)
  e = 0;
  return;
end
% One frame more on either side where there is one: EDGELIFE lets a track
% start in the first frame and end in the last one for free, and must see
% the same first and last frames as in the whole sequence.
first = max(1, min(sc(:, 1)) - 1); last = min(size(X, 1), max(sc(:, 2)) + 1);
rows = first:last;
sc = sc - (first - 1);
Xc = Xc(rows, :); Yc = Yc(rows, :);
n = 2 * sum(sc(:, 2) - sc(:, 1) + 1);
U = scene.U(rows, :); V = scene.V(rows, :); S = scene.S(rows, :);
if islogical(others)
  others = find(others);
end
near = others(spans(others, 1) <= last & spans(others, 2) >= first);
if w.callback || (w.exclusion ~= 0 && ~isempty(near))
  Xo = X(rows, near); Yo = Y(rows, near);
  so = [max(spans(near, 1), first), min(spans(near, 2), last)] - (first - 1);
  if ~scene.clean
    outside = (1:numel(rows))' < so(:, 1)' | (1:numel(rows))' > so(:, 2)';
    Xo(outside) = 0; Yo(outside) = 0;
  end
  Xa = [Xc, Xo]; Ya = [Yc, Yo];
  if w.callback
    no = 2 * sum(so(:, 2) - so(:, 1) + 1);
    e = evidencefit(Xa, Ya, U, V, S, w.detectionScale, w.occlusion, [sc; so], n + no, 1, scene.model) - ...
        evidencefit(Xo, Yo, U, V, S, w.detectionScale, w.occlusion, so, no, 1, scene.model);
  else
    e = evidencefit(Xc, Yc, U, V, S, w.detectionScale, w.occlusion, sc, n, 0);
  end
  if w.exclusion ~= 0 && ~isempty(near)
    e = e + w.exclusion * (crowdpush(Xa, Ya, w.exclusionScale, zeros(size(Xa)), 0) - ...
                           crowdpush(Xo, Yo, w.exclusionScale, zeros(size(Xo)), 0));
  elseif w.exclusion ~= 0
    e = e + w.exclusion * crowdpush(Xc, Yc, w.exclusionScale, zeros(size(Xc)), 0);
  end
else
  e = evidencefit(Xc, Yc, U, V, S, w.detectionScale, w.occlusion, sc, n, 0);
  if w.exclusion ~= 0 && size(Xc, 2) > 1
    e = e + w.exclusion * crowdpush(Xc, Yc, w.exclusionScale, zeros(size(Xc)), 0);
  end
end
if w.dynamic ~= 0
  e = e + w.dynamic * smoothpath(Xc, Yc, 1, sc, n);
end
if w.persistence ~= 0
  e = e + w.persistence * edgelife(Xc, Yc, scene.area, w.borderScale, sc, n);
end
e = e + w.trackCost * size(sc, 1);
end

function yes = isclean(X, spans)
% Whether X is 0 on every frame outside its column's span.
t = (1:size(X, 1))';
yes = ~any(X(t < spans(:, 1)' | t > spans(:, 2)'));
end

function [x, y, span] = column(scene, f, k, F)
% A track through the detections in slots K of frames F (ascending): the
% path that minimises the quadratic approximation of its own detection
% and dynamic terms around them (DS*d^2/s^2 near each detection, the
% dynamic weight on its second differences), a banded linear system.
% Frames between detections are carried by the dynamic term alone.
x = zeros(F, 1); y = x;
at = f + (k - 1) * size(scene.U, 1);
span = [f(1), f(end)];
n = f(end) - f(1) + 1;
r = f - f(1) + 1;
if n < 3 || scene.w.dynamic == 0
  x(f) = scene.U(at); y(f) = scene.V(at);
  if n > numel(f)
    t = (f(1):f(end))';
    x(t) = interp1(f, x(f), t); y(t) = interp1(f, y(f), t);
  end
  return;
end
c = zeros(n, 1);
c(r) = max(scene.S(at), 1e-3) / scene.w.detectionScale ^ 2;
A = dynamicband(n, scene.w.dynamic) + sparse(1:n, 1:n, c, n, n);
b = zeros(n, 2);
b(r, :) = c(r) .* [scene.U(at), scene.V(at)];
p = A \ b;
t = f(1):f(end);
x(t) = p(:, 1); y(t) = p(:, 2);
x(t(x(t) == 0)) = realmin;
end

function A = dynamicband(n, weight)
% WEIGHT times D'*D for the second differences D of N frames: a band of
% five diagonals. The moves build thousands of paths of a few lengths
% with one weight, so each length's band is made once.
persistent bands made
if isempty(made) || made ~= weight
  bands = {}; made = weight;
end
if n > numel(bands) || isempty(bands{n})
  d0 = 6 * ones(n, 1); d0([1 n]) = 1; d0([2 n - 1]) = 5;
  d1 = -4 * ones(n - 1, 1); d1([1 n - 1]) = -2;
  k1 = (1:n - 1)'; k2 = (1:n - 2)';
  bands{n} = sparse([(1:n)'; k1; k1 + 1; k2; k2 + 2], [(1:n)'; k1 + 1; k1; k2 + 2; k2], ...
                    weight * [d0; d1; d1; ones(2 * (n - 2), 1)], n, n);
end
A = bands{n};
end

function [f, k] = detections(taken, i)
f = find(taken(:, i));
k = taken(f, i);
end

function [p, v] = ending(X, Y, f, atEnd)
% Position and velocity (per frame) at a track's end, from its last few
% detected frames.
m = min(numel(f), 6);
if atEnd
  a = f(end - m + 1); b = f(end);
else
  a = f(m); b = f(1);
end
p = [X(b), Y(b)];
if m > 1
  v = ([X(b), Y(b)] - [X(a), Y(a)]) / (b - a);
else
  v = [0 0];
end
end

% ---------------------------------------------------------------------------
% Moves

function [X, Y, spans, taken, moves] = splits(scene, X, Y, spans, taken, moves, o)
% Each track is cut at most once a pass, where a link leaves the gate
% (jump from the prediction beyond 0.5 + Speed * gap / FrameRate) or
% bridges more than a second without a detection; the cut is kept when it
% lowers the energy.
F = size(X, 1);
N = size(X, 2);
for i = 1:N
  if size(moves, 1) >= o.MaxMoves
    break;
  end
  [f, k] = detections(taken, i);
  if numel(f) < 4
    continue;
  end
  at = f + (k - 1) * F;
  p = [scene.U(at), scene.V(at)];
  gap = diff(f);
  step = [0 0; diff(p(1:end - 1, :)) ./ gap(1:end - 1)];     % velocity into each link's start
  jump = hypot(p(2:end, 1) - p(1:end - 1, 1) - step(:, 1) .* gap, ...
               p(2:end, 2) - p(1:end - 1, 2) - step(:, 2) .* gap);
  bad = max(jump - (0.5 + o.Speed * gap / scene.fps), 0) + (gap > scene.fps) .* gap / scene.fps;
  bad([1 end]) = 0;                                % two detections at least on either side
  [worst, c] = max(bad);
  if ~(worst > 0)
    continue;
  end
  others = true(size(X, 2), 1);
  others(i) = false;
  [x1, y1, s1] = column(scene, f(1:c), k(1:c), F);
  [x2, y2, s2] = column(scene, f(c + 1:end), k(c + 1:end), F);
  d = localenergy(scene, [x1, x2], [y1, y2], [s1; s2], X, Y, spans, others) - ...
      localenergy(scene, X(:, i), Y(:, i), spans(i, :), X, Y, spans, others);
  if d < 0
    X(:, i) = x1; Y(:, i) = y1; spans(i, :) = s1;
    X(:, end + 1) = x2; Y(:, end + 1) = y2; spans(end + 1, :) = s2; %#ok<AGROW>
    taken(:, end + 1) = 0; taken(f(c + 1:end), end) = k(c + 1:end); %#ok<AGROW>
    taken(f(c + 1:end), i) = 0;
    moves(end + 1, :) = {'split', d}; %#ok<AGROW>
  end
end
end

function [X, Y, spans, taken, moves] = removes(scene, X, Y, spans, taken, moves, o)
N = size(X, 2);
F = size(X, 1);
% A screen: a track whose detections pay its frames, its cost and both
% ends' persistence twice over is not tried (its terms beyond these are
% small for a path smoothed through its detections).
w = scene.w;
at = find(taken);
[~, col] = ind2sub(size(taken), at);
paid = accumarray(col, scene.S(at - (col - 1) * F + (taken(at) - 1) * F), [N 1]);
cost = w.occlusion * (spans(:, 2) - spans(:, 1) + 1) + w.trackCost + 2 * w.persistence;
e = -inf(N, 1);
for i = find(paid < 2 * cost)'
  e(i) = localenergy(scene, X(:, i), Y(:, i), spans(i, :), X, Y, spans, [1:i - 1, i + 1:N]);
end
% One at a time, worst first, each judged again among those that stay.
gone = false(N, 1);
[~, order] = sort(e, 'descend');
for i = order(e(order) > 0)'
  if size(moves, 1) >= o.MaxMoves
    break;
  end
  stay = find(~gone); stay(stay == i) = [];
  d = -localenergy(scene, X(:, i), Y(:, i), spans(i, :), X, Y, spans, stay');
  if d < 0
    gone(i) = true;
    moves(end + 1, :) = {'remove', d}; %#ok<AGROW>
  end
end
X(:, gone) = []; Y(:, gone) = []; spans(gone, :) = []; taken(:, gone) = [];
end

function [X, Y, spans, taken, moves] = shrinks(scene, X, Y, spans, taken, moves, o)
F = size(X, 1);
N = size(X, 2);
for i = 1:N
  mine = [];                                       % track I's energy, once known
  for atEnd = [true false]
    while size(moves, 1) < o.MaxMoves
      [f, k] = detections(taken, i);
      if numel(f) < 2
        break;
      end
      keep = 1:numel(f) - 1; j = numel(f);
      if ~atEnd
        keep = 2:numel(f); j = 1;
      end
      % A screen: an end on a detection that pays for its frame and lies
      % on the path is not tried.
      at = f(j) + (k(j) - 1) * F;
      if scene.S(at) > 2 * scene.w.occlusion && ...
          hypot(X(f(j), i) - scene.U(at), Y(f(j), i) - scene.V(at)) < scene.w.detectionScale
        break;
      end
      f = f(keep); k = k(keep);
      [d, x, y, s, mine] = retrack(scene, X, Y, spans, i, f, k, mine);
      if ~(d < 0)
        break;
      end
      X(:, i) = x; Y(:, i) = y; spans(i, :) = s;
      taken(:, i) = 0; taken(f, i) = k;
      moves(end + 1, :) = {'shrink', d}; %#ok<AGROW>
    end
  end
end
end

function [X, Y, spans, taken, moves] = extends(scene, X, Y, spans, taken, moves, o)
F = size(X, 1);
N = size(X, 2);
used = false(size(scene.U));
at = find(taken);
[t, ~] = ind2sub(size(taken), at);
used(t + (taken(at) - 1) * F) = true;
for i = 1:N
  mine = [];
  for atEnd = [true false]
    while size(moves, 1) < o.MaxMoves
      [f, k] = detections(taken, i);
      [t, slot] = nextdetection(scene, X(:, i), Y(:, i), f, k, used, atEnd, o);
      if isempty(t)
        break;
      end
      [f, order] = sort([f; t]);
      k = [k; slot];
      k = k(order);
      [d, x, y, s, mine] = retrack(scene, X, Y, spans, i, f, k, mine);
      if ~(d < 0)
        break;
      end
      X(:, i) = x; Y(:, i) = y; spans(i, :) = s;
      taken(:, i) = 0; taken(f, i) = k;
      moves(end + 1, :) = {'extend', d}; %#ok<AGROW>
      used(t + (slot - 1) * F) = true;
    end
  end
end
end

function [d, x, y, s, now] = retrack(scene, X, Y, spans, i, f, k, before)
% The change of energy D when track I runs through the detections in
% slots K of frames F instead, and that track X, Y, S. NOW is track I's
% energy once the caller has acted on D: the new track's when D < 0, else
% the old one's. BEFORE, when not [], is the old one's, as NOW gave it
% (the rest of X, Y unchanged since). The caller takes the track itself:
% changing X here would copy the whole of X, Y and TAKEN for every move.
others = [1:i - 1, i + 1:size(X, 2)];
[x, y, s] = column(scene, f, k, size(X, 1));
after = localenergy(scene, x, y, s, X, Y, spans, others);
if isempty(before)
  before = localenergy(scene, X(:, i), Y(:, i), spans(i, :), X, Y, spans, others);
end
d = after - before;
now = before;
if d < 0
  now = after;
end
end

function [t, slot] = nextdetection(scene, x, y, f, k, used, atEnd, o)
% The first unused detection beyond the track's end (or before its start)
% inside the gate.
t = []; slot = [];
F = size(scene.U, 1);
[p, v] = ending(x, y, f, atEnd);
if atEnd
  last = f(end); frames = last + 1:min(F, last + o.MaxGap);
else
  last = f(1); frames = last - 1:-1:max(1, last - o.MaxGap);
end
if isempty(frames)
  return;
end
h = scene.H(last + (k(find(f == last, 1)) - 1) * F);
% All frames of the window at once: the nearest free detection of each,
% and the first frame where it lies inside the gate.
u = frames(:);
free = scene.present(u, :) & ~used(u, :);
q = p + v .* (u - last);
d = hypot(scene.U(u, :) - q(:, 1), scene.V(u, :) - q(:, 2));
H = scene.H(u, :);
d(~free | max(H / h, h ./ H) > 1.4) = Inf;
[dmin, j] = min(d, [], 2);
inside = find(dmin <= 0.5 + o.Speed * abs(u - last) / scene.fps, 1);
if ~isempty(inside)
  t = u(inside); slot = j(inside);
end
end

function [X, Y, spans, taken, moves] = merges(scene, X, Y, spans, taken, moves, o)
% Candidates are gated all at once from each track's end and start; their
% changes of energy are computed once a pass, and the best are taken in
% turn, each judged again on the tracks as they are by then.
%
% An energy computed here holds as long as no merge taken since touched
% the frames it reaches (the span of the tracks it is about, and a frame
% on either side, as LOCALENERGY sees them): the merges change nothing
% else, and the columns keep their order, so it would be computed from
% the very same numbers. Such energies are kept from pass to pass, by
% track (ID, a number that stays with a track while columns go) and by
% candidate (PAIRS: ids, energy merged, reach).
F = size(X, 1);
id = (1:size(X, 2))';
ownknown = nan(size(X, 2), 1); ownreach = zeros(size(X, 2), 2);
pairs = zeros(0, 5);
while size(moves, 1) < o.MaxMoves
  N = size(X, 2);
  gap = spans(:, 1)' - spans(:, 2);                % gap(a, b): b starts after a ends
  [a, b] = find(gap >= 1 & gap <= o.MaxGap + 1);
  if isempty(a)
    return;
  end
  [pe, ve, he] = ends(scene, X, Y, taken, true);
  [ps, ~, hs] = ends(scene, X, Y, taken, false);
  g = gap(a + (b - 1) * N);
  q = pe(a, :) + ve(a, :) .* g(:);
  ok = hypot(ps(b, 1) - q(:, 1), ps(b, 2) - q(:, 2)) <= 0.5 + o.Speed * g(:) / scene.fps & ...
       max(he(a) ./ hs(b), hs(b) ./ he(a)) <= 1.4;
  a = a(ok); b = b(ok);
  d = inf(numel(a), 1);
  % Two tracks that share no frame add their own energies, so each one's
  % is computed once for all its candidates.
  for i = unique([a; b])'
    if isnan(ownknown(id(i)))
      ownknown(id(i)) = localenergy(scene, X(:, i), Y(:, i), spans(i, :), X, Y, spans, [1:i - 1, i + 1:N]);
      ownreach(id(i), :) = [max(1, spans(i, 1) - 1), min(F, spans(i, 2) + 1)];
    end
  end
  own = ownknown(id);
  after = zeros(numel(a), 1); reach = zeros(numel(a), 2);
  [hit, at] = ismember([id(a), id(b)], pairs(:, 1:2), 'rows');
  for c = 1:numel(a)
    if hit(c)
      after(c) = pairs(at(c), 3); reach(c, :) = pairs(at(c), 4:5);
      d(c) = after(c) - (own(a(c)) + own(b(c)));
      continue;
    end
    [d(c), ~, ~, s, after(c)] = mergechange(scene, X, Y, spans, taken, a(c), b(c), own(a(c)) + own(b(c)));
    reach(c, :) = [max(1, min([s(1), spans([a(c) b(c)], 1)']) - 1), ...
                   min(F, max([s(2), spans([a(c) b(c)], 2)']) + 1)];
    pairs(end + 1, :) = [id(a(c)), id(b(c)), after(c), reach(c, :)]; %#ok<AGROW>
  end
  [d, order] = sort(d);
  keep = order(d < 0);
  a = a(keep); b = b(keep); after = after(keep); reach = reach(keep, :);
  if isempty(a)
    return;
  end
  into = 1:N;                                      % the track each has been merged into
  done = false;
  changed = zeros(0, 2);                           % frames of the tracks merged, before and after
  for c = 1:numel(a)
    A = into(a(c)); B = b(c);
    if into(B) ~= B || A == B || spans(A, 2) >= spans(B, 1) || size(moves, 1) >= o.MaxMoves
      continue;
    end
    known = [];
    if ~hits(changed, reach(c, :))
      known = after(c);
    end
    [dd, x, y, s] = mergechange(scene, X, Y, spans, taken, A, B, [], known);
    if ~(dd < 0)
      continue;
    end
    changed(end + 1, :) = [min([s(1); spans([A B], 1)]), max([s(2); spans([A B], 2)])]; %#ok<AGROW>
    X(:, A) = x; Y(:, A) = y; spans(A, :) = s;
    taken(:, A) = taken(:, A) + taken(:, B);
    X(:, B) = 0; Y(:, B) = 0; spans(B, :) = [1 0]; taken(:, B) = 0;
    into(into == B) = A;
    moves(end + 1, :) = {'merge', dd}; %#ok<AGROW>
    done = true;
  end
  gone = spans(:, 2) < spans(:, 1);
  X(:, gone) = []; Y(:, gone) = []; spans(gone, :) = []; taken(:, gone) = []; id(gone) = [];
  if ~done
    return;
  end
  ownknown(hits(changed, ownreach)) = NaN;
  pairs(hits(changed, pairs(:, 4:5)), :) = [];
end
end

function yes = hits(changed, reach)
% Whether each row [first last] of REACH meets one of the spans CHANGED.
yes = any(changed(:, 1)' <= reach(:, 2) & changed(:, 2)' >= reach(:, 1), 2);
end

function [d, x, y, s, after] = mergechange(scene, X, Y, spans, taken, A, B, before, after)
% The change of energy when B joins A, and the merged track X, Y, S with
% its energy AFTER. BEFORE, when given (not []), is the energy of A and B
% as they are; AFTER, when given, that of the merged track, whose path is
% then built only when the merge pays.
F = size(X, 1);
[fa, ka] = detections(taken, A);
[fb, kb] = detections(taken, B);
others = true(size(X, 2), 1);
others([A B]) = false;
others(spans(:, 2) < spans(:, 1)) = false;
built = nargin < 9 || isempty(after);
x = []; y = []; s = [];
if built
  [x, y, s] = column(scene, [fa; fb], [ka; kb], F);
  after = localenergy(scene, x, y, s, X, Y, spans, others);
end
if nargin < 8 || isempty(before)
  before = localenergy(scene, X(:, [A B]), Y(:, [A B]), spans([A B], :), X, Y, spans, others);
end
d = after - before;
if ~built && nargout > 1 && d < 0
  [x, y, s] = column(scene, [fa; fb], [ka; kb], F);
end
end

function [p, v, h] = ends(scene, X, Y, taken, atEnd)
% Each track's position, velocity (per frame) and box height at its end
% (ATEND) or start, as ENDING gives them, for all tracks at once.
[F, N] = size(X);
p = zeros(N, 2); v = zeros(N, 2); h = ones(N, 1);
[r, col] = find(taken);
count = accumarray(col, 1, [N 1]);
has = find(count > 0);
first = cumsum([1; count(1:end - 1)]);          % where each column's frames start in r
m = min(count(has), 6);
if atEnd
  b = r(first(has) + count(has) - 1); a = r(first(has) + count(has) - m);
else
  b = r(first(has)); a = r(first(has) + m - 1);
end
base = (has - 1) * F;
p(has, :) = [X(b + base), Y(b + base)];
moving = m > 1;
v(has(moving), :) = (p(has(moving), :) - [X(a(moving) + base(moving)), Y(a(moving) + base(moving))]) ./ ...
                    (b(moving) - a(moving));
h(has) = scene.H(b + (taken(b + base) - 1) * F);
end

function [X, Y, spans, taken, moves] = adds(scene, X, Y, spans, taken, moves, o)
F = size(X, 1);
at = find(taken);
[t, ~] = ind2sub(size(taken), at);
free = scene.present;
free(t + (taken(at) - 1) * F) = false;
U = scene.U .* free; V = scene.V .* free;
[~, ~, cs, ct] = linkdetections(U, V, scene.S, struct('Gate', 0.5, 'MaxGap', o.MaxGap, 'MinLength', 2));
for c = 1:size(cs, 1)
  if size(moves, 1) >= o.MaxMoves
    break;
  end
  [f, k] = detections(ct, c);
  [x, y, s] = column(scene, f, k, F);
  d = localenergy(scene, x, y, s, X, Y, spans, 1:size(X, 2));
  if d < 0
    X(:, end + 1) = x; Y(:, end + 1) = y; spans(end + 1, :) = s; %#ok<AGROW>
    taken(:, end + 1) = 0; taken(f, end) = k; %#ok<AGROW>
    moves(end + 1, :) = {'add', d}; %#ok<AGROW>
  end
end
end
