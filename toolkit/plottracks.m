function h = plottracks(X, Y, opts)
%PLOTTRACKS Draw tracks, detections and the tracking area.
%   PLOTTRACKS(X, Y) draws the F-by-N TrackMatrices X and Y into the
%   current axes, one line a target (column) in a colour of its own;
%   frames where X == 0 (absent) are left out, breaking the line.
%
%   PLOTTRACKS(X, Y, OPTS) takes what else to draw from the struct OPTS:
%     Area        the TrackingArea [xmin xmax ymin ymax]: drawn dashed,
%                 and the axes are cropped to it
%     Detections  {DX, DY}: detection tables (DX == 0 an empty slot),
%                 drawn as grey dots
%     Truth       {Xgt, Ygt}: ground-truth tracks, drawn thick and light
%                 grey under the tracks
%     Camera      {dpx, dpy, sx, Cx, Cy, f, kappa1, R, T}: draw in the
%                 image of this camera instead of the ground plane: every
%                 point (x, y, 0) goes through SCENEPROJECT (world x of
%                 exactly 0 marks an absent point there too, so the area's
%                 border is drawn a hair inside a border at x = 0)
%     Axes        the axes to draw into (default: the current axes)
%     Colours     N-by-3 RGB colours of the tracks (default: N colours
%                 that tell neighbouring targets apart)
%     Legend      true: a legend names what is drawn (ground truth,
%                 detections, tracks, tracking area); default false
%   In the ground plane the axes have equal units; through a camera, y
%   grows downwards as in an image.
%
%   H = PLOTTRACKS(...) returns a struct of graphics handles: tracks (one
%   per target), detections, truth, area and legend (empty when not
%   drawn).
%
%   Errors (mttk:plottracks:<reason>): nargin (X without Y),
%   notRealDouble (X or Y not a real, full double matrix), badShape (Y not
%   the size of X, or X with more than two dimensions), badOption (an
%   unknown field or a bad value, an Axes that is not an axes handle, or
%   detections or truth with more than two dimensions; all before anything
%   is drawn).
%
%   Example:
%     plottracks(X, Y, struct('Area', [0 20 0 15], 'Detections', {{DX, DY}}));
%
%   See also SCENEPROJECT, LINKDETECTIONS.
if nargin < 2
  error('mttk:plottracks:nargin', 'plottracks: need X and Y; got %d arguments', nargin);
end
if nargin < 3
  opts = struct();
end
requiredouble('plottracks', {'X', 'Y'}, {X, Y});
if ndims(X) > 2
  error('mttk:plottracks:badShape', 'plottracks: X is %s; need an F-by-N matrix', mat2str(size(X)));
end
if ~isequal(size(X), size(Y))
  error('mttk:plottracks:badShape', 'plottracks: Y is %s; need the size of X, %s', ...
        mat2str(size(Y)), mat2str(size(X)));
end
N = size(X, 2);
pair = @(v) iscell(v) && (isempty(v) || (numel(v) == 2 && ismatrix(v{1}) && ...
                                         isequal(size(v{1}), size(v{2}))));
rules = {@(v) isempty(v) || (isnumeric(v) && numel(v) == 4 && v(1) < v(2) && v(3) < v(4)), ...
         'a TrackingArea [xmin xmax ymin ymax] with xmin < xmax and ymin < ymax'
         pair, 'a cell {DX, DY} of two matrices of one size'
         pair, 'a cell {Xgt, Ygt} of two matrices of one size'
         @(v) iscell(v) && (isempty(v) || numel(v) == 9), 'a cell of the 9 camera arguments of sceneproject'
         @(v) isempty(v) || (isscalar(v) && ishghandle(v) && strcmp(get(v, 'type'), 'axes')), ...
         'an axes handle (not a figure: give gca or the result of axes)'
         @(v) isempty(v) || (isnumeric(v) && size(v, 1) >= N && size(v, 2) == 3 && ...
                             all(v(:) >= 0 & v(:) <= 1)), ...
         sprintf('a %d-by-3 matrix of RGB colours from 0 to 1', N)
         @(v) isscalar(v) && (islogical(v) || (isnumeric(v) && (v == 0 || v == 1))), ...
         'true or false'};
opts = takeoptions('plottracks', 'OPTS', 'badOption', ...
                   struct('Area', [], 'Detections', {{}}, 'Truth', {{}}, 'Camera', {{}}, ...
                          'Axes', [], 'Colours', [], 'Legend', false), opts, rules);
ax = opts.Axes;
if isempty(ax)
  ax = gca;
end
camera = opts.Camera;
colours = opts.Colours;
if isempty(colours)
  colours = trackcolours(size(X, 2));
end
held = ishold(ax);
hold(ax, 'on');
h = struct('tracks', [], 'detections', [], 'truth', [], 'area', [], 'legend', []);

area = opts.Area;
if ~isempty(area)
  k = linspace(0, 1, 50)';
  bx = [area(1) + k * (area(2) - area(1)); area(2) + 0 * k; area(2) - k * (area(2) - area(1)); area(1) + 0 * k];
  by = [area(3) + 0 * k; area(3) + k * (area(4) - area(3)); area(4) + 0 * k; area(4) - k * (area(4) - area(3))];
  bx(bx == 0) = 1e-9 * max(1, max(abs(area(1:2))));
  [bu, bv] = place(bx, by, camera);
  h.area = plot(ax, bu, bv, 'k--', 'linewidth', 1);
end
detections = opts.Detections;
if ~isempty(detections)
  [du, dv] = place(detections{1}, detections{2}, camera);
  h.detections = plot(ax, du(:), dv(:), '.', 'color', [0.55 0.55 0.55], 'markersize', 4);
end
truth = opts.Truth;
if ~isempty(truth)
  [gu, gv] = place(truth{1}, truth{2}, camera);
  h.truth = plot(ax, gu, gv, '-', 'color', [0.75 0.75 0.75], 'linewidth', 3);
end
[u, v] = place(X, Y, camera);
h.tracks = zeros(size(X, 2), 1);
for i = 1:size(X, 2)
  h.tracks(i) = plot(ax, u(:, i), v(:, i), '-', 'color', colours(i, :), 'linewidth', 1.5);
end

if ~isempty(camera)
  set(ax, 'ydir', 'reverse');
  if ~isempty(area)
    margin = 0.02 * [-1 1] * max(max(bu) - min(bu), max(bv) - min(bv));
    axis(ax, [min(bu) + margin(1), max(bu) + margin(2), min(bv) + margin(1), max(bv) + margin(2)]);
  end
else
  axis(ax, 'equal');
  if ~isempty(area)
    margin = 0.02 * [-1 1] * max(area(2) - area(1), area(4) - area(3));
    axis(ax, [area(1:2) + margin, area(3:4) + margin]);
  end
end
if opts.Legend
  % One entry a layer that was drawn, each named by its first line.
  layers = {h.truth, 'ground truth'; h.detections, 'detections'; h.tracks, 'tracks'; ...
            h.area, 'tracking area'};
  drawn = ~cellfun('isempty', layers(:, 1));
  first = cellfun(@(g) g(1), layers(drawn, 1));
  h.legend = legend(ax, first, layers(drawn, 2));
end
if ~held
  hold(ax, 'off');
end
end

function [u, v] = place(X, Y, camera)
% Ground-plane or image coordinates of X, Y, with NaN where X == 0 (absent),
% which breaks a line there.
if isempty(camera)
  u = X; v = Y;
else
  [u, v] = sceneproject(X, Y, zeros(size(X)), camera{:});
end
absent = X == 0;
u(absent) = NaN;
v(absent) = NaN;
end
