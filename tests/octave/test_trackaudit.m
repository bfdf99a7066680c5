function cases = test_trackaudit
% Tests of the trackaudit plug-in and of evaluate_mot_files.
cases = {@perfect_and_empty_results, @greedy_and_threshold_rules, @results_on_demand, ...
         @sparse_tracks_give_the_full_results, @bad_input, @evaluates_mot_files};
end

function perfect_and_empty_results
Xgt = [1 2 3; 0 5 6]; Ygt = [1 1 1; 0 2 2];
r = trackaudit_results(Xgt, Ygt, Xgt, Ygt, 0.5);
assert(all([r.MOTA r.MOTP r.recall r.precision r.MOTAL] == 1));
assert(all([r.missRate r.falsePositiveRate r.mismatchRate r.mismatchesPerTargetFrame ...
            r.misses r.falsePositives r.mismatches r.falseAlarmsPerFrame] == 0));
assert(isequal(r.correspondences, [1 1 1; 0 2 2]) && isequal(r.falsePositiveIds, zeros(2, 3)));
assert(isequal(r.matchDistances, zeros(2, 3)) && r.mostlyTracked == 2);
% Nothing tracked: everything missed, MOTP and precision NaN.
r = trackaudit_results(Xgt, Ygt, zeros(1, 3), zeros(1, 3), 0.5);
assert(r.misses == 5 && r.MOTA == 0 && r.recall == 0 && isnan(r.precision) && isnan(r.MOTP));
assert(r.mostlyLost == 2);
% No frames: NaN rates and empty matrices; Fg decides results 6 and 17.
r = trackaudit_results(Xgt, Ygt, zeros(4, 0), zeros(4, 0), 0.5);
assert(all(isnan([r.MOTA r.MOTP r.missRate r.falsePositiveRate r.mismatchRate r.recall ...
                  r.precision r.MOTAL])));
assert(all([r.mismatchesPerTargetFrame r.misses r.falsePositives r.mismatches ...
            r.mostlyTracked r.partiallyTracked r.mostlyLost r.falseAlarmsPerFrame] == 0));
assert(isequal(size(r.correspondences), [2 0]) && isequal(size(r.falsePositiveIds), [4 0]));
% Fewer result frames than ground-truth frames, and one result only.
mota = trackaudit(Xgt, Ygt, Xgt(:, 1:2), Ygt(:, 1:2), 0.5);
assert(mota == 1);
end

function greedy_and_threshold_rules
% td = 1500 mm: a first meeting 1200 mm apart is paired.
[mota, motp] = trackaudit([1000 1000], [1 1], [2200 2200], [1 1], 1500);
assert(mota == 1 && abs(motp - 0.2) < 1e-15);
% Two pairs exactly td apart in one frame: both are made.
r = trackauditresults([10; 50], [10; 10], [13; 53], [10; 10], 3);
misses = r.misses; fps = r.falsePositives;
assert(misses == 0 && fps == 0);
% td = 0 pairs nothing; td = Inf pairs whatever is finitely apart (1e300,
% whose square overflows, is), but not an infinite coordinate.
r = trackaudit_results([1 1], [1 1], [1 1], [1 1], 0);
assert(r.misses == 2 && r.falsePositives == 2 && isnan(r.MOTP));
r = trackaudit_results([1; 5], [1; 1], [1e300; 7], [1; 1], Inf);
assert(r.misses == 0 && r.falsePositives == 0 && isequal(r.correspondences, [1; 2]));
assert(isequal(r.matchDistances, [1e300 - 1; 2]));
r = trackaudit_results([1; 5], [1; 1], [Inf; 7], [1; 1], Inf);
assert(r.misses == 1 && r.falsePositives == 1 && isequal(r.correspondences, [0; 2]));
% An identity switch in the third frame, and MOTAL.
X = [5 5 5]; R = [5 5 0; 0 0 5];
r = trackaudit_results(X, X, R, [5 5 0; 0 0 5], 1);
assert(r.mismatches == 1 && isequal(r.correspondences, [1 1 2]));
assert(abs(r.MOTAL - (1 - log10(2) / 3)) < 1e-15);
end

function results_on_demand
% Asking for fewer results changes none of those asked for.
[Xg, Yg, Xr, Yr] = random_tracks(6, 9, 20);
all = cell(1, 20);
[all{:}] = trackaudit(Xg, Yg, Xr, Yr, 1);
for n = [1 9 10 11 19]
  some = cell(1, n);
  [some{:}] = trackaudit(Xg, Yg, Xr, Yr, 1);
  assert(isequaln(some, all(1:n)), sprintf('%d results', n));
end
end

function sparse_tracks_give_the_full_results
% Every mix of sparse and full tracks gives the full call's results, the
% three matrices sparse; y may be stored where x is not, and the other way.
[Xg, Yg, Xr, Yr] = random_tracks(7, 11, 30);
Yg(Xg == 0 & rand(size(Xg)) < 0.5) = 4;
full_call = trackaudit_results(Xg, Yg, Xr, Yr, 1.5);
names = fieldnames(full_call);
for mix = 1:15
  args = {Xg, Yg, Xr, Yr};
  for k = find(bitget(mix, 1:4))
    args{k} = sparse(args{k});
  end
  r = trackaudit_results(args{:}, 1.5);
  for f = 1:numel(names)
    v = r.(names{f});
    assert(isequaln(full(v), full_call.(names{f})), sprintf('mix %d, %s', mix, names{f}));
    assert(issparse(v) == any(strcmp(names{f}, ...
           {'correspondences', 'falsePositiveIds', 'matchDistances'})), names{f});
  end
end
% y of another shape, sparse: read at x's positions.
r = trackaudit_results(sparse(Xg), sparse(Yg(:)), Xr, Yr, 1.5);
assert(isequaln(full(r.matchDistances), full_call.matchDistances));
end

function [Xg, Yg, Xr, Yr] = random_tracks(ng, nr, frames)
% Tracks on a coarse grid (so distances tie) with a third of them absent.
rand('seed', ng * nr);
Xg = round(rand(ng, frames) * 4) .* (rand(ng, frames) < 0.7);
Yg = round(rand(ng, frames) * 4);
Xr = round(rand(nr, frames) * 4) .* (rand(nr, frames) < 0.6);
Yr = round(rand(nr, frames) * 4);
end

function bad_input
X = [1 2; 3 4];
t = {
  'mttk:trackaudit:nargin',        1,  {X, X, X, X}
  'mttk:trackaudit:nargout',       21, {X, X, X, X, 1}
  'mttk:trackaudit:notRealDouble', 1,  {int16(X), X, X, X, 1}
  'mttk:trackaudit:notRealDouble', 1,  {X, X, X, X, single(1)}
  'mttk:trackaudit:notRealDouble', 1,  {X, X, sparse(X) * 1i, X, 1}
  'mttk:trackaudit:notRealDouble', 1,  {X, sparse(X > 1), X, X, 1}
  'mttk:trackaudit:notRealDouble', 1,  {X, X, X, X, sparse(1)}
  {'mttk:trackaudit:badShape', 'Ygt has 2 elements'}, 1, {X, X(1, :), X, X, 1}
  'mttk:trackaudit:badShape',      1,  {X, sparse(X(1, :)), X, X, 1}
  'mttk:trackaudit:badShape',      1,  {X, X, X, [1 2 3], 1}
  'mttk:trackaudit:badShape',      1,  {X, X, X, X, [1 2]}
  'mttk:trackaudit:badShape',      1,  {X, X, X, X, []}
  'mttk:trackaudit:badShape',      1,  {X(:, 1), X(:, 1), X, X, 1}
  'mttk:trackaudit:badShape',      1,  {sparse(X(:, 1)), X(:, 1), sparse(X), X, 1}
  {'mttk:trackaudit:notFinite', 'td is NaN'}, 1, {X, X, X, X, NaN}
  {'mttk:trackaudit:outOfRange', 'td is -1'}, 1, {X, X, X, X, -1}
  'mttk:trackaudit:outOfRange',    1,  {X, X, X, X, -Inf}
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
m = evaluate_mot_files(gt, res, 10, 'similarity', 'point', 'display', false);
assert(m(1).misses == 2 && m(1).falsePositives == 1 && m(1).mismatches == 0);
% MOTP is the mean similarity 1 - d/(2 td) of the matches.
assert(abs(m(1).MOTP - 0.85) < 1e-12 && m(1).gtTracks == 2 && m(1).resTracks == 2);
assert(m(1).truePositives == 3);
% A box of half the height on the same feet: its bottom centre is the
% person's, its centre is 15 pixels lower.
write(res, [1 4 100 80 20 30 1]);
m = evaluate_mot_files(gt, res, 10, 'similarity', 'point', 'display', false);
assert(m(1).truePositives == 1);
m = evaluate_mot_files(gt, res, 10, 'center', 'display', false);
assert(m(1).truePositives == 0);
% An empty result file, and bad calls.
fclose(fopen(empty, 'w'));
m = evaluate_mot_files(gt, empty, 10, 'similarity', 'point', 'display', false);
assert(m(1).misses == 5 && m(1).recall == 0);
expect_error('mttk:evaluate_mot_files:noFile', 1, @evaluate_mot_files, [gt 'x'], res, 0.5);
expect_error('mttk:evaluate_mot_files:badOption', 1, @evaluate_mot_files, gt, res, 10, 'top');
end

function write(file, rows)
fid = fopen(file, 'w');
fprintf(fid, '%g,%g,%g,%g,%g,%g,%g\n', rows');
fclose(fid);
end
