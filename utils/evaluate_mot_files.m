function metrics = evaluate_mot_files(gtFile, resFile, td, varargin)
%EVALUATE_MOT_FILES Score a MOT-benchmark result file against ground truth.
%   METRICS = EVALUATE_MOT_FILES(GTFILE, RESFILE, TD) reads two
%   comma-separated MOT text files, one line per box,
%
%     frame, id, left, top, width, height, conf, ...
%
%   turns every box into a point, builds sparse target-major matrices (each
%   id one row, each frame one column, one stored entry per line, so memory
%   grows with the lines of the files) and scores the result at the
%   distance threshold TD (in pixels): the CLEAR MOT metrics with
%   TRACKAUDIT and the identity metrics with IDAUDIT. It prints a summary
%   and returns the metrics as a struct with the fields MOTA, MOTP,
%   missRate, falsePositiveRate, mismatchRate, mismatchesPerTargetFrame,
%   misses, falsePositives, mismatches, correspondences, falsePositiveIds,
%   mostlyTracked, partiallyTracked, mostlyLost, recall, precision,
%   falseAlarmsPerFrame, MOTAL and matchDistances (TRACKAUDIT's results, the
%   three matrices sparse), IDF1, IDP, IDR, IDTP, IDFN and IDFP (IDAUDIT's),
%   gtIds and resIds, the ids of the rows, and removedRows, how many rows
%   each ground-truth rule below removed (fields zeroConf, notPedestrian,
%   distractorMatches).
%
%   Ground-truth rows are read as the benchmark writes them:
%
%     frame, id, left, top, width, height, conf, class, visibility
%
%   and three rules decide what is scored, as the benchmark's own
%   evaluation does for its pedestrian sequences:
%     (a) a row whose conf is 0 is not a target;
%     (b) only class 1 (pedestrian) rows are targets;
%     (c) before scoring, each frame's result rows are paired one to one
%         with all of that frame's ground-truth rows (zero-conf and other
%         classes included), pairs at most TD apart, maximising the sum of
%         1 - d/(2*TD) over the pairs (ASSIGNPAIRS); result rows paired with
%         a distractor (class 2 person on vehicle, 7 static person,
%         8 distractor, 12 reflection) are dropped. Result rows near other
%         classes (cars, occluders, ...) stay and can count as false
%         positives.
%   A ground-truth file of 8 or 9 columns has classes, and all three rules
%   apply by default. A file of 10 or more columns is the older format,
%   whose columns 8 to 10 are world coordinates: only rule (a) applies, as
%   it does to a file of 7 columns; a file of 6 columns has no conf.
%
%   EVALUATE_MOT_FILES(..., NAME, VALUE, ...) sets options:
%     'point'           'bottom' (default), the centre of a box's bottom
%                       edge, where a person stands; or 'center', the
%                       centre of the box. EVALUATE_MOT_FILES(GTFILE,
%                       RESFILE, TD, POINT) says the same.
%     'zeroConf'        true to apply rule (a), false not to.
%     'pedestriansOnly' true to apply rule (b), false not to.
%     'distractors'     true to apply rule (c), false not to.
%   Asking for a rule that the ground-truth file has no columns for is an
%   error.
%
%   Frames are numbered from 1 and both files share the numbering; the
%   sequence has as many frames as the highest frame number in either
%   file. A point whose x is exactly 0 counts as absent (TRACKAUDIT's
%   convention). Errors name the file, and the line for a malformed row.
%
%   Example:
%     m = evaluate_mot_files('gt/gt.txt', 'result.txt', 50);
%     m = evaluate_mot_files('gt/gt.txt', 'result.txt', 50, 'distractors', false);
%
%   See also TRACKAUDIT, IDAUDIT, ASSIGNPAIRS.
if nargin < 3
  error('mttk:evaluate_mot_files:nargin', ...
        'needs GTFILE, RESFILE and TD, the distance threshold in pixels; got %d arguments', nargin);
end
if ~isnumeric(td) || ~isreal(td) || ~isscalar(td) || isnan(td) || td < 0
  error('mttk:evaluate_mot_files:badTd', ...
        'TD must be a real scalar >= 0, the distance threshold in pixels');
end
td = double(full(td));
gt = read_boxes(gtFile);
res = read_boxes(resFile);
opts = options(varargin, size(gt, 2));

F = max([0; gt(:, 1); res(:, 1)]);
[gx, gy] = box_points(gt, opts.point);
[rx, ry] = box_points(res, opts.point);

removed = struct('zeroConf', 0, 'notPedestrian', 0, 'distractorMatches', 0);
if opts.distractors
  drop = distractor_matches(gt(:, 1), gx, gy, gt(:, 8), res(:, 1), rx, ry, td, F);
  removed.distractorMatches = nnz(drop);
  res = res(~drop, :); rx = rx(~drop); ry = ry(~drop);
end
target = true(size(gt, 1), 1);
if opts.zeroConf
  target = gt(:, 7) ~= 0;
  removed.zeroConf = nnz(~target);
end
if opts.pedestriansOnly
  pedestrian = gt(:, 8) == 1;
  removed.notPedestrian = nnz(target & ~pedestrian);
  target = target & pedestrian;
end
gt = gt(target, :); gx = gx(target); gy = gy(target);

[Xgt, Ygt, gtIds] = target_major(gt, gx, gy, F);
[Xres, Yres, resIds] = target_major(res, rx, ry, F);

names = {'MOTA', 'MOTP', 'missRate', 'falsePositiveRate', 'mismatchRate', ...
         'mismatchesPerTargetFrame', 'misses', 'falsePositives', 'mismatches', ...
         'correspondences', 'falsePositiveIds', 'mostlyTracked', 'partiallyTracked', ...
         'mostlyLost', 'recall', 'precision', 'falseAlarmsPerFrame', 'reserved', 'MOTAL', ...
         'matchDistances', 'IDF1', 'IDP', 'IDR', 'IDTP', 'IDFN', 'IDFP'};
out = cell(1, 26);
[out{1:20}] = trackaudit(Xgt, Ygt, Xres, Yres, td);
[out{21:26}] = idaudit(Xgt, Ygt, Xres, Yres, td);
metrics = cell2struct(out(:), names(:), 1);
metrics = rmfield(metrics, 'reserved');
metrics.gtIds = gtIds;
metrics.resIds = resIds;
metrics.removedRows = removed;

if opts.zeroConf || opts.pedestriansOnly
  fprintf('%s: %d rows with conf 0 and %d further rows not of class 1 are not targets\n', ...
          gtFile, removed.zeroConf, removed.notPedestrian);
end
if opts.distractors
  fprintf('%s: %d rows paired with a distractor dropped\n', resFile, removed.distractorMatches);
end
fprintf(['MOTA %.1f%%  MOTP %.1f%%  IDF1 %.1f%%  IDP %.1f%%  IDR %.1f%%  recall %.1f%%  ' ...
         'precision %.1f%%  IDSW %d  MT/PT/ML %d/%d/%d\n'], 100 * metrics.MOTA, ...
        100 * metrics.MOTP, 100 * metrics.IDF1, 100 * metrics.IDP, 100 * metrics.IDR, ...
        100 * metrics.recall, 100 * metrics.precision, metrics.mismatches, ...
        metrics.mostlyTracked, metrics.partiallyTracked, metrics.mostlyLost);
end

function opts = options(args, gtColumns)
% The name-value options, with the rules' defaults for this ground truth.
hasConf = gtColumns >= 7;
hasClasses = gtColumns == 8 || gtColumns == 9;
opts = struct('point', 'bottom', 'zeroConf', hasConf, 'pedestriansOnly', hasClasses, ...
              'distractors', hasClasses);
first = 4;  % the argument position of args{1}
if mod(numel(args), 2) == 1  % the point, by position
  args = [{'point'}, args];
  first = 3;
end
for k = 1:2:numel(args)
  name = args{k};
  value = args{k + 1};
  if ~ischar(name)
    error('mttk:evaluate_mot_files:badOption', 'option names are strings; argument %d is a %s', ...
          first + k - 1, class(name));
  end
  switch lower(name)
    case 'point'
      if ~ischar(value) || ~any(strcmp(value, {'bottom', 'center'}))
        error('mttk:evaluate_mot_files:badPoint', ...
              'POINT must be ''bottom'' or ''center''; got %s', describe(value));
      end
      opts.point = value;
    case {'zeroconf', 'pedestriansonly', 'distractors'}
      if ~(islogical(value) || isnumeric(value)) || ~isscalar(value) || ~any(value == [0 1])
        error('mttk:evaluate_mot_files:badOption', '''%s'' must be true or false; got %s', ...
              name, describe(value));
      end
      fields = {'zeroConf', 'pedestriansOnly', 'distractors'};
      field = fields{strcmpi(name, fields)};
      applies = struct('zeroConf', hasConf, 'pedestriansOnly', hasClasses, ...
                       'distractors', hasClasses);
      needed = applies.(field);
      if value && ~needed
        error('mttk:evaluate_mot_files:noClasses', ...
              '''%s'' needs ground truth with %s; this file has %d columns', name, ...
              ifelse(strcmp(field, 'zeroConf'), 'a conf column (7)', ...
                     'a class column (8 or 9 columns)'), gtColumns);
      end
      opts.(field) = logical(value);
    otherwise
      error('mttk:evaluate_mot_files:badOption', ['unknown option ''%s''; the options are ' ...
            '''point'', ''zeroConf'', ''pedestriansOnly'' and ''distractors'''], name);
  end
end
end

function s = ifelse(c, a, b)
if c
  s = a;
else
  s = b;
end
end

function s = describe(v)
if ischar(v)
  s = ['''' v ''''];
else
  s = sprintf('a %s %s', mat2str(size(v)), class(v));
end
end

function boxes = read_boxes(file)
% Every column of a MOT file, one row a line; an empty file has no boxes.
% Each line must hold the same number of comma-separated numbers, at least
% six, and frame numbers must be whole and at least 1.
if ~ischar(file)
  error('mttk:evaluate_mot_files:noFile', 'file names are strings; got %s', describe(file));
end
fid = -1;
if exist(file, 'file') == 2
  fid = fopen(file, 'r');
end
if fid < 0
  error('mttk:evaluate_mot_files:noFile', 'cannot find or read the file ''%s''', file);
end
text = fread(fid, [1 Inf], '*char');
fclose(fid);
first = regexp(text, '[^\s]', 'once');
if isempty(first)
  boxes = zeros(0, 6);
  return;
end
lineEnd = find(text(first:end) == 10, 1);
if isempty(lineEnd)
  lineEnd = numel(text) - first + 2;
end
columns = nnz(text(first:first + lineEnd - 2) == ',') + 1;
if columns < 6
  error('mttk:evaluate_mot_files:badFile', ...
        '''%s'' has %d columns; a MOT file needs frame, id, left, top, width, height', ...
        file, columns);
end
format = [repmat('%f,', 1, columns - 1) '%f'];
[values, count, ~, next] = sscanf(text, format);
rest = text(next:end);
if any(~isspace(rest)) || mod(count, columns) ~= 0
  bad_row(file, text, next, sprintf('need %d comma-separated numbers, as on the first line', ...
                                    columns));
end
boxes = reshape(values, columns, [])';
wrong = find(boxes(:, 1) < 1 | boxes(:, 1) ~= fix(boxes(:, 1)), 1);
if ~isempty(wrong)
  bad_row(file, text, row_start(text, wrong), sprintf('frame %g; need a whole number >= 1', ...
                                                       boxes(wrong, 1)));
end
% sparse() would add up two boxes of one id in one frame.
[~, firstOf] = unique(boxes(:, 1:2), 'rows', 'first');
if numel(firstOf) < size(boxes, 1)
  again = find(~ismember((1:size(boxes, 1))', firstOf), 1);
  bad_row(file, text, row_start(text, again), sprintf('id %g appears again in frame %d', ...
                                                       boxes(again, 2), boxes(again, 1)));
end
end

function at = row_start(text, row)
% Where data row ROW (blank lines skipped) starts in TEXT.
starts = regexp(text, '^[ \t\r]*[^\s]', 'start', 'lineanchors');
at = starts(row);
end

function bad_row(file, text, at, why)
% Raises badFile naming the line of character AT and quoting it.
at = min(at, numel(text));
line = nnz(text(1:at - 1) == 10) + 1;
from = find(text(1:at - 1) == 10, 1, 'last');
if isempty(from)
  from = 0;
end
to = find(text(at:end) == 10, 1) + at - 2;
if isempty(to)
  to = numel(text);
end
quoted = strtrim(text(from + 1:to));
if numel(quoted) > 80
  quoted = [quoted(1:77) '...'];
end
error('mttk:evaluate_mot_files:badFile', '%s line %d: ''%s'': %s', file, line, quoted, why);
end

function [x, y] = box_points(boxes, point)
% The point of each box: the centre of its bottom edge, or its centre.
x = boxes(:, 3) + boxes(:, 5) / 2;
if strcmp(point, 'bottom')
  y = boxes(:, 4) + boxes(:, 6);
else
  y = boxes(:, 4) + boxes(:, 6) / 2;
end
end

function drop = distractor_matches(gf, gx, gy, gclass, rf, rx, ry, td, F)
% The result rows that a frame's one-to-one pairing with all of its
% ground-truth rows (at most TD apart, maximising the sum of 1 - d/(2 TD))
% pairs with a distractor. Only frames that hold a distractor are paired.
drop = false(numel(rf), 1);
distractor = ismember(gclass, [2 7 8 12]);
if ~any(distractor) || isempty(rf)
  return;
end
[gOrder, gFirst, gLast] = by_frame(gf, F);
[rOrder, rFirst, rLast] = by_frame(rf, F);
for t = unique(gf(distractor))'
  g = gOrder(gFirst(t):gLast(t));
  r = rOrder(rFirst(t):rLast(t));
  if isempty(r)
    continue;
  end
  d = sqrt(bsxfun(@minus, gx(g), rx(r)') .^ 2 + bsxfun(@minus, gy(g), ry(r)') .^ 2);
  [i, j] = find(d <= td);
  if ~any(distractor(g(i)))
    continue;  % no result row near a distractor: nothing to drop
  end
  score = ones(size(i));
  if td > 0
    score = 1 - d(sub2ind(size(d), i, j)) / (2 * td);
  end
  M = assignpairs(sparse(i, j, score, numel(g), numel(r)), 0, 'max');
  paired = distractor(g(M(:, 1)));
  drop(r(M(paired, 2))) = true;
end
end

function [order, first, last] = by_frame(frames, F)
% Rows grouped by frame: frame t's rows are order(first(t):last(t)).
[~, order] = sort(frames);
counts = accumarray(frames, 1, [F 1]);
last = cumsum(counts);
first = last - counts + 1;
end

function [X, Y, ids] = target_major(boxes, x, y, F)
% Sparse, one row per id and one column per frame, holding each box's
% point (an x of 0 is not stored: absent).
[ids, ~, row] = unique(boxes(:, 2));
if isempty(ids)
  ids = zeros(0, 1);
end
X = sparse(row, boxes(:, 1), x, numel(ids), F);
Y = sparse(row, boxes(:, 1), y, numel(ids), F);
end
