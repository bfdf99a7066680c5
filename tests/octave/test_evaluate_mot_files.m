function cases = test_evaluate_mot_files
% Tests of evaluate_mot_files, readmot and writemot on small MOT files
% written to a temp folder, and on the benchmark's TUD-Stadtmitte when the
% shared data is there.
cases = {@rules_table, @benchmark_folder_layout, @compare_trackers, @points_and_threshold, ...
         @reader_writer_round_trip, @malformed_files_name_file_and_line, ...
         @detections_wrapper, @scoretracks_layout, @tud_stadtmitte_peer_numbers};
end

% 10-by-10 boxes in a row: box(x) at left x; boxes 2 apart overlap 2/3.
function r = rows(frame, id, x, varargin)
r = [frame(:), id(:), x(:), zeros(numel(frame), 1), 10 * ones(numel(frame), 2), ...
     ones(numel(frame), 1)];
for k = 1:numel(varargin)
  r = [r, varargin{k}(:)]; %#ok<AGROW>
end
end

function rules_table
[d, cleanup] = scratch(); %#ok<ASGLU>
% {what, gt rows, result rows, expected fields}
tbl = {
  % Frame 2: result 2 overlaps fully, result 1 (matched in frame 1) by 2/3;
  % the match of the frame before is kept.
  'carry-over', rows([1 2], [1 1], [0 0]), rows([1 1 2 2], [1 2 1 2], [0 50 2 0]), ...
      struct('truePositives', 2, 'falsePositives', 2, 'mismatches', 0, 'MOTP', (1 + 2/3) / 2)
  % Result 1 then result 2 on one target: one switch, IDF1 from result 2.
  'switch', rows(1:3, [1 1 1], [0 0 0]), rows(1:3, [1 2 2], [0 0 0]), ...
      struct('mismatches', 1, 'fragmentations', 0, 'IDTP', 2, 'IDF1', 2/3, 'MOTA', 2/3)
  % Lost in frame 3 (its result is elsewhere), found again in frame 4 by
  % another id.
  'fragment', rows(1:4, ones(1, 4), zeros(1, 4)), rows(1:4, [1 1 9 2], [0 0 100 0]), ...
      struct('fragmentations', 1, 'mismatches', 1, 'misses', 1, 'falsePositives', 1)
  % No result at all in frame 3: that frame is passed over, so frames 2
  % and 4 are consecutive steps of the matching and nothing fragments.
  'empty result frame', rows(1:4, ones(1, 4), zeros(1, 4)), rows([1 2 4], [1 1 2], [0 0 0]), ...
      struct('fragmentations', 0, 'mismatches', 1, 'misses', 1)
  % No ground truth in frame 2: the pair of frame 1 is still carried over
  % in frame 3 (overlap 2/3) against a full overlap.
  'carry-over across an empty ground-truth frame', rows([1 3], [1 1], [0 0]), ...
      rows([1 2 3 3], [1 1 1 2], [0 0 2 0]), ...
      struct('truePositives', 2, 'falsePositives', 2, 'mismatches', 0, 'fragmentations', 0, ...
             'MOTP', (1 + 2/3) / 2)
  % Matched in 4 of 5 frames (80 %: partly), 9 of 10 (mostly), 1 of 5
  % (20 %: partly), 1 of 10 (10 %: lost).
  'MT/PT/ML boundary', [rows(1:5, 1 * ones(1, 5), 0 * ones(1, 5)); rows(1:10, 2 * ones(1, 10), 100 * ones(1, 10))
                        rows(1:5, 3 * ones(1, 5), 200 * ones(1, 5)); rows(1:10, 4 * ones(1, 10), 300 * ones(1, 10))], ...
      [rows(1:4, 1 * ones(1, 4), 0 * ones(1, 4)); rows(1:9, 2 * ones(1, 9), 100 * ones(1, 9))
       rows(1, 3, 200); rows(1, 4, 300)], ...
      struct('mostlyTracked', 1, 'partiallyTracked', 2, 'mostlyLost', 1)
  % Classes: a pedestrian, a distractor and a car, each with a result on
  % it, and a pedestrian marked conf 0 with one too. The distractor's result
  % goes; the car's and the zero-marked one's are false positives.
  'distractors and zero-marked', ...
      [rows(1, 1, 0, 1, 1); rows(1, 2, 100, 8, 1); rows(1, 3, 200, 3, 1); 1 4 300 0 10 10 0 1 1], ...
      rows([1 1 1 1], 11:14, [0 100 200 300]), ...
      struct('truePositives', 1, 'falsePositives', 2, 'misses', 0, 'removedDistractorMatches', 1, ...
             'removedZeroMarked', 1, 'removedNotPedestrian', 2, 'gtDets', 1, 'resDets', 3)
  % Identical boxes whose areas lie beyond the doubles' range, or below it,
  % overlap fully all the same.
  'huge and tiny boxes', [1 1 1e300 0 1e300 1e10 1; 2 1 1e200 1e200 1e200 1e200 1; 3 1 0 0 1e-200 1e-200 1], ...
      [1 1 1e300 0 1e300 1e10; 2 1 1e200 1e200 1e200 1e200; 3 1 0 0 1e-200 1e-200], ...
      struct('truePositives', 3, 'MOTP', 1, 'HOTA', 1)
};
for k = 1:size(tbl, 1)
  gt = write(d, 'gt.txt', tbl{k, 2});
  res = write(d, 'res.txt', tbl{k, 3});
  m = evaluate_mot_files(gt, res, 0.5, 'similarity', 'iou', 'display', false);
  want = tbl{k, 4};
  for f = fieldnames(want)'
    assert(abs(m(1).(f{1}) - want.(f{1})) < 1e-12, '%s: %s is %g; want %g', tbl{k, 1}, f{1}, ...
           m(1).(f{1}), want.(f{1}));
  end
  assert(isequal(m(1).MOTA, m(2).MOTA) && strcmp(m(2).sequence, 'COMBINED'));
end
% Read as world coordinates, the classes are not classes: every rule but
% the conf one is off, and the car and distractor count as targets.
m = evaluate_mot_files(gt, res, 0.5, 'similarity', 'iou', 'gtFormat', 'world', 'display', false);
assert(m(1).gtDets == 3 && m(1).truePositives == 3 && m(1).removedDistractorMatches == 0);
end

function benchmark_folder_layout
% Two sequences, one without a result file (an error, or counted as empty
% when asked), a seqmap, and the csv table; the combination sums the counts.
[d, cleanup] = scratch(); %#ok<ASGLU>
mkdir(fullfile(d, 'gt', 'A', 'gt')); mkdir(fullfile(d, 'gt', 'B', 'gt')); mkdir(fullfile(d, 'res'));
write(fullfile(d, 'gt', 'A', 'gt'), 'gt.txt', rows(1:3, [1 1 1], [0 0 0], [-1 -1 -1], [-1 -1 -1], [-1 -1 -1]));
write(fullfile(d, 'gt', 'B', 'gt'), 'gt.txt', rows(1:2, [5 5], [0 0], [-1 -1], [-1 -1], [-1 -1]));
% seqinfo.ini is an ini file: the comment is not A's length (its result has 3 frames).
fid = fopen(fullfile(d, 'gt', 'A', 'seqinfo.ini'), 'w'); fprintf(fid, '; seqLength=2\n[Sequence]\nseqLength=3\n'); fclose(fid);
writemot(fullfile(d, 'res', 'A.txt'), rows(1:3, [7 7 7], [0 0 0]));
csv = fullfile(d, 'table.csv');
expect_error({'mttk:evaluate_mot_files:noFile', fullfile(d, 'res', 'B.txt')}, 1, @evaluate_mot_files, ...
             fullfile(d, 'gt'), fullfile(d, 'res'), 0.5, 'similarity', 'iou', 'display', false);
assert(exist(csv, 'file') == 0);
printed = evalc('m = evaluate_mot_files(fullfile(d, ''gt''), fullfile(d, ''res''), 0.5, ''similarity'', ''iou'', ''csv'', csv, ''missingAsEmpty'', true);');
assert(isequal({m.sequence}, {'A', 'B', 'COMBINED'}));
assert(isequal([m.truePositives], [3 0 3]) && isequal([m.misses], [0 2 2]));
assert(abs(m(3).MOTA - 3/5) < 1e-15 && m(1).HOTA == 1);
assert(~isempty(strfind(printed, 'COMBINED')));
lines = regexp(fileread(csv), '[^\n]+', 'match');
assert(strcmp(lines{1}, 'sequence,MOTA,MOTP,IDF1,HOTA,DetA,AssA,LocA,FP,FN,IDSW,Frag,MT,PT,ML'));
fields = strsplit(lines{4}, ',');
assert(numel(lines) == 4 && strcmp(fields{1}, 'COMBINED') && str2double(fields{2}) == 0.6);
% A seqmap picks and orders the sequences; one without ground truth is an error.
seqmap = write(d, 'seqmap.txt', []);
fid = fopen(seqmap, 'w'); fprintf(fid, 'name\nB\n'); fclose(fid);
m = evaluate_mot_files(fullfile(d, 'gt'), fullfile(d, 'res'), 0.5, struct('similarity', 'iou', 'seqmap', seqmap, 'display', false, 'missingAsEmpty', 1));
assert(isequal({m.sequence}, {'B', 'COMBINED'}));
fid = fopen(seqmap, 'w'); fprintf(fid, 'name\nB\nC\n'); fclose(fid);
expect_error({'mttk:evaluate_mot_files:noFile', 'sequence C'}, 1, @evaluate_mot_files, fullfile(d, 'gt'), ...
             fullfile(d, 'res'), 0.5, 'similarity', 'iou', 'seqmap', seqmap, 'display', false);
% A sequence named twice would count twice in the combination.
fid = fopen(seqmap, 'w'); fprintf(fid, 'name\nB\nA\nB\n'); fclose(fid);
expect_error({'mttk:evaluate_mot_files:badFile', 'sequence B twice'}, 1, @evaluate_mot_files, ...
             fullfile(d, 'gt'), fullfile(d, 'res'), 0.5, 'similarity', 'iou', 'seqmap', seqmap, 'display', false);
% A sequence whose name has a comma is one quoted field of the csv.
mkdir(fullfile(d, 'gt', 'C,D', 'gt'));
write(fullfile(d, 'gt', 'C,D', 'gt'), 'gt.txt', rows(1, 5, 0, -1, -1, -1));
% One message names every missing result.
try
  evaluate_mot_files(fullfile(d, 'gt'), fullfile(d, 'res'), 0.5, 'similarity', 'iou', 'display', false);
  error('test:noError', 'two missing results passed');
catch err
  assert(strcmp(err.identifier, 'mttk:evaluate_mot_files:noFile'), err.message);
  assert(~isempty(strfind(err.message, '2 of 3')) && ~isempty(strfind(err.message, 'B.txt')) && ...
         ~isempty(strfind(err.message, 'C,D.txt')), err.message);
end
evaluate_mot_files(fullfile(d, 'gt'), fullfile(d, 'res'), 0.5, 'similarity', 'iou', 'csv', csv, 'display', false, ...
                   'missingAsEmpty', true);
lines = regexp(fileread(csv), '[^\n]+', 'match');
assert(numel(lines) == 5 && strncmp(lines{4}, '"C,D",0,', 8), lines{4});
% A result that is a folder is not a missing result.
mkdir(fullfile(d, 'res', 'C,D.txt'));
expect_error({'mttk:evaluate_mot_files:noFile', 'is a folder'}, 1, @evaluate_mot_files, ...
             fullfile(d, 'gt'), fullfile(d, 'res'), 0.5, 'similarity', 'iou', 'display', false);
rmdir(fullfile(d, 'res', 'C,D.txt'));
% Nor is a ground truth that is a folder: it is named, not passed over.
mkdir(fullfile(d, 'gt', 'E', 'gt', 'gt.txt'));
expect_error({'mttk:evaluate_mot_files:noFile', fullfile('E', 'gt', 'gt.txt'), 'is a folder'}, 1, ...
             @evaluate_mot_files, fullfile(d, 'gt'), fullfile(d, 'res'), 0.5, 'similarity', 'iou', ...
             'display', false, 'missingAsEmpty', true);
rmdir(fullfile(d, 'gt', 'E', 'gt', 'gt.txt'));
% A result beyond the sequence's length is refused.
writemot(fullfile(d, 'res', 'A.txt'), rows(4, 7, 0));
expect_error({'mttk:evaluate_mot_files:badFile', 'A.txt has frame 4'}, 1, @evaluate_mot_files, ...
             fullfile(d, 'gt'), fullfile(d, 'res'), 0.5, 'similarity', 'iou', 'display', false, ...
             'missingAsEmpty', true);
% A length that is not a frame count is an error naming the file and line.
fid = fopen(fullfile(d, 'gt', 'A', 'seqinfo.ini'), 'w'); fprintf(fid, '[Sequence]\nseqLength=99999999999999999999999\n'); fclose(fid);
expect_error({'mttk:evaluate_mot_files:badFile', 'seqinfo.ini line 2: seqLength is ''99999999999999999999999'''}, ...
             1, @evaluate_mot_files, fullfile(d, 'gt'), fullfile(d, 'res'), 0.5, 'similarity', 'iou', ...
             'display', false, 'missingAsEmpty', true);
end

function compare_trackers
% Two trackers in TrackEval's layout (its seqmap beside the ground truth)
% and ours: one struct of rows, each tracker's as it scores alone, with
% the curves; a picture; two trackers of one name refused.
[d, cleanup] = scratch(); %#ok<ASGLU>
gt = fullfile(d, 'gt', 'BENCH-train');
for s = {'A', 'B'}
  mkdir(fullfile(gt, s{1}, 'gt'));
  write(fullfile(gt, s{1}, 'gt'), 'gt.txt', rows([1:4, 1:4], [1 1 1 1 2 2 2 2], [0 0 0 0 50 50 50 50], ...
                                                 -ones(1, 8), -ones(1, 8), -ones(1, 8)));
end
mkdir(fullfile(d, 'gt', 'seqmaps'));
fid = fopen(fullfile(d, 'gt', 'seqmaps', 'BENCH-train.txt'), 'w'); fprintf(fid, 'name\nB\nA\n'); fclose(fid);
mkdir(fullfile(d, 'trackers', 'first', 'data')); mkdir(fullfile(d, 'second'));
for s = {'A', 'B'}
  % first: every box, one switch; second: the first target alone, shifted
  % by a fifth of a box (overlap 2/3 at alpha > 2/3 misses).
  writemot(fullfile(d, 'trackers', 'first', 'data', [s{1} '.txt']), ...
           rows([1:4, 1:4], [1 1 3 3 2 2 2 2], [0 0 0 0 50 50 50 50]));
  writemot(fullfile(d, 'second', [s{1} '.txt']), rows(1:4, [9 9 9 9], [2 2 2 2]));
end
trackers = {fullfile(d, 'trackers', 'first'), fullfile(d, 'second', '')};
png = fullfile(d, 'curves.png');
printed = evalc('m = evaluate_mot_files(gt, trackers, 0.5, ''similarity'', ''iou'', ''curvesPng'', png);');
assert(isequal({m.tracker}, {'first', 'first', 'first', 'second', 'second', 'second'}));
assert(isequal({m.sequence}, {'B', 'A', 'COMBINED', 'B', 'A', 'COMBINED'}));
for t = 1:2
  alone = evaluate_mot_files(gt, trackers{t}, 0.5, 'similarity', 'iou', 'display', false);
  assert(isequal(rmfield(m(3 * t - 2:3 * t), 'tracker'), alone));
end
assert(m(3).mismatches == 2 && m(6).truePositives == 8 && m(6).misses == 8);
% The printed table: a COMBINED row a tracker (Octave's evalc holds the
% progress lines of stderr too).
lines = regexp(printed, '[^\n]+', 'match');
lines = lines(~strncmp(lines, '[', 1));
assert(numel(lines) == 3 && strncmp(lines{2}, 'first   COMBINED', 16) && strncmp(lines{3}, 'second  COMBINED', 16));
% Each score is the mean of its curve; the second tracker's matches
% (overlap 2/3) hold up to alpha 0.65 only.
c = m(6).perAlpha;
assert(isequal(fieldnames(c)', {'alpha', 'HOTA', 'DetA', 'AssA', 'DetRe', 'DetPr', 'AssRe', 'AssPr', 'LocA'}));
assert(max(abs(c.alpha - (0.05:0.05:0.95))) < 1e-15);
for f = {'HOTA', 'DetA', 'AssA', 'LocA'}
  assert(abs(mean(c.(f{1})) - m(6).(f{1})) < 1e-14, f{1});
end
assert(all(c.DetRe(1:13) == 0.5) && all(c.DetRe(14:end) == 0));
assert(exist(png, 'file') == 2);
fid = fopen(png, 'r'); magic = fread(fid, 8)'; fclose(fid);
assert(isequal(magic, [137 80 78 71 13 10 26 10]));
expect_error({'mttk:evaluate_mot_files:badOption', 'tracker name ''first'''}, 1, @evaluate_mot_files, ...
             gt, {trackers{1}, fullfile(trackers{1}, 'data')}, 0.5, 'similarity', 'iou', 'display', false);
end

function points_and_threshold
% Identical files score perfectly, with boxes (the default, as mttk-eval's)
% and with points (asked for, or implied by naming the point); a threshold
% that cannot be meant is refused rather than scoring them as all misses:
% 0, an overlap above 1, a distance under a pixel (0.5 meant as IoU).
[d, cleanup] = scratch(); %#ok<ASGLU>
gt = write(d, 'gt.txt', rows([1 1 2], [1 2 1], [0 40 3]));
for c = {{0.5}, {2, 'center'}, {2, 'similarity', 'point'}, {2, 'point', 'bottom'}, ...
         {0.5, 'similarity', 'iou'}}
  m = evaluate_mot_files(gt, gt, c{1}{:}, 'display', false);
  assert(m(1).MOTA == 1 && m(1).IDF1 == 1 && m(1).HOTA == 1 && m(1).MOTP == 1);
end
% Points 3 px apart at td 4: similarity 1 - 3/8.
res = write(d, 'res.txt', rows(1, 1, 3));
m = evaluate_mot_files(gt, res, 4, 'similarity', 'point', 'display', false);
assert(m(1).truePositives == 1 && abs(m(1).MOTP - 5/8) < 1e-15);
% {threshold, options...} that cannot be meant, and what the message says
t = {
  {0}, 'threshold is 0; need an overlap'
  {1.5, 'similarity', 'iou'}, 'threshold is 1.5; need an overlap'
  {0.5, 'similarity', 'point'}, 'threshold is 0.5; need a distance of at least 1 pixel'
  {0.5, 'center'}, 'threshold is 0.5; need a distance of at least 1 pixel'
  {Inf, 'similarity', 'point'}, 'threshold is inf'
  {[1 2]}, 'size [1 2]'
};
for r = 1:size(t, 1)
  expect_error({'mttk:evaluate_mot_files:badTd', t{r, 2}}, 1, @evaluate_mot_files, gt, gt, t{r, 1}{:});
end
% A lone 'iou' is the similarity, not a point: boxes 3 px apart overlap by
% 7/13, where points would be 3 px apart, beyond 0.5.
expect_error({'mttk:evaluate_mot_files:badTd', 'threshold is 1.5'}, 1, @evaluate_mot_files, gt, gt, 1.5, 'iou');
m = evaluate_mot_files(gt, res, 0.5, 'iou', 'display', false);
assert(m(1).truePositives == 1 && abs(m(1).MOTP - 7/13) < 1e-15);
% A ground-truth file with a result folder says which form it is.
expect_error({'mttk:evaluate_mot_files:noFile', 'GT is a file'}, 1, @evaluate_mot_files, gt, d, 0.5);
expect_error('mttk:evaluate_mot_files:badOption', 1, @evaluate_mot_files, gt, gt, 1, 'simlarity', 'iou');
expect_error('mttk:evaluate_mot_files:noClasses', 1, @evaluate_mot_files, gt, gt, 1, 'distractors', true);
end

function reader_writer_round_trip
% Whatever writemot writes, readmot reads back as the same doubles; frames
% far apart take no memory for the frames between.
[d, cleanup] = scratch(); %#ok<ASGLU>
T = struct('frame', [2e9; 1; 3], 'id', [4; -1; 2^40], 'left', [0.1; -1e-300; 1/3], ...
           'top', [pi; 0; 1e300], 'width', [0; 2.5; 7], 'height', [1; 0; 1e-5], 'score', [-0.5; 1; NaN]);
T.score(3) = 2/3;
file = fullfile(d, 'r.txt');
writemot(file, T);
U = readmot(file);
for f = fieldnames(T)'
  assert(isequal(U.(f{1}), T.(f{1})), f{1});
end
assert(isequal([U.x U.y U.z], -ones(3)) && U.fields == 10 && ~isfield(U, 'class'));
% Whitespace-separated, fewer fields, and classes.
V = readmot('v', 'Text', sprintf('1 2 3 4 5 6 0 7 0.25\r\n\n2,3,4,5,6,7\n'));
assert(isequaln(V.class, [7; NaN]) && isequaln(V.visibility, [0.25; NaN]) && isequal(V.score, [0; 1]));
% A byte order mark at the start is skipped (a file saved by some editors).
B = readmot('b', 'Text', [char([239 187 191]) sprintf('1,2,3,4,5,6\n')]);
assert(isequal([B.frame B.id B.left B.height B.line], [1 2 3 6 1]));
W = readmot('w', 'Text', '');
assert(isempty(W.frame) && W.fields == 0);
writemot(file, W);
assert(isempty(fileread(file)));
expect_error({'mttk:writemot:badInput', 'T row 2: frame is 1.5'}, 0, @writemot, file, [1 1 0 0 1 1; 1.5 1 0 0 1 1]);
expect_error({'mttk:writemot:badInput', 'T row 1: id is 9007199254740992'}, 0, @writemot, file, [1 2^53 0 0 1 1]);
% Every failed write is reported: a full disk shows only at the flush.
if exist('/dev/full', 'file')
  expect_error({'mttk:writemot:cannotWrite', 'could not write all of /dev/full'}, 0, @writemot, ...
               '/dev/full', [1 1 1 1 1 1]);
end
expect_error({'mttk:writemot:cannotWrite', 'cannot open'}, 0, @writemot, d, [1 1 1 1 1 1]);
end

function malformed_files_name_file_and_line
[d, cleanup] = scratch(); %#ok<ASGLU>
% A deep folder: the messages name a path of more than 255 characters whole.
d = fullfile(d, repmat('d', 1, 120), repmat('e', 1, 120));
mkdir(d);
good = write(d, 'good.txt', rows(1, 1, 0));
tbl = {
  sprintf('1,1,0,0,10,10\n\n1,2,0,0,-1,10\n'),   'line 3', 'width'
  sprintf('1,1,0,0,10,10\n0,1,0,0,10,10\n'),     'line 2', 'frame'
  sprintf('1,1,0,0,10,10\n1,1,0,0,10\n'),        'line 2', '5 fields'
  sprintf('1,1,0,0,10,10,NaN\n'),                'line 1', 'conf'
  sprintf('1,1,0,0,10,Inf\n'),                   'line 1', 'height'
  sprintf('1,1,0,0,10,10\n1,x,0,0,10,10\n'),     'line 2', 'not a number'
  sprintf('1,1,0,0,10,10\n\n1,1,5,0,10,10\n'),   'line 3', 'twice'
  sprintf('1,1,0,0,10,10\n1,2,1e308,0,1e308,10\n'), 'line 2', 'edge'
  sprintf('1,1,0,0,10,10\n1,2,0x10,0,10,10\n'),     'line 2', 'not a number'
  % A byte that is not UTF-8 is quoted in the message as it is; a NUL
  % ends nothing (the line after it is not lost).
  [sprintf('1,1,0,0,10,10\n1,2,0,0,10,10') char(255) sprintf('\n')],   'line 2', 'not a number'
  [sprintf('1,1,0,0,10,10\n1,2,0,0,10,10') char(0) sprintf(',7\n')],   'line 2', 'NUL'
};
for k = 1:size(tbl, 1)
  bad = fullfile(d, sprintf('bad%d.txt', k));
  fid = fopen(bad, 'w'); fwrite(fid, tbl{k, 1}); fclose(fid);
  for pair = {{good, bad}, {bad, good}}
    err = '';
    try
      evaluate_mot_files(pair{1}{1}, pair{1}{2}, 0.5, 'similarity', 'iou', 'display', false);
    catch e
      err = e;
    end
    assert(~isempty(err) && strcmp(err.identifier, 'mttk:evaluate_mot_files:badFile'), 'case %d', k);
    want = [bad ' ' tbl{k, 2}];
    assert(~isempty(strfind(err.message, want)) && ~isempty(strfind(err.message, tbl{k, 3})), ...
           'case %d: %s', k, err.message);
  end
end
end

function detections_wrapper
% readmotdetections reads through readmot: integer Frames no longer
% saturate the row arithmetic, and a box centred on x = 0 is kept.
[d, cleanup] = scratch(); %#ok<ASGLU>
file = write(d, 'det.txt', [3 -1 -5 0 10 20 0.5; 90 -1 1 2 4 4 1; 90 -1 7 2 4 4 2]);
for F = {int8(100), int16(20000), single(2^23), 100}
  [DX, DY, DS] = readmotdetections(file, struct('Frames', F{1}));
  assert(size(DX, 1) == double(F{1}) && DX(3, 1) == realmin && DY(3, 1) == 20);
  assert(isequal(DX(90, :), [3 9]) && isequal(DS(90, :), [1 2]) && nnz(DX) == 3);
end
end

function scoretracks_layout
% Frames as rows: the named results are trackaudit's, idaudit's and
% hotaudit's on the transposes; shapes whose orientation is unclear are
% refused.
Xgt = [1 5; 2 5; 3 5]; Ygt = ones(3, 2);   % 3 frames, 2 targets
X = [1 5 0; 2 5 0; 3 0 5]; Y = ones(3, 3); % the second target found by two ids
m = scoretracks(X, Y, Xgt, Ygt, 0.5);
r = trackauditresults(Xgt', Ygt', X', Y', 0.5);
h = hotaudit(Xgt', Ygt', X', Y', 0.5);
assert(m.MOTA == r.MOTA && m.mismatches == 1 && m.mismatches == r.mismatches);
assert(m.IDF1 == idaudit(Xgt', Ygt', X', Y', 0.5) && m.HOTA == h.HOTA && m.HOTA < 1);
expect_error({'mttk:scoretracks:badShape', 'transposed'}, 1, @scoretracks, X', Y', Xgt', Ygt', 0.5);
expect_error({'mttk:scoretracks:badShape', 'frames'}, 1, @scoretracks, X(1:2, :), Y(1:2, :), Xgt, Ygt, 0.5);
expect_error('mttk:scoretracks:ambiguousShape', 1, @scoretracks, X, Y, [Xgt, Xgt(:, 1)], ones(3), 0.5);
m = scoretracks(X, Y, [Xgt, Xgt(:, 1)], ones(3), 0.5, 'Layout', 'frames');
assert(m.misses == 3);  % the third target, a copy of the first, goes unmatched
% TD of another numeric class is taken as a double; a complex one is
% refused here, not by one of the plug-ins under another name.
m = scoretracks(X, Y, Xgt, Ygt, single(0.5));
assert(m.MOTA == r.MOTA && m.HOTA == h.HOTA);
m = scoretracks(X, Y, Xgt, Ygt, int8(1));
assert(m.IDF1 == idaudit(Xgt', Ygt', X', Y', 1));
expect_error('mttk:scoretracks:badTd', 1, @scoretracks, X, Y, Xgt, Ygt, 0.5 + 1i);
expect_error('mttk:trackauditresults:nargin', 1, @trackauditresults, Xgt', Ygt', X', Y');
end

function tud_stadtmitte_peer_numbers
% The benchmark's published scores (2-D boxes, 2015 rules, IoU 0.5) of two
% result files; run only where the shared data is.
d = fullfile(mot_data_folder(), 'TUD-Stadtmitte');
if exist(fullfile(d, 'gt.txt'), 'file') ~= 2
  fprintf('  skip  TUD-Stadtmitte is not at %s\n', d);
  return;
end
% MOTA MOTP IDF1 HOTA DetA AssA FP FN IDSW Frag MT PT ML
peers = {
  'example-result.txt', [0.5640138408304498 0.6540957044559912 0.6446194225721785 0.3978490169927877 ...
                         0.3922675723693166 0.4088407518112996 45 452 7 6 5 4 1]
  'sort-result.txt',    [0.717128027681661 0.7523497227151559 0.7346738597351643 0.530335161332517 ...
                         0.5490443250918183 0.5127581405136425 22 295 10 16 6 4 0]};
for k = 1:size(peers, 1)
  m = evaluate_mot_files(fullfile(d, 'gt.txt'), fullfile(d, peers{k, 1}), 0.5, 'similarity', 'iou', ...
                         'display', false);
  got = [m(1).MOTA m(1).MOTP m(1).IDF1 m(1).HOTA m(1).DetA m(1).AssA m(1).falsePositives m(1).misses ...
         m(1).mismatches m(1).fragmentations m(1).mostlyTracked m(1).partiallyTracked m(1).mostlyLost];
  assert(max(abs(got - peers{k, 2})) <= 4 * eps, '%s: %s', peers{k, 1}, mat2str(got - peers{k, 2}));
  alone(k) = m(1); %#ok<AGROW>
end
% Both files in one call: trackers named after the files, which share a folder.
m = evaluate_mot_files(fullfile(d, 'gt.txt'), fullfile(d, peers(:, 1)), 0.5, 'similarity', 'iou', ...
                       'display', false);
[~, names] = cellfun(@fileparts, peers(:, 1)', 'UniformOutput', false);
assert(isequal({m.tracker}, reshape([names; names], 1, [])));
assert(isequal(rmfield(m([1 3]), 'tracker'), alone(:)));
% Points at 50 px score the same file differently (63.8 % against 56.4 %).
m = evaluate_mot_files(fullfile(d, 'gt.txt'), fullfile(d, 'example-result.txt'), 50, 'similarity', 'point', ...
                       'display', false);
assert(round(1000 * m(1).MOTA) == 638);
end

function [d, cleanup] = scratch()
d = tempname();
mkdir(d);
cleanup = onCleanup(@() rmdir(d, 's'));
end

function file = write(d, name, rows)
file = fullfile(d, name);
fid = fopen(file, 'w');
if ~isempty(rows)
  format = [strjoin(repmat({'%.10g'}, 1, size(rows, 2)), ',') '\n'];
  fprintf(fid, format, rows');
end
fclose(fid);
end
