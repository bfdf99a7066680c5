function rows = bench_mot(motdir, outdir, tablefile, engine)
%BENCH_MOT Run TRACKMOT over every sequence of a MOT folder and score it.
%   ROWS = BENCH_MOT(MOTDIR, OUTDIR, TABLEFILE) runs TRACKMOT with its
%   defaults (frame rate and image size from each sequence's seqinfo.ini)
%   on every folder of MOTDIR that holds det.txt or det/det.txt, once with
%   the energy minimised and once with the linker's tracks alone
%   (Optimise false), writes the result files to OUTDIR/<variant>/<seq>.txt
%   and a Markdown table to TABLEFILE. Where the folder holds ground truth
%   (gt.txt or gt/gt.txt), each result is scored at IoU 0.5 by
%   EVALUATE_MOT_FILES (MOTA, IDF1, HOTA, FP, FN, IDSW), and so is a peer
%   result file sort-result.txt beside it.
%
%   Speed is frames per second of a whole run (read, track, write) on the
%   wall clock and on the process's CPU time (the machine may be shared:
%   CPU time is the fairer measure then). A first, untimed run loads the
%   plug-ins. Every sequence runs, with or without ground truth, so no
%   real file can stop the tracker unseen.
%
%   BENCH_MOT(..., ENGINE) also runs the tracking engine's command-line
%   driver ENGINE (build/mttk_track) on each sequence, right after
%   TRACKMOT, scores its result the same way and gives its speed as the
%   time the driver measures in-process for a whole run (read, track,
%   write; the best of 3), with its ratio to TRACKMOT's wall-clock time.
names = dir(motdir);
names = names([names.isdir] & ~strncmp({names.name}, '.', 1));
variants = {'trackmot', true; 'linker only', false};
rows = struct('sequence', {}, 'tracker', {}, 'frames', {}, 'tracks', {}, 'boxes', {}, ...
              'wallfps', {}, 'cpufps', {}, 'metrics', {}, 'ratio', {});
if nargin < 4
  engine = '';
end
warmed = false;
for k = 1:numel(names)
  seq = names(k).name;
  det = firstfile(fullfile(motdir, seq), {'det.txt', fullfile('det', 'det.txt')});
  if isempty(det)
    continue;
  end
  gt = firstfile(fullfile(motdir, seq), {'gt.txt', fullfile('gt', 'gt.txt')});
  if ~warmed
    trackmot(det, '');
    warmed = true;
  end
  for v = 1:size(variants, 1)
    folder = fullfile(outdir, strrep(variants{v, 1}, ' ', '-'));
    if ~exist(folder, 'dir')
      mkdir(folder);
    end
    res = fullfile(folder, [seq '.txt']);
    c0 = cputime; t0 = tic;
    t = trackmot(det, res, 'Optimise', variants{v, 2});
    wall = toc(t0); cpu = cputime - c0;
    F = size(t.X, 1);
    rows(end + 1) = struct('sequence', seq, 'tracker', variants{v, 1}, 'frames', F, ...
                           'tracks', size(t.X, 2), 'boxes', nnz(t.X), 'wallfps', F / wall, ...
                           'cpufps', F / max(cpu, eps), 'metrics', score(gt, res), ...
                           'ratio', NaN); %#ok<AGROW>
    fprintf('%-16s %-12s %5d frames %4d tracks %6.0f fps (CPU %6.0f)\n', seq, variants{v, 1}, F, ...
            size(t.X, 2), F / wall, F / max(cpu, eps));
    if v == 1 && ~isempty(engine)
      rows(end + 1) = runengine(engine, seq, det, gt, outdir, F, F / wall); %#ok<AGROW>
    end
  end
  peer = fullfile(motdir, seq, 'sort-result.txt');
  if ~isempty(gt) && exist(peer, 'file') == 2
    rows(end + 1) = struct('sequence', seq, 'tracker', 'SORT (sort-result.txt)', 'frames', NaN, ...
                           'tracks', NaN, 'boxes', NaN, 'wallfps', NaN, 'cpufps', NaN, ...
                           'metrics', score(gt, peer), 'ratio', NaN); %#ok<AGROW>
  end
end
writetable_(tablefile, rows);
end

function row = runengine(engine, seq, det, gt, outdir, F, trackmotfps)
% The engine's driver on one sequence: its tracks, boxes and in-process time.
folder = fullfile(outdir, 'engine');
if ~exist(folder, 'dir')
  mkdir(folder);
end
res = fullfile(folder, [seq '.txt']);
[status, out] = system(sprintf('"%s" "%s" "%s" --repeat 3 2>&1', engine, det, res));
got = regexp(out, 'mttk_track: (\d+) tracks, (\d+) boxes.*, ([0-9.e+-]+) s', 'tokens', 'once');
if status ~= 0 || isempty(got)
  error('bench_mot: %s failed on %s: %s', engine, det, out);
end
seconds = str2double(got{3});
row = struct('sequence', seq, 'tracker', 'engine (C++)', 'frames', F, ...
             'tracks', str2double(got{1}), 'boxes', str2double(got{2}), ...
             'wallfps', F / seconds, 'cpufps', NaN, 'metrics', score(gt, res), ...
             'ratio', (F / seconds) / trackmotfps);
fprintf('%-16s %-12s %5d frames %4d tracks %6.0f fps (%.1f x trackmot)\n', seq, 'engine', F, ...
        row.tracks, row.wallfps, row.ratio);
end

function file = firstfile(folder, candidates)
% The first of CANDIDATES in FOLDER that exists in any form: a folder in
% place of a file is tracked or scored, and refused by name, not passed over.
file = '';
for c = candidates
  if exist(fullfile(folder, c{1}), 'file') ~= 0
    file = fullfile(folder, c{1});
    return;
  end
end
end

function m = score(gt, res)
m = [];
if isempty(gt)
  return;
end
all = evaluate_mot_files(gt, res, 0.5, 'similarity', 'iou', 'display', false);
m = all(1);
end

function writetable_(file, rows)
fid = fopen(file, 'w');
if fid < 0
  error('bench_mot: cannot write %s', file);
end
fprintf(fid, '# trackmot on MOT sequences\n\n');
fprintf(fid, 'Defaults of trackmot, frame rate and image size from seqinfo.ini; IoU 0.5 (evaluate_mot_files). ');
fprintf(fid, 'Speed: a whole run (read, track, write) in frames per second, on the wall clock and on CPU time. ');
fprintf(fid, 'engine (C++): the tracking engine''s driver build/mttk_track, its own in-process time (best of 3), and its speed as a multiple of trackmot''s in the same run.\n\n');
fprintf(fid, '| sequence | tracker | MOTA | IDF1 | HOTA | FP | FN | IDSW | tracks | boxes | fps (wall) | fps (CPU) | x trackmot |\n');
fprintf(fid, '|---|---|---|---|---|---|---|---|---|---|---|---|---|\n');
for r = rows
  if isempty(r.metrics)
    q = repmat({'-'}, 1, 6);
  else
    m = r.metrics;
    q = {sprintf('%.1f', 100 * m.MOTA), sprintf('%.1f', 100 * m.IDF1), sprintf('%.1f', 100 * m.HOTA), ...
         sprintf('%d', m.falsePositives), sprintf('%d', m.misses), sprintf('%d', m.mismatches)};
  end
  fprintf(fid, '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n', r.sequence, ...
          r.tracker, q{:}, num(r.tracks, '%d'), num(r.boxes, '%d'), num(r.wallfps, '%.0f'), ...
          num(r.cpufps, '%.0f'), num(r.ratio, '%.1f'));
end
fclose(fid);
end

function s = num(v, form)
if isnan(v)
  s = '';
else
  s = sprintf(form, v);
end
end
