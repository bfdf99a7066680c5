function cases = test_unpackstate
% Tests of the unpackstate plug-in.
cases = {@worked_examples, @truncation_and_values, @result_count, ...
         @random_round_trip, @bad_input};
end

function worked_examples
% {state, index, F, N, X, Y}
t = {
  [10 20 30 40 50 60], [1 0; 3 5], 2, 2, [10 0; 30 50], [20 0; 40 60]
  [10 20 30 40 50 60]', [1 3 0 5], 2, 2, [10 0; 30 50], [20 0; 40 60]   % shapes not consulted
  [1 2], 1, 1, 1, 1, 2
  [], zeros(3, 0), 3, 0, zeros(3, 0), zeros(3, 0)
  [], [], 0, 4, zeros(0, 4), zeros(0, 4)
  [7 8], [0 0; 0 0], 2, 2, zeros(2), zeros(2)
};
for r = 1:size(t, 1)
  [X, Y] = unpackstate(t{r, 1:4});
  assert(isequal(X, t{r, 5}) && isequal(Y, t{r, 6}), 'row %d', r);
  assert(isequal(size(X), [t{r, 3} t{r, 4}]), 'row %d size', r);
end
end

function truncation_and_values
state = [NaN -Inf 0 7 8];
[X, Y] = unpackstate(state, [3.9 -0.5 0.99 1 4], 5, 1);
assert(isequaln(X, [0; 0; 0; NaN; 7]));
assert(isequaln(Y, [7; 0; 0; -Inf; 8]));
% An extra index element beyond F*N is never read.
[X, Y] = unpackstate([1 2], [1 NaN], 1, 1);
assert(isequal([X Y], [1 2]));
% Counts are truncated toward zero.
X = unpackstate([1 2], [1 1], 1.9, 1.2);
assert(isequal(X, 1));
% Extra arguments are ignored.
X = unpackstate([1 2], 1, 1, 1, 'ignored', {});
assert(isequal(X, 1));
end

function result_count
X = unpackstate([1 2 3 4], [1 3], 1, 2);
assert(isequal(X, [1 3]));
unpackstate([1 2 3 4], [1 3], 1, 2);
ans_value = ans; %#ok<NOANS>
assert(isequal(ans_value, [1 3]));
end

function random_round_trip
rand('seed', 3); %#ok<RAND>
for trial = 1:25
  F = randi(40); N = randi(15) - 1;
  X0 = zeros(F, N); Y0 = zeros(F, N); index = zeros(F, N); state = [];
  for i = 1:N
    s = sort(randi(F, 1, 2));
    for t = s(1):s(2)
      X0(t, i) = 100 * randn; Y0(t, i) = 100 * randn;
      index(t, i) = numel(state) + 1;
      state = [state; X0(t, i); Y0(t, i)]; %#ok<AGROW>
    end
  end
  [X, Y] = unpackstate(state, index, F, N);
  assert(isequal(X, X0) && isequal(Y, Y0), 'trial %d', trial);
end
end

function bad_input
s = [1 2 3 4 5 6];
ix = [1 0; 3 5];
% {id, nout, args}
t = {
  'mttk:unpackstate:nargin',        1, {s, ix, 2}
  'mttk:unpackstate:nargin',        1, {}
  'mttk:unpackstate:nargout',       3, {s, ix, 2, 2}
  'mttk:unpackstate:notRealDouble', 1, {int32(s), ix, 2, 2}
  'mttk:unpackstate:notRealDouble', 1, {s, single(ix), 2, 2}
  'mttk:unpackstate:notRealDouble', 1, {s, ix, true, 2}
  'mttk:unpackstate:notRealDouble', 1, {s, ix, 2, '2'}
  'mttk:unpackstate:notRealDouble', 1, {s, ix, {2}, 2}
  'mttk:unpackstate:notRealDouble', 1, {s, ix, struct('a', 2), 2}
  'mttk:unpackstate:notRealDouble', 1, {complex(s, 1), ix, 2, 2}
  'mttk:unpackstate:notRealDouble', 1, {s, sparse(ix), 2, 2}
  'mttk:unpackstate:badShape',      1, {s, ix, [], 2}
  'mttk:unpackstate:notFinite',     1, {s, ix, NaN, 2}
  'mttk:unpackstate:notFinite',     1, {s, ix, 2, Inf}
  'mttk:unpackstate:outOfRange',    1, {s, ix, -1, 2}
  'mttk:unpackstate:outOfRange',    1, {s, ix, 2^31, 2}
  'mttk:unpackstate:badShape',      1, {s, ix, 2, 3}
  'mttk:unpackstate:badShape',      1, {s, [1 0 3], 2, 2}
  'mttk:unpackstate:badShape',      1, {s, ix, 2^31 - 1, 2^31 - 1}
  'mttk:unpackstate:badIndex',      1, {[1 2 3], [3 0], 2, 1}
  'mttk:unpackstate:badIndex',      1, {s, [1 0; 3 6], 2, 2}
  'mttk:unpackstate:badIndex',      1, {s, [1 0; 3 -1], 2, 2}
  'mttk:unpackstate:badIndex',      1, {s, [1 0; NaN 5], 2, 2}
  'mttk:unpackstate:badIndex',      1, {s, [1 0; 3 Inf], 2, 2}
  'mttk:unpackstate:badIndex',      1, {[], 1, 1, 1}
};
expect_errors(@unpackstate, t);
% The message names the argument and the value.
expect_error({'mttk:unpackstate:badIndex', 'index(1) is 3'}, 1, @unpackstate, ...
             [1 2 3], [3 0], 2, 1);
expect_error({'mttk:unpackstate:outOfRange', 'frames is -4'}, 1, @unpackstate, s, ix, -4, 2);
end
