function cases = test_evaluate_mot_files
% Tests of evaluate_mot_files on small MOT files written to a temp folder.
cases = {@ground_truth_rules, @distractor_pairing_is_optimal, @formats_without_classes, ...
         @identity_metrics, @memory_follows_the_rows, @bad_files_and_options};
end

% Ground truth of the benchmark's kind over two frames, td = 10, bottom
% centres at (x + 10, y + 40) for 20-by-40 boxes:
%   id 1  pedestrian, conf 1, found by result 11 in both frames
%   id 2  pedestrian, conf 0 (not a target), result 12 on it in frame 1
%   id 3  car (class 3), result 13 on it in frame 1: a false positive
%   id 4  static person (class 7), result 14 on it in frame 2: dropped
%   id 5  distractor (class 8) with nothing near it
function [gt, res] = benchmark_scene()
gt = [1 1 100 100 20 40 1 1 1
      2 1 102 100 20 40 1 1 1
      1 2 300 100 20 40 0 1 1
      1 3 500 100 20 40 1 3 1
      2 4 700 100 20 40 1 7 0.5
      2 5 900 100 20 40 1 8 1];
res = [1 11 101 100 20 40 1 -1 -1 -1
       2 11 103 100 20 40 1 -1 -1 -1
       1 12 301 100 20 40 1 -1 -1 -1
       1 13 503 100 20 40 1 -1 -1 -1
       2 14 702 100 20 40 1 -1 -1 -1];
end

function ground_truth_rules
[gtRows, resRows] = benchmark_scene();
[d, cleanup] = scratch(); %#ok<ASGLU>
gt = write(d, 'gt.txt', gtRows);
res = write(d, 'res.txt', resRows);
% {options, removed [zeroConf notPedestrian distractorMatches], targets, misses, FP}
table = {
  {},                                                    [1 3 1], 1, 0, 2
  {'distractors', false},                                [1 3 0], 1, 0, 3
  {'pedestriansOnly', false},                            [1 0 1], 4, 2, 1
  {'zeroConf', false},                                   [0 3 1], 2, 0, 1
  {'zeroConf', 0, 'pedestriansOnly', 0, 'distractors', 0}, [0 0 0], 5, 1, 0
  {'center', 'distractors', true},                       [1 3 1], 1, 0, 2
};
for k = 1:size(table, 1)
  [opts, removed, targets, misses, fp] = table{k, :};
  [printed, m] = evalc_metrics(gt, res, 10, opts{:});
  r = m.removedRows;
  got = [r.zeroConf r.notPedestrian r.distractorMatches];
  assert(isequal(got, removed), 'row %d: removed %s', k, mat2str(got));
  assert(numel(m.gtIds) == targets && m.misses == misses && m.falsePositives == fp, ...
         'row %d: %d targets, %d misses, %d FP', k, numel(m.gtIds), m.misses, m.falsePositives);
  if removed(1) + removed(2) > 0
    assert(~isempty(strfind(printed, sprintf('%d rows with conf 0 and %d further rows', ...
                                             removed(1), removed(2)))), printed);
  end
  if removed(3) > 0
    assert(~isempty(strfind(printed, sprintf('%d rows paired with a distractor', removed(3)))), ...
           printed);
  end
end
% The matrices come back sparse; ids are those that stayed.
m = evaluate_quietly(gt, res, 10);
assert(issparse(m.correspondences) && isequal(full(m.correspondences), [1 1]));
assert(isequal(m.gtIds, 1) && isequal(m.resIds, [11; 12; 13]));
assert(isfield(m, 'IDF1') && isfield(m, 'IDTP') && ~isfield(m, 'reserved'));
end

function distractor_pairing_is_optimal
% Frame 1: a distractor D at x = 100 and a pedestrian P at x = 97 (box
% left edges 90 and 87); results r1 at 101 and r2 at 104, td = 5. Nearest
% first would pair r1 with D and leave r2 alone (dropping r1, keeping r2
% as a false positive); the pairing that maximises the sum of
% 1 - d/(2 td) pairs r1 with P (0.6) and r2 with D (0.6) instead of r1 with
% D alone (0.9), so r2 is dropped and r1 matches P.
[d, cleanup] = scratch(); %#ok<ASGLU>
gt = write(d, 'gt.txt', [1 1 87 0 20 40 1 1 1; 1 2 90 0 20 40 1 8 1]);
res = write(d, 'res.txt', [1 21 91 0 20 40 1; 1 22 94 0 20 40 1]);
m = evaluate_quietly(gt, res, 5);
assert(m.removedRows.distractorMatches == 1 && isequal(m.resIds, 21));
assert(m.misses == 0 && m.falsePositives == 0 && full(m.correspondences) == 1);
end

function formats_without_classes
[d, cleanup] = scratch(); %#ok<ASGLU>
% The older format: columns 8-10 are world coordinates (-1), only the conf
% rule applies; a 7-column file has conf only, a 6-column one nothing.
old = write(d, 'old.txt', [1 1 100 100 20 40 1 -1 -1 -1; 1 2 300 100 20 40 0 -1 -1 -1]);
seven = write(d, 'seven.txt', [1 1 100 100 20 40 1; 1 2 300 100 20 40 0]);
six = write(d, 'six.txt', [1 1 100 100 20 40; 1 2 300 100 20 40]);
res = write(d, 'res.txt', [1 9 100 100 20 40 1]);
for f = {old, seven}
  m = evaluate_quietly(f{1}, res, 10);
  assert(isequal(m.gtIds, 1) && m.removedRows.zeroConf == 1 && m.misses == 0);
  m = evaluate_quietly(f{1}, res, 10, 'zeroConf', false);
  assert(isequal(m.gtIds, [1; 2]) && m.misses == 1);
end
m = evaluate_quietly(six, res, 10);
assert(isequal(m.gtIds, [1; 2]));
for f = {old, seven}
  expect_error('mttk:evaluate_mot_files:noClasses', 1, @evaluate_mot_files, f{1}, res, 10, ...
               'distractors', true);
  expect_error('mttk:evaluate_mot_files:noClasses', 1, @evaluate_mot_files, f{1}, res, 10, ...
               'pedestriansOnly', 1);
end
expect_error('mttk:evaluate_mot_files:noClasses', 1, @evaluate_mot_files, six, res, 10, ...
             'zeroConf', true);
end

function identity_metrics
% One person over four frames, tracked as id 5 in frames 1-2 and as id 6
% in frames 3-4, with a false alarm in frame 4: IDTP 2 (either id), IDFN 2,
% IDFP 3 (the other id's two and the false alarm).
[d, cleanup] = scratch(); %#ok<ASGLU>
gt = write(d, 'gt.txt', [(1:4)' ones(4, 1) 100 * ones(4, 1) 50 * ones(4, 1) 20 * ones(4, 1) ...
                         40 * ones(4, 1) ones(4, 1)]);
res = write(d, 'res.txt', [1 5 100 50 20 40 1; 2 5 101 50 20 40 1; 3 6 100 50 20 40 1; ...
                           4 6 100 50 20 40 1; 4 7 400 50 20 40 1]);
m = evaluate_quietly(gt, res, 10);
assert(m.IDTP == 2 && m.IDFN == 2 && m.IDFP == 3);
assert(abs(m.IDF1 - 4 / 9) < 1e-15 && abs(m.IDP - 2 / 5) < 1e-15 && m.IDR == 0.5);
assert(m.mismatches == 1 && m.falsePositives == 1);
end

function memory_follows_the_rows
% 40,000 one-frame tracks over 40,000 frames: dense matrices would need
% 12.8 GB each; the sparse ones hold one entry per line.
[d, cleanup] = scratch(); %#ok<ASGLU>
n = 40000;
frames = (1:n)';
rows = [frames, frames, 10 * frames, 5 * ones(n, 1), 2 * ones(n, 2), ones(n, 1)];
gt = write(d, 'gt.txt', rows);
res = write(d, 'res.txt', [rows(:, 1), rows(:, 2) + n, rows(:, 3:end)]);
m = evaluate_quietly(gt, res, 1);
assert(m.misses == 0 && m.falsePositives == 0 && m.IDTP == n && m.mostlyTracked == n);
assert(issparse(m.matchDistances) && nnz(m.correspondences) == n);
end

function bad_files_and_options
[gtRows, resRows] = benchmark_scene();
[d, cleanup] = scratch(); %#ok<ASGLU>
gt = write(d, 'gt.txt', gtRows);
res = write(d, 'res.txt', resRows);
bad = fullfile(d, 'bad.txt');
% {file text, line named, words the message must hold}
files = {
  sprintf('1,1,1,1,1,1\n2,1,1,x,1,1\n'),        2, '2,1,1,x,1,1'
  sprintf('1,1,1,1,1,1\r\n\r\n2,1,1,1,1\r\n'),  3, 'need 6 comma-separated numbers'
  sprintf('1,1,1,1,1,1\n2,1,1,1,1,1,7\n'),      2, 'need 6'
  sprintf('1,1,1,1,1,1\n1,1,,1,1,1\n'),         2, '1,1,,1,1,1'
  sprintf('1,1,1,1,1,1\n\n0,2,1,1,1,1\n'),      3, 'frame 0'
  sprintf('1,1,1,1,1,1\n2.5,2,1,1,1,1\n'),      2, 'frame 2.5'
  sprintf('1,1,1,1,1,1\n2,1,1,1,1,1\n1,1,5,5,1,1\n'), 3, 'id 1 appears again in frame 1'
  sprintf('1,1,1,1,1\n'),                        1, '5 columns'
};
for k = 1:size(files, 1)
  fid = fopen(bad, 'w'); fwrite(fid, files{k, 1}); fclose(fid);
  for order = 1:2
    args = {gt, bad};
    args = args([order, 3 - order]);
    try
      evaluate_quietly(args{:}, 10);
      error('test:noError', 'row %d: no error', k);
    catch err
      assert(strcmp(err.identifier, 'mttk:evaluate_mot_files:badFile'), 'row %d: %s', k, ...
             err.message);
      where = sprintf('line %d', files{k, 2});
      assert(~isempty(strfind(err.message, bad)) && ...
             (files{k, 2} == 1 && ~isempty(strfind(err.message, '5 columns')) || ...
              ~isempty(strfind(err.message, where))) && ...
             ~isempty(strfind(err.message, files{k, 3})), 'row %d: %s', k, err.message);
    end
  end
end
t = {
  'mttk:evaluate_mot_files:nargin',    1, {gt, res}
  'mttk:evaluate_mot_files:badTd',     1, {gt, res, NaN}
  'mttk:evaluate_mot_files:badTd',     1, {gt, res, -1}
  'mttk:evaluate_mot_files:badTd',     1, {gt, res, [1 2]}
  'mttk:evaluate_mot_files:noFile',    1, {fullfile(d, 'none.txt'), res, 10}
  'mttk:evaluate_mot_files:noFile',    1, {gt, d, 10}
  'mttk:evaluate_mot_files:badPoint',  1, {gt, res, 10, 'top'}
  'mttk:evaluate_mot_files:badPoint',  1, {gt, res, 10, 'point', 3}
  'mttk:evaluate_mot_files:badOption', 1, {gt, res, 10, 'distractor', false}
  'mttk:evaluate_mot_files:badOption', 1, {gt, res, 10, 'distractors', 'no'}
  'mttk:evaluate_mot_files:badOption', 1, {gt, res, 10, 'zeroConf', [1 1]}
  'mttk:evaluate_mot_files:badOption', 1, {gt, res, 10, 3, true}
};
expect_errors(@evaluate_mot_files, t);
end

% ---------------------------------------------------------------------------

function [d, cleanup] = scratch()
d = tempname();
mkdir(d);
cleanup = onCleanup(@() rmdir(d, 's'));
end

function file = write(d, name, rows)
file = fullfile(d, name);
fid = fopen(file, 'w');
format = [strjoin(repmat({'%.10g'}, 1, size(rows, 2)), ',') '\n'];
fprintf(fid, format, rows');
fclose(fid);
end

function m = evaluate_quietly(varargin)
[~, m] = evalc_metrics(varargin{:});
end

function [printed, m] = evalc_metrics(varargin)
printed = evalc('m = evaluate_mot_files(varargin{:});');
end
