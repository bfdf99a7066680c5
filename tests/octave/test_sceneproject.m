function cases = test_sceneproject
% Tests of the sceneproject plug-in.
cases = {@worked_examples, @presence_and_shapes, @distortion_inverts, ...
         @matches_the_vectorised_model, @bad_input};
end

function p = pinhole()
% dpx, dpy, sx, Cx, Cy, f, kappa1, R, T of the worked example.
p = {0.01, 0.02, 1, 100, 50, 1, 0, eye(3), [0 0 0]};
end

function worked_examples
p = pinhole();
[xf, yf] = sceneproject(2, 4, 2, p{:});
assert(xf == 200 && yf == 150);
% Behind the camera: the same formulas, no test.
[xf, yf] = sceneproject(2, 4, -2, p{:});
assert(xf == 0 && yf == 0 + 50 - 100);
% On the optical axis nothing moves, whatever kappa1.
q = p; q{7} = -0.3;
[xf, yf] = sceneproject(1e-300, 0, 5, q{:});
assert(abs(xf - 100) < 1e-12 && yf == 50);
% R is read in storage order: its transpose is another camera.
Rot = [0 -1 0; 1 0 0; 0 0 1];
q = p; q{8} = Rot;
[xa, ya] = sceneproject(2, 4, 2, q{:});
q{8} = Rot';
[xb, yb] = sceneproject(2, 4, 2, q{:});
assert(isequal([xa ya], [100 - 200, 50 + 50]) && isequal([xb yb], [100 + 200, 50 - 50]));
% The focal plane gives Inf or NaN.
[xf, yf] = sceneproject(2, 4, 0, p{:});
assert(isinf(xf) && isinf(yf));
% The formulas' own rounding and range: f xc / zc rounds once more than
% xc (f / zc) would, f xc overflows, and a subnormal dpy divides where its
% reciprocal would be infinite, with distortion too.
q = {1, 1, 1, 0, 0, 1, 0, eye(3), [0 0 0]};
[xf, yf] = sceneproject(5, 1, 3, q{:});
assert(xf == 5 / 3 && yf == 1 / 3, '%.17g %.17g', xf, yf);
assert(isequal(sceneproject(1e10, 1, 1e300, q{1:5}, 1e300, q{7:9}), Inf));
for kappa1 = [0 -2e-3]
  [~, yf] = sceneproject(1, 0, 1, 1, 4e-320, 1, 0, 7, 1, kappa1, eye(3), [0 0 0]);
  assert(yf == 7, 'kappa1 %g: y %g', kappa1, yf);
end
end

function presence_and_shapes
p = pinhole();
X = [2 0; 1 3]; Y = [4 7; 0 1]; Z = [2 9; 2 2];
[xf, yf] = sceneproject(X, Y, Z, p{:});
assert(isequal(size(xf), [2 2]) && xf(1, 2) == 0 && yf(1, 2) == 0);  % x = 0: absent
assert(xf(2, 1) == 100 + 50 && yf(2, 1) == 50);                      % y = 0: projected
% Empty input, and a single result.
[xf, yf] = sceneproject(zeros(0, 3), [], [], p{:});
assert(isequal(size(xf), [0 3]) && isequal(size(yf), [0 3]));
xf = sceneproject(X, Y, Z, p{:});
assert(isequal(xf, sceneproject(X, Y, Z, p{:})));
% Y and Z may be larger than X and of another shape.
[xf, yf] = sceneproject([2 1], [4 0 99]', [2 2 99]', p{:});
assert(isequal(xf, [200 150]) && isequal(yf, [150 50]));
end

function distortion_inverts
% Every projected point maps back through the forward distortion model
% (radii up to 2.6 sensor units: |kappa1| Ru^2 from 0.007 to 0.34).
for kappa1 = [1e-3 -1e-3 0.05 -0.02]   % fast and exact paths, below the peak
  p = {0.005, 0.005, 1, 320, 240, 6, kappa1, eye(3), [0 0 0]};
  [x, y] = meshgrid(linspace(-1, 1, 21), linspace(-0.8, 0.8, 17));
  x(x == 0) = 0.01;
  [xf, yf] = sceneproject(x, y, 3 * ones(size(x)), p{:});
  Xd = (xf - 320) * 0.005; Yd = (yf - 240) * 0.005;
  back = 1 + kappa1 * (Xd .^ 2 + Yd .^ 2);
  assert(max(abs(Xd(:) .* back(:) - 6 * x(:) / 3)) < 1e-12, 'kappa1 %g', kappa1);
  assert(max(abs(Yd(:) .* back(:) - 6 * y(:) / 3)) < 1e-12, 'kappa1 %g', kappa1);
end
end

function matches_the_vectorised_model
% Against the closed form written in .m, both branches of the cubic.
rand('seed', 5); %#ok<RAND>
X = 8000 * rand(40, 30) - 4000; Y = 14000 * rand(40, 30) + 1000; Z = zeros(40, 30);
X(3, 4) = 0;
c = cos(0.5); s = sin(0.5);
R = [1 0 0; 0 -s -c; 0 c -s];
for kappa1 = [3e-3 -3e-3 0 0.2]
  p = {0.0055, 0.0052, 1.01, 320, 240, 8, kappa1, R, [0 1500 9000]};
  [xf, yf] = sceneproject(X, Y, Z, p{:});
  [xm, ym] = sceneproject_m(X, Y, Z, p{:});
  assert(max(abs(xf(:) - xm(:)) ./ max(1, abs(xm(:)))) < 1e-12, 'kappa1 %g', kappa1);
  assert(max(abs(yf(:) - ym(:)) ./ max(1, abs(ym(:)))) < 1e-12, 'kappa1 %g', kappa1);
end
end

function bad_input
X = [1 2]; p = pinhole();
t = {
  'mttk:sceneproject:nargin',        1, {X, X, X, p{1:8}}
  'mttk:sceneproject:nargout',       3, {X, X, X, p{:}}
  'mttk:sceneproject:notRealDouble', 1, {single(X), X, X, p{:}}
  'mttk:sceneproject:notRealDouble', 1, {X, X, X, p{1:7}, logical(eye(3)), p{9}}
  'mttk:sceneproject:notRealDouble', 1, {X, X, X, p{1:6}, 1i, p{8:9}}
  'mttk:sceneproject:badShape',      1, {X, 1, X, p{:}}
  'mttk:sceneproject:badShape',      1, {X, X, [], p{:}}
  'mttk:sceneproject:badShape',      1, {X, X, X, p{1:7}, eye(2), p{9}}
  'mttk:sceneproject:badShape',      1, {X, X, X, p{1:8}, [0 0]}
  'mttk:sceneproject:badShape',      1, {X, X, X, [], p{2:9}}
};
expect_errors(@sceneproject, t);
% Non-finite camera scalars flow through IEEE arithmetic.
q = p; q{6} = NaN;
[xf, yf] = sceneproject(2, 4, 2, q{:});
assert(isnan(xf) && isnan(yf));
end
