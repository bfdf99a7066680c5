function cases = test_evidencefit
% Tests of the evidencefit plug-in (detection term); the shipped occlusion
% model has test_occlusion.
cases = {@default_mode_matches_closed_form, @default_mode_arrays_and_edge_cases, ...
         @value_independent_of_nargout, @gradient_matches_finite_differences, ...
         @callback_results_are_handed_back, @callback_with_default_arrays, ...
         @callback_errors_and_malformed_results, @nested_failures_keep_the_innermost_reason, ...
         @endless_recursion_reports_the_limit, ...
         @callback_arguments_and_results_are_values, @params_reach_the_model, @bad_input};
end

function T = scene(seed)
% Targets on random spans, 12 detection slots a frame, some empty.
rand('seed', seed); randn('seed', seed); %#ok<RAND>
S = random_scene(20, 5, [0 30 0 30]);
T = S;
T.DX = 30 * rand(22, 12); T.DY = 30 * rand(22, 12); T.DS = rand(22, 12);
T.DX(rand(22, 12) < 0.3) = 0;
end

function [E, G] = closed_form(X, Y, DX, DY, DS, s, lambda, spans, A1, A3, A4)
% The detection term written out, target by target and frame by frame.
E = 0; G = [];
for i = 1:size(X, 2)
  for t = fix(spans(i, 1)):fix(spans(i, 2))
    k = find(DX(t, :) ~= 0);
    dx = DX(t, k) - X(t, i); dy = DY(t, k) - Y(t, i); w = DS(t, k);
    W = dx .^ 2 + dy .^ 2 + s ^ 2;
    E = E + (lambda * A1(t, i) - sum(w * s ^ 2 ./ W));
    G = [G; lambda * A3(t, i) - sum(2 * s ^ 2 * w .* dx ./ W .^ 2); ...
            lambda * A4(t, i) - sum(2 * s ^ 2 * w .* dy ./ W .^ 2)]; %#ok<AGROW>
  end
end
end

function default_mode_matches_closed_form
for seed = 1:5
  T = scene(seed);
  [E, G] = evidencefit(T.X, T.Y, T.DX, T.DY, T.DS, 2, 0.7, T.spans, T.L, 0);
  on = ones(size(T.X)); off = zeros(size(T.X));
  [Ec, Gc] = closed_form(T.X, T.Y, T.DX, T.DY, T.DS, 2, 0.7, T.spans, on, off, off);
  assert(abs(E - Ec) <= 1e-12 * max(1, abs(Ec)), 'seed %d: value', seed);
  assert(max(abs(G - Gc)) <= 1e-12 * max(1, max(abs(Gc))), 'seed %d: gradient', seed);
  % s and -s give the same bits; 0.5 is default mode.
  [E2, G2] = evidencefit(T.X, T.Y, T.DX, T.DY, T.DS, -2, 0.7, T.spans, T.L, 0.5);
  assert(isequal(E, E2) && isequal(G, G2));
end
end

function default_mode_arrays_and_edge_cases
% No present detection: E is lambda times the frames over all spans; a
% target with last < first takes no positions and no frames.
X = [1 0 4; 2 0 5; 3 0 0]; Y = X;
DX = zeros(3, 2); DY = ones(3, 2); DS = ones(3, 2);
spans = [1 3; 4 2; 1.9 2.2];
[E, G, A1, A2, A3, A4, A5, A6] = evidencefit(X, Y, DX, DY, DS, 1, 0.5, spans, 10, 0);
assert(E == 0.5 * 5 && isequal(G, zeros(10, 1)));
assert(isequal(A1, ones(3)) && isequal(A2, ones(3)) && isequal(A3, zeros(3)) && ...
       isequal(A4, zeros(3)) && isequal(A5, zeros(3, 3, 3)) && isequal(A6, zeros(3, 3, 3)));
% A detection on the target contributes -w and no gradient; a score of 0
% contributes nothing; DX = 0 hides DY and DS; NaN in DX is present.
[E, G] = evidencefit(2, 3, [2 0 7], [3 9 1], [0.25 5 0], 1, 0, [1 1], 2, 0);
assert(E == -0.25 && isequal(G, [0; 0]));
assert(isnan(evidencefit(2, 3, NaN, 1, 1, 1, 0, [1 1], 2, 0)));
% N = 0: empty F-row results.
[E, G, A1, ~, ~, ~, A5] = evidencefit(zeros(4, 0), zeros(4, 0), DX, DY, DS, 1, 1, ...
                                      zeros(0, 2), 3, 0);
assert(E == 0 && isequal(G, zeros(3, 1)) && isequal(size(A1), [4 0]) && ...
       isequal(size(A5), [4 0 0]));
% lambda = Inf reaches the gradient through lambda * 0 as NaN, as the
% default arrays say.
[E, G] = evidencefit(1, 1, 0, 0, 0, 1, Inf, [1 1], 2, 0);
assert(E == Inf && all(isnan(G)));
end

function value_independent_of_nargout
T = scene(7);
args = {T.X, T.Y, T.DX, T.DY, T.DS, 1.5, 0.3, T.spans, T.L, 0};
E1 = evidencefit(args{:});
[E8, ~, ~, ~, ~, ~, ~, ~] = evidencefit(args{:});
assert(isequal(typecast(E1, 'uint64'), typecast(E8, 'uint64')));
check_value_only(@() evidencefit(args{:}));
end

function gradient_matches_finite_differences
for seed = 8:10
  T = scene(seed);
  check_gradient(@(X, Y) evidencefit(X, Y, T.DX, T.DY, T.DS, 1.5, 0.3, T.spans, T.L, 0), ...
                 T.X, T.Y, T.index);
end
end

function restore = use_stub()
% Puts the stand-in callback first on the path until RESTORE is cleared.
stub = fullfile(fileparts(mfilename('fullpath')), 'stub');
addpath(stub);
restore = onCleanup(@() rmpath(stub));
end

function set_stub(fn)
% Makes the stand-in callback answer with FN(X, Y).
global OCCLUSION_STUB
OCCLUSION_STUB = fn;
end

function callback_results_are_handed_back
T = scene(11);
[F, N] = size(T.X);
A1 = rand(F, N); A3 = randn(F, N); A4 = randn(F, N);
r2 = 'any text'; r5 = {1, 'two'}; r6 = int8([1 -2 3]);
restore = use_stub(); %#ok<NASGU>
set_stub(@(X, Y) deal(A1, r2, A3, A4, r5, r6));
[E, G, o1, o2, o3, o4, o5, o6] = evidencefit(T.X, T.Y, T.DX, T.DY, T.DS, 2, 0.7, T.spans, T.L, -1);
assert(isequal(o1, A1) && isequal(o2, r2) && isequal(o3, A3) && isequal(o4, A4) && ...
       isequal(o5, r5) && isequal(o6, r6) && strcmp(class(o6), 'int8'));
[Ec, Gc] = closed_form(T.X, T.Y, T.DX, T.DY, T.DS, 2, 0.7, T.spans, A1, A3, A4);
assert(abs(E - Ec) <= 1e-12 * max(1, abs(Ec)));
assert(max(abs(G - Gc)) <= 1e-12 * max(1, max(abs(Gc))));
% The callback sees X and Y as they are.
set_stub(@(X, Y) deal(X + Y, 0, X, Y, 0, 0));
[~, ~, o1, ~, o3, o4] = evidencefit(T.X, T.Y, T.DX, T.DY, T.DS, 2, 0.7, T.spans, T.L, 1);
assert(isequal(o1, T.X + T.Y) && isequal(o3, T.X) && isequal(o4, T.Y));
end

function callback_with_default_arrays
T = scene(12);
[F, N] = size(T.X);
restore = use_stub(); %#ok<NASGU>
set_stub(@(X, Y) deal(ones(F, N), 7, zeros(F, N), zeros(F, N), 8, 9));
[E1, G1] = evidencefit(T.X, T.Y, T.DX, T.DY, T.DS, 2, 0.7, T.spans, T.L, 1);
[E0, G0] = evidencefit(T.X, T.Y, T.DX, T.DY, T.DS, 2, 0.7, T.spans, T.L, 0);
assert(isequal(E1, E0) && isequal(G1, G0));
end

function callback_errors_and_malformed_results
T = scene(13);
[F, N] = size(T.X);
args = {T.X, T.Y, T.DX, T.DY, T.DS, 2, 0.7, T.spans, T.L, 1};
ok = ones(F, N);
restore = use_stub(); %#ok<NASGU>
% {what result 1, 3 or 4 is}
bad = {ones(1, 1), int32(ok), complex(ok, 1), ok(1:end-1), sparse(ok), 'text', {ok}, ...
       struct('mttk_callback_error', {}), struct('mttk_callback_error', 5)};
for b = 1:numel(bad)
  for slot = [1 3 4]
    r = {ok, 0, ok, ok, 0, 0};
    r{slot} = bad{b};
    set_stub(r);
    expect_error({'mttk:evidencefit:badOcclusion', sprintf('result %d is', slot)}, 2, ...
                 @evidencefit, args{:});
  end
end
% {results, id and message fragment}: what the callback gives back is never
% taken for its failure, and a failure says why.
marker = struct('mttk_callback_error', struct('message', 'x', 'identifier', 'y'));
t = {
  {int32(ok), 0, ok, ok, 0, 0}, 'badOcclusion', sprintf('result 1 is %dx%d int32', F, N)
  {struct('mttk_callback_error', {}), 0, ok, ok, 0, 0}, 'badOcclusion', 'result 1 is 0x0 struct'
  {marker, 0, ok, ok, 0, 0}, 'badOcclusion', 'result 1 is 1x1 struct'
  {'mttk_callback_failed_0_0', 0, ok, ok, 0, 0}, 'badOcclusion', 'result 1 is 1x24 char'
  {ok, 0, ok}, 'callbackFailed', 'computeOcclusions2 returned fewer than six results'
  {}, 'callbackFailed', 'computeOcclusions2 returned fewer than six results'
  @(X, Y) error('user:occ', 'no camera model'), 'callbackFailed', ...
      'computeOcclusions2 failed: no camera model (user:occ)'
  @(X, Y) deal(ok, ok), 'callbackFailed', 'computeOcclusions2 failed: deal: '
  @(X, Y) error('no identifier'), 'callbackFailed', 'computeOcclusions2 failed: no identifier'
  @(X, Y) error('user:long', ['start ' repmat('x', 1, 5000) ' end']), 'callbackFailed', ...
      'computeOcclusions2 failed: start xxx'
  @(X, Y) error('user:long', ['start ' repmat('x', 1, 5000) ' end']), 'callbackFailed', ...
      'xxx ... xxx'
  @(X, Y) error('user:long', ['start ' repmat('x', 1, 5000) ' end']), 'callbackFailed', ...
      'xxx end (user:long)'
};
for r = 1:size(t, 1)
  set_stub(t{r, 1});
  try
    expect_error({['mttk:evidencefit:' t{r, 2}], t{r, 3}}, 1, @evidencefit, args{:});
  catch err
    error('row %d: %s', r, err.message);
  end
end
% A callback may legitimately return a struct with the field that an error
% handler might use; it comes back as it is.
legit = struct('mttk_callback_error', 5);
set_stub({ok, legit, ok, ok, legit, struct('mttk_callback_error', {})});
[~, ~, ~, o2, ~, ~, o5, o6] = evidencefit(args{:});
assert(isequal(o2, legit) && isequal(o5, legit) && isequal(size(o6), [0 0]) && isstruct(o6));
% Octave is still here, and the plug-in still works.
clear restore
assert(isfinite(evidencefit(T.X, T.Y, T.DX, T.DY, T.DS, 2, 0.7, T.spans, T.L, 0)));
end

function varargout = nested_occlusions(X, Y)
% An occlusion model that calls evidencefit in callback mode, which calls it
% again, until the innermost level fails.
global NESTING
NESTING = NESTING - 1;
if NESTING == 0
  error('user:deep', 'the innermost reason, %send', repmat('long ', 1, 100));
end
evidencefit(X, Y, 0, 0, 0, 1, 1, [1 1], 2, 1);
varargout = {};
end

function nested_failures_keep_the_innermost_reason
global NESTING
restore = use_stub(); %#ok<NASGU>
set_stub(@nested_occlusions);
for depth = [1 2 12]
  for fragment = {'computeOcclusions2 failed: the innermost reason, long long', ...
                  'long end (user:deep)'}
    NESTING = depth;
    try
      expect_error({'mttk:evidencefit:callbackFailed', fragment{1}}, ...
                   1, @evidencefit, 1, 1, 0, 0, 0, 1, 1, [1 1], 2, 1);
    catch err
      error('depth %d: %s', depth, err.message);
    end
  end
end
end

function varargout = endless_occlusions(X, Y)
% An occlusion model that calls evidencefit in callback mode, and so itself,
% without end.
varargout = cell(1, 6);
[~, ~, varargout{:}] = evidencefit(X, Y, 0, 0, 0, 1, 1, [1 1], 2, 1);
end

function endless_recursion_reports_the_limit
% The host's recursion limit strikes somewhere in the chain of calls that
% each level adds; wherever it strikes, the error is the model's own, not
% a count of its results. The caller's last error survives a call back.
restore = use_stub(); %#ok<NASGU>
set_stub(@endless_occlusions);
limit = max_recursion_depth();
back = onCleanup(@() max_recursion_depth(limit));
for depth = 40:49
  max_recursion_depth(depth);
  try
    expect_error({'mttk:evidencefit:callbackFailed', ...
                  'computeOcclusions2 failed: max_recursion_depth exceeded'}, ...
                 1, @evidencefit, 1, 1, 0, 0, 0, 1, 1, [1 1], 2, 1);
  catch err
    error('limit %d: %s', depth, err.message);
  end
end
clear back
set_stub(@(X, Y) caught_inside(X));
lasterr('the caller''s', 'caller:own');
evidencefit(1, 1, 0, 0, 0, 1, 1, [1 1], 2, 1);
[message, id] = lasterr();
assert(strcmp(message, 'the caller''s') && strcmp(id, 'caller:own'));
end

function varargout = caught_inside(X)
% A model that raises and catches an error of its own on the way.
try
  error('model:inner', 'caught inside');
catch
end
varargout = {ones(size(X)), 0, zeros(size(X)), zeros(size(X)), 0, 0};
end

function callback_arguments_and_results_are_values
% The callback may change its arguments without the caller's changing, and
% the arrays handed back are the caller's own, whatever either side does to
% them afterwards.
global KEPT
T = scene(15);
[F, N] = size(T.X);
KEPT = rand(F, N);
kept = KEPT;
restore = use_stub(); %#ok<NASGU>
set_stub(@changing_occlusions);
X = T.X; Y = T.Y; X0 = unshared_copy(X); Y0 = unshared_copy(Y);
[E, G, o1, o2, o3, o4, o5, o6] = evidencefit(X, Y, T.DX, T.DY, T.DS, 2, 0.7, T.spans, T.L, 1);
assert(isequal(X, X0) && isequal(Y, Y0));
Xc = X0; Xc(1) = -7; Yc = zeros(F, N);
assert(isequal(o1, KEPT) && isequal(o2, Xc) && isequal(o3, Yc) && isequal(o4, Yc) && ...
       isequal(o5, X0) && isequal(o6, KEPT));
[Ec, Gc] = closed_form(T.X, T.Y, T.DX, T.DY, T.DS, 2, 0.7, T.spans, KEPT, Yc, Yc);
assert(abs(E - Ec) <= 1e-12 * max(1, abs(Ec)) && max(abs(G - Gc)) <= 1e-12 * max(1, max(abs(Gc))));
o1(1) = 99; o6(:) = 0;
assert(isequal(KEPT, kept));
KEPT(2) = 5;
assert(o1(2) == kept(2) && isequal(o2, Xc));
end

function [a, b, c, d, e, f] = changing_occlusions(X, Y)
% Changes its arguments, and returns the global KEPT twice.
global KEPT
X0 = X;
X(1) = -7; Y(:) = 0;
a = KEPT; b = X; c = Y; d = Y; e = X0; f = KEPT;
end

function params_reach_the_model
% The 11th argument, whatever it is, reaches the model as its third; without
% it the model is called with two, so a two-argument model keeps working.
T = scene(16);
[F, N] = size(T.X);
args = {T.X, T.Y, T.DX, T.DY, T.DS, 2, 0.7, T.spans, T.L, 1};
ok = ones(F, N);
restore = use_stub(); %#ok<NASGU>
set_stub(@(varargin) deal(ok, varargin, ok, ok, 0, 0));
for p = {struct('sigma', 12, 'tau', 9), [12 9 0.5], 'pixels', {}, []}
  [~, ~, ~, seen] = evidencefit(args{:}, p{1});
  assert(numel(seen) == 3 && isequal(seen{1}, T.X) && isequal(seen{2}, T.Y) && ...
         isequal(seen{3}, p{1}) && strcmp(class(seen{3}), class(p{1})));
end
[~, ~, ~, seen] = evidencefit(args{:});
assert(numel(seen) == 2);
set_stub(@(X, Y) deal(ok, 0, ok, ok, 0, 0));
assert(isfinite(evidencefit(args{:})));
expect_error({'mttk:evidencefit:callbackFailed', 'computeOcclusions2 failed: '}, 1, ...
             @evidencefit, args{:}, 5);
clear restore
% The shipped model takes its scale from it: a scene in pixels (100 times
% metres) with the scale of pixels gives what metres give with the default.
here = fileparts(mfilename('fullpath'));
examples = fullfile(fileparts(fileparts(here)), 'examples');
addpath(examples);
back = onCleanup(@() rmpath(examples));
T = scene(17);
T.X = T.X / 15; T.Y = T.Y / 15;   % people 0.1 to 2 m apart
px = struct('sigma', 40, 'tau', 30);
[E1, G1, V1, ~, Ax1, Ay1] = evidencefit(T.X, T.Y, T.DX, T.DY, T.DS, 2, 0.7, T.spans, T.L, 1);
[E2, G2, V2, ~, Ax2, Ay2] = evidencefit(100 * T.X, 100 * T.Y, 100 * T.DX, 100 * T.DY, T.DS, ...
                                        200, 0.7, T.spans, T.L, 1, px);
assert(any(V1(:) < 0.9) && max(abs(V1(:) - V2(:))) <= 1e-12);
assert(max(abs(Ax1(:) - 100 * Ax2(:))) <= 1e-9 && max(abs(Ay1(:) - 100 * Ay2(:))) <= 1e-9);
assert(abs(E1 - E2) <= 1e-12 * abs(E1) && max(abs(G1 - 100 * G2)) <= 1e-9 * max(abs(G1)));
% The same as a vector; the default scale on pixels sees other visibilities.
[E3, G3] = evidencefit(100 * T.X, 100 * T.Y, 100 * T.DX, 100 * T.DY, T.DS, ...
                       200, 0.7, T.spans, T.L, 1, [40 30 0.9]);
assert(isequal(E3, E2) && isequal(G3, G2));
[~, ~, V4] = evidencefit(100 * T.X, 100 * T.Y, 100 * T.DX, 100 * T.DY, T.DS, ...
                         200, 0.7, T.spans, T.L, 1);
assert(max(abs(V4(:) - V2(:))) > 0.1);
end

function bad_input
X = [1 2; 3 4]; Y = X; D = [1 0; 2 3]; spans = [1 2; 2 2];
t = {
  'mttk:evidencefit:nargin',        1, {X, Y, D, D, D, 1, 1, spans, 6}
  'mttk:evidencefit:nargout',       9, {X, Y, D, D, D, 1, 1, spans, 6, 0}
  'mttk:evidencefit:notRealDouble', 1, {X, Y, single(D), D, D, 1, 1, spans, 6, 0}
  'mttk:evidencefit:notRealDouble', 1, {X, Y, D, D, D, 1, 1, spans, 6, 'no'}
  'mttk:evidencefit:badShape',      1, {X, Y, D, D(1:3), D, 1, 1, spans, 6, 0}
  'mttk:evidencefit:badShape',      1, {X, Y, D, D, D(1), 1, 1, spans, 6, 0}
  'mttk:evidencefit:badShape',      1, {X, Y, D, D, D, [], 1, spans, 6, 0}
  'mttk:evidencefit:badShape',      1, {X, Y, D, D, D, 1, 1, spans(1, :), 6, 0}
  'mttk:evidencefit:badSpan',       1, {X, Y, D, D, D, 1, 1, [0 2; 2 2], 6, 0}
  'mttk:evidencefit:badSpan',       1, {X, Y, D, D, D, 1, 1, [1 3; 2 2], 6, 0}
  'mttk:evidencefit:badSpan',       1, {X, Y, D(1, :), D, D, 1, 1, spans, 6, 0}
  'mttk:evidencefit:badSpan',       1, {X, Y, D, D, D, 1, 1, [1 2; NaN 2], 6, 0}
  'mttk:evidencefit:outOfRange',    2, {X, Y, D, D, D, 1, 1, spans, 5, 0}
  'mttk:evidencefit:notFinite',     1, {X, Y, D, D, D, 1, 1, spans, 6, NaN}
};
expect_errors(@evidencefit, t);
% Only a gradient needs a length that covers the spans.
assert(evidencefit(X, Y, D, D, D, 1, 1, spans, 0, 0) == evidencefit(X, Y, D, D, D, 1, 1, spans, 6, 0));
% A span with last < first needs no frames, wherever it lies.
[E, G] = evidencefit(X, Y, D, D, D, 1, 1, [1 2; -5 -9], 4, 0);
assert(isfinite(E) && numel(G) == 4);
end
