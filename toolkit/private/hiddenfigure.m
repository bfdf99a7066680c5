function [fig, cleanup] = hiddenfigure(pixels)
% A figure PIXELS = [WIDTH HEIGHT] in size that draws the same with or
% without a display (for SAVEPNG), and CLEANUP, which closes it when
% cleared. Meanwhile Octave's note that gnuplot is discouraged is off: it
% is not the caller's concern; the warning state is restored.
state = [];
if exist('OCTAVE_VERSION', 'builtin')
  state = warning('off', 'Octave:gnuplot-graphics');
end
try
  fig = figure('visible', 'off', 'position', [0 0 pixels]);
catch err
  restore(state);
  rethrow(err);
end
cleanup = onCleanup(@() finish(fig, state));
end

function finish(fig, state)
if ishghandle(fig)
  close(fig);
end
restore(state);
end

function restore(state)
if ~isempty(state)
  warning(state);
end
end
