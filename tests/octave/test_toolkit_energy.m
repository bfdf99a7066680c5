function cases = test_toolkit_energy
% Tests of trackenergy, trackweights and lbfgsdescent.
cases = {@gradient_matches_central_differences, @units_do_not_change_the_tracks, ...
         @terms_and_weights, @bad_input, @minimiser_reaches_minima, ...
         @minimiser_progress_and_stops, @minimiser_bad_input};
end

function P = scene(seed)
% Ten people in a 20 m by 15 m area over 12 frames, crowded enough that
% the exclusion term matters, a column that is never present, and noisy
% detections with misses and false alarms.
rand('seed', seed); randn('seed', seed); %#ok<RAND>
F = 12; N = 10;
X = zeros(F, N + 1); Y = zeros(F, N + 1);
for i = 1:N
  s = sort(randi(F, 1, 2));
  t = (s(1):s(2))';
  X(t, i) = 2 + 16 * rand + 0.3 * (t - s(1)) * randn;
  Y(t, i) = 2 + 11 * rand + 0.3 * (t - s(1)) * randn;
end
X = X(:, [1:4, N + 1, 5:N]);                   % the empty column in the middle
Y = Y(:, [1:4, N + 1, 5:N]);
DX = X + 0.15 * randn(F, N + 1) .* (X ~= 0);
DY = Y + 0.15 * randn(F, N + 1) .* (X ~= 0);
DX(rand(F, N + 1) < 0.1) = 0;
DX = [DX, 20 * rand(F, 1)]; DY = [DY, 15 * rand(F, 1)];
DY(DX == 0) = 0;
DS = (0.5 + 0.5 * rand(size(DX))) .* (DX ~= 0);
[state, index, spans] = packstate(X + 0.2 * randn(F, N + 1) .* (X ~= 0), Y);
P = struct('state', state, 'index', index, 'spans', spans, 'DX', DX, 'DY', DY, 'DS', DS, ...
           'area', [0 20 0 15]);
end

function varargout = energy(P, state, w)
[varargout{1:nargout}] = trackenergy(state, P.index, P.spans, P.DX, P.DY, P.DS, P.area, w);
end

function gradient_matches_central_differences
for seed = 1:3
  P = scene(seed);
  w = trackweights();
  w.exclusion = 0.5;                           % make every term count
  [~, G] = energy(P, P.state, w);
  for p = 1:numel(P.state)
    h = 1e-6 * max(1, abs(P.state(p)));
    sp = P.state; sp(p) = sp(p) + h;
    sm = P.state; sm(p) = sm(p) - h;
    numeric = (energy(P, sp, w) - energy(P, sm, w)) / (2 * h);
    assert(abs(numeric - G(p)) <= 1e-5 * max(1, abs(G(p))), ...
           'seed %d, entry %d: analytic %.10g, numeric %.10g', seed, p, G(p), numeric);
  end
end
end

function units_do_not_change_the_tracks
% The same scene in centimetres or in pixels, with trackweights scaled to
% the unit, has the same energy, and its gradient is the metre gradient
% divided by the scale: the minimiser then takes the same path.
P = scene(4);
[E, G] = energy(P, P.state, trackweights());
for k = [100 37.5]
  Q = P;
  Q.state = k * P.state; Q.DX = k * P.DX; Q.DY = k * P.DY; Q.area = k * P.area;
  [Ek, Gk] = energy(Q, Q.state, trackweights(k));
  assert(abs(Ek - E) <= 1e-10 * abs(E), 'scale %g: E %.12g, in metres %.12g', k, Ek, E);
  assert(max(abs(k * Gk - G)) <= 1e-10 * max(abs(G)), 'scale %g: gradient differs', k);
end
end

function terms_and_weights
P = scene(5);
w = trackweights();
w.trackCost = 0.75;
[E, G, terms] = energy(P, P.state, w);
parts = struct2cell(terms);
assert(abs(E - sum([parts{:}])) <= 1e-12 * abs(E), 'terms do not sum to E');
assert(all([parts{:}] ~= 0), 'a term is missing');
assert(terms.tracks == 0.75 * nnz(P.spans(:, 2) >= P.spans(:, 1)), 'track cost %g', terms.tracks);
assert(energy(P, P.state, w) == E, 'E depends on whether G is asked for');
% A partial struct takes the defaults for the rest.
[E2, G2] = energy(P, P.state, struct('dynamic', w.dynamic, 'trackCost', w.trackCost));
assert(E2 == E && isequal(G2, G));
% A term with weight 0 is out of E and G; the others stay as they were.
names = {'dynamic', 'exclusion', 'persistence', 'trackCost'};
terms.trackCost = terms.tracks;
for k = 1:4
  v = w;
  v.(names{k}) = 0;
  [E0, ~, t0] = energy(P, P.state, v);
  t0.trackCost = t0.tracks;
  assert(t0.(names{k}) == 0 && abs(E0 - (E - terms.(names{k}))) <= 1e-12 * abs(E), ...
         'weight %s = 0', names{k});
end
% Scaling one weight scales its term.
v = w; v.exclusion = 3 * w.exclusion;
[~, ~, t3] = energy(P, P.state, v);
assert(abs(t3.exclusion - 3 * terms.exclusion) <= 1e-12 * abs(t3.exclusion));
end

function bad_input
P = scene(6);
% {weights}
t = {
  struct('dynamc', 1)
  struct('dynamic', [1 2])
  struct('dynamic', NaN)
  struct('exclusion', 'big')
  struct('callback', {{true}})
  {0.5, 0.3}
  struct('callback', 0.5)        % evidencefit would cut it to 0: callback off unasked
  struct('callback', -1)
  setfield(trackweights(), 'callback', 0.5)   % the complete struct takes a shorter path
};
for r = 1:size(t, 1)
  expect_error('mttk:trackenergy:badWeights', 1, @trackenergy, P.state, P.index, P.spans, P.DX, ...
               P.DY, P.DS, P.area, t{r});
end
% A span that is NaN is not an empty span to be left out: the terms refuse it.
spans = P.spans;
spans(end, :) = NaN;
expect_error('mttk:evidencefit:badSpan', 1, @trackenergy, P.state, P.index, spans, P.DX, P.DY, ...
             P.DS, P.area, struct());
expect_error('mttk:trackenergy:nargin', 1, @trackenergy, P.state, P.index, P.spans);
% SPANS must give a row to every column of INDEX: fewer rows would drop targets.
expect_error('mttk:trackenergy:badShape', 1, @trackenergy, P.state, P.index, P.spans(1:end-1, :), ...
             P.DX, P.DY, P.DS, P.area, trackweights());
% An argument of more than two dimensions would be read as a matrix of
% its trailing dimensions run together.
nd = @(a) cat(3, a, a);
args = {P.state, P.index, P.spans, P.DX, P.DY, P.DS, P.area, trackweights()};
for k = 1:7
  bad = args;
  bad{k} = nd(bad{k});
  if k == 3
    bad{3} = reshape(P.spans, [size(P.spans, 1), 1, 2]);   % N-by-1-by-2
  end
  expect_error('mttk:trackenergy:badShape', 1, @trackenergy, bad{:});
end
% Units whose scaled weights are not finite numbers > 0, and arguments
% that are not numbers at all: each error names what it got.
t = {0, [1 2], 'a', {1}, 1e-200, 1e200, NaN, -Inf};
for r = 1:numel(t)
  expect_error('mttk:trackweights:outOfRange', 1, @trackweights, t{r});
end
end

function minimiser_reaches_minima
% Rosenbrock's valley, a weighted quadratic over a matrix (whose shape the
% result keeps), and a function that is Inf below 0.5 with its minimum on
% the other side of that wall.
rosen = @(v) deal((1 - v(1))^2 + 100 * (v(2) - v(1)^2)^2, ...
                  [-2 * (1 - v(1)) - 400 * v(1) * (v(2) - v(1)^2); 200 * (v(2) - v(1)^2)]);
[v, f, info] = lbfgsdescent(rosen, [-1.2; 1], struct('GradientTolerance', 1e-8, ...
                                                     'FunctionTolerance', 0));
assert(max(abs(v - 1)) < 1e-5 && f < 1e-10, 'Rosenbrock: %s, %s', mat2str(v'), info.stop);
A = [1 -2; 3 4; -5 6]; W = [1 10; 100 1; 0.1 3];
quad = @(x) deal(sum(sum(W .* (x - A) .^ 2)), 2 * W .* (x - A));
x = lbfgsdescent(quad, zeros(3, 2), struct('GradientTolerance', 1e-10, 'FunctionTolerance', 0));
assert(isequal(size(x), [3 2]) && max(abs(x(:) - A(:))) < 1e-8, 'quadratic: %s', mat2str(x));
wall = @(x) deal((x - 3)^2 + 1 / (x >= 0.5) - 1, 2 * (x - 3));   % Inf below 0.5
[x, f] = lbfgsdescent(wall, 40);
assert(abs(x - 3) < 1e-6 && isfinite(f), 'wall: x %g', x);
end

function minimiser_progress_and_stops
value = @(x) sum((x - [1; 2; 3]) .^ 2 .* [1; 50; 0.02]);
quad = @(x) deal(value(x), 2 * (x - [1; 2; 3]) .* [1; 50; 0.02]);
% A handle sees every iteration, in order, with the current point.
show = @(p) fprintf('%d %.17g %.17g\n', p.iteration, p.f, value(p.x));
printed = evalc('[~, f, info] = lbfgsdescent(quad, zeros(3, 1), struct(''Display'', show, ''MaxIterations'', 4));');
rows = reshape(sscanf(printed, '%g'), 3, [])';
assert(isequal(rows(:, 1), (1:4)') && info.iterations == 4 && strcmp(info.stop, 'iterations'), ...
       'handle called for iterations %s', mat2str(rows(:, 1)'));
assert(isequal(rows(:, 2), rows(:, 3)) && all(diff(rows(:, 2)) < 0) && rows(end, 2) == f, ...
       'handle values %s', mat2str(rows(:, 2)'));
printed = evalc('[x, f, info] = lbfgsdescent(quad, zeros(3, 1), struct(''Display'', ''iter''));');
lines = regexp(strtrim(printed), '\n', 'split');
assert(numel(lines) == info.iterations + 1, 'progress: %d lines for %d iterations', ...
       numel(lines), info.iterations);
values = cellfun(@(l) sscanf(l, '%*d %g', 1), lines(2:end));
assert(all(diff(values) <= 0) && abs(values(end) - f) <= 1e-6 * max(1, abs(f)), ...
       'printed values do not descend to f');
assert(any(strcmp(info.stop, {'gradient', 'function'})), 'stopped by %s', info.stop);
% No iterations: the start comes back as it is.
x0 = [4; 5; 6];
[x, f, info] = lbfgsdescent(quad, x0, struct('MaxIterations', 0));
assert(isequal(x, x0) && f == value(x0) && info.iterations == 0);
% A start at a minimum stops at once.
[~, ~, info] = lbfgsdescent(quad, [1; 2; 3]);
assert(info.iterations == 0 && strcmp(info.stop, 'gradient'));
end

function minimiser_bad_input
quad = @(x) deal(sum(x .^ 2), 2 * x);
% {id, fun, x0, opts}
t = {
  'mttk:lbfgsdescent:badOption', quad, 1, struct('MaxIter', 3)
  'mttk:lbfgsdescent:badOption', quad, 1, struct('MaxIterations', 2.5)
  'mttk:lbfgsdescent:badOption', quad, 1, struct('Memory', -1)
  'mttk:lbfgsdescent:badOption', quad, 1, struct('Display', 'final')
  'mttk:lbfgsdescent:badOption', quad, 1, 'iter'
  'mttk:lbfgsdescent:badOption', 'quad', 1, struct()
  'mttk:lbfgsdescent:badResult', @(x) deal(sum(x .^ 2), [1; 2]), [1; 2; 3], struct()
  'mttk:lbfgsdescent:badResult', @(x) deal(x, x), [1; 2], struct()
  'mttk:lbfgsdescent:badResult', @(x) deal(Inf, x), [1; 2], struct()
  'mttk:lbfgsdescent:badResult', @(x) sum(x .^ 2), [1; 2], struct()          % value alone
  'mttk:lbfgsdescent:badResult', @(x) deal(sum(x .^ 2), [NaN; 0]), [1; 0], struct()
  'mttk:lbfgsdescent:badResult', @(x) deal(sum(x .^ 2), [Inf; 2]), [1; 1], struct()
  'mttk:lbfgsdescent:badResult', @(x) deal(sum(x .^ 2), 'ab'), [1; 2], struct()
  'mttk:lbfgsdescent:badResult', @(x) deal(sum(x .^ 2), {1, 2}), [1; 2], struct()
  'mttk:lbfgsdescent:badResult', @(x) deal(sum(x .^ 2), [1i; 2]), [1; 2], struct()
  'my:own', @(x) error('my:own', 'FUN failed'), [1; 2], struct()              % FUN's error stays its own
};
for r = 1:size(t, 1)
  expect_error(t{r, 1}, 1, @lbfgsdescent, t{r, 2:4});
end
expect_error('mttk:lbfgsdescent:nargin', 1, @lbfgsdescent, quad);
end
