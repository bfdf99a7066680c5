function cases = test_smoothpath
% Tests of the smoothpath plug-in (dynamic term).
cases = {@worked_examples, @short_spans_and_block_offsets, @divisor_and_surplus, ...
         @value_independent_of_nargout, @targets_are_independent, ...
         @no_cancellation_at_large_coordinates, @gradient_matches_finite_differences, ...
         @bad_input};
end

function worked_examples
% A three-frame span: one triple, a = x(f) - 2x(f+1) + x(f+2).
X = [0; 1; 3; 7]; Y = [0; 2; 2; 5];   % target on frames 2..4
[E, G] = smoothpath(X, Y, 2, [2 4], 6);
ax = 1 - 6 + 7; ay = 2 - 4 + 5;
assert(E == (ax^2 + ay^2) / 2);
assert(isequal(G, [2*ax; 2*ay; -4*ax; -4*ay; 2*ax; 2*ay] / 2));
% Constant velocity: value 0, gradient 0.
t = (1:6)';
[E, G] = smoothpath(3 + 2 * t, -1 + 0.5 * t, 1, [1 6], 12);
assert(E == 0 && all(G == 0));
% A zero coordinate inside the span is the coordinate 0, not a gap.
[E, G] = smoothpath([1; 0; 1], [0; 0; 0], 1, [1 3], 6);
assert(E == 4 && isequal(G, [4; 0; -8; 0; 4; 0]));
% N = 0.
[E, G] = smoothpath(zeros(5, 0), zeros(5, 0), 1, zeros(0, 2), 3);
assert(E == 0 && isequal(G, zeros(3, 1)));
[E, G] = smoothpath(zeros(5, 0), zeros(5, 0), 1, [], 0);
assert(E == 0 && isequal(size(G), [0 1]));
end

function short_spans_and_block_offsets
% Targets of 1 and 2 frames contribute nothing; their entries stay 0 and
% the third target's block starts after them (at 2 + 4 = 6).
X = [1 5 0; 0 6 10; 0 0 11; 0 0 13]; Y = [1 5 0; 0 6 20; 0 0 20; 0 0 20];
spans = [1 1; 1 2; 2 4];
[E, G] = smoothpath(X, Y, 1, spans, 12);
assert(E == 1);
assert(isequal(G, [0; 0; 0; 0; 0; 0; 2; 0; -4; 0; 2; 0]));
end

function divisor_and_surplus
X = [1; 2; 4]; Y = [0; 0; 0];
% Surplus entries beyond the StateVector are 0, divided by c too.
[E, G] = smoothpath(X, Y, 4, [1 3], 8);
assert(E == 0.25 && isequal(G, [0.5; 0; -1; 0; 0.5; 0; 0; 0]));
% c = 0 follows IEEE rules: +-Inf for nonzero, NaN for zero.
[E, G] = smoothpath(X, Y, 0, [1 3], 7);
assert(E == Inf);
assert(isequaln(G, [Inf; NaN; -Inf; NaN; Inf; NaN; NaN]));
[E, G] = smoothpath([1; 2; 3], Y, 0, [1 3], 6);
assert(isnan(E) && all(isnan(G)));
end

function value_independent_of_nargout
rand('seed', 11); randn('seed', 11); %#ok<RAND>
S = random_scene(30, 6);
check_value_only(@() smoothpath(S.X, S.Y, 3, S.spans, S.L));
end

function targets_are_independent
rand('seed', 12); randn('seed', 12); %#ok<RAND>
S = random_scene(25, 2);
[E, G] = smoothpath(S.X, S.Y, 2, S.spans, S.L);
K1 = 2 * (S.spans(1, 2) - S.spans(1, 1) + 1);
[E1, G1] = smoothpath(S.X(:, 1), S.Y(:, 1), 2, S.spans(1, :), K1);
[E2, G2] = smoothpath(S.X(:, 2), S.Y(:, 2), 2, S.spans(2, :), S.L - K1);
assert(abs(E - (E1 + E2)) <= 1e-12 * E);
assert(isequal(G, [G1; G2]));
end

function no_cancellation_at_large_coordinates
% Millimetre wiggles on a path a million units from the origin.
t = (0:9)';
X = 1e6 + 1e-3 * mod(t, 2); Y = 2e6 + 1e-3 * t;
[E, G] = smoothpath(X, Y, 1, [1 10], 20);
a = diff(X, 2);
assert(abs(E - sum(a .^ 2)) <= 1e-9 * sum(a .^ 2));
assert(abs(G(1) - 2 * a(1)) <= 1e-9 * abs(2 * a(1)));
end

function gradient_matches_finite_differences
rand('seed', 13); randn('seed', 13); %#ok<RAND>
for trial = 1:5
  S = random_scene(20, 5);
  check_gradient(@(X, Y) smoothpath(X, Y, 7, S.spans, S.L), S.X, S.Y, S.index);
end
end

function bad_input
X = [1 2; 3 4; 5 6]; Y = X; spans = [1 3; 2 3];
% {id, nout, args}
t = {
  'mttk:smoothpath:nargin',        1, {X, Y, 1, spans}
  'mttk:smoothpath:nargout',       3, {X, Y, 1, spans, 10}
  'mttk:smoothpath:notRealDouble', 1, {single(X), Y, 1, spans, 10}
  'mttk:smoothpath:notRealDouble', 1, {X, Y, 1, int32(spans), 10}
  'mttk:smoothpath:notRealDouble', 1, {X, Y, 1i, spans, 10}
  'mttk:smoothpath:badShape',      1, {X, Y(:, 1), 1, spans, 10}
  'mttk:smoothpath:badShape',      1, {X, Y', 1, spans, 10}
  'mttk:smoothpath:badShape',      1, {X, Y, [], spans, 10}
  'mttk:smoothpath:badShape',      1, {X, Y, 1, [spans; 1 2], 10}
  'mttk:smoothpath:badShape',      1, {X, Y, 1, spans(1, :), 10}
  'mttk:smoothpath:badShape',      1, {zeros(3, 0), zeros(3, 0), 1, [1 2], 0}
  'mttk:smoothpath:badSpan',       1, {X, Y, 1, [0 3; 2 3], 10}
  'mttk:smoothpath:badSpan',       1, {X, Y, 1, [1 4; 2 3], 10}
  'mttk:smoothpath:badSpan',       1, {X, Y, 1, [1 3; 3 2], 10}
  'mttk:smoothpath:badSpan',       1, {X, Y, 1, [1 3; NaN 3], 10}
  'mttk:smoothpath:badSpan',       1, {X, Y, 1, [1 3; 2 -Inf], 10}
  'mttk:smoothpath:outOfRange',    2, {X, Y, 1, spans, 9}
  'mttk:smoothpath:outOfRange',    1, {X, Y, 1, spans, -1}
  'mttk:smoothpath:notFinite',     1, {X, Y, 1, spans, NaN}
};
expect_errors(@smoothpath, t);
% A value-only call does not need the gradient to fit; truncated spans do.
assert(smoothpath(X, Y, 1, [1.9 3.5; 2 3.99], 0) == 0);
expect_error({'mttk:smoothpath:badSpan', 'TrackSpans row 2 is [0 5]'}, 1, @smoothpath, ...
             X, Y, 1, [1 3; 0 5], 10);
end
