function cases = test_toolkit_pack
% Tests of packstate, the inverse of unpackstate.
cases = {@worked_examples, @round_trip, @gaps_are_filled, @bad_input};
end

function worked_examples
% {X, Y, state, index, spans}
t = {
  [1 0; 0 0; 3 5], [2 0; 0 0; 4 6], [1 2 2 3 3 4 5 6]', [1 0; 3 0; 5 7], [1 3; 3 3]
  [0 7; 0 8], [0 1; 0 2], [7 1 8 2]', [0 1; 0 3], [1 0; 1 2]      % column 1 never present
  [NaN; 0; 2], [1; 0; 3], [NaN 1 NaN 2 2 3]', [1; 3; 5], [1 3]    % NaN counts as present
  [0 0 4; 0 0 0], [9 9 5; 9 9 0], [4 5]', [0 0 1; 0 0 0], [1 0; 1 0; 1 1]
  zeros(3, 0), zeros(3, 0), zeros(0, 1), zeros(3, 0), zeros(0, 2)
  zeros(0, 2), zeros(0, 2), zeros(0, 1), zeros(0, 2), [1 0; 1 0]
  [], [], zeros(0, 1), zeros(0, 0), zeros(0, 2)                    % no frames, no targets
};
for r = 1:size(t, 1)
  [state, index, spans] = packstate(t{r, 1:2});
  assert(isequaln(state, t{r, 3}), 'row %d: state %s', r, mat2str(state'));
  assert(isequal(index, t{r, 4}), 'row %d: index %s', r, mat2str(index));
  assert(isequal(spans, t{r, 5}), 'row %d: spans %s', r, mat2str(spans));
end
end

function round_trip
% Tracks without gaps: packstate builds exactly the layout that a
% hand-built scene has, and unpackstate gives the tracks back bit for bit.
rand('seed', 5); randn('seed', 5); %#ok<RAND>
for trial = 1:20
  F = randi(30); N = randi(12) - 1;
  S = random_scene(F, N, [-50 50 -50 50]);
  [state, index, spans] = packstate(S.X, S.Y);
  assert(isequal(state, S.state) && isequal(index, S.index) && isequal(spans, S.spans), ...
         'trial %d: layout differs', trial);
  [X, Y] = unpackstate(state, index, F, N);
  assert(isequal(X, S.X) && isequal(Y, S.Y), 'trial %d: round trip differs', trial);
end
end

function gaps_are_filled
% Frames missed inside a span lie on the line between their neighbours,
% every frame of the span is present, and an interpolated x of exactly 0
% stays present.
X = [1; 0; 0; 4; 0; 2; 0];
Y = [10; 0; 0; 40; 0; 20; 0];
[state, index, spans] = packstate(X, Y);
assert(isequal(spans, [1 6]));
[X2, Y2] = unpackstate(state, index, 7, 1);
assert(max(abs(X2 - [1; 2; 3; 4; 3; 2; 0])) < 1e-12, 'x %s', mat2str(X2'));
assert(max(abs(Y2 - [10; 20; 30; 40; 30; 20; 0])) < 1e-12, 'y %s', mat2str(Y2'));
% Crossing x = 0 in a gap: the midpoint is 0, which would read as absent.
[state, index] = packstate([-1; 0; 1], [5; 0; 7]);
[X2, Y2] = unpackstate(state, index, 3, 1);
assert(all(X2 ~= 0) && abs(X2(2)) < 1e-300 && Y2(2) == 6);
% The energy plug-ins take the result as it is.
[~, G] = smoothpath(X2, Y2, 1, [1 3], numel(state));
assert(numel(G) == 6);
end

function bad_input
% {id, args}
t = {
  'mttk:packstate:nargin',        {1}
  'mttk:packstate:notRealDouble', {int32([1 2]), [1 2]}
  'mttk:packstate:notRealDouble', {[1 2], complex([1 2], 1)}
  'mttk:packstate:notRealDouble', {sparse([1 2]), [1 2]}
  'mttk:packstate:notRealDouble', {[1 2], {1, 2}}
  'mttk:packstate:badShape',      {[1 2], [1 2 3]}
  'mttk:packstate:badShape',      {ones(2, 2, 2), ones(2, 2, 2)}
};
for r = 1:size(t, 1)
  expect_error(t{r, 1}, 1, @packstate, t{r, 2}{:});
end
end
