function [X, Y] = fillgaps(X, Y, spans) %#ok<INUSD>
% Fills the frames inside each target's span where X is 0 (absent) with
% positions interpolated linearly between the present frames around them,
% so that the target is present on every frame of its span (SPANS, the
% first and last present frames, is implied by X). An interpolated x that
% comes out exactly 0 becomes realmin, which counts as present and is 0
% to every practical purpose. All columns at once: each gap frame takes
% the last present frame before it and the first after it.
[F, N] = size(X);
if F < 3 || N == 0
  return;
end
present = X ~= 0;
T = repmat((1:F)', 1, N);
before = cummax(T .* present, 1);
after = flipud(cummin(flipud(T .* present + (F + 1) * ~present), 1));
gap = ~present & before > 0 & after <= F;
if ~any(gap(:))
  return;
end
col = (find(gap) - T(gap)) / F;                    % column - 1
a = before(gap) + col * F; b = after(gap) + col * F;
share = (T(gap) - before(gap)) ./ (after(gap) - before(gap));
x = X(a) + share .* (X(b) - X(a));
x(x == 0) = realmin;
X(gap) = x;
Y(gap) = Y(a) + share .* (Y(b) - Y(a));
end
