function bench_plugins(gbJson, outFile)
%BENCH_PLUGINS Every benchmark in two tables, with ratios and absolute times.
%   BENCH_PLUGINS(GBJSON, OUTFILE) runs the Octave benchmarks listed below,
%   reads the kernel benchmarks that mttk_bench wrote to GBJSON (Google
%   Benchmark's JSON), prints two tables and writes them to OUTFILE as
%   Markdown, with the date, the machine and what each column means.
%
%   An Octave benchmark is a function bench/octave/bench_<name>.m that
%   returns a cell array with one row per measurement:
%
%     {plug-in, workload, compared with, reference seconds, plug-in seconds}
%
%   where "compared with" names the reference (for example 'vectorised .m',
%   timed in the same session, or a peer's published time with where it
%   was measured). Add one to the list below with a one-line change.
benches = {
  @bench_unpackstate
  @bench_energy
  @bench_evidencefit
  @bench_evidencefit_callback
  @bench_occlusion
  @bench_sceneproject
  @bench_audit
  @bench_motfolder
};

here = fileparts(mfilename('fullpath'));
root = fileparts(here);
addpath(fullfile(root, 'mex', 'bin'), fullfile(root, 'utils', 'mex', 'bin'), ...
        fullfile(root, 'utils'), fullfile(here, 'octave'), fullfile(root, 'tests', 'octave'));
if exist(fullfile(root, 'toolkit'), 'dir')
  addpath(fullfile(root, 'toolkit'));
end

rows = cell(0, 5);
for k = 1:numel(benches)
  r = benches{k}();
  if size(r, 2) ~= 5 || ~all(reshape(cellfun(@(t) isnumeric(t) && isscalar(t), r(:, 4:5)), [], 1))
    error('bench_plugins: %s must return rows {plug-in, workload, compared with, seconds, seconds}', ...
          func2str(benches{k}));
  end
  rows = [rows; r]; %#ok<AGROW>
end

% The kernel benchmarks: times in seconds by name.
gb = jsondecode(fileread(gbJson));
runs = gb.benchmarks;
if isstruct(runs)
  runs = num2cell(runs);
end
scale = struct('ns', 1e-9, 'us', 1e-6, 'ms', 1e-3, 's', 1);
kernel = containers.Map();
for k = 1:numel(runs)
  run = runs{k};
  if isfield(run, 'run_type') && strcmp(run.run_type, 'aggregate')
    % Repeated runs: the median of the repetitions stands for the benchmark.
    if ~strcmp(run.aggregate_name, 'median')
      continue;
    end
    name = run.run_name;
  else
    name = run.name;
  end
  kernel(name) = run.real_time * scale.(run.time_unit);
end

% Kernels against a C++ reference in the same program: {plug-in, workload,
% compared with, reference benchmark, kernel benchmark}.
walk = 'step-by-step walk (C++)';
loop = 'straightforward loop (C++)';
pairs = {
  'trackaudit', '1000 frames, 50 targets a frame', walk, 'BM_AuditTracksOracle/50/1000', 'BM_AuditTracks/50/1000'
  'trackaudit', '1000 frames, 200 targets a frame', walk, 'BM_AuditTracksOracle/200/1000', 'BM_AuditTracks/200/1000'
  'trackaudit', '1000 frames, 400 targets a frame', walk, 'BM_AuditTracksOracle/400/1000', 'BM_AuditTracks/400/1000'
  'sceneproject', '1e6 points, kappa1 = 0.003', loop, 'BM_ProjectPointsOneByOne/0', 'BM_ProjectPoints/0'
  'sceneproject', '1e6 points, kappa1 = -0.003', loop, 'BM_ProjectPointsOneByOne/1', 'BM_ProjectPoints/1'
};
rows = [rows; kernel_rows(pairs, kernel, ' (kernel)')];

% Kernels against the memory-traffic floor: {kernel, workload, floor, kernel}.
floors = {
  'unpackstate', 'F=1000, N=1000, all present', 'BM_UnpackStateCopyFloor/1000/1000', 'BM_UnpackState/1000/1000'
  'smoothpath', 'F=1000, N=100, spans of 300', 'BM_SmoothPathCopyFloor', 'BM_SmoothPath'
  'assignpairs', '200 x 8,200 sparse, as the identity evaluation meets it', 'BM_AssignFloor/0/0', 'BM_AssignSparse/0/0'
  'assignpairs', '300 x 300 full', 'BM_AssignFloor/1/300', 'BM_AssignSparse/1/300'
  'sceneproject', '1e6 points, kappa1 = 0.003', 'BM_ProjectFloor', 'BM_ProjectPoints/0'
  'sceneproject', '1e6 points, kappa1 = -0.003', 'BM_ProjectFloor', 'BM_ProjectPoints/1'
};
floorRows = kernel_rows([floors(:, 1:2), cell(size(floors, 1), 1), floors(:, 3:4)], kernel, '');

t1 = table_text({'plug-in', 'workload', 'compared with', 'reference', 'mttk', 'speed-up'}, ...
                rows(:, [1 2 3 4 5]), @(r) r{4} / r{5});
t2 = table_text({'plug-in', 'workload', 'floor', 'kernel', 'x floor'}, ...
                floorRows(:, [1 2 4 5]), @(r) r{4} / r{3});
fprintf('\n%s\n%s%s\n', t1, t2, debug_note(gb.context));

text = sprintf(['# Benchmarks\n\n%s\n\n' ...
  'Each ratio compares two timings taken side by side in one run, except against a peer''s ' ...
  'published time, which the row names as measured elsewhere. The machine is shared, so ' ...
  'absolute times vary from run to run (by about 30 %%); the ratios vary less.\n\n' ...
  '## Plug-ins against a reference\n\n' ...
  '- **plug-in**, **workload**: what was timed, on what input; "(kernel)" marks the C++ kernel ' ...
  'timed without the host.\n' ...
  '- **compared with**: another implementation of the same result: a vectorised .m function ' ...
  'timed in the same Octave session, a plain C++ version timed in the same benchmark program, ' ...
  'or a published time measured elsewhere, as the row says.\n' ...
  '- **reference**: the time of one call of that other implementation.\n' ...
  '- **mttk**: the time of one call of the plug-in (or of its kernel).\n' ...
  '- **speed-up**: reference / mttk, how many times faster mttk is.\n\n%s\n' ...
  '## Kernels against the memory floor\n\n' ...
  '- **plug-in**, **workload**: the plug-in whose C++ kernel was timed, without the host.\n' ...
  '- **floor**: the time of a loop that only reads the kernel''s inputs and writes its outputs, ' ...
  'the same bytes, in the same program: no implementation can be faster than moving its data.\n' ...
  '- **kernel**: the time of one call of the kernel.\n' ...
  '- **x floor**: kernel / floor; the kernel takes this many times as long as the floor, and ' ...
  '1x would be as fast as memory allows.\n\n%s\n' ...
  'Octave rows give the shortest of several calls; kernel rows give Google Benchmark''s mean ' ...
  'time per iteration, the median of its repetitions where it repeated them.\n%s\n'], machine_text(gb.context, gbJson), t1, t2, debug_note(gb.context));
fid = fopen(outFile, 'w');
fprintf(fid, '%s', text);
fclose(fid);
fprintf('\nwritten to %s\n', outFile);
end

function out = kernel_rows(pairs, kernel, suffix)
% Rows {plug-in, workload, compared with, reference s, kernel s} from pairs
% of benchmark names; a benchmark that did not run is reported and left out.
out = cell(0, 5);
for r = 1:size(pairs, 1)
  names = pairs(r, 4:5);
  missing = names(~cellfun(@(n) isKey(kernel, n), names));
  if ~isempty(missing)
    fprintf('bench_plugins: no kernel benchmark %s; row left out\n', strjoin(missing, ', '));
    continue;
  end
  out(end + 1, :) = {[pairs{r, 1} suffix], pairs{r, 2}, pairs{r, 3}, ...
                     kernel(names{1}), kernel(names{2})}; %#ok<AGROW>
end
end

function text = table_text(header, rows, ratio)
% A Markdown table: the text columns, then the times, then the ratio.
text = sprintf('| %s |\n', strjoin(header, ' | '));
cols = numel(header);
align = repmat({'---:'}, 1, cols);
align(1:cols - 3) = {'---'};
text = [text sprintf('|%s|\n', strjoin(align, '|'))];
for r = 1:size(rows, 1)
  cells = [rows(r, 1:end - 2), {seconds_text(rows{r, end - 1}), seconds_text(rows{r, end}), ...
           sprintf('%.1fx', ratio(rows(r, :)))}];
  text = [text sprintf('| %s |\n', strjoin(cells, ' | '))]; %#ok<AGROW>
end
end

function s = seconds_text(t)
if t >= 1
  s = sprintf('%.2f s', t);
elseif t >= 1e-3
  s = sprintf('%.3g ms', t * 1e3);
else
  s = sprintf('%.3g µs', t * 1e6);
end
end

function text = machine_text(context, gbJson)
% When and where: the date, the processor (from lscpu where there is one),
% the cores online, Octave and the compiler of the kernels.
[rc, info] = system('lscpu 2>/dev/null');
field = @(name) regexp(info, ['(?m)^' name ':\s*(.*?)\s*$'], 'tokens', 'once');
cpu = sprintf('%d CPUs', context.num_cpus);
if rc == 0 && ~isempty(field('Model name'))
  cpu = char(field('Model name'));
  extra = {};
  for f = {'Architecture', 'Hypervisor vendor', 'L2 cache', 'L3 cache'}
    v = field(f{1});
    if ~isempty(v)
      extra{end + 1} = sprintf('%s %s', f{1}, char(v)); %#ok<AGROW>
    end
  end
  cpu = sprintf('%s (%s)', cpu, strjoin(extra, ', '));
end
compiler = '';
cache = fullfile(fileparts(fileparts(gbJson)), 'CMakeCache.txt');
if exist(cache, 'file')
  cxx = regexp(fileread(cache), 'CMAKE_CXX_COMPILER:\w+=(\S+)', 'tokens', 'once');
  if ~isempty(cxx)
    [~, compiler] = system([cxx{1} ' --version 2>/dev/null | head -n 1']);
    compiler = sprintf('; kernels built with %s', strtrim(compiler));
  end
end
text = sprintf(['Measured on %s by `make bench`; `make bench-snapshot` records it as ' ...
                'bench/RESULTS.md.\n\nMachine: %s at %g MHz, %d cores online ' ...
                '(`nproc`); GNU Octave %s%s.'], datestr(now, 'yyyy-mm-dd HH:MM'), cpu, ...
               context.mhz_per_cpu, nproc, OCTAVE_VERSION, compiler);
end

function text = debug_note(context)
% Debian builds the benchmark library without NDEBUG, and the library says so
% when it starts. Explain it where it applies.
text = '';
if isfield(context, 'library_build_type') && strcmp(context.library_build_type, 'debug')
  text = [newline 'Google Benchmark prints "Library was built as DEBUG" because the ' ...
          'installed library (Debian''s) was compiled without NDEBUG. That concerns the ' ...
          'library''s own bookkeeping between batches of iterations; the timed loops ' ...
          'and the kernels are compiled into mttk_bench as a Release build (-O3, NDEBUG).'];
end
end
