function [state, index, spans] = packstate(X, Y)
%PACKSTATE Pack TrackMatrices into a StateVector, the inverse of UNPACKSTATE.
%   [STATE, INDEX, SPANS] = PACKSTATE(X, Y) takes the F-by-N TrackMatrices
%   X and Y (rows frames, columns targets; X(t,i) == 0 marks target i as
%   absent from frame t, NaN counts as present) and returns
%
%     STATE  the StateVector: for each target, for each frame of its span,
%            x then y (a column of length L = 2*sum(span lengths));
%     INDEX  the F-by-N StateIndexMatrix: the position in STATE of
%            x(t,i) for every frame of target i's span, 0 outside it;
%     SPANS  the N-by-2 TrackSpans: the first and last frame of each
%            target with X ~= 0.
%
%   Every frame of a span is in the state. Frames inside a span where X is
%   0 (a gap) get positions interpolated linearly between the present
%   frames on either side, so no target sits at the origin; an
%   interpolated x of exactly 0 becomes realmin, which is present. A
%   column that is never present gets the span [1 0] and no entries in
%   STATE or INDEX.
%
%   For tracks without gaps, [X2, Y2] = UNPACKSTATE(STATE, INDEX, F, N)
%   gives back X and Y exactly; with gaps it gives the filled tracks.
%
%   Errors (mttk:packstate:<reason>): nargin, notRealDouble, badShape (Y
%   not the size of X, or either not a matrix).
%
%   Example:
%     [state, index, spans] = packstate([1 0; 0 0; 3 5], [2 0; 0 0; 4 6])
%     % state = [1 2 2 3 3 4 5 6]', index = [1 0; 3 0; 5 7],
%     % spans = [1 3; 3 3]  (frame 2 of target 1 filled with (2, 3))
%
%   See also UNPACKSTATE, TRACKENERGY, LINKDETECTIONS.
if nargin < 2
  error('mttk:packstate:nargin', 'packstate: need 2 arguments, X and Y; got %d', nargin);
end
names = {'X', 'Y'};
args = {X, Y};
requiredouble('packstate', names, args);
for k = 1:2
  a = args{k};
  if ndims(a) > 2
    error('mttk:packstate:badShape', 'packstate: %s has %d dimensions; need an F-by-N matrix', ...
          names{k}, ndims(a));
  end
end
if ~isequal(size(X), size(Y))
  error('mttk:packstate:badShape', 'packstate: Y is %d-by-%d; need the size of X, %d-by-%d', ...
        size(Y, 1), size(Y, 2), size(X, 1), size(X, 2));
end
[F, N] = size(X);
present = X ~= 0;
% A row of trues below keeps max 1-by-N for every F and N (Octave's max of
% an empty matrix is empty) and stops a column never present at F + 1.
[~, first] = max([present; true(1, N)], [], 1);
[~, fromEnd] = max([flipud(present); true(1, N)], [], 1);
last = F + 1 - fromEnd;                           % 0 for a column never present
first(first > F) = 1;
spans = [first(:), last(:)];
[X, Y] = fillgaps(X, Y, spans);

frames = last - first + 1;                        % 0 for a column never present
offset = [0, cumsum(2 * frames(1:end - 1))];
t = (1:F)';
inspan = t >= first & t <= last;
index = (offset + 2 * (t - first) + 1) .* inspan;
state = zeros(2 * sum(frames), 1);
p = index(inspan);
state(p) = X(inspan);
state(p + 1) = Y(inspan);
end
