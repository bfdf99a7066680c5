function rows = bench_motfolder
%BENCH_MOTFOLDER evaluate_mot_files on a benchmark-scale MOT folder, end to end.
%   ROWS = BENCH_MOTFOLDER() times evaluate_mot_files with IoU 0.5 on the
%   generated folder MTTK_SCENES/motfolder (bench/gen_mot_folder.py: 7
%   sequences of 1,000 frames with 30 people, 210,000 ground-truth boxes),
%   reading every file included, against reading the files alone with
%   readmot. The benchmark's own evaluation (TrackEval's
%   run_mot_challenge) cannot be run here, so no peer time is shown. Rows:
%   {plug-in, workload, compared with, reference seconds, plug-in seconds}.
folder = getenv('MTTK_SCENES');
if isempty(folder)
  folder = fullfile(fileparts(fileparts(fileparts(mfilename('fullpath')))), 'build', 'scenes');
end
folder = fullfile(folder, 'motfolder');
rows = cell(0, 5);
if ~exist(fullfile(folder, 'res'), 'dir')
  fprintf('bench_motfolder: no MOT folder in %s; skipped\n', folder);
  return;
end
gt = fullfile(folder, 'gt');
res = fullfile(folder, 'res');
seqs = dir(gt);
seqs = {seqs([seqs.isdir] & ~strncmp({seqs.name}, '.', 1)).name};
read = best_time(@() read_all(gt, res, seqs), 3);
evaluate = best_time(@() evaluate_mot_files(gt, res, 0.5, 'similarity', 'iou', 'display', false), 3);
m = evaluate_mot_files(gt, res, 0.5, 'similarity', 'iou', 'display', false);
frames = m(end).frames;
w = sprintf(['%d sequences x 1,000 frames x 30 boxes, IoU 0.5, files read (%.0f frames/s, ' ...
             '%.1f sequences/s; TrackEval run_mot_challenge cannot run here)'], numel(seqs), ...
            frames / evaluate, numel(seqs) / evaluate);
rows = {'evaluate_mot_files', w, 'reading the files alone (readmot)', read, evaluate};
end

function read_all(gt, res, seqs)
for s = 1:numel(seqs)
  readmot(fullfile(gt, seqs{s}, 'gt', 'gt.txt'));
  readmot(fullfile(res, [seqs{s} '.txt']));
end
end
