function m = scoretracks(X, Y, Xgt, Ygt, td, varargin)
%SCORETRACKS Score the toolkit's tracks against ground truth, by name.
%   M = SCORETRACKS(X, Y, XGT, YGT, TD) scores tracks in the toolkit's
%   layout, frames as rows and targets as columns (F-by-N X and Y, as
%   LINKDETECTIONS and UNPACKSTATE return them; F-by-Ng XGT and YGT; an x
%   of 0 is an absent target), at the distance threshold TD > 0. M has
%   the CLEAR MOT results of TRACKAUDIT by name (TRACKAUDITRESULTS: MOTA,
%   MOTP, misses, falsePositives, mismatches, mostlyTracked, ...), the
%   identity metrics of IDAUDIT (IDF1, IDP, IDR, IDTP, IDFN, IDFP) and HOTA
%   with its parts from HOTAUDIT (HOTA, DetA, AssA, LocA, ...).
%
%   The tracks' orientation must be clear: the result and the ground truth
%   need the same number of rows (frames). When they differ but their
%   column counts agree, the tracks look transposed (targets as rows, as
%   TRACKAUDIT takes them) and SCORETRACKS refuses them; when both are
%   square of one size, it cannot tell, and refuses them unless OPTS says
%   the layout: SCORETRACKS(..., struct('Layout', 'frames')) (or the pair
%   'Layout', 'frames').
%
%   Errors (mttk:scoretracks:<reason>): nargin, badShape, ambiguousShape,
%   badOption, badTd.
%
%   Example:
%     [X, Y] = linkdetections(DX, DY, DS, struct('Gate', 1));
%     m = scoretracks(X, Y, Xgt, Ygt, 1);
%     fprintf('MOTA %.3f IDF1 %.3f HOTA %.3f\n', m.MOTA, m.IDF1, m.HOTA);
%
%   See also TRACKAUDITRESULTS, TRACKAUDIT, IDAUDIT, HOTAUDIT.
if nargin < 5
  error('mttk:scoretracks:nargin', 'scoretracks: need X, Y, XGT, YGT and TD');
end
o = takeoptions('scoretracks', 'OPTS', 'badOption', struct('Layout', ''), varargin, ...
                {@(v) ischar(v) && any(strcmp(v, {'', 'frames'})), '''frames'''});
for a = {X, Y, Xgt, Ygt; 'X', 'Y', 'XGT', 'YGT'}
  if ~isnumeric(a{1}) || ~isreal(a{1}) || ~ismatrix(a{1})
    error('mttk:scoretracks:badShape', 'scoretracks: %s must be a real matrix; got a %s', a{2}, class(a{1}));
  end
end
if ~isequal(size(X), size(Y)) || ~isequal(size(Xgt), size(Ygt))
  error('mttk:scoretracks:badShape', 'scoretracks: X is %s and Y %s, XGT %s and YGT %s; each pair must match', ...
        mat2str(size(X)), mat2str(size(Y)), mat2str(size(Xgt)), mat2str(size(Ygt)));
end
if ~isnumeric(td) || ~isscalar(td) || ~(td > 0)
  error('mttk:scoretracks:badTd', 'scoretracks: TD must be a scalar > 0');
end
[F, N] = size(X);
[Fg, Ng] = size(Xgt);
if F ~= Fg
  if N == Ng
    error('mttk:scoretracks:badShape', ['scoretracks: X is %d-by-%d and XGT %d-by-%d: the same ' ...
          'columns but not the same rows; the tracks look transposed (targets as rows). Pass ' ...
          'frames as rows: scoretracks(X'', Y'', XGT'', YGT'', TD)'], F, N, Fg, Ng);
  end
  error('mttk:scoretracks:badShape', ['scoretracks: X has %d frames (rows) and XGT %d; frames are ' ...
        'rows and both must cover the same frames'], F, Fg);
end
if F == N && Fg == Ng && F > 1 && isempty(o.Layout)
  error('mttk:scoretracks:ambiguousShape', ['scoretracks: X and XGT are square (%d-by-%d), so ' ...
        'frames and targets cannot be told apart; say so with struct(''Layout'', ''frames'')'], F, N);
end
X = double(X); Y = double(Y); Xgt = double(Xgt); Ygt = double(Ygt);
m = trackauditresults(Xgt', Ygt', X', Y', td);
[m.IDF1, m.IDP, m.IDR, m.IDTP, m.IDFN, m.IDFP] = idaudit(Xgt', Ygt', X', Y', td);
h = hotaudit(Xgt', Ygt', X', Y', td);
for f = fieldnames(h)'
  m.(f{1}) = h.(f{1});
end
end
