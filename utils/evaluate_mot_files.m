function metrics = evaluate_mot_files(gtFile, resFile, td, point)
%EVALUATE_MOT_FILES Score a MOT-benchmark result file against ground truth.
%   METRICS = EVALUATE_MOT_FILES(GTFILE, RESFILE, TD) reads two
%   comma-separated MOT text files, one line per box,
%
%     frame, id, left, top, width, height, conf, ...
%
%   turns every box into a point, builds the target-major matrices (each id
%   one row, each frame one column) and scores the result with TRACKAUDIT
%   at the distance threshold TD (in pixels). It prints a one-line summary
%   and returns the metrics as a struct with the fields MOTA, MOTP,
%   missRate, falsePositiveRate, mismatchRate, mismatchesPerTargetFrame,
%   misses, falsePositives, mismatches, correspondences, falsePositiveIds,
%   mostlyTracked, partiallyTracked, mostlyLost, recall, precision,
%   falseAlarmsPerFrame, MOTAL and matchDistances, plus gtIds and resIds,
%   the ids of the rows.
%
%   EVALUATE_MOT_FILES(GTFILE, RESFILE, TD, POINT) chooses the point of a
%   box: 'bottom' (default), the centre of its bottom edge, where a person
%   stands; or 'center', the centre of the box.
%
%   Frames are numbered from 1 and both files share the numbering. A point
%   whose x is exactly 0 counts as absent (TRACKAUDIT's convention).
%
%   Example:
%     m = evaluate_mot_files('gt/gt.txt', 'result.txt', 50);
%
%   See also TRACKAUDIT.
if nargin < 4
  point = 'bottom';
end
if ~any(strcmp(point, {'bottom', 'center'}))
  error('mttk:evaluate_mot_files:badPoint', ...
        'POINT must be ''bottom'' or ''center''; got ''%s''', point);
end
gt = read_boxes(gtFile);
res = read_boxes(resFile);
F = max([0; gt(:, 1); res(:, 1)]);
[Xgt, Ygt, gtIds] = target_major(gt, F, point);
[Xres, Yres, resIds] = target_major(res, F, point);

names = {'MOTA', 'MOTP', 'missRate', 'falsePositiveRate', 'mismatchRate', ...
         'mismatchesPerTargetFrame', 'misses', 'falsePositives', 'mismatches', ...
         'correspondences', 'falsePositiveIds', 'mostlyTracked', 'partiallyTracked', ...
         'mostlyLost', 'recall', 'precision', 'falseAlarmsPerFrame', 'reserved', 'MOTAL', ...
         'matchDistances'};
out = cell(1, 20);
[out{:}] = trackaudit(Xgt, Ygt, Xres, Yres, td);
metrics = cell2struct(out(:), names(:), 1);
metrics = rmfield(metrics, 'reserved');
metrics.gtIds = gtIds;
metrics.resIds = resIds;
fprintf(['MOTA %.1f%%  MOTP %.1f%%  recall %.1f%%  precision %.1f%%  IDSW %d  ' ...
         'MT/PT/ML %d/%d/%d\n'], 100 * metrics.MOTA, 100 * metrics.MOTP, ...
        100 * metrics.recall, 100 * metrics.precision, metrics.mismatches, ...
        metrics.mostlyTracked, metrics.partiallyTracked, metrics.mostlyLost);
end

function boxes = read_boxes(file)
% The first six columns of a MOT file; an empty file has no boxes.
if ~exist(file, 'file')
  error('mttk:evaluate_mot_files:noFile', 'cannot find the file ''%s''', file);
end
info = dir(file);
if info.bytes == 0
  boxes = zeros(0, 6);
  return;
end
boxes = dlmread(file, ',');
if size(boxes, 2) < 6
  error('mttk:evaluate_mot_files:badFile', ...
        '''%s'' has %d columns; a MOT file needs frame, id, left, top, width, height', ...
        file, size(boxes, 2));
end
boxes = boxes(:, 1:6);
if any(boxes(:, 1) < 1 | boxes(:, 1) ~= fix(boxes(:, 1)))
  error('mttk:evaluate_mot_files:badFile', '''%s'' has a frame number below 1 or not whole', file);
end
end

function [X, Y, ids] = target_major(boxes, F, point)
% One row per id, one column per frame; 0 where an id has no box.
if isempty(boxes)
  X = zeros(0, F); Y = zeros(0, F); ids = zeros(0, 1);
  return;
end
[ids, ~, row] = unique(boxes(:, 2));
X = zeros(numel(ids), F);
Y = zeros(numel(ids), F);
x = boxes(:, 3) + boxes(:, 5) / 2;
if strcmp(point, 'bottom')
  y = boxes(:, 4) + boxes(:, 6);
else
  y = boxes(:, 4) + boxes(:, 6) / 2;
end
at = sub2ind(size(X), row, boxes(:, 1));
X(at) = x;
Y(at) = y;
end
