% Times each plug-in against a vectorised .m implementation of the same
% maths, side by side in one Octave run, and prints the ratios. Absolute
% times are not printed: the machines are shared and noisy.
here = fileparts(mfilename('fullpath'));
root = fileparts(here);
addpath(fullfile(root, 'mex', 'bin'), fullfile(root, 'utils', 'mex', 'bin'), ...
        fullfile(here, 'octave'), fullfile(root, 'tests', 'octave'));

rows = {};
benches = dir(fullfile(here, 'octave', 'bench_*.m'));
for k = 1:numel(benches)
  rows = [rows; feval(benches(k).name(1:end-2))]; %#ok<AGROW>
end
fprintf('\n%-14s %-44s %s\n', 'plug-in', 'workload', 'speed-up over vectorised .m');
for r = 1:size(rows, 1)
  fprintf('%-14s %-44s %8.1fx\n', rows{r, :});
end
