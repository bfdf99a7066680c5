function bench_plugins(gbJson, outFile)
%BENCH_PLUGINS One table of every benchmark, as ratios measured side by side.
%   BENCH_PLUGINS(GBJSON, OUTFILE) times each plug-in against a vectorised
%   .m implementation of the same maths in this Octave session, reads the
%   kernel benchmarks that mttk_bench wrote to GBJSON (Google Benchmark's
%   JSON), prints one table and writes it to OUTFILE as Markdown:
%
%     speed-up over .m   time of the .m version / time of the plug-in
%     x copy floor       kernel time / time of a loop that only moves the
%                        same bytes (the memory-traffic floor)
%     speed-up over oracle  time of the step-by-step evaluation walk /
%                        time of the fast walk (trackaudit)
%
%   Absolute times are left out on purpose: the machines are shared and
%   noisy, ratios measured in one run are not.
here = fileparts(mfilename('fullpath'));
root = fileparts(here);
addpath(fullfile(root, 'mex', 'bin'), fullfile(root, 'utils', 'mex', 'bin'), ...
        fullfile(here, 'octave'), fullfile(root, 'tests', 'octave'));

gb = struct();
runs = jsondecode(fileread(gbJson)).benchmarks;
if isstruct(runs)
  runs = num2cell(runs);
end
for k = 1:numel(runs)
  gb.(matlab.lang.makeValidName(runs{k}.name)) = runs{k}.real_time;
end
ratio = @(a, b) gb.(matlab.lang.makeValidName(a)) / gb.(matlab.lang.makeValidName(b));

% {plug-in, workload, speed-up over .m, x copy floor, speed-up over oracle};
% each Octave benchmark names the kernel benchmark and its floor, if any.
rows = {};
m = [bench_unpackstate(); bench_energy(); bench_evidencefit(); bench_sceneproject()];
for r = 1:size(m, 1)
  floor = NaN;
  if ~isempty(m{r, 4})
    floor = ratio(m{r, 4}{:});
  end
  rows(end + 1, :) = [m(r, 1:3), {floor, NaN}]; %#ok<AGROW>
end
for n = [50 200 400]
  rows(end + 1, :) = {'trackaudit', sprintf('1000 frames, %d targets a frame', n), NaN, NaN, ...
                      ratio(sprintf('BM_AuditTracksOracle/%d/1000', n), ...
                            sprintf('BM_AuditTracks/%d/1000', n))}; %#ok<AGROW>
end

header = {'plug-in', 'workload', 'speed-up over .m', 'x copy floor', 'speed-up over oracle'};
fmt = '| %s | %s | %s | %s | %s |\n';
text = sprintf(fmt, header{:});
text = [text sprintf('|---|---|---:|---:|---:|\n')];
for r = 1:size(rows, 1)
  text = [text sprintf(fmt, rows{r, 1:2}, ratio_text(rows{r, 3}), ratio_text(rows{r, 4}), ...
                       ratio_text(rows{r, 5}))]; %#ok<AGROW>
end
% Rows {plug-in, workload, compared with, reference seconds, plug-in
% seconds}: the ratio and both times.
shared = bench_audit();
text = [text sprintf('\n| plug-in | workload | compared with | reference | mttk | speed-up |\n|---|---|---|---:|---:|---:|\n')];
for r = 1:size(shared, 1)
  text = [text sprintf('| %s | %s | %s | %.3g s | %.3g s | %.1fx |\n', shared{r, :}, shared{r, 4} / shared{r, 5})]; %#ok<AGROW>
end
fprintf('\n%s', text);
fid = fopen(outFile, 'w');
fprintf(fid, ['# Benchmark ratios\n\nWritten by `make bench`: each ratio compares two ' ...
              'timings taken side by side in one run (see bench/bench_plugins.m for what ' ...
              'each column means). Absolute times are left out: the machines are shared ' ...
              'and noisy.\n\n%s'], text);
fclose(fid);
fprintf('\nwritten to %s\n', outFile);
end

function s = ratio_text(v)
if isnan(v)
  s = '';
else
  s = sprintf('%.1fx', v);
end
end
