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
%   sequence, <seq>/gt/gt.txt with <seq>/seqinfo.ini (optional; its
%   seqLength bounds the result's frames; read as MOTIO reads it, a
%   malformed one an error); the results are RESFOLDER/<seq>.txt. The
%   sequences are those a seqmap file names (option 'seqmap': a first line
%   "name", then one sequence a line), or else every folder of GTFOLDER
%   that holds gt/gt.txt. A missing result file is an error that names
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

[names, gtFiles, seqLength, folderForm] = ground_truth(gt, o.seqmap);
[trackers, resFiles] = results(res, names, folderForm);
present = check_results(names, resFiles, pick(o.missingAsEmpty, false));
S = numel(names);
T = numel(trackers);
several = T > 1;
metrics = [];
for t = 1:T
  counts = [];
  for s = 1:S
    counts = [counts; count_sequence(gtFiles{s}, resFiles{s, t}, present(s, t), seqLength(s), o, ...
                                     threshold, similarity)]; %#ok<AGROW>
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

function c = count_sequence(gtFile, resFile, present, seqLength, o, threshold, similarity)
% One sequence's row of counts (MOTEVALUATE 'sequence'), from its files.
G = read_file(gtFile, o.gtFormat);
if present
  R = read_file(resFile, 'world');
else
  R = struct('frame', zeros(0, 1));
end
if ~isnan(seqLength) && ~isempty(R.frame) && max(R.frame) > seqLength
  error('mttk:evaluate_mot_files:badFile', '%s has frame %d; the sequence has %d frames', ...
        resFile, max(R.frame), seqLength);
end
hasClasses = isfield(G, 'class');
flags = [pick(o.zeroConf, true), pick(o.pedestriansOnly, hasClasses), pick(o.distractors, hasClasses)];
if ~hasClasses && any(flags(2:3))
  error('mttk:evaluate_mot_files:noClasses', ...
        '%s has no class column (%d fields); ''pedestriansOnly'' and ''distractors'' need one', ...
        gtFile, G.fields);
end
gtRows = [G.frame, G.id, G.left, G.top, G.width, G.height, G.score];
if hasClasses
  gtRows = [gtRows, G.class];
end
resRows = zeros(0, 6);
if ~isempty(R.frame)
  resRows = [R.frame, R.id, R.left, R.top, R.width, R.height];
end
try
  c = motevaluate('sequence', gtRows, resRows, threshold, similarity, double(flags));
catch err
  % Name the file and line of a row the evaluation refused.
  row = regexp(err.message, '(GT|RES) row (\d+): (.*)$', 'tokens', 'once');
  if isempty(row)
    rethrow(err);
  end
  file = gtFile;
  lines = G;
  if strcmp(row{1}, 'RES')
    file = resFile;
    lines = R;
  end
  k = str2double(row{2});
  error('mttk:evaluate_mot_files:badFile', '%s line %d: %s', file, lines.line(k), row{3});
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
% The table as CSV: metrics as fractions to 17 significant digits, a first
% column tracker when there are several.
fid = open_for_writing(file, 'csv');
closer = onCleanup(@() fclose(fid)); %#ok<NASGU>
fprintf(fid, '%ssequence,MOTA,MOTP,IDF1,HOTA,DetA,AssA,LocA,FP,FN,IDSW,Frag,MT,PT,ML\n', ...
        tracker_header(several));
for m = metrics(:)'
  fprintf(fid, '%s%s,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%d,%d,%d,%d,%d,%d,%d\n', ...
          tracker_field(m, several), csv_field(m.sequence), m.MOTA, m.MOTP, m.IDF1, m.HOTA, m.DetA, ...
          m.AssA, m.LocA, m.falsePositives, m.misses, m.mismatches, m.fragmentations, ...
          m.mostlyTracked, m.partiallyTracked, m.mostlyLost);
end
end

function write_curves_csv(file, metrics, several)
% The HOTA curves as CSV: a line a row of the table and threshold alpha.
fid = open_for_writing(file, 'curves csv');
closer = onCleanup(@() fclose(fid)); %#ok<NASGU>
curves = fieldnames(metrics(1).perAlpha)';
curves = curves(~strcmp(curves, 'alpha'));
fprintf(fid, '%ssequence,alpha%s\n', tracker_header(several), sprintf(',%s', curves{:}));
for m = metrics(:)'
  a = m.perAlpha;
  values = a.alpha;
  for c = 1:numel(curves)
    values = [values; a.(curves{c})]; %#ok<AGROW>
  end
  prefix = [tracker_field(m, several), csv_field(m.sequence)];
  for k = 1:size(values, 2)
    fprintf(fid, '%s%s\n', prefix, sprintf(',%.17g', values(:, k)));
  end
end
end

function h = tracker_header(several)
h = '';
if several
  h = 'tracker,';
end
end

function f = tracker_field(m, several)
f = '';
if several
  f = [csv_field(m.tracker) ','];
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

function f = csv_field(name)
% A name as one CSV field: quoted, its quotes doubled, where it holds a
% comma, a quote or a line break (a sequence's folder name may).
f = name;
if any(ismember(name, sprintf(',"\r\n')))
  f = ['"' strrep(name, '"', '""') '"'];
end
end

function v = pick(given, default)
v = default;
if ~isempty(given)
  v = logical(given);
end
end

function T = read_file(file, format)
% READMOT with this function's error ids, and the line of every row.
try
  T = readmot(file, 'Format', format);
catch err
  file_error(err, 'readmot');
end
end

function info = read_seqinfo(file)
% [seqLength frameRate imWidth imHeight] of a seqinfo.ini (NaN where not
% given), with this function's error ids.
try
  info = motio('seqinfo', file);
catch err
  file_error(err, 'motio');
end
end

function file_error(err, callee)
% CALLEE's error about a file raised again under this function's ids: a
% file that cannot be read is noFile, a malformed line badFile.
[reason, message] = callee_error(err, callee);
if strcmp(reason, 'cannotRead')
  reason = 'noFile';
elseif strcmp(reason, 'badLine')
  reason = 'badFile';
end
error(['mttk:evaluate_mot_files:' reason], '%s', message);
end

function [names, gtFiles, seqLength, folderForm] = ground_truth(gt, seqmap)
% The sequences to score: one ground-truth file, or a benchmark folder
% (ours, or TrackEval's gt/<benchmark>-<split>, whose seqmap
% gt/seqmaps/<benchmark>-<split>.txt is used when there is one).
if ~ischar(gt)
  error('mttk:evaluate_mot_files:noFile', 'GT is a file or folder name; got a %s', class(gt));
end
folderForm = exist(gt, 'dir') == 7;
if ~folderForm
  if exist(gt, 'file') ~= 2
    error('mttk:evaluate_mot_files:noFile', 'cannot find the file or folder ''%s''', gt);
  end
  [folder, base] = fileparts(gt);
  [parent, name] = fileparts(folder);
  if strcmp(name, 'gt') && strcmp(base, 'gt')
    [~, name] = fileparts(parent);  % <seq>/gt/gt.txt
  end
  if isempty(name)
    name = base;
  end
  names = {name};
  gtFiles = {gt};
  seqLength = NaN;
  return;
end
if isempty(seqmap)
  seqmap = default_seqmap(gt);
end
if ~isempty(seqmap)
  if exist(seqmap, 'file') ~= 2
    error('mttk:evaluate_mot_files:noFile', 'cannot find the seqmap file ''%s''', seqmap);
  end
  text = fileread(seqmap);
  % A byte order mark before the first line: its bytes, or one character
  % where the host decodes UTF-8.
  if strncmp(text, char([239 187 191]), 3)
    text = text(4:end);
  elseif ~isempty(text) && double(text(1)) == 65279
    text = text(2:end);
  end
  names = regexp(text, '[^\r\n]+', 'match');
  names = strtrim(names);
  names = names(~cellfun('isempty', names));
  if ~isempty(names) && strcmpi(names{1}, 'name')
    names = names(2:end);
  end
  [~, first] = unique(names, 'first');
  twice = setdiff(1:numel(names), first);
  if ~isempty(twice)
    % Scored twice, it would count twice in the combination.
    error('mttk:evaluate_mot_files:badFile', 'the seqmap file ''%s'' names the sequence %s twice', ...
          seqmap, names{twice(1)});
  end
else
  entries = dir(gt);
  entries = entries([entries.isdir] & ~strncmp({entries.name}, '.', 1));
  names = sort({entries.name});
  % Whatever stands at gt/gt.txt counts (a folder too), so that its sequence
  % fails by name rather than drop out of the scores.
  names = names(cellfun(@(n) exist(fullfile(gt, n, 'gt', 'gt.txt'), 'file') ~= 0, names));
end
if isempty(names)
  error('mttk:evaluate_mot_files:noFile', 'no sequence folders <seq>/gt/gt.txt in ''%s''', gt);
end
gtFiles = cellfun(@(n) fullfile(gt, n, 'gt', 'gt.txt'), names, 'UniformOutput', false);
seqLength = nan(size(names));
for s = 1:numel(names)
  if exist(gtFiles{s}, 'file') == 0
    error('mttk:evaluate_mot_files:noFile', 'sequence %s: no ground truth ''%s''', names{s}, gtFiles{s});
  end
  ini = fullfile(gt, names{s}, 'seqinfo.ini');
  if exist(ini, 'file') == 2
    info = read_seqinfo(ini);
    seqLength(s) = info(1);
  end
end
end

function seqmap = default_seqmap(gt)
% TrackEval's seqmap of a ground-truth folder gt/<benchmark>-<split>:
% gt/seqmaps/<benchmark>-<split>.txt, or '' where there is none.
[parent, name] = folder_name(gt);
seqmap = fullfile(parent, 'seqmaps', [name '.txt']);
if exist(seqmap, 'file') ~= 2
  seqmap = '';
end
end

function [parent, name] = folder_name(folder)
% The name of FOLDER and the folder above it, with '.', '..' and a trailing
% separator resolved (the folder must exist).
here = pwd;
back = onCleanup(@() cd(here)); %#ok<NASGU>
cd(folder);
[parent, name, ext] = fileparts(pwd);
name = [name ext];
end

function [trackers, resFiles] = results(res, names, folderForm)
% The trackers of RES (a file or folder name, or a cell of them) and their
% result files, resFiles{s, t}: RES/<seq>.txt, the tracker named after the
% folder, or TrackEval's <name>/data/<seq>.txt (given as <name> or
% <name>/data) named <name>; for a ground-truth file, result files, each
% tracker named after the file's folder, or after the file where files
% share a folder.
if ischar(res)
  res = {res};
end
if ~iscellstr(res) || isempty(res)
  error('mttk:evaluate_mot_files:noFile', 'RES is a file or folder name, or a cell of them; got a %s', ...
        class(res));
end
T = numel(res);
trackers = cell(1, T);
resFiles = cell(numel(names), T);
for t = 1:T
  r = res{t};
  if ~folderForm
    if exist(r, 'dir') == 7
      error('mttk:evaluate_mot_files:noFile', ['GT is a file, so RES must be one too; ''%s'' is ' ...
            'a folder (for a benchmark folder layout, GT is the folder of <seq>/gt/gt.txt)'], r);
    end
    resFiles{1, t} = r;
    folder = fileparts(r);
    if isempty(folder)
      folder = '.';
    end
    if exist(folder, 'dir') ~= 7
      folder = '.';  % a missing file, named by check_results
    end
  else
    if exist(r, 'dir') ~= 7
      error('mttk:evaluate_mot_files:noFile', 'GT is a folder, so RES must be one too; cannot find ''%s''', r);
    end
    if exist(fullfile(r, 'data'), 'dir') == 7
      r = fullfile(r, 'data');
    end
    resFiles(:, t) = cellfun(@(n) fullfile(r, [n '.txt']), names, 'UniformOutput', false);
    folder = r;
  end
  [parent, trackers{t}] = folder_name(folder);
  if strcmp(trackers{t}, 'data')
    [~, trackers{t}] = folder_name(parent);
  end
end
if ~folderForm && numel(unique(trackers)) < T
  % Result files side by side in one folder: named after the files.
  [~, trackers] = cellfun(@fileparts, res, 'UniformOutput', false);
end
[~, first] = unique(trackers, 'first');
twice = setdiff(1:T, first);
if ~isempty(twice)
  other = find(strcmp(trackers, trackers{twice(1)}), 1);
  error('mttk:evaluate_mot_files:badOption', ['two results folders give the tracker name ''%s'': ' ...
        '''%s'' and ''%s'' (a tracker is named after its folder)'], trackers{twice(1)}, res{other}, ...
        res{twice(1)});
end
end

function present = check_results(names, resFiles, missingAsEmpty)
% Refuses a result that is a folder, and missing results (all of them, of
% every tracker, named in one message) unless they are to count as empty:
% a result laid out where it is not looked for must not score as a
% tracker that found nothing.
kind = cellfun(@(f) exist(f, 'file'), resFiles);
folder = find(kind == 7, 1);
if ~isempty(folder)
  error('mttk:evaluate_mot_files:noFile', 'the result of sequence %s, ''%s'', is a folder', ...
        names{mod(folder - 1, numel(names)) + 1}, resFiles{folder});
end
present = kind ~= 0;
missing = resFiles(~present);
if ~isempty(missing) && ~missingAsEmpty
  error('mttk:evaluate_mot_files:noFile', ['no result file for %d of %d sequences: %s (option ' ...
        '''missingAsEmpty'' true scores a missing result as empty)'], numel(missing), ...
        numel(resFiles), strjoin(cellfun(@(f) ['''' f ''''], missing(:)', 'UniformOutput', false), ', '));
end
end

function print_table(fid, metrics, several)
% The table: metrics in percent with one decimal, counts whole; a first
% column with the tracker when there are several.
head = '';
if several
  width = max([7, cellfun('length', {metrics.tracker})]);
  head = sprintf('%-*s ', width, 'tracker');
end
fprintf(fid, '%s%-24s %6s %6s %6s %6s %6s %6s %6s %6s %6s %5s %5s %4s %4s %4s\n', head, 'sequence', ...
        'MOTA', 'MOTP', 'IDF1', 'HOTA', 'DetA', 'AssA', 'LocA', 'FP', 'FN', 'IDSW', 'Frag', 'MT', 'PT', 'ML');
for m = metrics(:)'
  if several
    fprintf(fid, '%-*s ', width, m.tracker);
  end
  fprintf(fid, '%-24s %6.1f %6.1f %6.1f %6.1f %6.1f %6.1f %6.1f %6d %6d %5d %5d %4d %4d %4d\n', ...
          m.sequence, 100 * [m.MOTA, m.MOTP, m.IDF1, m.HOTA, m.DetA, m.AssA, m.LocA], ...
          m.falsePositives, m.misses, m.mismatches, m.fragmentations, m.mostlyTracked, ...
          m.partiallyTracked, m.mostlyLost);
end
end
