function cases = test_hotaudit
% Tests of the hotaudit plug-in.
cases = {@identity_swap_by_hand, @results_and_counts_layout, ...
         @sparse_tracks_give_the_full_results, @generated_scenes_give_the_published_scores, ...
         @bad_input};
end

function identity_swap_by_hand
% Two people far apart over four frames; the result follows them exactly but
% swaps its two tracks halfway (similarity 1 wherever it is matched). Every
% detection is matched and each of the four track pairs holds for 2 of 4
% frames: AssA = 4 * (2*2/6) / 8 = 1/3, AssRe = AssPr = 1/2.
Xgt = [1 1 1 1; 5 5 5 5]; Ygt = ones(2, 4);
Xres = [1 1 5 5; 5 5 1 1]; Yres = ones(2, 4);
m = hotaudit(Xgt, Ygt, Xres, Yres, 1);
tol = 1e-15;
assert(m.DetA == 1 && m.DetRe == 1 && m.DetPr == 1 && m.LocA == 1);
assert(abs(m.AssA - 1/3) < tol && abs(m.AssRe - 1/2) < tol && abs(m.AssPr - 1/2) < tol);
assert(abs(m.HOTA - sqrt(1/3)) < tol && abs(m.OWTA - sqrt(1/3)) < tol);
% Half a threshold away (d = 1, td = 1): similarity 0.5, matched at the ten
% thresholds up to 0.5; LocA is 1 where nothing is matched.
m = hotaudit(Xgt, Ygt, Xgt + 1, Ygt, 1);
assert(isequal(m.perAlpha.DetA, [ones(1, 10), zeros(1, 9)]));
assert(abs(m.HOTA - 10/19) < tol && abs(m.LocA - 14/19) < tol);
assert(m.HOTA0 == 1 && m.LocA0 == 0.5 && m.HOTALocA0 == 0.5);
% No result: misses only; nothing at all: zeros, LocA 1.
for res = {zeros(2, 4), zeros(1, 0)}
  [m, c] = hotaudit(Xgt, Ygt, res{1}, res{1}, 1);
  assert(m.HOTA == 0 && m.DetA == 0 && m.AssA == 0 && m.LocA == 1);
  assert(isequal(c.FN, (size(res{1}, 2) * 2) * ones(1, 19)) && ~any(c.TP) && ~any(c.FP));
end
end

function results_and_counts_layout
% The scalars, alpha and perAlpha; the counts by alpha.
rand('seed', 5);
X = round(rand(4, 30) * 6) .* (rand(4, 30) < 0.8); Y = round(rand(4, 30) * 6);
Xr = X + 0.3 * (rand(4, 30) - 0.5) .* (X ~= 0); Xr(3, 10:end) = 0;
[m, c] = hotaudit(X, Y, Xr, Y, 0.5);
scalars = {'HOTA', 'DetA', 'AssA', 'DetRe', 'DetPr', 'AssRe', 'AssPr', 'LocA', 'OWTA', ...
           'HOTA0', 'LocA0', 'HOTALocA0'};
curves = {'HOTA', 'DetA', 'AssA', 'DetRe', 'DetPr', 'AssRe', 'AssPr', 'LocA', 'OWTA'};
assert(isequal(fieldnames(m), [scalars, {'alpha', 'perAlpha'}]'));
assert(isequal(fieldnames(m.perAlpha), curves'));
assert(isequal(fieldnames(c), {'alpha', 'TP', 'FN', 'FP', 'AssA', 'AssRe', 'AssPr', 'LocA'}'));
assert(max(abs(m.alpha - (0.05:0.05:0.95))) < 1e-15 && isequal(c.alpha, m.alpha));
for k = 1:numel(curves)
  v = m.perAlpha.(curves{k});
  assert(isequal(size(v), [1 19]) && abs(m.(curves{k}) - mean(v)) < 1e-15, curves{k});
end
% Each curve from the counts, as the help states it.
assert(isequal(m.perAlpha.DetA, c.TP ./ max(1, c.TP + c.FN + c.FP)));
assert(isequal(m.perAlpha.HOTA, sqrt(m.perAlpha.DetA .* c.AssA)));
assert(isequal(m.perAlpha.LocA, c.LocA) && m.HOTA0 == m.perAlpha.HOTA(1));
assert(all(diff(c.TP) <= 0) && all(c.TP + c.FN == nnz(X)) && all(c.TP + c.FP == nnz(Xr)));
% One result asked for (or none) gives the same scores.
assert(isequal(hotaudit(X, Y, Xr, Y, 0.5), m));
end

function sparse_tracks_give_the_full_results
rand('seed', 3);
Xg = round(rand(8, 40) * 5) .* (rand(8, 40) < 0.7); Yg = round(rand(8, 40) * 5);
Xr = round(rand(12, 40) * 5) .* (rand(12, 40) < 0.6); Yr = round(rand(12, 40) * 5);
[want, wantCounts] = hotaudit(Xg, Yg, Xr, Yr, 1.5);
for mix = 1:15
  args = {Xg, Yg, Xr, Yr};
  for k = find(bitget(mix, 1:4))
    args{k} = sparse(args{k});
  end
  [got, counts] = hotaudit(args{:}, 1.5);
  assert(isequal(got, want) && isequal(counts, wantCounts), sprintf('mix %d', mix));
end
end

function generated_scenes_give_the_published_scores
% The benchmark scenes of bench/gen_scene.py, 50 and 200 people, td = 1,
% against the scores published for them (six digits). x = 0 means absent
% here, so an exact 0 of the scene (the edge of its square) becomes the
% smallest subnormal number: that moves no distance by a rounding step,
% where shifting x would round every coordinate difference anew.
% Debian's python3 carries numpy (python3-numpy), as make bench takes it.
python = 'python3';
if exist('/usr/bin/python3', 'file')
  python = '/usr/bin/python3';
end
[status, ~] = system([python ' -c "import numpy"']);
if status ~= 0
  fprintf('    (no python3 with numpy: the generated scenes are skipped)\n');
  return;
end
root = fileparts(fileparts(fileparts(mfilename('fullpath'))));
% {options, HOTA, DetA, AssA, LocA}
scenes = {
  '--targets 50',         0.623652, 0.721370, 0.539196, 0.840209
  '--targets 200 --fp 8', 0.703508, 0.721200, 0.686252, 0.840209
};
folder = tempname();
mkdir(folder);
cleanup = onCleanup(@() rmdir(folder, 's'));
for s = 1:size(scenes, 1)
  [status, out] = system(sprintf('%s "%s" --out "%s" %s', python, ...
                                 fullfile(root, 'bench', 'gen_scene.py'), folder, scenes{s, 1}));
  assert(status == 0, out);
  [Xg, Yg] = scene_tracks(fullfile(folder, 'gt.csv'));
  [Xr, Yr] = scene_tracks(fullfile(folder, 'res.csv'));
  m = hotaudit(Xg, Yg, Xr, Yr, 1);
  got = round([m.HOTA, m.DetA, m.AssA, m.LocA] * 1e6) / 1e6;
  assert(isequal(got, [scenes{s, 2:5}]), sprintf('%s: %.6f %.6f %.6f %.6f', scenes{s, 1}, got));
end
end

function [X, Y] = scene_tracks(file)
d = dlmread(file, ',', 1, 0);
[~, ~, row] = unique(d(:, 2));
x = d(:, 3);
x(x == 0) = 2^-1074;
X = sparse(row, d(:, 1), x);
Y = sparse(row, d(:, 1), d(:, 4));
end

function bad_input
expect_errors(@hotaudit, evaluation_argument_errors('hotaudit', 2));
end
