function cases = test_toolkit_link
% Tests of linkdetections.
cases = {@crossing_scene, @exact_assignment, @empty_and_small, @after_every_track_ended, ...
         @sizes_keep_depths_apart, @bad_input};
end

function [DX, DY, DS, X, Y] = crossing
% Two people who cross 0.2 apart in frame 6; a third who enters in frame 4
% and is missed in frames 7 and 8; a fourth who stands still and is missed
% for four frames, longer than the gap a track may bridge; false alarms
% (one in frame 3, two in a row in frames 9 and 10); and a faint ghost
% with three low-score detections. X, Y are the tracks the linker must
% find with MinScore 0.1, numbered by their first frame.
F = 12; t = (1:F)';
P = zeros(F, 4, 2);
P(:, 1, :) = [5 + t, 5 + 0.5 * t];
P(:, 2, :) = [17 - t, 9 - 0.2 * t];
P(4:F, 3, :) = [3 + 0.5 * (t(4:F) - 4), 12 + 0 * t(4:F)];
P(:, 4, :) = repmat([15 13], F, 1);
DX = [P(:, :, 1), zeros(F, 2)]; DY = [P(:, :, 2), zeros(F, 2)];
DX([7 8], 3) = 0; DX(5:8, 4) = 0;
DX(3, 5) = 1; DY(3, 5) = 1; DX([9 10], 5) = 19; DY([9 10], 5) = 2;
DX(1:3, 6) = 10; DY(1:3, 6) = 1;
DY(DX == 0) = 0;
DS = 0.9 * (DX ~= 0);
DS(1:3, 6) = 0.05;
X = zeros(F, 5); Y = zeros(F, 5);
X(:, 1:2) = P(:, 1:2, 1); Y(:, 1:2) = P(:, 1:2, 2);
X(1:4, 3) = 15; Y(1:4, 3) = 13;                 % the standing person, first part
X(4:F, 4) = P(4:F, 3, 1); Y(4:F, 4) = P(4:F, 3, 2);
X(9:F, 5) = 15; Y(9:F, 5) = 13;                 % ... and second part
end

function crossing_scene
[DX, DY, DS, X, Y] = crossing();
opts = struct('Gate', 1.5, 'MinScore', 0.1);
[X1, Y1, spans] = linkdetections(DX, DY, DS, opts);
assert(isequal(size(X1), size(X)), 'found %d tracks, not %d', size(X1, 2), size(X, 2));
assert(max(abs(X1(:) - X(:))) < 1e-12 && max(abs(Y1(:) - Y(:))) < 1e-12, ...
       'tracks differ: X = %s', mat2str(X1, 4));
[~, ~, packed] = packstate(X1, Y1);
assert(isequal(spans, packed) && isequal(spans, [1 12; 1 12; 1 4; 4 12; 9 12]));
% The ghost counts with MinScore 0; without velocity the crossing people
% swap, because their last positions lie nearer the other's detection.
X2 = linkdetections(DX, DY, DS, struct('Gate', 1.5));
assert(size(X2, 2) == 6 && isequal(X2(1:3, 4), [10; 10; 10]), 'ghost track missing');
X3 = linkdetections(DX, DY, DS, struct('Gate', 1.5, 'MinScore', 0.1, 'Smoothing', 0));
assert(X3(7, 1) == X(7, 2), 'no velocity, yet no swap');
% A longer gap is bridged with MaxGap 4, and MinLength 1 keeps false alarms.
X4 = linkdetections(DX, DY, DS, struct('Gate', 1.5, 'MinScore', 0.1, 'MaxGap', 4));
assert(size(X4, 2) == 4 && isequal(X4(:, 3), 15 * ones(12, 1)), 'gap of 4 not bridged');
X5 = linkdetections(DX, DY, DS, struct('Gate', 1.5, 'MinScore', 0.1, 'MinLength', 1));
assert(size(X5, 2) == 7, '%d tracks with MinLength 1', size(X5, 2));
end

function exact_assignment
% Two people 2.1 apart walking right at 1.1 and 1.2 a frame. Each frame,
% the nearest pair links the second person's last position to the first
% person's detection; a nearest-first choice would then leave the first
% person's track without a detection in the gate. The least total
% distance keeps both.
t = (0:5)';
DX = [10 + 1.1 * t, 12 + 1.2 * t];
DY = 5 * ones(6, 2);
[X, Y] = linkdetections(DX, DY, ones(6, 2), struct('Gate', 1.5, 'Smoothing', 0, 'MinLength', 1));
assert(isequal(X, DX) && isequal(Y, DY), 'X = %s', mat2str(X));
end

function empty_and_small
% {DX, DY, DS, tracks}
t = {
  zeros(4, 3), zeros(4, 3), zeros(4, 3), 0
  zeros(0, 2), zeros(0, 2), zeros(0, 2), 0
  zeros(3, 0), zeros(3, 0), zeros(3, 0), 0
  [1; 1; 1], [2; 2; 2], [1; 1; 1], 1
  [1; 0; 1], [2; 0; 2], [1; 0; 1], 0                 % two detections: too short
  [1 5; 1 5; 1 5; 1 5], ones(4, 2), ones(4, 2), 2
  [1 NaN; 1 5; 1 5; 1 Inf], [1 1; 1 NaN; 1 1; 1 1], ones(4, 2), 1   % unusable coordinates
  ones(1, 3), ones(1, 3), ones(1, 3), 0              % one frame: too short
};
for r = 1:size(t, 1)
  [X, Y, spans] = linkdetections(t{r, 1:3});
  F = size(t{r, 1}, 1);
  assert(isequal(size(X), [F t{r, 4}]) && isequal(size(Y), [F t{r, 4}]) && ...
         isequal(size(spans), [t{r, 4} 2]), 'row %d: %d tracks', r, size(X, 2));
end
% Options as name-value pairs, in any case, as well as a struct.
[X, ~, spans] = linkdetections(ones(1, 3), 2 * ones(1, 3), ones(1, 3), 'minlength', 1, 'Gate', 50);
assert(isequal(X, ones(1, 3)) && isequal(spans, ones(3, 2)), 'one frame: %s', mat2str(X));
end

function after_every_track_ended
% Every track has ended (frames 4 to 8 empty, longer than MaxGap) when the
% next person appears: the new track starts from an empty set of live
% tracks, in a single column or beside several.
[X, Y, spans] = linkdetections([1; 1.1; 1.2; 0; 0; 0; 0; 0; 5; 5.1; 5.2], ones(11, 1), ones(11, 1));
assert(isequal(spans, [1 3; 9 11]), 'spans %s', mat2str(spans));
assert(isequal(X([1:3 9:11], :), [1 0; 1.1 0; 1.2 0; 0 5; 0 5.1; 0 5.2]) && all(Y(spans(1, 1):spans(1, 2), 1) == 1));
DX = [1 3; 1.1 3.1; 1.2 3.2; 0 0; 0 0; 0 0; 0 0; 5 0; 5.1 7; 5.2 7.1; 5.3 7.2];
[~, ~, spans] = linkdetections(DX, ones(11, 2) .* (DX ~= 0), ones(11, 2));
assert(isequal(spans, [1 3; 1 3; 8 11; 9 11]), 'spans %s', mat2str(spans));
end

function sizes_keep_depths_apart
% A far person (100 px tall) stands at x 100 in frames 1 to 3; a near one
% (200 px) appears 20 px away in frames 4 to 6 and the far one is hidden.
% By distance alone the far track takes the near person; in box heights,
% with a height ratio of at most 1.4, they stay two tracks.
DX = [100; 100; 100; 120; 121; 122];
DY = [200; 200; 200; 210; 210; 210];
DH = [100; 100; 100; 200; 200; 200];
[~, ~, spans, taken] = linkdetections(DX, DY, ones(6, 1), struct('Gate', 50));
assert(isequal(spans, [1 6]) && isequal(taken, ones(6, 1)), 'by distance: spans %s', mat2str(spans));
o = struct('Gate', 0.5, 'Heights', DH, 'HeightRatio', 1.4);
[X, ~, spans, taken] = linkdetections(DX, DY, ones(6, 1), o);
assert(isequal(spans, [1 3; 4 6]) && isequal(taken, [1 1 1 0 0 0; 0 0 0 1 1 1]'), ...
       'in heights: spans %s', mat2str(spans));
assert(isequal(X(4:6, 2), DX(4:6)));
% Without the ratio, 20 px is 0.13 of the mean height: linked again.
[~, ~, spans] = linkdetections(DX, DY, ones(6, 1), struct('Gate', 0.5, 'Heights', DH));
assert(isequal(spans, [1 6]));
expect_error('mttk:linkdetections:badShape', 1, @linkdetections, DX, DY, ones(6, 1), ...
             struct('Heights', ones(5, 1)));
end

function bad_input
D = ones(3, 2);
% {id, args}
t = {
  'mttk:linkdetections:nargin',    {D, D}
  'mttk:linkdetections:badShape',  {D, ones(3, 1), D}
  'mttk:linkdetections:badShape',  {D, D, ones(2, 2)}
  'mttk:linkdetections:badShape',  {cat(3, D, D), cat(3, D, D), cat(3, D, D)}
  'mttk:linkdetections:notRealDouble', {single(D), D, D}
  'mttk:linkdetections:notRealDouble', {D, sparse(D), D}
  'mttk:linkdetections:notRealDouble', {D, D, complex(D, 1)}
  'mttk:linkdetections:notRealDouble', {D, D, int32(D)}
  'mttk:linkdetections:badOption', {D, D, D, struct('gate', 1)}
  {'mttk:linkdetections:badOption', 'Gate is 0;'}, {D, D, D, struct('Gate', 0)}
  {'mttk:linkdetections:badOption', 'Gate is Inf;'}, {D, D, D, struct('Gate', Inf)}
  {'mttk:linkdetections:badOption', 'MaxGap is 1.5;'}, {D, D, D, struct('MaxGap', 1.5)}
  'mttk:linkdetections:badOption', {D, D, D, struct('MinLength', -1)}
  'mttk:linkdetections:badOption', {D, D, D, struct('Smoothing', 2)}
  {'mttk:linkdetections:badOption', 'MinScore is NaN;'}, {D, D, D, struct('MinScore', NaN)}
  {'mttk:linkdetections:badOption', 'Gate is a 1x2 double;'}, {D, D, D, 'Gate', [1 2]}
  {'mttk:linkdetections:badOption', 'is a 1x2 struct;'}, {D, D, D, struct('Gate', {1, 2})}
  {'mttk:linkdetections:badOption', 'got 3'}, {D, D, D, 3}
  % Heights of another class is named by its class, of another size by its size.
  {'mttk:linkdetections:notRealDouble', 'int32'}, {D, D, D, 'Heights', int32(D)}
  {'mttk:linkdetections:notRealDouble', 'logical'}, {D, D, D, 'Heights', true(3, 2)}
  {'mttk:linkdetections:notRealDouble', 'sparse'}, {D, D, D, 'Heights', sparse(D)}
  {'mttk:linkdetections:notRealDouble', 'cell'}, {D, D, D, 'Heights', {D}}
  {'mttk:linkdetections:badShape', '[3 2 2]'}, {D, D, D, 'Heights', cat(3, D, D)}
  % A misspelled name-value pair is an unknown option, named as typed.
  {'mttk:linkdetections:badOption', 'unknown option ''Gat''; known: Gate'}, {D, D, D, 'Gat', 1}
};
for r = 1:size(t, 1)
  expect_error(t{r, 1}, 1, @linkdetections, t{r, 2}{:});
end
end
