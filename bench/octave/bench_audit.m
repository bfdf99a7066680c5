function rows = bench_audit
%BENCH_AUDIT trackaudit, idaudit and hotaudit on the generated benchmark scenes.
%   ROWS = BENCH_AUDIT() times, on each scene of random walks with noise,
%   misses, false alarms that each get a new identity and identity swaps
%   (1000 frames; 50 people with 2,050 result identities, and 200 people
%   with 8,200), with td = 1:
%     - trackaudit's nine headline results from full tracks,
%     - all twenty trackaudit results from sparse tracks,
%     - idaudit from sparse tracks,
%     - hotaudit from sparse tracks, both results,
%   against the published times of the peer evaluations, measured elsewhere
%   on this kind of machine (for TrackEval's HOTA a range: its low and its
%   high end), and against a plain pass over the same stored
%   entries (a sum of the four track matrices). The scenes are CSV files
%   (frame, id, x, y) in the folder that MTTK_SCENES names (make bench
%   writes them to build/scenes); x is shifted by +1000 on loading, since 0
%   would mean absent. Rows: {plug-in, workload, compared with, reference
%   seconds, plug-in seconds}.
folder = getenv('MTTK_SCENES');
if isempty(folder)
  folder = fullfile(fileparts(fileparts(fileparts(mfilename('fullpath')))), 'build', 'scenes');
end
% {folder, people, result ids, py-motmetrics CLEAR, TrackEval CLEAR, TrackEval Identity,
%  TrackEval HOTA low and high}
scenes = {
  'people50',  50,  '2,050', 0.78, 0.055, 0.46, [0.3 0.8]
  'people200', 200, '8,200', 3.1,  0.44,  3.9,  [2 4]
};
rows = cell(0, 5);
for s = 1:size(scenes, 1)
  [name, people, ids, motmetrics, clear, identity, hota] = scenes{s, :};
  gtFile = fullfile(folder, name, 'gt.csv');
  if ~exist(gtFile, 'file')
    fprintf('bench_audit: no scene in %s; skipped\n', fileparts(gtFile));
    continue;
  end
  [Xg, Yg] = load_tracks(gtFile);
  [Xr, Yr] = load_tracks(fullfile(folder, name, 'res.csv'));
  full4 = {full(Xg), full(Yg), full(Xr), full(Yr)};
  sparse4 = {Xg, Yg, Xr, Yr};
  w = sprintf('1000 frames, %d people, %s result ids', people, ids);

  dense = best_results_time(@trackaudit, 9, [full4, {1}], 5);
  sparse20 = best_results_time(@trackaudit, 20, [sparse4, {1}], 5);
  ida = best_results_time(@idaudit, 7, [sparse4, {1}], 5);
  hoa = best_results_time(@hotaudit, 2, [sparse4, {1}], 5);
  passSparse = best_time(@() plain_pass(sparse4), 5);
  passFull = best_time(@() plain_pass(full4), 5);

  peer = @(what, t) sprintf('%s, %.3g s measured elsewhere', what, t);
  pass = 'a plain pass over the stored entries (sum of the four matrices)';
  rows = [rows; {
    'trackaudit', [w ', full, 9 results'], peer('py-motmetrics CLEAR', motmetrics), motmetrics, dense
    'trackaudit', [w ', full, 9 results'], peer('TrackEval CLEAR', clear), clear, dense
    'trackaudit', [w ', full, 9 results'], pass, passFull, dense
    'trackaudit', [w ', sparse, 20 results'], peer('py-motmetrics CLEAR', motmetrics), motmetrics, sparse20
    'trackaudit', [w ', sparse, 20 results'], peer('TrackEval CLEAR', clear), clear, sparse20
    'trackaudit', [w ', sparse, 20 results'], pass, passSparse, sparse20
    'idaudit', [w ', sparse'], peer('TrackEval Identity', identity), identity, ida
    'idaudit', [w ', sparse'], pass, passSparse, ida
    'hotaudit', [w ', sparse'], peer('TrackEval HOTA, low end', hota(1)), hota(1), hoa
    'hotaudit', [w ', sparse'], peer('TrackEval HOTA, high end', hota(2)), hota(2), hoa
    'hotaudit', [w ', sparse'], 'idaudit on the same tracks', ida, hoa
  }]; %#ok<AGROW>
end
end

function [X, Y] = load_tracks(file)
% A scene file as sparse target-major tracks: one row per identity (in
% increasing order), one column per frame, x shifted by +1000.
d = dlmread(file, ',', 1, 0);
[~, ~, row] = unique(d(:, 2));
frames = max(d(:, 1));
X = sparse(row, d(:, 1), d(:, 3) + 1000, max(row), frames);
Y = sparse(row, d(:, 1), d(:, 4), max(row), frames);
end

function t = best_results_time(fn, n, args, repeats)
% The shortest of REPEATS calls of FN asking for N results.
r = cell(1, n);
t = Inf;
for k = 1:repeats
  tic;
  [r{:}] = fn(args{:});
  t = min(t, toc);
end
end

function s = plain_pass(m)
s = 0;
for k = 1:numel(m)
  s = s + sum(sum(m{k}));
end
end
