function cases = test_memory
% Tests of the plug-ins' answer to results too large to be had, in a child
% Octave whose address space is limited to about 4 GB.
cases = {@huge_results_raise_noMemory};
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
  'idaudit',     7, 'sparse(1e9, 1), sparse(1e9, 1), 1, 1, 1'
};
calls = '';
for r = 1:size(t, 1)
  calls = [calls sprintf(['try, o = cell(1, %d); [o{:}] = %s(%s); disp(''none''); ' ...
                          'catch e, disp([''id='' e.identifier '' '' e.message]); end; '], ...
                         t{r, 2}, t{r, 1}, t{r, 3})]; %#ok<AGROW>
end
paths = sprintf('addpath(''%s'', ''%s''); ', fileparts(which('smoothpath')), ...
                fileparts(which('sceneproject')));
command = sprintf('ulimit -v 4000000 && "%s" --norc --no-history --eval "%s"', ...
                  fullfile(OCTAVE_HOME, 'bin', 'octave-cli'), [paths calls]);
[status, out] = system(command);
assert(status == 0, 'the child Octave failed (%d): %s', status, out);
lines = strsplit(strtrim(out), "\n");
assert(numel(lines) == size(t, 1), 'expected %d answers: %s', size(t, 1), out);
for r = 1:size(t, 1)
  expected = sprintf('id=mttk:%s:noMemory', t{r, 1});
  assert(strncmp(lines{r}, expected, numel(expected)), 'row %d: %s', r, lines{r});
  assert(~isempty(regexp(lines{r}, '\d+ doubles \(\d+\.\d GiB\)', 'once')), 'row %d: %s', r, ...
         lines{r});
end
end
