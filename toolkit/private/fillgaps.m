function [X, Y] = fillgaps(X, Y, spans)
% Fills the frames inside each target's span where X is 0 (absent) with
% positions interpolated linearly between the present frames around them,
% so that the target is present on every frame of its span. An
% interpolated x that comes out exactly 0 becomes realmin, which counts as
% present and is 0 to every practical purpose.
F = size(X, 1);
for i = find(spans(:, 2) > spans(:, 1))'
  f = (spans(i, 1):spans(i, 2))';
  gap = X(f, i) == 0;
  if ~any(gap)
    continue;
  end
  known = f(~gap);
  x = interp1(known, X(known, i), f(gap));
  x(x == 0) = realmin;
  X(f(gap), i) = x;
  Y(f(gap), i) = interp1(known, Y(known, i), f(gap));
end
end
