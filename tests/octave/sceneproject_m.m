function [xf, yf] = sceneproject_m(X, Y, Z, dpx, dpy, sx, Cx, Cy, f, kappa1, R, T)
%SCENEPROJECT_M The Tsai projection written in vectorised .m, for tests and
%   benchmarks of sceneproject: Cardano's solution of the distortion cubic
%   with the same branches and clamp.
xc = R(1) * X + R(4) * Y + R(7) * Z + T(1);
yc = R(2) * X + R(5) * Y + R(8) * Z + T(2);
zc = R(3) * X + R(6) * Y + R(9) * Z + T(3);
Xu = f * xc ./ zc; Yu = f * yc ./ zc;
Ru = sqrt(Xu .^ 2 + Yu .^ 2);
if kappa1 == 0
  lambda = ones(size(Ru));
else
  c = 1 / kappa1; Q = c / 3; Rh = Ru * c / 2;
  D = Q ^ 3 + Rh .^ 2;
  Rd = zeros(size(Ru));
  one = D >= 0;
  s = sqrt(D(one));
  Rd(one) = nthroot(Rh(one) + s, 3) + nthroot(Rh(one) - s, 3);
  three = ~one;
  w = sqrt(-D(three));
  m = (w .^ 2 + Rh(three) .^ 2) .^ (1 / 6);
  theta = atan2(w, Rh(three)) / 3;
  Rd(three) = m .* (sqrt(3) * sin(theta) - cos(theta));
  Rd(Rd < 0) = sqrt(-1 / (3 * kappa1));
  lambda = Rd ./ Ru;
  lambda(Ru == 0) = 1;
end
xf = sx * Xu .* lambda / dpx + Cx;
yf = Yu .* lambda / dpy + Cy;
xf(X == 0) = 0; yf(X == 0) = 0;
end
