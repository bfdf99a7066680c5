function metrics = evaluate_mot_files(gt, res, threshold, varargin)
%EVALUATE_MOT_FILES Score MOT-benchmark result files against ground truth.
%   M = EVALUATE_MOT_FILES(GTFILE, RESFILE, 0.5) scores one sequence: two
%   MOT text files (see READMOT), ground truth and result, the way the MOT
%   benchmarks score 2-D boxes: box overlap (IoU) of at least 0.5 matches,
%   as mttk-eval GT RES --iou 0.5 (its default) does.
%
%   M = EVALUATE_MOT_FILES(GTFILE, RESFILE, TD, 'similarity', 'point')
%   matches points instead (the centre of each box's bottom edge, option
%   'point', which alone also means points), within the distance TD >= 1
%   pixel (mttk-eval's --distance TD).
%   A threshold that cannot be meant is an error (badTd): an overlap
%   outside (0, 1], or a distance under one pixel (0.5 meant as an overlap
%   would match only points within half a pixel).
%
%   M = EVALUATE_MOT_FILES(GTFOLDER, RESFOLDER, 0.5) scores a benchmark
%   folder the same way. GTFOLDER holds one folder a
%   sequence, <seq>/gt/gt.txt (or <seq>/gt.txt, mttk-track's layout beside
%   <seq>/det.txt) with <seq>/seqinfo.ini (optional; its
%   seqLength bounds the result's frames; read as MOTIO reads it, a
%   malformed one an error); the results are RESFOLDER/<seq>.txt. The
%   sequences are those a seqmap file names (option 'seqmap': a first line
%   "name", then one sequence a line), or else every folder of GTFOLDER
%   that holds a ground truth. A missing result file is an error that names
%   every missing one (option 'missingAsEmpty' true scores them as empty
%   results instead); so are a sequence of the seqmap without ground
%   truth, or named twice, and a result that is a folder. Files may also be
%   given directly, as in the first form, with IoU.
%
%   TrackEval's layout is read too: GTFOLDER gt/<benchmark>-<split> (of
%   <seq>/gt/gt.txt), whose seqmap gt/seqmaps/<benchmark>-<split>.txt is
%   used when there is one and no 'seqmap' is given, and a RESFOLDER
%   <name> holding data/<seq>.txt (given as <name> or <name>/data).
%
%   M = EVALUATE_MOT_FILES(GT, {RES_A, RES_B, ...}, ...) compares trackers:
%   each result folder (or, for a GT file, result file) against the one
%   ground truth, in one table. A tracker is named after its folder (for
%   TrackEval's layout, <name>), or, for result files that share a folder,
%   after the file; two of one name are an error.
%
%   M is a struct array, one element a sequence (field sequence: its name,
%   or the ground-truth file's folder) and a last one, sequence 'COMBINED',
%   for all of them together (counts summed, HOTA combined as the benchmark
%   does); for several trackers, those elements of each tracker in turn,
%   with a first field tracker. Its fields: MOTA, MOTP (the mean similarity
%   of the matches: IoU, or 1 - d/(2 TD) for points), MODA, recall,
%   precision, IDF1, IDP, IDR, HOTA, DetA, AssA, DetRe, DetPr, AssRe,
%   AssPr, LocA (HOTA and its parts averaged over the overlap thresholds
%   0.05, 0.10, .., 0.95), the counts sequences, frames, gtDets, resDets,
%   gtTracks, resTracks, truePositives, misses, falsePositives, mismatches,
%   fragmentations, mostlyTracked, partiallyTracked, mostlyLost, IDTP,
%   IDFN, IDFP, removedZeroMarked, removedNotPedestrian and
%   removedDistractorMatches, and perAlpha: a struct of rows, alpha (the
%   19 thresholds) and HOTA, DetA, AssA, DetRe, DetPr, AssRe, AssPr and
%   LocA against it. It prints one table: every row for one tracker; for
%   several, each tracker's COMBINED row (every row with 'perSequence'
%   true). Progress, a line a sequence when there are several, goes to
%   stderr.
%
%   The rules, per frame, with S the similarity (IoU, or max(0, 1 -
%   d/(2 TD)) for points, where d <= TD is S >= 0.5):
%     - CLEAR: a frame without ground truth or without results only adds
%       false positives or misses; in every other frame, an optimal
%       one-to-one matching of pairs with S at or above the threshold,
%       which keeps the pairs of the last such frame where it can (it
%       maximises 1000*[matched there] + S); a mismatch when a target's
%       result id differs from the one at its previous match; a
%       fragmentation when a target is matched again after such a frame
%       in which it was absent or unmatched; mostly tracked above 80 % of
%       a target's frames, mostly lost below 20 %.
%     - identity: the one-to-one assignment of ground-truth to result ids
%       that maximises the frames in which the pair reaches the threshold.
%     - HOTA: from every pair with S > 0.
%   Preprocessing of the ground truth (MOT16 and later: files of 8 or 9
%   fields, with class and visibility): rows with conf 0 are not targets;
%   only class 1 (pedestrian) rows are; result boxes matched (optimally, at
%   the threshold) to a person on a vehicle, static person, distractor or
%   reflection (classes 2, 7, 8, 12) are removed. The 2015 format (10
%   fields, world coordinates) has only the conf rule.
%
%   Options (name-value pairs or one struct; a lone 'bottom' or 'center'
%   as the fourth argument is the point, a lone 'iou' or 'point' the
%   similarity):
%     similarity       'iou' (default) or 'point'
%     point            'bottom' (default) or 'center'
%     zeroConf, pedestriansOnly, distractors
%                      true or false: the rules above (defaults from the
%                      ground truth's format)
%     gtFormat         'auto' (default): ground truth of 8 or 9 fields has
%                      classes (MOT16 and later), of 10 fields world
%                      coordinates (MOT15); 'classes' or 'world' to say so
%     seqmap           a seqmap file (folder form)
%     missingAsEmpty   false (default): a missing result file is an error;
%                      true: it is scored as an empty result (every target
%                      missed)
%     csv              a file to write the table to: a header line
%                      sequence,MOTA,MOTP,IDF1,HOTA,DetA,AssA,LocA,FP,FN,IDSW,Frag,MT,PT,ML
%                      and a line a sequence and COMBINED (a name with a
%                      comma or quote in quotes, its quotes doubled); with
%                      several trackers, a first column tracker
%     curvesCsv        a file to write the curves to: [tracker,]sequence,
%                      alpha, HOTA, DetA, AssA, DetRe, DetPr, AssRe, AssPr,
%                      LocA, a line a row of M and threshold alpha
%     curvesPng        a PNG file to draw HOTA, DetA and AssA against alpha
%                      into, a line a tracker (its COMBINED row)
%     perSequence      false (default): with several trackers, print only
%                      their COMBINED rows; true: every row
%     display          true (default) to print the table and progress
%   The files to write are checked before any sequence is read: a folder
%   that is not there, or a file name that is a folder, is noFile; a
%   picture's name not ending in .png badOption.
%
%   Errors (mttk:evaluate_mot_files:<reason>): nargin, badTd, noFile (a
%   file or folder that cannot be read; a seqmap sequence without ground
%   truth; missing result files), badFile (a malformed line, naming the
%   file and line; a sequence the seqmap names twice; a result frame beyond
%   seqLength), badOption (also two trackers of one name), noClasses (a
%   class rule asked of ground truth without classes).
%
%   Example:
%     m = evaluate_mot_files('MOT17/train', 'results', 0.5, 'similarity', 'iou');
%     m(end).HOTA
%     evaluate_mot_files('MOT17/train', {'sort', 'bytetrack'}, 0.5, 'similarity', 'iou', ...
%                        'curvesPng', 'hota.png');
%
%   See also READMOT, WRITEMOT, MOTEVALUATE, TRACKAUDIT, IDAUDIT.
if nargin < 3
  error('mttk:evaluate_mot_files:nargin', ...
        'needs GT, RES and the threshold (IoU, or TD in pixels); got %d arguments', nargin);
end
if mod(numel(varargin), 2) == 1 && ischar(varargin{1})
  if any(strcmp(varargin{1}, {'iou', 'point'}))
    varargin = [{'similarity'}, varargin];  % the similarity, by position
  else
    varargin = [{'point'}, varargin];  % the point, by position
  end
end
% Naming the point of a box without the similarity means points.
if numel(varargin) == 1 && isstruct(varargin{1})
  named = fieldnames(varargin{1});
else
  named = varargin(1:2:end);
end
named = named(cellfun(@ischar, named));
if any(strcmpi(named, 'point')) && ~any(strcmpi(named, 'similarity'))
  if numel(varargin) == 1 && isstruct(varargin{1})
    varargin{1}.similarity = 'point';
  else
    varargin = [varargin, {'similarity', 'point'}];
  end
end
defaults = struct('similarity', 'iou', 'point', 'bottom', 'zeroConf', [], 'pedestriansOnly', [], ...
                  'distractors', [], 'gtFormat', 'auto', 'seqmap', '', 'csv', '', 'display', true, ...
                  'missingAsEmpty', false, 'perSequence', false, 'curvesCsv', '', 'curvesPng', '');
isSwitch = @(v) isempty(v) || ((islogical(v) || isnumeric(v)) && isscalar(v) && any(v == [0 1]));
rules = {@(v) ischar(v) && any(strcmp(v, {'point', 'iou'})), '''point'' or ''iou'''
         @(v) ischar(v) && any(strcmp(v, {'bottom', 'center', 'centre'})), '''bottom'' or ''center'''
         isSwitch, 'true or false'
         isSwitch, 'true or false'
         isSwitch, 'true or false'
         @(v) ischar(v) && any(strcmp(v, {'auto', 'classes', 'world'})), '''auto'', ''classes'' or ''world'''
         @ischar, 'a file name'
         @ischar, 'a file name'
         isSwitch, 'true or false'
         isSwitch, 'true or false'
         isSwitch, 'true or false'
         @ischar, 'a file name'
         @ischar, 'a file name'};
o = takeoptions('evaluate_mot_files', 'the options', 'badOption', defaults, varargin, rules);
if strcmp(o.similarity, 'iou')
  similarity = 'iou';
elseif strcmp(o.point, 'bottom')
  similarity = 'bottom';
else
  similarity = 'centre';
end
if ~isnumeric(threshold) || ~isreal(threshold) || ~isscalar(threshold)
  error('mttk:evaluate_mot_files:badTd', ['the threshold must be a real scalar: an overlap for ' ...
        'IoU, a distance in pixels for points; got a %s of size %s'], class(threshold), ...
        mat2str(size(threshold)));
end
threshold = double(threshold);
% The kernel's rule, the one mttk-eval follows, before any file is read.
try
  motevaluate('threshold', threshold, similarity);
catch err
  error('mttk:evaluate_mot_files:badTd', '%s (similarity ''%s'')', ...
        strrep(err.message, 'motevaluate: ', ''), o.similarity);
end

% The output files' paths, checked before the evaluation runs (the
% kernel's rule, mttk-eval's too).
outputs = {o.csv, 'csv'; o.curvesCsv, 'csv'; o.curvesPng, 'png'};
for k = 1:size(outputs, 1)
  if ~isempty(outputs{k, 1})
    try
      motevaluate('output', outputs{k, :});
    catch err
      [reason, message] = callee_error(err, 'motevaluate');
      raise_as(reason, message);
    end
  end
end
% The sequences and result files, by the kernel's layout rules.
try
  L = motevaluate('layout', gt, res, o.seqmap, double(pick(o.missingAsEmpty, false)));
catch err
  [reason, message] = callee_error(err, 'motevaluate');
  if strcmp(reason, 'missingResults')
    message = [message ' (option ''missingAsEmpty'' true scores a missing result as empty)'];
  end
  raise_as(reason, message);
end
names = L.name;
trackers = L.tracker;
S = numel(names);
T = numel(trackers);
several = T > 1;
% The rules' choices: NaN leaves a rule to its default (the kernel's).
rules = [choice(o.zeroConf), choice(o.pedestriansOnly), choice(o.distractors)];
metrics = [];
for t = 1:T
  % A tracker's sequences in one call: the kernel keeps the memory one
  % sequence frees for the next.
  try
    counts = motevaluate('files', L.gt, L.result(:, t)', threshold, similarity, rules, ...
                         L.seqLength, o.gtFormat);
  catch err
    [reason, message] = callee_error(err, 'motevaluate');
    raise_as(reason, message);
  end
  for s = 1:S
    if S * T > 1 && o.display
      label = names{s};
      if several
        label = [trackers{t} ' ' names{s}];
      end
      fprintf(2, '[%d/%d] %s\n', (t - 1) * S + s, S * T, label);
    end
  end
  [values, metricNames, A, curveNames] = motevaluate('combine', counts);
  m = cell2struct(num2cell(values), metricNames, 2);
  [m.sequence] = deal(names{:}, 'COMBINED');
  [m.tracker] = deal(trackers{t});
  % perAlpha: alpha = 0.05, 0.10, .., 0.95 and each curve, as rows.
  for k = 1:numel(m)
    curves = struct();
    for c = 1:numel(curveNames)
      curves.(curveNames{c}) = A(k, :, c);
    end
    m(k).perAlpha = curves;
  end
  metrics = [metrics; m]; %#ok<AGROW>
end
if several
  metrics = orderfields(metrics, [{'tracker', 'sequence'}, metricNames, {'perAlpha'}]);
else
  metrics = orderfields(rmfield(metrics, 'tracker'), [{'sequence'}, metricNames, {'perAlpha'}]);
end
if o.display
  print_table(1, shown_rows(metrics, several, o.perSequence), several);
end
if ~isempty(o.csv)
  write_csv(o.csv, metrics, several);
end
if ~isempty(o.curvesCsv)
  write_curves_csv(o.curvesCsv, metrics, several);
end
if ~isempty(o.curvesPng)
  draw_curves(o.curvesPng, metrics);
end
end

function rows = shown_rows(metrics, several, perSequence)
% The rows the printed table shows: with one tracker every row (a single
% sequence alone, as it is the combination); with several, each tracker's
% COMBINED row, or every row when perSequence.
if several
  rows = metrics;
  if ~perSequence
    rows = metrics(strcmp({metrics.sequence}, 'COMBINED'));
  end
elseif numel(metrics) == 2
  rows = metrics(1);
else
  rows = metrics;
end
end

function fid = open_for_writing(file, what)
fid = fopen(file, 'w');
if fid < 0
  error('mttk:evaluate_mot_files:noFile', 'cannot write the %s file ''%s''', what, file);
end
end

function write_csv(file, metrics, several)
% The table as CSV, in the kernel's CSV rule (names quoted where they hold
% a comma, a quote or a line break; metrics as fractions to 17 significant
% digits), a first column tracker when there are several.
fid = open_for_writing(file, 'csv');
closer = onCleanup(@() fclose(fid)); %#ok<NASGU>
[headings, fields, isMetric] = motevaluate('columns');
fprintf(fid, '%ssequence%s\n', tracker_header(several), sprintf(',%s', headings{:}));
values = zeros(numel(metrics), numel(fields));
for k = 1:numel(fields)
  values(:, k) = [metrics.(fields{k})]';
end
fprintf(fid, '%s', motevaluate('csv', row_names(metrics, several), values, double(~isMetric)));
end

function write_curves_csv(file, metrics, several)
% The HOTA curves as CSV: a line a row of the table and threshold alpha.
fid = open_for_writing(file, 'curves csv');
closer = onCleanup(@() fclose(fid)); %#ok<NASGU>
curves = fieldnames(metrics(1).perAlpha)';
curves = curves(~strcmp(curves, 'alpha'));
fprintf(fid, '%ssequence,alpha%s\n', tracker_header(several), sprintf(',%s', curves{:}));
names = row_names(metrics, several);
for i = 1:numel(metrics)
  a = metrics(i).perAlpha;
  values = a.alpha(:);
  for c = 1:numel(curves)
    values = [values, a.(curves{c})(:)]; %#ok<AGROW>
  end
  fprintf(fid, '%s', motevaluate('csv', repmat(names(i, :), size(values, 1), 1), values, ...
                                 zeros(1, size(values, 2))));
end
end

function h = tracker_header(several)
h = '';
if several
  h = 'tracker,';
end
end

function names = row_names(metrics, several)
% Each row's names for the CSV: its tracker (when there are several) and
% its sequence.
names = {metrics.sequence}';
if several
  names = [{metrics.tracker}', names];
end
end

function draw_curves(file, metrics)
% A PNG of HOTA, DetA and AssA against alpha, a panel each, with one line a
% tracker (its COMBINED row), keyed by plain text inside the panel (gnuplot
% places legends outside the axes poorly): one text a line, in the line's
% colour.
rows = metrics(strcmp({metrics.sequence}, 'COMBINED'));
names = {'COMBINED'};
if isfield(rows, 'tracker')
  names = {rows.tracker};
end
pixels = [1500 480];
[fig, closer] = hiddenfigure(pixels); %#ok<ASGLU>
colours = trackcolours(numel(rows));
font = 5;                          % gnuplot's cairo device draws text large
panels = {'HOTA', 'DetA', 'AssA'};
for p = 1:numel(panels)
  ax = axes('parent', fig, 'position', [0.04 + (p - 1) * 0.33, 0.1, 0.28, 0.78]);
  hold(ax, 'on');
  for k = 1:numel(rows)
    a = rows(k).perAlpha;
    plot(ax, a.alpha, 100 * a.(panels{p}), '.-', 'color', colours(k, :), 'linewidth', 1.5, ...
         'markersize', 8);
    % The key at the top right, where the curves have fallen off.
    text(0.97, 94 - 7 * (k - 1), sprintf('%s (%.1f)', names{k}, 100 * rows(k).(panels{p})), ...
         'parent', ax, 'color', 0.8 * colours(k, :), 'fontsize', font, 'fontweight', 'bold', ...
         'horizontalalignment', 'right', 'interpreter', 'none');
  end
  axis(ax, [0 1 0 100]);
  set(ax, 'fontsize', font, 'box', 'on');
  title(ax, sprintf('%s (%%) against alpha', panels{p}), 'fontsize', font + 1);
  hold(ax, 'off');
end
savepng(fig, file, pixels);
end

function v = choice(given)
% An option's rule choice for the kernel: 0 or 1, or NaN for its default.
v = NaN;
if ~isempty(given)
  v = double(logical(given));
end
end

function raise_as(reason, message)
% motevaluate's error about files raised again under this function's ids:
% a file or folder that is not there or not of its kind is noFile, two
% trackers of one name badOption.
switch reason
  case {'cannotRead', 'notFound', 'isFolder', 'isFile', 'missingResults', 'noFolder'}
    reason = 'noFile';
  case {'sameName', 'badName'}
    reason = 'badOption';
end
error(['mttk:evaluate_mot_files:' reason], '%s', message);
end

function v = pick(given, default)
v = default;
if ~isempty(given)
  v = logical(given);
end
end

function print_table(fid, metrics, several)
% The table: metrics in percent with one decimal, counts whole; a first
% column with the tracker when there are several.
[headings, fields, isMetric, widths] = motevaluate('columns');
head = '';
if several
  width = max([7, cellfun('length', {metrics.tracker})]);
  head = sprintf('%-*s ', width, 'tracker');
end
head = [head, sprintf('%-24s', 'sequence')];
for k = 1:numel(headings)
  head = [head, sprintf(' %*s', widths(k), headings{k})]; %#ok<AGROW>
end
fprintf(fid, '%s\n', head);
for m = metrics(:)'
  line = '';
  if several
    line = sprintf('%-*s ', width, m.tracker);
  end
  line = [line, sprintf('%-24s', m.sequence)]; %#ok<AGROW>
  for k = 1:numel(fields)
    if isMetric(k)
      line = [line, sprintf(' %*.1f', widths(k), 100 * m.(fields{k}))]; %#ok<AGROW>
    else
      line = [line, sprintf(' %*d', widths(k), m.(fields{k}))]; %#ok<AGROW>
    end
  end
  fprintf(fid, '%s\n', line);
end
end
