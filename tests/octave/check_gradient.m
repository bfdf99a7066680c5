function check_gradient(energy, X, Y, index, tol)
%CHECK_GRADIENT Compare an energy term's gradient with central differences.
%   CHECK_GRADIENT(ENERGY, X, Y, INDEX, TOL) calls [E, G] = ENERGY(X, Y) and
%   checks, for every present position (INDEX(t,i) = p ~= 0), that G(p) and
%   G(p+1) match central finite differences of E in X(t,i) and Y(t,i):
%   |numeric - G| <= TOL * max(1, |G|). The step is scaled to the
%   coordinate, so large coordinates are checked as well as small ones.
if nargin < 5
  tol = 1e-5;
end
[~, G] = energy(X, Y);
for e = find(index(:) ~= 0)'
  p = index(e);
  h = 1e-6 * max(1, abs(X(e)));
  Xp = X; Xp(e) = X(e) + h; Xm = X; Xm(e) = X(e) - h;
  gx = (energy(Xp, Y) - energy(Xm, Y)) / (2 * h);
  h = 1e-6 * max(1, abs(Y(e)));
  Yp = Y; Yp(e) = Y(e) + h; Ym = Y; Ym(e) = Y(e) - h;
  gy = (energy(X, Yp) - energy(X, Ym)) / (2 * h);
  assert(abs(gx - G(p)) <= tol * max(1, abs(G(p))), ...
         'x entry %d: analytic %.10g, numeric %.10g', p, G(p), gx);
  assert(abs(gy - G(p + 1)) <= tol * max(1, abs(G(p + 1))), ...
         'y entry %d: analytic %.10g, numeric %.10g', p + 1, G(p + 1), gy);
end
end
