function trackpicture(file, tracks, DX, DY, image, heading)
% Draws trackmot's picture into the PNG FILE, 1600 x 760 pixels, under the
% title HEADING (a string, or a cell of lines), in two panels:
%   - the image (IMAGE = [width height]): each track's bottom centres as a
%     line in a colour of its own, labelled with its id where it ends, over
%     the detections' bottom centres DX, DY (grey dots);
%   - the tracks against time, id against frame (the frames of the rows
%     of TRACKS.X, TRACKS.frames), in the same colours:
%     thick where the track took a detection, thin where it bridges frames
%     without one, so that fragments, gaps and switches show at a glance.
% A key sits under each panel, outside the data.
pixels = [1600 760];
[fig, closer] = hiddenfigure(pixels); %#ok<ASGLU>
N = size(tracks.X, 2);
colours = trackcolours(N);
font = 5;                          % gnuplot's cairo device draws text large

% The image.
left = axes('parent', fig, 'position', [0.06 0.16 0.41 0.6]);
hold(left, 'on');
present = DX ~= 0;
plot(left, DX(present), DY(present), '.', 'color', [0.6 0.6 0.6], 'markersize', 5);
for i = 1:N
  x = tracks.X(:, i); y = tracks.Y(:, i);
  x(x == 0) = NaN; y(isnan(x)) = NaN;
  plot(left, x, y, '-', 'color', colours(i, :), 'linewidth', 1.5);
  last = find(~isnan(x), 1, 'last');
  if ~isempty(last)
    text(x(last), y(last), sprintf(' %d', tracks.ids(i)), 'parent', left, 'color', 0.75 * colours(i, :), ...
         'fontsize', font - 1, 'fontweight', 'bold', 'verticalalignment', 'middle');
  end
end
plot(left, [0 image(1) image(1) 0 0], [0 0 image(2) image(2) 0], '-', 'color', [0.3 0.3 0.3]);
axis(left, [0 image(1) 0 image(2)] + [-1 1 -1 1] * 0.02 * max(image));
set(left, 'ydir', 'reverse', 'dataaspectratio', [1 1 1], 'fontsize', font, 'box', 'on');
% gnuplot sets an x label far below the axes, where the key goes: the
% units are in the title.
title(left, 'bottom centres of the boxes in the image (pixels)', 'fontsize', font + 1);
caption(fig, [0.06 0.005 0.41 0.075], {'grey dots: detections;  thin frame: the image border', ...
                                     'lines: the tracks, each in its colour, its id where it ends'}, font);
hold(left, 'off');

% The tracks against time.
right = axes('parent', fig, 'position', [0.56 0.16 0.41 0.6]);
hold(right, 'on');
t = tracks.frames;
for i = 1:N
  on = tracks.X(:, i) ~= 0;
  seen = on & tracks.taken(:, i) > 0;
  id = tracks.ids(i) + 0 * t;
  a = id; a(~on) = NaN;
  b = id; b(~seen) = NaN;
  plot(right, t, a, '-', 'color', colours(i, :), 'linewidth', 0.75);
  plot(right, t, b, '-', 'color', colours(i, :), 'linewidth', 4);
end
top = max([tracks.ids(:); 1]);
ends = [1 1];
if ~isempty(t)
  ends = [t(1) t(end)];
end
axis(right, [ends(1) - 0.5, ends(2) + 0.5, 0.5, top + 0.5]);
set(right, 'ydir', 'reverse', 'fontsize', font, 'box', 'on');
ylabel(right, 'track id', 'fontsize', font);
title(right, 'tracks over time (frame)', 'fontsize', font + 1);
caption(fig, [0.56 0.005 0.41 0.075], {'a row a track, in its colour: thick where it took a detection,', ...
                                     'thin across frames without one'}, font);
hold(right, 'off');

% The title over both panels, a line at a time (gnuplot cannot break a
% text), in an invisible axes across the figure's top.
heading = cellstr(heading);
band = axes('parent', fig, 'position', [0 0.89 1 0.1], 'visible', 'off', 'ylim', [0 1]);
for k = 1:numel(heading)
  text(0.5, 1 - (k - 0.5) / max(numel(heading), 2), heading{k}, 'parent', band, 'horizontalalignment', ...
       'center', 'fontsize', font + 2 - (k > 1), 'fontweight', 'bold', 'interpreter', 'none');
end
savepng(fig, file, pixels);
end

function caption(fig, position, lines, font)
% A key under a panel, outside its data, a line at a time: gnuplot places
% legends outside the axes poorly, plain text well.
band = axes('parent', fig, 'position', position, 'visible', 'off', 'ylim', [0 1]);
for k = 1:numel(lines)
  text(0.5, 1 - (k - 0.5) / numel(lines), lines{k}, 'parent', band, 'horizontalalignment', 'center', ...
       'fontsize', font, 'interpreter', 'none');
end
end
