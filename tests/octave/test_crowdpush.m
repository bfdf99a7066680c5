function cases = test_crowdpush
% Tests of the crowdpush plug-in (exclusion term).
cases = {@worked_examples, @presence_is_decided_by_x, @coincident_targets, ...
         @value_independent_of_nargout, @no_cancellation_at_large_coordinates, ...
         @gradient_matches_finite_differences, @bad_input};
end

function worked_examples
% Two targets at (1, 2) and (4, 6) in frame 2, s = 5: D = 25, each ordered
% pair adds 1.
X = [0 0; 1 4; 0 0]; Y = [0 0; 2 6; 0 0]; I = [0 0; 1 3; 0 0];
[E, G] = crowdpush(X, Y, 5, I, 4);
assert(E == 2);
assert(max(abs(G - [0.48; 0.64; -0.48; -0.64])) < 1e-15);
% F = 0 or N = 0, and frames with fewer than two targets.
[E, G] = crowdpush(zeros(0, 3), zeros(0, 3), 5, zeros(0, 3), 2);
assert(E == 0 && isequal(G, [0; 0]));
[E, G] = crowdpush(zeros(4, 0), zeros(4, 0), 5, zeros(4, 0), 0);
assert(E == 0 && isempty(G));
[E, G] = crowdpush([3 0; 0 4], [1 1; 1 1], 5, [1 0; 0 3], 4);
assert(E == 0 && isequal(G, zeros(4, 1)));
% s = 0 gives 0 while no two present targets coincide.
[E, G] = crowdpush(X, Y, 0, I, 4);
assert(E == 0 && all(G == 0));
end

function presence_is_decided_by_x
rand('seed', 21); randn('seed', 21); %#ok<RAND>
S = random_scene(15, 4);
[E, G] = crowdpush(S.X, S.Y, 2, S.index, S.L);
% A column of zeros changes nothing, even with a nonzero Y.
X = [S.X zeros(15, 1)]; Y = [S.Y 7 * ones(15, 1)]; I = [S.index zeros(15, 1)];
[E2, G2] = crowdpush(X, Y, 2, I, S.L);
assert(isequal(E, E2) && isequal(G, G2));
% A present target at y = 0 takes part; x = 0 with y ~= 0 does not.
[E, G] = crowdpush([1 4 0], [0 0 3], 1, [1 3 99], 4);
assert(E == 2 / 9);
assert(max(abs(G - [-4 * -3 / 81; 0; -4 * 3 / 81; 0])) < 1e-15);
end

function coincident_targets
[E, G] = crowdpush([2 2 5], [3 3 9], 1, [1 3 5], 6);
assert(E == Inf);
assert(all(isnan(G(1:4))) && all(isfinite(G(5:6))));
end

function value_independent_of_nargout
rand('seed', 22); randn('seed', 22); %#ok<RAND>
S = random_scene(30, 8);
check_value_only(@() crowdpush(S.X, S.Y, 3, S.index, S.L));
% Value only: the StateIndexMatrix is not read at all.
assert(isequal(crowdpush(S.X, S.Y, 3, 'unused', 0), crowdpush(S.X, S.Y, 3, S.index, S.L)));
end

function no_cancellation_at_large_coordinates
% Two targets 1e-3 apart at x = 1e6: D = 1e-6, E = 2 s^2 / D.
[E, G] = crowdpush([1e6 1e6 + 1e-3], [5 5], 1, [1 3], 4);
d = (1e6 + 1e-3) - 1e6;
assert(E > 0 && abs(E - 2 / d^2) <= 1e-12 * E);
assert(abs(G(1) - 4 / d^3) <= 1e-12 * abs(G(1)) && G(2) == 0);
end

function gradient_matches_finite_differences
rand('seed', 23); randn('seed', 23); %#ok<RAND>
for trial = 1:5
  S = random_scene(12, 6, [0 20 0 20]);
  check_gradient(@(X, Y) crowdpush(X, Y, 1.5, S.index, S.L), S.X, S.Y, S.index);
end
end

function bad_input
X = [1 2; 3 4]; Y = X; I = [1 5; 3 7];
t = {
  'mttk:crowdpush:nargin',        1, {X, Y, 1, I}
  'mttk:crowdpush:nargout',       3, {X, Y, 1, I, 8}
  'mttk:crowdpush:notRealDouble', 1, {X, int8(Y), 1, I, 8}
  'mttk:crowdpush:notRealDouble', 2, {X, Y, 1, sparse(I), 8}
  'mttk:crowdpush:notRealDouble', 1, {X, Y, {1}, I, 8}
  'mttk:crowdpush:badShape',      1, {X, [1 2 3 4], 1, I, 8}
  'mttk:crowdpush:badShape',      2, {X, Y, 1, I(:), 8}
  'mttk:crowdpush:badShape',      2, {X, Y, 1, [I I], 8}
  'mttk:crowdpush:badIndex',      2, {X, Y, 1, I, 7}
  'mttk:crowdpush:badIndex',      2, {X, Y, 1, [1 5; 0 7], 8}
  'mttk:crowdpush:badIndex',      2, {X, Y, 1, [1 5; -3 7], 8}
  'mttk:crowdpush:badIndex',      2, {X, Y, 1, [1 5; NaN 7], 8}
  'mttk:crowdpush:notFinite',     1, {X, Y, 1, I, Inf}
  'mttk:crowdpush:outOfRange',    1, {X, Y, 1, I, -2}
};
expect_errors(@crowdpush, t);
% Absent positions are not checked; truncated entries are.
[~, G] = crowdpush([1 0; 3 4], Y, 1, [1.7 -9; 3 7.2], 8);
assert(numel(G) == 8);
expect_error({'mttk:crowdpush:badIndex', 'StateIndexMatrix(2, 1) is 0'}, 2, @crowdpush, ...
             X, Y, 1, [1 5; 0 7], 8);
end
