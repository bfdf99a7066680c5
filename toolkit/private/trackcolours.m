function C = trackcolours(n)
% n distinct RGB colours, one a row: hues a golden-ratio turn apart, so
% that neighbouring track numbers differ most, at two alternating
% brightnesses and saturations.
k = (0:n - 1)';
hue = mod(0.07 + k * 0.618033988749895, 1);
sat = 0.85 - 0.25 * mod(k, 2);
val = 0.9 - 0.25 * mod(floor(k / 2), 2);
C = hsv2rgb([hue, sat, val]);
end
