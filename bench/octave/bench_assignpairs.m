function rows = bench_assignpairs(sizes)
%BENCH_ASSIGNPAIRS assignpairs and idaudit's assignment against SciPy's solvers.
%   ROWS = BENCH_ASSIGNPAIRS() times assignpairs on full random (rand(n))
%   and full tied (ones(n)) costs at n = 1000, 2000 and 4000, and on sparse
%   random (sprand(n, n, 10/n) + speye(n)) and sparse tied (spones of that)
%   costs at n = 20,000 and 100,000, each against SciPy on the same matrix,
%   timed side by side: scipy.optimize.linear_sum_assignment for the full
%   ones, scipy.sparse.csgraph.min_weight_full_bipartite_matching for the
%   sparse ones (linear_sum_assignment takes only full matrices: 80 GB at
%   n = 100,000). costUnmatched is high enough that every row is paired,
%   so both solve the same problem; the totals are compared, and a
%   difference is an error. And idaudit on one crowded frame (4,000 and
%   8,000 ground-truth and result points, every pair within td, so every
%   pair counts one frame: tied costs) against linear_sum_assignment on
%   that count matrix. Each side's time is the shortest of three calls (of
%   one at n = 100,000 and for idaudit), after the plug-ins are loaded.
%   BENCH_ASSIGNPAIRS(SIZES) keeps only the rows whose
%   n is in SIZES. Rows: {plug-in, workload, compared with, SciPy seconds,
%   mttk seconds}.
python = '/usr/bin/python3';  % Debian's, with python3-scipy
if ~exist(python, 'file')
  python = 'python3';
end
script = fullfile(fileparts(fileparts(mfilename('fullpath'))), 'scipy_assign.py');

% {plug-in, workload, n, make the costs, costUnmatched, calls}: the shortest
% of `calls` calls counts, on both sides.
full_random = @(n) rand(n);
full_tied = @(n) ones(n);
sparse_random = @(n) sprand(n, n, 10 / n) + speye(n);
sparse_tied = @(n) spones(sprand(n, n, 10 / n) + speye(n));
problems = {};
for n = [1000 2000 4000]
  problems(end + 1, :) = {'assignpairs', sprintf('full %d x %d, random costs', n, n), n, full_random, 1, 3}; %#ok<AGROW>
  problems(end + 1, :) = {'assignpairs', sprintf('full %d x %d, ones', n, n), n, full_tied, 10, 3}; %#ok<AGROW>
end
for n = [20000 100000]
  w = sprintf('sparse %s x %s, 11 pairs a column', commas(n), commas(n));
  calls = 1 + 2 * (n < 1e5);
  problems(end + 1, :) = {'assignpairs', [w ', random costs'], n, sparse_random, 5, calls}; %#ok<AGROW>
  problems(end + 1, :) = {'assignpairs', [w ', all ones'], n, sparse_tied, 5, calls}; %#ok<AGROW>
end
for n = [4000 8000]
  problems(end + 1, :) = {'idaudit', sprintf('one frame, %s points a side, all within td', commas(n)), ...
                          n, [], 0, 1}; %#ok<AGROW>
end
if nargin > 0
  problems = problems(ismember(cell2mat(problems(:, 3)), sizes), :);
end
% The plug-ins are loaded before anything is timed.
assignpairs(1, 1);
idaudit(1, 1, 1, 1, 1);

% Time mttk on each matrix as it is made, and write it for SciPy; then time
% SciPy on all of them in one process.
folder = tempname();
mkdir(folder);
files = cell(size(problems, 1), 1);
rows = cell(0, 5);
totals = zeros(0, 1);
for p = 1:size(problems, 1)
  [plugin, workload, n, make, u, calls] = problems{p, :};
  rand('state', p); %#ok<RAND>
  if strcmp(plugin, 'idaudit')
    [X, Y] = crowd(n);
    t = Inf;
    for k = 1:calls
      tic;
      [~, ~, ~, IDTP] = idaudit(X(:, 1), Y(:, 1), X(:, 2), Y(:, 2), 10);
      t = min(t, toc);
    end
    totals(p) = -IDTP;
    C = -ones(n);  % every pair counts one frame; idaudit maximises the count
    reference = 'linear_sum_assignment on the counts (SciPy)';
  else
    C = make(n);
    t = Inf;
    for k = 1:calls
      tic;
      [M, uR, uC] = assignpairs(C, u);
      t = min(t, toc);
    end
    totals(p) = sum(C(sub2ind(size(C), M(:, 1), M(:, 2)))) + u * (numel(uR) + numel(uC));
    if issparse(C)
      reference = 'min_weight_full_bipartite_matching (SciPy)';
    else
      reference = 'linear_sum_assignment (SciPy)';
    end
  end
  files{p} = sprintf('"%s" %d', fullfile(folder, sprintf('problem%d.bin', p)), calls);
  write_problem(fullfile(folder, sprintf('problem%d.bin', p)), C);
  rows(end + 1, :) = {plugin, workload, reference, NaN, t}; %#ok<AGROW>
  clear C M;
end
[status, out] = system(sprintf('"%s" "%s" %s', python, script, sprintf('%s ', files{:})));
for p = 1:numel(files)
  delete(fullfile(folder, sprintf('problem%d.bin', p)));
end
rmdir(folder);
if status ~= 0
  error('bench_assignpairs: SciPy failed: %s', out);
end
scipy = sscanf(out, '%f', [2, Inf])';
for p = 1:size(rows, 1)
  if abs(totals(p) - scipy(p, 2)) > 1e-9 * max(1, abs(totals(p)))
    error('bench_assignpairs: %s, %s: total %.17g, SciPy''s %.17g', rows{p, 1}, rows{p, 2}, ...
          totals(p), scipy(p, 2));
  end
  rows{p, 4} = scipy(p, 1);
end
end

function [X, Y] = crowd(n)
% n ground-truth (column 1) and n result (column 2) points in one frame, in
% the unit square at (1, 1): every pair within td = 10.
rand('state', n); %#ok<RAND>
X = 1 + rand(n, 2);
Y = 1 + rand(n, 2);
end

function write_problem(file, C)
fid = fopen(file, 'w', 'ieee-le');
if issparse(C)
  [i, j, v] = find(C);
  fwrite(fid, [1 size(C) numel(v)], 'int64');
  fwrite(fid, [i - 1; j - 1], 'int64');
  fwrite(fid, v, 'double');
else
  fwrite(fid, [0 size(C)], 'int64');
  fwrite(fid, C, 'double');
end
fclose(fid);
end

function s = commas(n)
s = regexprep(sprintf('%d', n), '(\d)(?=(\d{3})+$)', '$1,');
end
