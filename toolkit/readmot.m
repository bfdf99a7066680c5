function T = readmot(file, varargin)
%READMOT Read a file in the MOT benchmark's text format.
%   T = READMOT(FILE) reads FILE, one box a line,
%
%     frame, id, left, top, width, height, conf, x, y, z
%
%   (6 to 10 numbers a line, separated by commas or white space; blank
%   lines, and a UTF-8 byte order mark at the start, are skipped) and
%   returns a struct of column vectors, one entry a line in the order of
%   the file: frame, id, left, top, width, height,
%   score (the conf field; 1 where a line has no seventh field), and, where
%   the file has them, either class and visibility (the ground truth of the
%   2016 and later benchmarks: fields 8 and 9) or x, y and z (fields 8 to
%   10: world coordinates, -1 where unused). T.line holds each row's line
%   number in the file, T.fields the most fields on a line, and T.format
%   which reading was used ('classes' or 'world').
%   Fields a line lacks are NaN.
%
%   Rules: the frame is a whole number from 1 to 2^31-1; the id, the box and
%   the score are finite; width and height are >= 0. Memory grows with the
%   lines, not with the frame numbers.
%
%   T = READMOT(FILE, OPTS) takes options, as a struct or as name-value
%   pairs:
%     Format  'auto' (default): a file of 8 or 9 fields has classes, one of
%             10 fields world coordinates; 'classes' (MOT16 and later
%             ground truth); 'world' (MOT15 ground truth, and results).
%     Text    the file's contents as a character row, read instead of
%             FILE (which then only names it in messages).
%
%   The file is read and parsed by the plug-in MOTIO (in utils/mex/bin),
%   the reader the Python package uses too. Only a regular file is read: a
%   folder, a FIFO or a device (which could block the read for good) is
%   refused before it is opened.
%
%   Errors (mttk:readmot:<reason>): nargin, cannotRead (the message names
%   the file and why: missing, a folder, a FIFO...), badLine (the message
%   names the file and line and quotes it, bytes outside printable ASCII
%   as \xNN), badOption.
%
%   Example:
%     gt = readmot('MOT17-09/gt/gt.txt');
%     pedestrians = gt.class == 1 & gt.score ~= 0;
%
%   See also WRITEMOT, READMOTDETECTIONS, EVALUATE_MOT_FILES.
if nargin < 1
  error('mttk:readmot:nargin', 'readmot: need FILE');
end
o = takeoptions('readmot', 'OPTS', 'badOption', struct('Format', 'auto', 'Text', []), varargin, ...
                {@(v) ischar(v) && any(strcmp(v, {'auto', 'classes', 'world'})), ...
                 '''auto'', ''classes'' or ''world'''; @(v) isempty(v) || ischar(v), 'a character row'});
if ~ischar(file) && ~(isa(file, 'string') && isscalar(file))
  error('mttk:readmot:cannotRead', 'readmot: FILE is a %s; need a file name', class(file));
end
file = char(file);
text = o.Text;
% A file is read by the plug-in, which refuses anything but a regular file
% (a FIFO or a device would block the read for good) and skips a UTF-8
% byte-order mark; given text is read as the file's characters.
try
  if ischar(text)
    text = reshape(text, 1, []);
    if strncmp(text, char([239 187 191]), 3)
      text = text(4:end);
    elseif ~isempty(text) && double(text(1)) == 65279
      text = text(2:end);
    end
    [M, lines] = motio('read', text, file);
  else
    [M, lines] = motio('readfile', file);
  end
catch err
  [reason, message] = callee_error(err, 'motio');
  error(['mttk:readmot:' reason], 'readmot: %s', message);
end
n = size(M, 1);
nf = size(M, 2);
if n == 0
  nf = 0;
  M = zeros(0, 7);
  lines = zeros(0, 1);
end
T = struct('frame', M(:, 1), 'id', M(:, 2), 'left', M(:, 3), 'top', M(:, 4), 'width', M(:, 5), ...
           'height', M(:, 6), 'score', ones(n, 1));
if nf >= 7
  T.score = M(:, 7);
  T.score(isnan(T.score)) = 1;
end
format = o.Format;
if strcmp(format, 'auto')
  if nf == 8 || nf == 9
    format = 'classes';
  else
    format = 'world';
  end
end
if strcmp(format, 'classes')
  if nf >= 8
    T.class = M(:, 8);
  else
    T.class = nan(n, 1);
  end
  if nf >= 9
    T.visibility = M(:, 9);
  else
    T.visibility = nan(n, 1);
  end
elseif nf >= 8
  T.x = M(:, 8);
  T.y = nan(n, 1);
  T.z = nan(n, 1);
  if nf >= 9, T.y = M(:, 9); end
  if nf >= 10, T.z = M(:, 10); end
end
T.line = lines;
T.fields = nf;
T.format = format;
end
