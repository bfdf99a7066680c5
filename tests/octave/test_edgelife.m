function cases = test_edgelife
% Tests of the edgelife plug-in (persistence term).
cases = {@single_start_terms, @which_ends_draw_terms, @one_frame_span_counts_twice, ...
         @value_independent_of_nargout, @gradient_matches_finite_differences, ...
         @bad_input};
end

function single_start_terms
% A target starting in frame 3 of 5 and ending in the last frame draws one
% start term at its frame-3 position. Area [0 10 0 20], b = 2.
area = [0 10 0 20];
e = exp(1); h = exp(0.5);
% {x, y, phi, entry (1 = x, 2 = y), gamma}
t = {
   2, 15, 0.5,           1,  0.125             % xmin, inside
   8, 15, 0.5,           1, -0.125             % xmax, inside
   5, 18, 0.5,           2, -0.125             % x tie to xmax, but ymax nearer
   2,  2, 0.5,           2,  0.125             % x/y tie goes to the y border
   0, 10, 1 / (1 + e),   1,  0.5 * e / (1 + e)^2   % on the boundary: inside
  -2, 15, 0.5,           1, -0.125             % beyond xmin
  12,  1, 1 / (1 + h),   2,  0.5 * h / (1 + h)^2   % beyond xmax, nearest ymin
  11, 15, 1 / (1 + h),   1,  0.5 * h / (1 + h)^2   % beyond xmax, nearest xmax
   5, 21, 1 / (1 + h),   2,  0.5 * h / (1 + h)^2   % beyond ymax
};
for r = 1:size(t, 1)
  X = [0; 0; t{r, 1}; 1; 1]; Y = [0; 0; t{r, 2}; 1; 1];
  [E, G] = edgelife(X, Y, area, 2, [3 5], 6);
  expected = zeros(6, 1);
  expected(t{r, 4}) = t{r, 5};
  assert(abs(E - t{r, 3}) < 1e-15, 'row %d value %.17g', r, E);
  assert(max(abs(G - expected)) < 1e-15, 'row %d gradient', r);
end
end

function which_ends_draw_terms
area = [0 10 0 20];
x = [0; 2; 4; 8; 1]; y = [5; 5; 5; 5; 5];     % frame 2 near xmin, frame 4 near xmax
phi = 1 / (1 + exp(1 - 2 / 2));               % both at distance 2 from a border
% {span, value, gradient}
t = {
  [1 5], 0,       zeros(10, 1)
  [2 4], 2 * phi, [0.125; 0; 0; 0; -0.125; 0]
  [1 4], phi,     [0; 0; 0; 0; 0; 0; -0.125; 0]
  [2 5], phi,     [0.125; 0; 0; 0; 0; 0; 0; 0]
};
for r = 1:size(t, 1)
  s = t{r, 1};
  X = zeros(5, 1); Y = zeros(5, 1);
  X(s(1):s(2)) = x(s(1):s(2)); Y(s(1):s(2)) = y(s(1):s(2));
  n = numel(t{r, 3});
  [E, G] = edgelife(X, Y, area, 2, s, n);
  assert(abs(E - t{r, 2}) < 1e-15 && max(abs(G - t{r, 3})) < 1e-15, 'row %d', r);
end
% Several targets: each block follows the previous one; N = 0 is empty.
[E, G] = edgelife([0 0; 2 8; 0 4], [0 0; 15 15; 0 10], area, 2, [2 2; 2 3], 6);
assert(abs(E - (2 * 0.5 + 0.5)) < 1e-15);
assert(max(abs(G - [0.25; 0; -0.125; 0; 0; 0])) < 1e-15);
[E, G] = edgelife(zeros(4, 0), zeros(4, 0), area, 2, [], 3);
assert(E == 0 && isequal(G, zeros(3, 1)));
% b = 0: the value is 1 for a nonzero distance, NaN for zero.
[E, G] = edgelife([0; 2; 1], [0; 5; 1], area, 0, [2 3], 4);
assert(E == 1 && isnan(G(1)));
end

function one_frame_span_counts_twice
% Strictly inside the sequence, one frame draws a start and an end term at
% the same place: the value holds 2 phi and the entry 2 gamma.
[E, G] = edgelife([0; 2; 0], [0; 15; 0], [0 10 0 20], 2, [2 2], 2);
assert(abs(E - 1) < 1e-15 && abs(G(1) - 0.25) < 1e-15 && G(2) == 0);
end

function value_independent_of_nargout
rand('seed', 31); randn('seed', 31); %#ok<RAND>
S = random_scene(30, 10, [0 50 0 30]);
check_value_only(@() edgelife(S.X, S.Y, [0 50 0 30], 4, S.spans, S.L));
end

function gradient_matches_finite_differences
% Positions inside and outside the area, on either axis: the gradient is the
% derivative everywhere except on the ties and lines, which random
% positions miss.
rand('seed', 32); randn('seed', 32); %#ok<RAND>
for trial = 1:10
  S = random_scene(10, 8, [-10 40 -10 30]);
  check_gradient(@(X, Y) edgelife(X, Y, [0 30 0 20], 3, S.spans, S.L), S.X, S.Y, S.index);
end
end

function bad_input
X = [1 2; 3 4; 5 6]; Y = X; A = [0 10 0 20]; spans = [1 2; 2 3];
t = {
  'mttk:edgelife:nargin',        1, {X, Y, A, 2, spans}
  'mttk:edgelife:nargout',       3, {X, Y, A, 2, spans, 8}
  'mttk:edgelife:notRealDouble', 1, {X, Y, single(A), 2, spans, 8}
  'mttk:edgelife:notRealDouble', 1, {X, Y, A, true, spans, 8}
  'mttk:edgelife:badShape',      1, {X, Y, [0 10 0], 2, spans, 8}
  {'mttk:edgelife:badShape', 'TrackingArea is 2-by-2'}, 1, {X, Y, [0 10; 0 20], 2, spans, 8}
  {'mttk:edgelife:badShape', 'TrackingArea is 2-by-3'}, 1, {X, Y, [0 0 7; 10 20 7], 2, spans, 8}
  {'mttk:edgelife:outOfRange', 'xmin = 10 > xmax = 0'}, 1, {X, Y, [10 0 0 20], 2, spans, 8}
  {'mttk:edgelife:outOfRange', 'ymin = 20 > ymax = 0'}, 1, {X, Y, [0 10 20 0], 2, spans, 8}
  {'mttk:edgelife:outOfRange', 'ymin = 1 > ymax = -inf'}, 1, {X, Y, [0 10 1 -Inf 5], 2, spans, 8}
  'mttk:edgelife:badShape',      1, {X, Y(1:2, :), A, 2, spans, 8}
  'mttk:edgelife:badShape',      1, {X, Y, A, 2, spans(:), 8}
  'mttk:edgelife:badSpan',       1, {X, Y, A, 2, [1 2; 2 4], 8}
  'mttk:edgelife:badSpan',       1, {X, Y, A, 2, [1 2; 0.5 3], 8}
  'mttk:edgelife:outOfRange',    2, {X, Y, A, 2, spans, 7}
};
expect_errors(@edgelife, t);
% The area may be a row or column of four or more elements, and a line or
% a point.
E = edgelife(X, Y, A, 2, spans, 8);
assert(isequal(edgelife(X, Y, [A 7 8], 2, spans, 8), E) && isequal(edgelife(X, Y, A', 2, spans, 8), E));
assert(isfinite(edgelife(X, Y, [3 3 4 4], 2, spans, 8)));
end
