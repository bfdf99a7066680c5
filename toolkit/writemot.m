function writemot(file, T)
%WRITEMOT Write tracking results in the MOT benchmark's text format.
%   WRITEMOT(FILE, T) writes one line a box,
%
%     frame,id,left,top,width,height,score,-1,-1,-1
%
%   from the struct T of column vectors frame, id, left, top, width and
%   height (and score: 1 when T has none), as READMOT returns them, in
%   T's order; an empty T writes an empty file. Frame and id are written
%   as whole numbers, the rest in the shortest form that READMOT reads
%   back as the same double. T may also be an n-by-6 or n-by-7 matrix of
%   those columns.
%
%   Rules (those READMOT reads by, and Python's mttk.write_mot writes by):
%   frames are whole numbers from 1 to 2^31-1, ids whole numbers below
%   2^53 in magnitude, every value finite, width and height >= 0. The
%   plug-in MOTIO checks, formats and writes the file.
%
%   Errors (mttk:writemot:<reason>): nargin, badInput (T is not a struct
%   or matrix of that form; a row that breaks a rule, named by number and
%   value), cannotWrite (a file that cannot be opened, written or closed,
%   a full disk included, with the system's reason).
%
%   Example:
%     writemot('results/MOT17-09.txt', struct('frame', f, 'id', id, ...
%              'left', l, 'top', t, 'width', w, 'height', h, 'score', s));
%
%   See also READMOT, EVALUATE_MOT_FILES.
if nargin < 2
  error('mttk:writemot:nargin', 'writemot: need FILE and T');
end
if ~ischar(file) && ~(isa(file, 'string') && isscalar(file))
  error('mttk:writemot:cannotWrite', 'writemot: FILE is a %s; need a file name', class(file));
end
file = char(file);
if isstruct(T)
  names = {'frame', 'id', 'left', 'top', 'width', 'height'};
  missing = names(~isfield(T, names));
  if ~isscalar(T) || ~isempty(missing)
    error('mttk:writemot:badInput', 'writemot: T must be a scalar struct with fields %s', ...
          strjoin(names, ', '));
  end
  n = numel(T.frame);
  cols = cell(1, 7);
  for k = 1:6
    cols{k} = T.(names{k});
  end
  if isfield(T, 'score')
    cols{7} = T.score;
  else
    cols{7} = ones(n, 1);
  end
  for k = 1:7
    v = cols{k};
    if ~isnumeric(v) || ~isreal(v) || numel(v) ~= n
      error('mttk:writemot:badInput', 'writemot: T''s columns must be real numbers, %d of each', n);
    end
    cols{k} = double(v(:));
  end
  B = [cols{:}];
elseif isnumeric(T) && isreal(T) && ismatrix(T) && (isempty(T) || any(size(T, 2) == [6 7]))
  B = double(T);
else
  error('mttk:writemot:badInput', 'writemot: T must be a struct as READMOT returns or an n-by-6 or n-by-7 matrix');
end
if isempty(B)
  B = zeros(0, 7);
end
try
  motio('write', B, file);
catch err
  [reason, message] = callee_error(err, 'motio');
  if ~any(strcmp(reason, {'cannotWrite', 'notBuilt'}))
    reason = 'badInput';
  end
  error(['mttk:writemot:' reason], 'writemot: %s', strrep(message, 'B row', 'T row'));
end
end
