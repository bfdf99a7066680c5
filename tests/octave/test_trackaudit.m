function cases = test_trackaudit
% Tests of the trackaudit plug-in and of evaluate_mot_files.
cases = {@perfect_and_empty_results, @greedy_and_threshold_rules, @bad_input, ...
         @evaluates_mot_files};
end

function perfect_and_empty_results
Xgt = [1 2 3; 0 5 6]; Ygt = [1 1 1; 0 2 2];
r = cell(1, 20);
[r{:}] = trackaudit(Xgt, Ygt, Xgt, Ygt, 0.5);
assert(all([r{[1 2 15 16 19]}] == 1) && all([r{[3:9 17 18]}] == 0));
assert(isequal(r{10}, [1 1 1; 0 2 2]) && isequal(r{11}, zeros(2, 3)));
assert(isequal(r{20}, zeros(2, 3)) && r{12} == 2);
% Nothing tracked: everything missed, MOTP and precision NaN.
[r{:}] = trackaudit(Xgt, Ygt, zeros(1, 3), zeros(1, 3), 0.5);
assert(r{7} == 5 && r{1} == 0 && r{15} == 0 && isnan(r{16}) && isnan(r{2}) && r{14} == 2);
% No frames: NaN rates and empty matrices; Fg decides results 6 and 17.
[r{:}] = trackaudit(Xgt, Ygt, zeros(4, 0), zeros(4, 0), 0.5);
assert(all(isnan([r{[1:5 15 16 19]}])) && all([r{[6:9 12:14 17]}] == 0));
assert(isequal(size(r{10}), [2 0]) && isequal(size(r{11}), [4 0]));
% Fewer result frames than ground-truth frames, and one result only.
mota = trackaudit(Xgt, Ygt, Xgt(:, 1:2), Ygt(:, 1:2), 0.5);
assert(mota == 1);
end

function greedy_and_threshold_rules
% td = 1500 mm: a first meeting 1200 mm apart is paired.
[mota, motp] = trackaudit([1000 1000], [1 1], [2200 2200], [1 1], 1500);
assert(mota == 1 && abs(motp - 0.2) < 1e-15);
% Two pairs exactly td apart in one frame: both are made.
[~, ~, ~, ~, ~, ~, misses, fps] = trackaudit([10; 50], [10; 10], [13; 53], [10; 10], 3);
assert(misses == 0 && fps == 0);
% A NaN threshold pairs nothing, a negative one only carries over.
[mota, ~, ~, ~, ~, ~, misses] = trackaudit([1 1], [1 1], [1 1], [1 1], NaN);
assert(misses == 2 && mota == -1);
% An identity switch in the third frame, and MOTAL.
X = [5 5 5]; R = [5 5 0; 0 0 5];
r = cell(1, 20);
[r{:}] = trackaudit(X, X, R, [5 5 0; 0 0 5], 1);
assert(r{9} == 1 && isequal(r{10}, [1 1 2]) && abs(r{19} - (1 - log10(2) / 3)) < 1e-15);
end

function bad_input
X = [1 2; 3 4];
t = {
  'mttk:trackaudit:nargin',        1,  {X, X, X, X}
  'mttk:trackaudit:nargout',       21, {X, X, X, X, 1}
  'mttk:trackaudit:notRealDouble', 1,  {int16(X), X, X, X, 1}
  'mttk:trackaudit:notRealDouble', 1,  {X, X, X, X, single(1)}
  'mttk:trackaudit:notRealDouble', 1,  {X, X, sparse(X), X, 1}
  'mttk:trackaudit:badShape',      1,  {X, X(1, :), X, X, 1}
  'mttk:trackaudit:badShape',      1,  {X, X, X, [1 2 3], 1}
  'mttk:trackaudit:badShape',      1,  {X, X, X, X, [1 2]}
  'mttk:trackaudit:badShape',      1,  {X, X, X, X, []}
  'mttk:trackaudit:badShape',      1,  {X(:, 1), X(:, 1), X, X, 1}
};
expect_errors(@trackaudit, t);
end

function evaluates_mot_files
dir = tempname();
mkdir(dir);
cleanup = onCleanup(@() rmdir(dir, 's'));
gt = fullfile(dir, 'gt.txt'); res = fullfile(dir, 'res.txt'); empty = fullfile(dir, 'e.txt');
% Two people over three frames; the result finds one of them with an
% offset of 3 pixels and adds a false alarm in frame 2.
write(gt, [1 1 100 50 20 60 1; 2 1 102 50 20 60 1; 3 1 104 50 20 60 1; ...
           1 7 300 80 20 60 1; 2 7 300 80 20 60 1]);
write(res, [1 4 103 50 20 60 0.9; 2 4 105 50 20 60 0.8; 3 4 107 50 20 60 0.9; ...
            2 9 500 500 10 10 0.3]);
m = evaluate_mot_files(gt, res, 10);
assert(m.misses == 2 && m.falsePositives == 1 && m.mismatches == 0);
assert(abs(m.MOTP - 0.7) < 1e-12 && isequal(m.gtIds, [1; 7]) && isequal(m.resIds, [4; 9]));
assert(isequal(m.correspondences, [1 1 1; 0 0 0]));
% A box of half the height on the same feet: its bottom centre is the
% person's, its centre is 15 pixels lower.
write(res, [1 4 100 80 20 30 1]);
m = evaluate_mot_files(gt, res, 10);
assert(m.correspondences(1, 1) == 1);
m = evaluate_mot_files(gt, res, 10, 'center');
assert(m.correspondences(1, 1) == 0);
% An empty result file, and bad calls.
fclose(fopen(empty, 'w'));
m = evaluate_mot_files(gt, empty, 10);
assert(m.misses == 5 && m.recall == 0);
expect_error('mttk:evaluate_mot_files:noFile', 1, @evaluate_mot_files, [gt 'x'], res, 10);
expect_error('mttk:evaluate_mot_files:badPoint', 1, @evaluate_mot_files, gt, res, 10, 'top');
end

function write(file, rows)
fid = fopen(file, 'w');
fprintf(fid, '%g,%g,%g,%g,%g,%g,%g\n', rows');
fclose(fid);
end
