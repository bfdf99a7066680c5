function cases = test_memory
% Tests of the plug-ins' answer to results too large to be had, in a child
% Octave whose address space is limited to about 4 GB, and of the working
% memory of crowded evaluation frames.
cases = {@huge_results_raise_noMemory, @crowded_frames_stay_small};
end

function huge_results_raise_noMemory
% {plug-in, results, arguments}: each asks for a result of 7 GB or more.
if ~exist('OCTAVE_VERSION', 'builtin') || ~isunix
  fprintf('        skipped: needs Octave and a shell with ulimit\n');
  return
end
t = {
  'smoothpath',  2, '1, 1, 1, [1 1], 2^31-1'
  'crowdpush',   2, '1, 1, 1, 1, 2^31-1'
  'edgelife',    2, '1, 1, [0 1 0 1], 1, [1 1], 2^31-1'
  'evidencefit', 2, '1, 1, 1, 1, 1, 1, 1, [1 1], 2^31-1, 0'
  'evidencefit', 8, 'ones(1, 30000), ones(1, 30000), 1, 1, 1, 1, 1, repmat([1 0], 30000, 1), 2, 0'
  'occlusionmodel', 1, 'zeros(1, 1.5e8), zeros(1, 1.5e8), 1, 1, 1'
  'idaudit',     7, 'sparse(1e9, 3), sparse(1e9, 3), sparse(2, 3), sparse(2, 3), 1'
};
calls = '';
for r = 1:size(t, 1)
  calls = [calls sprintf(['try, o = cell(1, %d); [o{:}] = %s(%s); disp(''none''); ' ...
                          'catch e, disp([''id='' e.identifier '' '' e.message]); end; '], ...
                         t{r, 2}, t{r, 1}, t{r, 3})]; %#ok<AGROW>
end
paths = sprintf('addpath(''%s'', ''%s''); ', fileparts(which('smoothpath')), ...
                fileparts(which('sceneproject')));
lines = child_lines('-v 4000000', [paths calls], size(t, 1));
for r = 1:size(t, 1)
  expected = sprintf('id=mttk:%s:noMemory', t{r, 1});
  assert(strncmp(lines{r}, expected, numel(expected)), 'row %d: %s', r, lines{r});
  assert(~isempty(regexp(lines{r}, '\d+ doubles \(\d+\.\d GiB\)', 'once')), 'row %d: %s', r, ...
         lines{r});
end
end

function crowded_frames_stay_small
% Frames of 16,000 ground-truth and 16,000 result targets, in a child
% Octave: its peak resident memory may grow by less than 100 MB, and the
% CPU-time limit (far above what the frames cost) ends a walk whose work
% grows faster than the pairs it looks at.
% {how the points lie, plug-in, td}
if ~exist('OCTAVE_VERSION', 'builtin') || ~isunix
  fprintf('        skipped: needs Octave and a shell with ulimit\n');
  return
end
t = {
  % the ground truth at one point, the results on a line through it: every
  % target has the same nearest partner until it is taken
  'x = 1000 + zeros(n, 1); y = x; xr = 1000 + (1:n)'' / n; yr = y;', 'trackaudit', '1'
  'x = 1000 + zeros(n, 1); y = x; xr = 1000 + (n:-1:1)'' / n; yr = y;', 'trackaudit', 'Inf'
  'x = ones(n, 1); y = x; xr = x; yr = y;', 'trackaudit', 'Inf'
  ['x = 1 + rand(n, 1); y = rand(n, 1); xr = 1 + rand(n, 1); yr = rand(n, 1); ' ...
   'x(1:3:end) = NaN; xr(2:7:end) = Inf;'], 'trackaudit', '2'
  % a crowd spread over 100-by-100 units, each target with a partner 0.1
  % away, and one result far away, over 100 frames: cells as wide as the
  % spread of the points would hold the whole crowd
  ['x = repmat(1 + 100 * rand(n, 1), 1, 100); y = repmat(100 * rand(n, 1), 1, 100); ' ...
   'xr = x + 0.1; yr = y; xr(end, :) = 1e7;'], 'idaudit', '0.5'
  % the same crowd in one frame: each target has a few results within
  % 2*td, and 16,000 by 16,000 track pairs would take 2 GB
  ['x = 1 + 100 * rand(n, 1); y = 100 * rand(n, 1); xr = x + 0.1; yr = y; ' ...
   'xr(end) = 1e7;'], 'hotaudit', '0.5'
};
hwm = 'str2double(regexp(fileread(''/proc/self/status''), ''VmHWM:\s*(\d+)'', ''tokens''){1}{1})';
calls = 'n = 16000; ';
for r = 1:size(t, 1)
  calls = [calls sprintf(['%s h = %s; first = %s(x, y, xr, yr, %s); ' ...
                          'if isstruct(first), first = first.DetA; end; ' ...
                          'printf(''%%d %%.17g\\n'', %s - h, first); '], ...
                         t{r, 1}, hwm, t{r, 2}, t{r, 3}, hwm)]; %#ok<AGROW>
end
paths = sprintf('addpath(''%s''); ', fileparts(which('trackaudit')));
[lines, out] = child_lines('-t 30', [paths calls], size(t, 1));
for r = 1:size(t, 1)
  v = sscanf(lines{r}, '%f');
  assert(v(1) < 100 * 1024, 'row %d: peak memory grew by %d kB', r, v(1));
end
% Every target paired where all can be; a third of the ground truth is NaN.
assert(all(cellfun(@(l) sscanf(l, '%*f %f'), lines(1:3)) == 1), '%s', out);
end

function [lines, out] = child_lines(limit, code, count)
% Runs code in a child Octave under `ulimit <limit>`; its output, which must
% succeed and be count lines.
command = sprintf('ulimit %s && "%s" --norc --no-history --eval "%s"', limit, ...
                  fullfile(OCTAVE_HOME, 'bin', 'octave-cli'), code);
[status, out] = system(command);
assert(status == 0, 'the child Octave failed (%d): %s', status, out);
lines = strsplit(strtrim(out), "\n");
assert(numel(lines) == count, 'expected %d answers: %s', count, out);
end
