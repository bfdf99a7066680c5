function cases = test_toolkit_io
% Tests of readmot, readmotdetections and plottracks.
cases = {@reads_the_fixture, @score_mappings_and_options, @bad_files, @not_regular_files, ...
         @bad_line_quoted_as_ascii, @plots_tracks};
end

function file = fixture
% Frames out of order and frame 2 without detections, a blank line, a CRLF
% line with seven fields beside lines with ten, a negative score, and a box
% whose centre lies at x = 0.
file = fullfile(fileparts(mfilename('fullpath')), 'fixtures', 'detections.txt');
end

function reads_the_fixture
[DX, DY, DS] = readmotdetections(fixture());
assert(isequal(DX, [110 315; 0 0; 13 realmin; 55 0]), 'DX %s', mat2str(DX));
assert(isequal(DY, [260 300; 0 0; 50 90; 80 0]), 'DY %s', mat2str(DY));
assert(isequal(DS, [0.95 0.5; 0 0; 0 2.5; 0.7 0]), 'DS %s', mat2str(DS));
[~, ~, ~, DH, DW] = readmotdetections(fixture());
assert(isequal(DH, [60 90; 0 0; 30 40; 20 0]) && isequal(DW, [20 30; 0 0; 5 20; 10 0]), ...
       'DH %s, DW %s', mat2str(DH), mat2str(DW));
[~, DY] = readmotdetections(fixture(), struct('Point', 'centre'));
assert(isequal(DY, [230 255; 0 0; 35 70; 70 0]), 'centre DY %s', mat2str(DY));
[~, DY2] = readmotdetections(fixture(), struct('Point', 'center'));
assert(isequal(DY2, DY));
% A file without detections gives empty tables, F-by-0 with Frames.
file = [tempname() '.txt'];
cleanup = onCleanup(@() delete(file));
for content = {'', sprintf('\n \r\n')}
  fid = fopen(file, 'w'); fprintf(fid, '%s', content{1}); fclose(fid);
  [DX, DY, DS] = readmotdetections(file);
  assert(isempty(DX) && isempty(DY) && isempty(DS));
  DX = readmotdetections(file, struct('Frames', 3));
  assert(isequal(size(DX), [3 0]));
end
end

function score_mappings_and_options
scores = [0.95 0.5; 0 0; -0.3 2.5; 0.7 0];
present = logical([1 1; 0 0; 1 1; 1 0]);
% {opts, DS}
t = {
  struct('Scores', 'clip'),      max(scores, 0) .* present
  struct('Scores', 'logistic'),  present ./ (1 + exp(-scores))
  struct('Scores', 'one'),       double(present)
  struct('Scores', @(s) s .^ 2), scores .^ 2
};
for r = 1:size(t, 1)
  [~, ~, DS] = readmotdetections(fixture(), t{r, 1});
  assert(max(abs(DS(:) - t{r, 2}(:))) < 1e-15, 'row %d: DS %s', r, mat2str(DS));
end
[DX, DY, DS] = readmotdetections(fixture(), struct('Frames', 6));
assert(isequal(size(DX), [6 2]) && ~any(any(DX(5:6, :))) && isequal(size(DY), size(DS)));
end

function bad_files
% {file content, id, the line the message must name}
t = {
  sprintf('1,-1,1,2,3\n'),                                 'badLine', 'line 1:'
  sprintf('1,-1,1,2,3,4,0.5\n\n2,-1,a,2,3,4,0.5\n'),       'badLine', 'line 3:'
  sprintf('1,-1,1,2,3,4,0.5\n2,-1,1,2,3,4,0.5x\n3,-1,1,2,3,4,1\n'), 'badLine', 'line 2:'
  sprintf('1,-1,1,2,3,4,0.5\n2,-1,1,,3,4,0.5\n'),          'badLine', 'line 2:'
  sprintf('1,-1,1,2,3,4,0.5\n1.5,-1,1,2,3,4,0.5\n'),       'badLine', 'line 2:'
  sprintf('0,-1,1,2,3,4,0.5\n'),                           'badLine', 'line 1:'
  sprintf('1,-1,1,2,-3,4,0.5\n'),                          'badLine', 'line 1:'
  sprintf('1,-1,1,2,3,4,0.5\n1,-1,1,2,3,4,NaN\n'),         'badLine', 'line 2:'
  sprintf('1,-1,1,Inf,3,4,0.5\n'),                         'badLine', 'line 1:'
};
file = [tempname() '.txt'];
cleanup = onCleanup(@() delete(file));
for r = 1:size(t, 1)
  fid = fopen(file, 'w'); fprintf(fid, '%s', t{r, 1}); fclose(fid);
  try
    readmotdetections(file);
    error('test:noError', 'row %d raised no error', r);
  catch err
    assert(strcmp(err.identifier, ['mttk:readmotdetections:' t{r, 2}]), 'row %d: %s', r, ...
           err.identifier);
    assert(~isempty(strfind(err.message, [file ' ' t{r, 3}])), 'row %d: %s', r, err.message);
  end
end
% A crowd of 10,000 in frame 1e7 asks for tables of 1e11 doubles: refused
% by name before anything of that size is made.
fid = fopen(file, 'w'); fprintf(fid, '10000000,-1,%d,2,3,4,0.5\n', 1:10000); fclose(fid);
expect_error({'mttk:readmotdetections:noMemory', 'frames up to 10000000 and up to 10000'}, 3, @readmotdetections, file);
expect_error('mttk:readmotdetections:cannotRead', 3, @readmotdetections, [file '.missing']);
expect_error('mttk:readmotdetections:nargin', 3, @readmotdetections);
% {opts}
o = {struct('Point', 'top'), struct('Scores', 'raw'), struct('Frames', 3), ...
     struct('Frames', -1), struct('Frames', Inf), struct('Scores', @(s) -s), ...
     struct('points', 'bottom')};
for r = 1:numel(o)
  expect_error('mttk:readmotdetections:badOption', 3, @readmotdetections, fixture(), o{r});
end
end

function not_regular_files
% A FIFO with no writer or a device that never ends would block the read
% for good (and Octave would then ignore SIGINT): each is refused before it
% is opened, naming the file and what it is.
d = tempname();
mkdir(d);
fifo = fullfile(d, 'res.txt');
cleanup = onCleanup(@() remove_scratch(d, fifo));
t = {d, 'folder'; fullfile(d, 'missing.txt'), 'no such file'};
if exist('OCTAVE_VERSION', 'builtin')  % MATLAB has no mkfifo
  assert(mkfifo(fifo, 600) == 0);  % the mode's digits read as octal
  t(end + 1, :) = {fifo, 'FIFO'};
end
if exist('/dev/zero', 'file')
  t(end + 1, :) = {'/dev/zero', 'device'};
end
for r = 1:size(t, 1)
  try
    readmot(t{r, 1});
    error('test:noError', 'row %d raised no error', r);
  catch err
    assert(strcmp(err.identifier, 'mttk:readmot:cannotRead'), 'row %d: %s', r, err.identifier);
    assert(~isempty(strfind(err.message, ['cannot read ' t{r, 1} ': '])) && ...
           ~isempty(strfind(err.message, t{r, 2})), 'row %d: %s', r, err.message);
  end
end
end

function remove_scratch(d, fifo)
if exist(fifo, 'file')
  delete(fifo);
end
rmdir(d);
end

function bad_line_quoted_as_ascii
% The quote keeps 80 bytes of the line: a two-byte character cut at the
% 80th byte is quoted as \xNN, and so is a Latin-1 byte, never lost (an
% invalid character would empty Octave's message).
file = [tempname() '.txt'];
cleanup = onCleanup(@() delete(file));
line = [sprintf('1,1,1,1,1,') repmat('x', 1, 69) char([195 169 195 169])];
fid = fopen(file, 'w'); fwrite(fid, [char([239 187 191]) sprintf('1,1,1,1,1,1\n') line]); fclose(fid);
try
  readmot(file);
  error('test:noError', 'no error');
catch err
  assert(strcmp(err.identifier, 'mttk:readmot:badLine'), err.identifier);
  assert(~isempty(strfind(err.message, [file ' line 2: ''1,1,1,1,1,x'])), err.message);
  assert(~isempty(strfind(err.message, 'x\xC3...'': field 6')), err.message);
  assert(all(double(err.message) < 128), err.message);
end
end

function plots_tracks
if exist('OCTAVE_VERSION', 'builtin')
  if ~any(strcmp(available_graphics_toolkits(), 'gnuplot')) || isempty(file_in_path(getenv('PATH'), 'gnuplot'))
    fprintf('        (no graphics toolkit without a display: plottracks not drawn)\n');
    return;
  end
  warning('off', 'Octave:gnuplot-graphics');
  graphics_toolkit('gnuplot');
end
fig = figure('visible', 'off');
cleanup = onCleanup(@() close(fig));
X = [0 1; 2 3; 4 0; 0 0]; Y = [0 5; 6 7; 8 0; 0 0];
DX = [1 0; 2 3; 0 0; 0 0]; DY = [5 0; 6 7; 0 0; 0 0];
area = [0 10 0 20];
% Ground plane: absent points break the lines, the axes show the area.
h = plottracks(X, Y, struct('Area', area, 'Detections', {{DX, DY}}));
assert(numel(h.tracks) == 2);
x1 = get(h.tracks(1), 'xdata'); y2 = get(h.tracks(2), 'ydata');
assert(isequaln(x1(:), [NaN; 2; 4; NaN]) && isequaln(y2(:), [5; 7; NaN; NaN]), 'absent points drawn');
assert(nnz(~isnan(get(h.detections, 'xdata'))) == 3, 'detections');
lim = [get(gca, 'xlim'), get(gca, 'ylim')];
assert(all(lim([1 3]) < area([1 3])) && all(lim([2 4]) > area([2 4])) && ...
       all(abs(lim - area) <= 0.05 * 20), 'axes %s not cropped to the area', mat2str(lim));
assert(~isequal(get(h.tracks(1), 'color'), get(h.tracks(2), 'color')), 'same colour');
% Through a camera: the points go through sceneproject, and the border at
% x = 0 is drawn, not taken as absent.
cla;
cam = {0.01, 0.01, 1, 320, 240, 1, 0, [1 0 0; 0 0 -1; 0 1 0], [-5; 2; 30]};
h = plottracks(X, Y, struct('Area', area, 'Camera', {cam}, 'Truth', {{X, Y}}));
[u, v] = sceneproject(X, Y, zeros(size(X)), cam{:});
u2 = get(h.tracks(2), 'xdata'); v2 = get(h.tracks(2), 'ydata');
assert(max(abs([u2(1:2) - u(1:2, 2)', v2(1:2) - v(1:2, 2)'])) < 1e-9, 'not projected');
assert(all(isfinite(get(h.area, 'xdata'))), 'border at x = 0 lost');
assert(strcmp(get(gca, 'ydir'), 'reverse'));
assert(isempty(h.legend), 'a legend unasked');
% The legend names each layer drawn, in drawing order, and no other.
cla;
h = plottracks(X, Y, struct('Area', area, 'Truth', {{X, Y}}, 'Legend', true));
assert(isequal(get(h.legend, 'string'), {'ground truth', 'tracks', 'tracking area'}), ...
       'legend %s', strjoin(get(h.legend, 'string'), ', '));
cla;
h = plottracks(X, Y, struct('Detections', {{DX, DY}}, 'Legend', 1));
assert(isequal(get(h.legend, 'string'), {'detections', 'tracks'}));
legend(gca, 'off');
o = {struct('area', area), struct('Area', [0 1]), struct('Detections', {{DX}}), ...
     struct('Camera', {cam(1:8)}), struct('Colours', [1 0 0]), struct('Area', [10 0 0 20]), ...
     struct('Area', [0 10 NaN 20]), struct('Detections', {{DX, DY(1:2, :)}}), ...
     struct('Truth', {{X, Y'}}), struct('Colours', [2 0 0; 0 0 0]), struct('Legend', 'on'), ...
     struct('Legend', 0.5)};
for r = 1:numel(o)
  expect_error('mttk:plottracks:badOption', 1, @plottracks, X, Y, o{r});
end
expect_error('mttk:plottracks:badShape', 1, @plottracks, X, Y(1:3, :));
expect_error('mttk:plottracks:badShape', 1, @plottracks, cat(3, X, X), cat(3, Y, Y));
expect_error('mttk:plottracks:notRealDouble', 1, @plottracks, num2cell(X), Y);
expect_error('mttk:plottracks:nargin', 1, @plottracks, X);
% A figure is not axes; nor are detections or truth of three dimensions.
o = {struct('Axes', fig), struct('Detections', {{cat(3, DX, DX), cat(3, DY, DY)}}), ...
     struct('Truth', {{cat(3, X, X), cat(3, Y, Y)}})};
for r = 1:numel(o)
  expect_error('mttk:plottracks:badOption', 1, @plottracks, X, Y, o{r});
end
end
