function cases = test_occlusion
% Tests of the shipped occlusion model, computeOcclusions2, and the
% occlusionmodel plug-in that does its work: the gradient that evidencefit
% builds from it, its derivatives, its agreement with the plain
% frame-by-frame model occlusion_reference, and bad input.
cases = {@evidencefit_gradient_is_exact, @derivatives_match_differences, ...
         @matches_reference, @visibility_rules, @large_results_are_the_callers, @bad_input};
end

function T = crowd(seed, F, N, side)
% N people walking over F frames inside a SIDE-metre square, so that many
% stand within a footprint of each other, each on one span of frames.
rand('seed', seed); randn('seed', seed); %#ok<RAND>
T = random_scene(F, N, [0.5 0.5 + side 0 side]);
T.X(T.X ~= 0) = 0.5 + mod(T.X(T.X ~= 0) - 0.5, side);   % fold walks back in
T.Y(T.X ~= 0) = mod(T.Y(T.X ~= 0), side);
T.state(1:2:end) = T.X(T.index ~= 0);
T.state(2:2:end) = T.Y(T.index ~= 0);
end

function evidencefit_gradient_is_exact
% Central differences of evidencefit's own value in callback mode, with the
% occlusion penalty alone and with detections as well. The step size of
% check_gradient keeps the truncation error near 1e-10.
% {seed, frames, people, side in metres, lambda, detections a frame}
t = {
  1, 6, 6, 1.5, 1,   0
  2, 5, 8, 2.5, 3,   0
  3, 8, 5, 1.0, 0.5, 6
  4, 4, 10, 3,  2,   12
};
for c = 1:size(t, 1)
  [seed, F, N, side, lambda, K] = t{c, :};
  T = crowd(seed, F, N, side);
  DX = side * rand(F, K) + 0.5; DY = side * rand(F, K); DS = rand(F, K);
  if K == 0
    DX = zeros(F, 1); DY = DX; DS = DX;
  end
  energy = @(X, Y) evidencefit(X, Y, DX, DY, DS, 0.5, lambda, T.spans, T.L, 1);
  check_gradient(energy, T.X, T.Y, T.index, 1e-5);
end
end

function derivatives_match_differences
% Results 3 to 6 against central differences of V, target by target:
% result 3 (4) is the derivative of the frame's total visibility in x (y),
% result 5 (6) that of the target's own visibility.
T = crowd(5, 4, 7, 1.2);
X = T.X; Y = T.Y;
[~, ~, dEdx, dEdy, dVdx, dVdy] = computeOcclusions2(X, Y);
h = 1e-6;
for e = find(X ~= 0)'
  t = mod(e - 1, size(X, 1)) + 1;
  on = X(t, :) ~= 0;
  Xp = X; Xp(e) = X(e) + h; Xm = X; Xm(e) = X(e) - h;
  Yp = Y; Yp(e) = Y(e) + h; Ym = Y; Ym(e) = Y(e) - h;
  Vxp = computeOcclusions2(Xp, Y); Vxm = computeOcclusions2(Xm, Y);
  Vyp = computeOcclusions2(X, Yp); Vym = computeOcclusions2(X, Ym);
  want = [sum(Vxp(t, on) - Vxm(t, on)), sum(Vyp(t, on) - Vym(t, on)), ...
          Vxp(e) - Vxm(e), Vyp(e) - Vym(e)] / (2 * h);
  got = [dEdx(e), dEdy(e), dVdx(e), dVdy(e)];
  assert(all(abs(got - want) <= 1e-7), 'element %d: %s against %s', e, ...
         mat2str(got, 6), mat2str(want, 6));
end
% Absent targets move nothing.
assert(all(dEdx(X == 0) == 0 & dVdy(X == 0) == 0));
end

function matches_reference
% The plug-in (through computeOcclusions2) and the plain model agree on all
% six results. {seed, frames, people, side in metres, sigma, tau, strength}
t = {
  6,  10, 12, 2,   0.4, 0.3,  0.9
  7,  6,  30, 4,   0.4, 0.3,  0.9
  8,  5,  9,  0.3, 0.4, 0.3,  0.9    % everybody within a footprint
  9,  6,  8,  40,  0.4, 0.3,  0.9    % mostly beyond the cut-off
  10, 4,  10, 3,   1.5, 0.05, 0.99
  11, 4,  6,  2,   0.4, 0.3,  0
  12, 3,  1,  2,   0.4, 0.3,  0.9
};
for c = 1:size(t, 1)
  [seed, F, N, side, sigma, tau, strength] = t{c, :};
  T = crowd(seed, F, N, side);
  compare(T.X, T.Y, [sigma, tau, strength], sprintf('case %d', c));
end
% People on one spot hide each other equally: the lowest target index is
% the occluder. A frame with nobody and one with one person; no targets,
% no frames.
X = [1 0.5 1.5 1 1; 0 0 0 0 0; 0 2 0 0 0]; Y = [0 1 1 0 0; 0 0 0 0 0; 0 1 0 0 0];
[~, occ] = compare(X, Y, [0.4 0.3 0.9], 'ties');
assert(isequal(occ(1, [1 4 5]), [4 1 1]) && isequal(occ(2:3, :), zeros(2, 5)));
compare(zeros(3, 0), zeros(3, 0), [0.4 0.3 0.9], 'no targets');
compare(zeros(0, 4), zeros(0, 4), [0.4 0.3 0.9], 'no frames');
% A footprint so narrow that 1 / (2 sigma^2) overflows, while sigma^2 itself
% is still a positive double, with people on its scale.
compare(1e-160 * [1 1.5 3; 2 1 0], [0 1 2; 1 0 0], [1e-160 0.3 0.9], 'narrow footprint');
end

function [V, occ] = compare(X, Y, params, label)
r = cell(1, 6); q = cell(1, 6);
opts = struct('sigma', params(1), 'tau', params(2), 'strength', params(3));
[r{:}] = computeOcclusions2(X, Y, opts);
[q{:}] = occlusion_reference(X, Y, params(1), params(2), params(3));
assert(all(cellfun(@(a) isequal(size(a), size(X)) && isa(a, 'double'), r)), label);
for k = [1 3:6]
  err = abs(r{k} - q{k});
  assert(all(err(:) <= 1e-12 * max(1, abs(q{k}(:)))), '%s: result %d off by %g', ...
         label, k, max(err(:)));
end
assert(isequal(r{2}, q{2}), '%s: occluders differ', label);
V = r{1}; occ = r{2};
end

function visibility_rules
% One person straight behind another is mostly hidden, the front one not.
[V, occ] = computeOcclusions2([1 1], [2 5]);
assert(V(1) < 0.15 && V(2) > 0.99 && isequal(occ, [2 0]));
% Beyond the cut-off nobody hides anybody: V is exactly 1.
[V, occ, dEdx] = computeOcclusions2([1 5], [2 5]);
assert(isequal(V, [1 1]) && isequal(occ, [0 0]) && all(abs(dEdx) < 1e-15));
% An absent target neither hides nor is hidden.
V = computeOcclusions2([1 0 1.1], [2 5 5]);
assert(V(2) == 1 && V(1) < 0.5);
% A non-finite position spoils its own frame only, for everybody present.
X = [1 1.1 0; 1 1.1 0; 1 1.1 2]; Y = [2 5 0; 2 NaN 7; 2 5 Inf];
r = cell(1, 6);
[r{:}] = computeOcclusions2(X, Y);
for k = [1 3:6]
  assert(isequal(isnan(r{k}), [0 0 0; 1 1 0; 1 1 1] == 1), 'result %d', k);
end
assert(isequal(r{2}(2:3, :), zeros(2, 3)) && r{2}(1, 1) == 2);
end

function large_results_are_the_callers
% Results of 2^14 elements and more are made by the host rather than by the
% plug-in. Frames are independent, so a large scene gives what its halves
% give (each made by the plug-in), and each call's results are its own:
% the next call leaves them as they are.
T = crowd(21, 200, 100, 6);
assert(numel(T.X) >= 2^14 && numel(T.X) / 2 < 2^14);
r = cell(1, 6); h1 = cell(1, 6); h2 = cell(1, 6);
[r{:}] = occlusionmodel(T.X, T.Y, 0.4, 0.3, 0.9);
[h1{:}] = occlusionmodel(T.X(1:100, :), T.Y(1:100, :), 0.4, 0.3, 0.9);
[h2{:}] = occlusionmodel(T.X(101:end, :), T.Y(101:end, :), 0.4, 0.3, 0.9);
kept = cellfun(@unshared_copy, r, 'UniformOutput', false);
for k = 1:6
  assert(isequal(r{k}, [h1{k}; h2{k}]) && isequal(size(r{k}), [200 100]), 'result %d', k);
end
assert(any(r{1}(:) < 0.5) && any(r{2}(:) > 0));
s = cell(1, 6);
[s{:}] = occlusionmodel(T.Y, T.X, 0.2, 0.3, 0.5);
r{1}(1) = -1;
[s{:}] = occlusionmodel(T.X, T.Y, 0.4, 0.3, 0.9);
assert(isequal(s, kept) && r{1}(1) == -1 && isequal(r(2:6), kept(2:6)));
end

function bad_input
X = [1 2; 0 3]; Y = X;
t = {
  'mttk:occlusionmodel:nargin',        1, {X, Y, 0.4, 0.3}
  'mttk:occlusionmodel:nargout',       7, {X, Y, 0.4, 0.3, 0.9}
  'mttk:occlusionmodel:notRealDouble', 1, {single(X), Y, 0.4, 0.3, 0.9}
  'mttk:occlusionmodel:notRealDouble', 1, {X, complex(Y), 0.4, 0.3, 0.9}
  'mttk:occlusionmodel:notRealDouble', 1, {X, Y, 0.4, '1', 0.9}
  'mttk:occlusionmodel:badShape',      1, {X, Y(:, 1), 0.4, 0.3, 0.9}
  'mttk:occlusionmodel:badShape',      1, {X, Y, [], 0.3, 0.9}
  'mttk:occlusionmodel:notFinite',     1, {X, Y, NaN, 0.3, 0.9}
  'mttk:occlusionmodel:notFinite',     1, {X, Y, 0.4, 0.3, Inf}
  'mttk:occlusionmodel:outOfRange',    1, {X, Y, 0, 0.3, 0.9}
  'mttk:occlusionmodel:outOfRange',    1, {X, Y, 0.4, -0.3, 0.9}
  'mttk:occlusionmodel:outOfRange',    1, {X, Y, 1e-200, 0.3, 0.9}
  'mttk:occlusionmodel:outOfRange',    1, {X, Y, 0.4, 1e200, 0.9}
};
expect_errors(@occlusionmodel, t);
% The model passes its options on; a bad one is the plug-in's error.
expect_error('mttk:occlusionmodel:outOfRange', 1, @computeOcclusions2, X, Y, ...
             struct('sigma', 0));
V = computeOcclusions2(X, Y, struct('strength', 0));
assert(isequal(V, ones(2)));
% A misspelt option, or PARAMS neither a struct nor three numbers, is refused.
expect_error('mttk:computeOcclusions2:badOption', 1, @computeOcclusions2, X, Y, struct('Sigma', 9));
expect_error('mttk:computeOcclusions2:badOption', 1, @computeOcclusions2, X, Y, 0.4);
expect_error('mttk:computeOcclusions2:badOption', 1, @computeOcclusions2, X, Y, {0.4, 0.3, 0.9});
% PARAMS as a vector is [sigma tau strength]; [] is the defaults. Values go to
% the plug-in as they are, which checks them.
[V, occ] = computeOcclusions2(X, Y);
assert(isequal(computeOcclusions2(X, Y, []), V) && isequal(computeOcclusions2(X, Y, [0.4 0.3 0.9]), V));
[~, occ2] = computeOcclusions2(X, Y, struct());
assert(isequal(occ2, occ));
assert(isequal(computeOcclusions2(X, Y, [0.4 0.3 0]), ones(2)));
expect_error('mttk:occlusionmodel:notRealDouble', 1, @computeOcclusions2, X, Y, struct('tau', '1'));
expect_error('mttk:occlusionmodel:notRealDouble', 1, @computeOcclusions2, X, Y, single([0.4 0.3 0.9]));
end
