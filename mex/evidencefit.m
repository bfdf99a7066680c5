%EVIDENCEFIT Detection energy term, its gradient, and the occlusion arrays.
%   E = EVIDENCEFIT(X, Y, DX, DY, DS, S, LAMBDA, TRACKSPANS, n, USECALLBACK)
%   E = EVIDENCEFIT(..., USECALLBACK, PARAMS)
%   [E, G, A1, A2, A3, A4, A5, A6] = EVIDENCEFIT(...)
%
%   Pulls every target towards the detections of its frames and adds a
%   per-frame occlusion penalty:
%
%     E = sum over targets i, frames t = first_i..last_i of
%         LAMBDA*A1(t,i) - sum over present slots k of DS(t,k)*S^2 / W
%     W = (DX(t,k) - X(t,i))^2 + (DY(t,k) - Y(t,i))^2 + S^2
%
%   X, Y         F-by-N TrackMatrices (rows frames, columns targets). Every
%                frame of a span is used as a position, zeros included.
%   DX, DY, DS   R-by-D detection tables: row t is frame t, column k a
%                detection slot; DX(t,k) ~= 0 marks a present detection
%                (NaN counts as present), DS is its score. DY and DS need at
%                least as many elements as DX.
%   S            The detection scale (only S^2 is used).
%   LAMBDA       The weight of the occlusion penalty.
%   TRACKSPANS   N-by-2 first and last frames (truncated toward zero). A
%                target with last < first takes no frames and no gradient
%                entries; otherwise 1 <= first <= last <= min(F, R).
%   n            The gradient length: at least 2 * the frames of all spans
%                when G is asked for.
%   USECALLBACK  Truncated toward zero: nonzero calls computeOcclusions2, 0
%                uses the default occlusion arrays.
%   PARAMS       Optional, any value: the occlusion model's parameters,
%                passed on as they are as its third argument (the shipped
%                model takes a struct with fields sigma, tau, strength, or
%                the vector [sigma tau strength], in the units of X and Y).
%                Without it the model is called with X and Y only.
%
%   G is the n-by-1 GradientVector: for each target and frame of its span,
%   in order, the x then y derivative of the detection part plus LAMBDA*A3
%   (x) or LAMBDA*A4 (y). A1..A6 are the occlusion arrays:
%
%     callback mode  [A1, ..., A6] = computeOcclusions2(X, Y), or
%                    computeOcclusions2(X, Y, PARAMS), returned as
%                    they are; A1, A3 and A4 must be real double arrays
%                    of at least F*N elements, read as F-by-N
%     default mode   A1 = A2 = ones(F, N), A3 = A4 = zeros(F, N),
%                    A5 = A6 = zeros(F, N, N)
%
%   examples/computeOcclusions2.m is a working occlusion model to start
%   from.
%
%   Errors (mttk:evidencefit:<reason>): nargin, nargout, notRealDouble,
%   badShape, badSpan, notFinite, outOfRange (n shorter than the walk),
%   callbackFailed (computeOcclusions2 raised an error, and the message
%   carries its message and identifier, even when it is the host's
%   recursion limit, as for a model that calls EVIDENCEFIT in callback mode
%   without end; or it returned fewer than six results), badOcclusion (its result 1, 3 or 4 cannot be read as F-by-N
%   doubles), noMemory (G or the default arrays larger than can be had).
%
%   Example:
%     [E, G] = evidencefit([1; 2], [1; 2], [1.5; 0], [1; 0], [1; 0], ...
%                          1, 0.5, [1 2], 4, 0)
%
%   See also COMPUTEOCCLUSIONS2, SMOOTHPATH, CROWDPUSH, EDGELIFE.
