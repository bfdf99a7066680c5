function metrics = evaluate_mot_files(gt, res, threshold, varargin)
%EVALUATE_MOT_FILES Score MOT-benchmark result files against ground truth.
%   M = EVALUATE_MOT_FILES(GTFILE, RESFILE, TD) scores one sequence: two
%   MOT text files (see READMOT), ground truth and result, with points (the
%   centre of each box's bottom edge) matched within the distance TD > 0
%   (in pixels).
%
%   M = EVALUATE_MOT_FILES(GTFOLDER, RESFOLDER, 0.5, 'similarity', 'iou')
%   scores a benchmark the way the MOT benchmarks score 2-D boxes: box
%   overlap (IoU) of at least 0.5 matches. GTFOLDER holds one folder a
%   sequence, <seq>/gt/gt.txt with <seq>/seqinfo.ini (optional; its
%   seqLength bounds the result's frames; read as MOTIO reads it, a
%   malformed one an error); the results are
%   RESFOLDER/<seq>.txt. The sequences are those a seqmap file names (option
%   'seqmap': a first line "name", then one sequence a line), or else every
%   folder of GTFOLDER that holds gt/gt.txt. A missing result file is an
%   error that names every missing one (option 'missingAsEmpty' true
%   scores them as empty results instead); so are a sequence of the seqmap
%   without ground truth, or named twice, and a result that is a folder.
%   Files may also be given directly, as in the first form, with IoU.
%
%   M is a struct array, one element a sequence (field sequence: its name,
%   or the ground-truth file's folder) and a last one, sequence 'COMBINED',
%   for all of them together (counts summed, HOTA combined as the benchmark
%   does). Its fields: MOTA, MOTP (the mean similarity of the matches:
%   IoU, or 1 - d/(2 TD) for points), MODA, recall, precision, IDF1, IDP,
%   IDR, HOTA, DetA, AssA, DetRe, DetPr, AssRe, AssPr, LocA (HOTA and its
%   parts averaged over the overlap thresholds 0.05, 0.10, .., 0.95), and
%   the counts sequences, frames, gtDets, resDets, gtTracks, resTracks,
%   truePositives, misses, falsePositives, mismatches, fragmentations,
%   mostlyTracked, partiallyTracked, mostlyLost, IDTP, IDFN, IDFP,
%   removedZeroMarked, removedNotPedestrian and removedDistractorMatches.
%   It prints one table (with a line per sequence as it goes when there are
%   several).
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
%     similarity       'point' (default) or 'iou'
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
%                      comma or quote in quotes, its quotes doubled)
%     display          true (default) to print the table
%
%   Errors (mttk:evaluate_mot_files:<reason>): nargin, badTd, noFile (a
%   file or folder that cannot be read; a seqmap sequence without ground
%   truth; missing result files), badFile (a malformed line, naming the
%   file and line; a sequence the seqmap names twice; a result frame beyond
%   seqLength), badOption, noClasses (a class rule asked of ground truth
%   without classes).
%
%   Example:
%     m = evaluate_mot_files('MOT17/train', 'results', 0.5, 'similarity', 'iou');
%     m(end).HOTA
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
defaults = struct('similarity', 'point', 'point', 'bottom', 'zeroConf', [], 'pedestriansOnly', [], ...
                  'distractors', [], 'gtFormat', 'auto', 'seqmap', '', 'csv', '', 'display', true, ...
                  'missingAsEmpty', false);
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
         isSwitch, 'true or false'};
o = takeoptions('evaluate_mot_files', 'the options', 'badOption', defaults, varargin, rules);
if ~isnumeric(threshold) || ~isreal(threshold) || ~isscalar(threshold) || ~(threshold > 0) || ...
   ~isfinite(threshold) || (strcmp(o.similarity, 'iou') && threshold > 1)
  if isnumeric(threshold) && isscalar(threshold)
    given = num2str(threshold);
  else
    given = sprintf('a %s of size %s', class(threshold), mat2str(size(threshold)));
  end
  error('mttk:evaluate_mot_files:badTd', ['the threshold must be a real scalar > 0: a distance ' ...
        'in pixels for points (at 0 no two points could match), an overlap <= 1 for IoU ' ...
        '(similarity ''%s''); got %s'], o.similarity, given);
end
threshold = double(threshold);
if strcmp(o.similarity, 'iou')
  similarity = 'iou';
elseif strcmp(o.point, 'bottom')
  similarity = 'bottom';
else
  similarity = 'centre';
end

[names, gtFiles, resFiles, seqLength] = sequences(gt, res, o.seqmap);
present = check_results(names, resFiles, pick(o.missingAsEmpty, false));
S = numel(names);
counts = [];
for s = 1:S
  G = read_file(gtFiles{s}, o.gtFormat);
  if present(s)
    R = read_file(resFiles{s}, 'world');
  else
    R = struct('frame', zeros(0, 1));
  end
  if ~isnan(seqLength(s)) && ~isempty(R.frame) && max(R.frame) > seqLength(s)
    error('mttk:evaluate_mot_files:badFile', '%s has frame %d; the sequence has %d frames', ...
          resFiles{s}, max(R.frame), seqLength(s));
  end
  hasClasses = isfield(G, 'class');
  flags = [pick(o.zeroConf, true), pick(o.pedestriansOnly, hasClasses), pick(o.distractors, hasClasses)];
  if ~hasClasses && any(flags(2:3))
    error('mttk:evaluate_mot_files:noClasses', ...
          '%s has no class column (%d fields); ''pedestriansOnly'' and ''distractors'' need one', ...
          gtFiles{s}, G.fields);
  end
  gtRows = [G.frame, G.id, G.left, G.top, G.width, G.height, G.score];
  if hasClasses
    gtRows = [gtRows, G.class]; %#ok<AGROW>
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
    file = gtFiles{s};
    lines = G;
    if strcmp(row{1}, 'RES')
      file = resFiles{s};
      lines = R;
    end
    k = str2double(row{2});
    error('mttk:evaluate_mot_files:badFile', '%s line %d: %s', file, lines.line(k), row{3});
  end
  counts = [counts; c]; %#ok<AGROW>
  if S > 1 && o.display
    fprintf('%-24s %d/%d\n', names{s}, s, S);
  end
end
[values, metricNames] = motevaluate('combine', counts);
metrics = cell2struct(num2cell(values), metricNames, 2);
[metrics.sequence] = deal(names{:}, 'COMBINED');
metrics = orderfields(metrics, [{'sequence'}, metricNames]);
if o.display
  print_table(1, metrics(1:end - (S == 1)));  % one sequence: its row is the combination
end
if ~isempty(o.csv)
  fid = fopen(o.csv, 'w');
  if fid < 0
    error('mttk:evaluate_mot_files:noFile', 'cannot write the csv file ''%s''', o.csv);
  end
  fprintf(fid, 'sequence,MOTA,MOTP,IDF1,HOTA,DetA,AssA,LocA,FP,FN,IDSW,Frag,MT,PT,ML\n');
  for m = metrics(:)'
    fprintf(fid, '%s,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%d,%d,%d,%d,%d,%d,%d\n', csv_field(m.sequence), ...
            m.MOTA, m.MOTP, m.IDF1, m.HOTA, m.DetA, m.AssA, m.LocA, m.falsePositives, m.misses, ...
            m.mismatches, m.fragmentations, m.mostlyTracked, m.partiallyTracked, m.mostlyLost);
  end
  fclose(fid);
end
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

function [names, gtFiles, resFiles, seqLength] = sequences(gt, res, seqmap)
% The sequences to score: one pair of files, or a benchmark folder layout.
if ~ischar(gt) || ~ischar(res)
  error('mttk:evaluate_mot_files:noFile', 'GT and RES are file or folder names; got a %s and a %s', ...
        class(gt), class(res));
end
if exist(gt, 'dir') ~= 7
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
  if exist(res, 'dir') == 7
    error('mttk:evaluate_mot_files:noFile', ['GT is a file, so RES must be one too; ''%s'' is ' ...
          'a folder (for a benchmark folder layout, GT is the folder of <seq>/gt/gt.txt)'], res);
  end
  names = {name};
  gtFiles = {gt};
  resFiles = {res};
  seqLength = NaN;
  return;
end
if exist(res, 'dir') ~= 7
  error('mttk:evaluate_mot_files:noFile', 'GT is a folder, so RES must be one too; cannot find ''%s''', res);
end
if ~isempty(seqmap)
  if exist(seqmap, 'file') ~= 2
    error('mttk:evaluate_mot_files:noFile', 'cannot find the seqmap file ''%s''', seqmap);
  end
  names = regexp(fileread(seqmap), '[^\r\n]+', 'match');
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
  names = names(cellfun(@(n) exist(fullfile(gt, n, 'gt', 'gt.txt'), 'file') == 2, names));
end
if isempty(names)
  error('mttk:evaluate_mot_files:noFile', 'no sequence folders <seq>/gt/gt.txt in ''%s''', gt);
end
gtFiles = cellfun(@(n) fullfile(gt, n, 'gt', 'gt.txt'), names, 'UniformOutput', false);
resFiles = cellfun(@(n) fullfile(res, [n '.txt']), names, 'UniformOutput', false);
seqLength = nan(size(names));
for s = 1:numel(names)
  if exist(gtFiles{s}, 'file') ~= 2
    error('mttk:evaluate_mot_files:noFile', 'sequence %s: no ground truth ''%s''', names{s}, gtFiles{s});
  end
  ini = fullfile(gt, names{s}, 'seqinfo.ini');
  if exist(ini, 'file') == 2
    info = read_seqinfo(ini);
    seqLength(s) = info(1);
  end
end
end

function present = check_results(names, resFiles, missingAsEmpty)
% Refuses a result that is a folder, and missing results (all of them named
% in one message) unless they are to count as empty: a result laid out
% where it is not looked for must not score as a tracker that found nothing.
kind = cellfun(@(f) exist(f, 'file'), resFiles);
folder = find(kind == 7, 1);
if ~isempty(folder)
  error('mttk:evaluate_mot_files:noFile', 'the result of sequence %s, ''%s'', is a folder', ...
        names{folder}, resFiles{folder});
end
present = kind ~= 0;
missing = resFiles(~present);
if ~isempty(missing) && ~missingAsEmpty
  error('mttk:evaluate_mot_files:noFile', ['no result file for %d of %d sequences: %s (option ' ...
        '''missingAsEmpty'' true scores a missing result as empty)'], numel(missing), ...
        numel(resFiles), strjoin(cellfun(@(f) ['''' f ''''], missing, 'UniformOutput', false), ', '));
end
end

function print_table(fid, metrics)
fprintf(fid, '%-24s %6s %6s %6s %6s %6s %6s %6s %6s %6s %5s %5s %4s %4s %4s\n', 'sequence', 'MOTA', ...
        'MOTP', 'IDF1', 'HOTA', 'DetA', 'AssA', 'LocA', 'FP', 'FN', 'IDSW', 'Frag', 'MT', 'PT', 'ML');
for m = metrics(:)'
  fprintf(fid, '%-24s %6.1f %6.1f %6.1f %6.1f %6.1f %6.1f %6.1f %6d %6d %5d %5d %4d %4d %4d\n', ...
          m.sequence, 100 * [m.MOTA, m.MOTP, m.IDF1, m.HOTA, m.DetA, m.AssA, m.LocA], ...
          m.falsePositives, m.misses, m.mismatches, m.fragmentations, m.mostlyTracked, ...
          m.partiallyTracked, m.mostlyLost);
end
end
