function [DX, DY, DS, DH, DW] = readmotdetections(file, varargin)
%READMOTDETECTIONS Read a detection file in the MOT benchmark's text format.
%   [DX, DY, DS] = READMOTDETECTIONS(FILE) reads FILE, one detection a line
%
%     frame, id, left, top, width, height, score, ...
%
%   (read by READMOT: numbers separated by commas or white space; fields
%   after the seventh, such as world coordinates, are ignored; blank lines
%   are skipped; a line of six fields has score 1) and returns the
%   detection tables of EVIDENCEFIT and LINKDETECTIONS: F-by-D matrices
%   where row t holds frame t's detections in the order of the file, one
%   a column, and the rest of the row is 0 (an empty slot). F is the
%   largest frame number, D the most detections in one frame.
%
%   The mapping, in the file's units (pixels for image boxes):
%     DX = left + width/2       the horizontal centre of the box
%     DY = top + height         the bottom edge, where the person stands
%                               (top + height/2 with Point 'centre')
%     DS = max(score, 0)        a non-negative weight: EVIDENCEFIT pulls a
%                               track towards a detection in proportion to
%                               DS, so a negative weight would push it away
%   A DX of exactly 0 would read as an empty slot, so it becomes realmin.
%   The id field is not used.
%
%   [DX, DY, DS, DH, DW] = READMOTDETECTIONS(...) also returns the boxes'
%   heights and widths in the same layout (0 in the empty slots), so that
%   a box can be rebuilt from its point and size (TRACKMOT).
%
%   [DX, DY, DS] = READMOTDETECTIONS(FILE, OPTS) takes options from the
%   struct OPTS (or as name-value pairs):
%     Point   'bottom' (default) or 'centre' (also 'center'), as above
%     Scores  'clip' (default): max(score, 0); 'logistic':
%             1/(1 + exp(-score)), for detectors whose scores are
%             log-odds of any sign; 'one': every weight 1; or a function
%             handle mapping the column of scores to weights (its results
%             must be finite and >= 0)
%     Frames  the number of rows F to return (default: the largest frame
%             number; smaller than that is an error)
%
%   Errors (mttk:readmotdetections:<reason>): nargin, cannotRead (FILE
%   cannot be opened), badLine (a line with fewer than six fields, a
%   field that is not a number, a frame number that is not a whole number
%   >= 1, a box or score that is not finite, or a negative width or
%   height; the message names the file, the line number and the line),
%   badOption, noMemory (the tables would not fit in the free memory: a
%   frame number such as 1e9 makes F that large).
%
%   Example:
%     [DX, DY, DS] = readmotdetections('MOT17-09/det/det.txt');
%
%   See also LINKDETECTIONS, EVIDENCEFIT, TRACKWEIGHTS.
if nargin < 1
  error('mttk:readmotdetections:nargin', 'readmotdetections: need FILE');
end
o = options(varargin);
try
  T = readmot(file, 'Format', 'world');
catch err
  [reason, message] = callee_error(err, 'readmot');
  error(['mttk:readmotdetections:' reason], 'readmotdetections: %s', message);
end
frame = T.frame;
x = T.left + T.width / 2;
if strcmp(o.Point, 'bottom')
  y = T.top + T.height;
else
  y = T.top + T.height / 2;
end
% DX == 0 marks an empty slot in the tables; a real box there keeps its
% place a hair away, so that no detection is lost.
x(x == 0) = realmin;
w = weights(T.score, o.Scores);

F = max([frame; 0]);
if ~isempty(o.Frames)
  Frames = double(o.Frames);  % integer classes would saturate the row arithmetic below
  if Frames < F
    error('mttk:readmotdetections:badOption', ...
          'readmotdetections: Frames is %d, but %s has detections in frame %d', Frames, file, F);
  end
  F = Frames;
end
[frame, order] = sort(frame);                   % stable: file order within a frame
% Each detection's slot, its place among its frame's detections, from the
% runs of equal frames: nothing here grows with F, which a single frame
% number of 2^31-1 makes huge.
starts = diff([0; frame]) ~= 0;
runStart = find(starts);
slot = (1:numel(frame))' - runStart(cumsum(starts)) + 1;
D = max([slot; 0]);
tables = 3 + 2 * (nargout > 3);
if F * D * 8 * tables > freememory()
  error('mttk:readmotdetections:noMemory', ['readmotdetections: %s has frames up to %d and up ' ...
        'to %d detections in one: %d tables of %d-by-%d doubles need %.3g GiB, more memory ' ...
        'than is free'], file, F, D, tables, F, D, F * D * 8 * tables / 2^30);
end
at = frame + (slot - 1) * F;
DX = zeros(F, D); DY = zeros(F, D); DS = zeros(F, D);
DX(at) = x(order); DY(at) = y(order); DS(at) = w(order);
if nargout > 3
  DH = zeros(F, D); DW = zeros(F, D);
  DH(at) = T.height(order); DW(at) = T.width(order);
end
end

function w = weights(score, how)
if ischar(how)
  switch how
    case 'clip'
      w = max(score, 0);
    case 'logistic'
      w = 1 ./ (1 + exp(-score));
    case 'one'
      w = ones(size(score));
  end
else
  w = how(score);
  if ~isnumeric(w) || ~isreal(w) || numel(w) ~= numel(score) || ~all(isfinite(w(:)) & w(:) >= 0)
    error('mttk:readmotdetections:badOption', ...
          'readmotdetections: the Scores function must return %d finite weights >= 0', numel(score));
  end
  w = double(w(:));
end
end

function o = options(given)
o = struct('Point', 'bottom', 'Scores', 'clip', 'Frames', []);
rules = {@(v) ischar(v) && any(strcmp(v, {'bottom', 'centre', 'center'})), '''bottom'' or ''centre'''
         @(v) isa(v, 'function_handle') || (ischar(v) && any(strcmp(v, {'clip', 'logistic', 'one'}))), ...
         '''clip'', ''logistic'', ''one'' or a function handle'
         @(v) isnumeric(v) && isscalar(v) && isreal(v) && isfinite(v) && v >= 0 && v == fix(v), 'a whole number >= 0'};
o = takeoptions('readmotdetections', 'OPTS', 'badOption', o, given, rules);
if strcmp(o.Point, 'center')
  o.Point = 'centre';
end
end
