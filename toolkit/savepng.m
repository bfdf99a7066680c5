function savepng(fig, file, pixels)
%SAVEPNG Write a figure to a PNG file of a given size, without Ghostscript.
%   SAVEPNG(FIG, FILE, [WIDTH HEIGHT]) writes the figure FIG to the PNG
%   file FILE, WIDTH by HEIGHT pixels. Octave without a display draws with
%   gnuplot, whose plain PNG device goes through Ghostscript; SAVEPNG uses
%   gnuplot's cairo device there instead, which needs gnuplot alone (and a
%   font). Other graphics toolkits, and MATLAB, write their own PNG.
%
%   FIGURE(..., 'visible', 'off', 'position', [0 0 WIDTH HEIGHT]) makes a
%   figure that draws the same with or without a display.
%
%   Errors (mttk:savepng:<reason>): nargin, badArgument (FIG not a figure,
%   FILE not a file name ending in .png, or holding a quote or a control
%   character, or a size that is not two whole numbers of pixels from 16
%   to 10000); and the host's own when the file cannot be written.
%
%   Example:
%     fig = figure('visible', 'off', 'position', [0 0 1200 600]);
%     plot(1:10); savepng(fig, 'line.png', [1200 600]); close(fig);
%
%   See also TRACKMOT, PLOTTRACKS.
if nargin < 3
  error('mttk:savepng:nargin', 'savepng: need FIG, FILE and [WIDTH HEIGHT]; got %d arguments', nargin);
end
if ~(isscalar(fig) && ishghandle(fig) && strcmp(get(fig, 'type'), 'figure'))
  error('mttk:savepng:badArgument', 'savepng: FIG must be a figure handle');
end
if ~(ischar(file) && ~isempty(file) && size(file, 1) == 1)
  error('mttk:savepng:badArgument', 'savepng: FILE must be a file name');
end
% The name reaches the plotting program as a quoted string: a quote or a
% control character in it would end the string (and what follows would
% run as its commands). Without '.png' print would add it or write
% another format's name.
if any(file == '''' | file == '"' | file < 32)
  error('mttk:savepng:badArgument', ['savepng: FILE %s holds a quote or a control character; ' ...
        'give a name without them'], file(file >= 32));
end
if numel(file) < 5 || ~strcmpi(file(end - 3:end), '.png')
  error('mttk:savepng:badArgument', 'savepng: FILE %s must end in .png', file);
end
if ~(isnumeric(pixels) && isreal(pixels) && numel(pixels) == 2 && all(pixels == fix(pixels)) && ...
     all(pixels >= 16 & pixels <= 10000))
  error('mttk:savepng:badArgument', 'savepng: the size %s must be [WIDTH HEIGHT], whole pixels from 16 to 10000', ...
        mat2str(pixels));
end
pixels = double(pixels(:)');
if exist('OCTAVE_VERSION', 'builtin') && strcmp(get(fig, '__graphics_toolkit__'), 'gnuplot')
  % print notes that Ghostscript is missing even for a device that does not
  % use it.
  state = warning('off', 'print:nogs');
  restore = onCleanup(@() warning(state)); %#ok<NASGU>
  print(fig, file, '-dpngcairo', sprintf('-S%d,%d', pixels));
else
  % Screen resolution: the figure's own size in pixels.
  set(fig, 'units', 'pixels', 'paperpositionmode', 'auto');
  position = get(fig, 'position');
  set(fig, 'position', [position(1:2), pixels]);
  print(fig, file, '-dpng', '-r0');
end
end
