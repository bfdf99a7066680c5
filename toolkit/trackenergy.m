function [E, G, terms] = trackenergy(state, index, spans, DX, DY, DS, area, weights, occlusion)
%TRACKENERGY The tracker's energy and its gradient over a StateVector.
%   E = TRACKENERGY(STATE, INDEX, SPANS, DX, DY, DS, AREA, WEIGHTS)
%   [E, G, TERMS] = TRACKENERGY(...)
%
%   Unpacks STATE into TrackMatrices and combines the four energy terms:
%
%     E = detection + dynamic*smoothpath + exclusion*crowdpush
%         + persistence*edgelife + trackCost*(number of tracks)
%
%   where detection = EVIDENCEFIT(X, Y, DX, DY, DS, detectionScale,
%   occlusion, SPANS, L, callback), smoothpath is taken with divisor 1,
%   crowdpush with exclusionScale and edgelife with borderScale.
%
%   STATE, INDEX, SPANS  StateVector (length L), F-by-N StateIndexMatrix
%                and N-by-2 TrackSpans, as PACKSTATE returns them. Targets
%                with the empty span [1 0] are left out of every term.
%   DX, DY, DS   Detection tables, row t frame t, one detection a column,
%                DX == 0 for an empty slot (READMOTDETECTIONS); DS >= 0.
%   AREA         The TrackingArea [xmin xmax ymin ymax].
%   WEIGHTS      A struct with any of the fields of TRACKWEIGHTS; missing
%                fields take TRACKWEIGHTS's defaults (people in metres).
%
%   TRACKENERGY(..., WEIGHTS, OCCLUSION) passes OCCLUSION to the occlusion
%   model as its parameters when WEIGHTS.callback is on (EVIDENCEFIT's
%   PARAMS, computeOcclusions2(X, Y, OCCLUSION)): its sizes in the units
%   of the positions, so that other units need no model of their own.
%
%   G is the L-by-1 GradientVector (computed only when asked for); TERMS is
%   a struct with the weighted values of the terms (detection, dynamic,
%   exclusion, persistence, tracks), which sum to E. A term whose weight
%   is 0 is not computed.
%
%   Use it with a minimiser through a handle:
%     energy = @(s) trackenergy(s, index, spans, DX, DY, DS, area, w);
%     state = lbfgsdescent(energy, state);
%
%   Errors: mttk:trackenergy:nargin, mttk:trackenergy:badShape (SPANS is
%   not N-by-2 for an F-by-N INDEX, or an argument has more than two
%   dimensions), mttk:trackenergy:badWeights (an unknown field, a value
%   that is not one real number, or a callback other than true, false, 1
%   or 0), and the errors of the plug-ins it calls.
%
%   See also TRACKWEIGHTS, PACKSTATE, LBFGSDESCENT, UNPACKSTATE.
if nargin < 8
  error('mttk:trackenergy:nargin', 'trackenergy: need 8 arguments; got %d', nargin);
end
w = mergeweights(weights);
% The plug-ins read an N-D array as a matrix of its trailing dimensions
% run together: refuse one before it is misread.
args = {state, index, spans, DX, DY, DS, area};
flat = cellfun('ndims', args) == 2;
if ~all(flat)
  names = {'STATE', 'INDEX', 'SPANS', 'DX', 'DY', 'DS', 'AREA'};
  k = find(~flat, 1);
  error('mttk:trackenergy:badShape', 'trackenergy: %s is %s; need a matrix (two dimensions)', ...
        names{k}, mat2str(size(args{k})));
end
[F, N] = size(index);
L = numel(state);
if ~isnumeric(spans) || size(spans, 1) ~= N || size(spans, 2) ~= 2
  error('mttk:trackenergy:badShape', ...
        'trackenergy: SPANS is %s; need %d-by-2, a row for each column of INDEX', ...
        mat2str(size(spans)), N);
end
[X, Y] = unpackstate(state, index, F, N);
used = ~(spans(:, 2) < spans(:, 1));   % a NaN span stays, for the terms to refuse
if ~all(used)                 % smoothpath and edgelife take no empty span
  X = X(:, used); Y = Y(:, used); index = index(:, used); spans = spans(used, :);
end
grad = nargout > 1;
values = zeros(1, 5);
G = zeros(L, 1);
model = {};
if nargin > 8 && w.callback
  model = {occlusion};
end
if grad
  [values(1), G] = evidencefit(X, Y, DX, DY, DS, w.detectionScale, w.occlusion, spans, L, ...
                               double(w.callback), model{:});
else
  values(1) = evidencefit(X, Y, DX, DY, DS, w.detectionScale, w.occlusion, spans, L, ...
                          double(w.callback), model{:});
end
% The other terms in turn, each called directly: the energy runs hundreds
% of times per minimisation.
if w.dynamic ~= 0
  if grad
    [e, g] = smoothpath(X, Y, 1, spans, L);
    G = G + w.dynamic * g;
  else
    e = smoothpath(X, Y, 1, spans, L);
  end
  values(2) = w.dynamic * e;
end
if w.exclusion ~= 0
  if grad
    [e, g] = crowdpush(X, Y, w.exclusionScale, index, L);
    G = G + w.exclusion * g;
  else
    e = crowdpush(X, Y, w.exclusionScale, index, L);
  end
  values(3) = w.exclusion * e;
end
if w.persistence ~= 0
  if grad
    [e, g] = edgelife(X, Y, area, w.borderScale, spans, L);
    G = G + w.persistence * g;
  else
    e = edgelife(X, Y, area, w.borderScale, spans, L);
  end
  values(4) = w.persistence * e;
end
values(5) = w.trackCost * nnz(used);
E = sum(values);
if nargout > 2
  terms = cell2struct(num2cell(values'), {'detection'; 'dynamic'; 'exclusion'; 'persistence'; 'tracks'});
end
end

function w = mergeweights(given)
% The weights with defaults for missing fields. A complete struct of real
% finite scalars, as TRACKWEIGHTS returns it, is taken as it is: the
% energy runs hundreds of times per minimisation.
persistent names
if isempty(names)
  names = fieldnames(trackweights());
end
% All the fields and no more (in any order: they are read by name).
if isstruct(given) && isscalar(given) && all(isfield(given, names))
  v = struct2cell(given);
  if numel(v) == numel(names) && all(cellfun('prodofsize', v) == 1) && ...
      all(cellfun('isclass', v, 'double') | cellfun('islogical', v)) && ...
      all(cellfun('isreal', v)) && all(isfinite([v{:}])) && switched(given.callback)
    w = given;
    return;
  end
end
number = @(v) (isnumeric(v) || islogical(v)) && isscalar(v) && isreal(v) && isfinite(v);
rules = repmat({number, 'one finite real number'}, numel(names), 1);
% evidencefit would cut a callback of 0.5 to 0, turning it off unasked.
rules(strcmp(names, 'callback'), :) = {@(v) number(v) && switched(v), 'true, false, 1 or 0'};
w = takeoptions('trackenergy', 'WEIGHTS', 'badWeights', trackweights(), given, rules);
w = structfun(@double, w, 'UniformOutput', false);
end

function yes = switched(v)
% An on/off switch: true, false, 1 or 0.
yes = v == 0 || v == 1;
end
