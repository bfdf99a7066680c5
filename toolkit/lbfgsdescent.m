function [x, f, info] = lbfgsdescent(fun, x, opts)
%LBFGSDESCENT Minimise a smooth function with L-BFGS and a Wolfe line search.
%   X = LBFGSDESCENT(FUN, X0) minimises FUN from the start X0 and returns
%   the point reached. FUN is a handle: [F, G] = FUN(X) returns the value
%   (a real scalar) and the gradient (the size of X, or its numel as a
%   column). Any energy works, TRACKENERGY among them:
%
%     energy = @(s) trackenergy(s, index, spans, DX, DY, DS, area, w);
%     state = lbfgsdescent(energy, state);
%
%   [X, F, INFO] = LBFGSDESCENT(FUN, X0, OPTS) takes options from the
%   struct OPTS (missing fields take their defaults) and returns the final
%   value F and INFO with fields iterations, evaluations, and stop, the
%   reason it stopped: 'gradient' (largest gradient entry at most
%   GradientTolerance), 'function' (the last step changed F by at most
%   FunctionTolerance*max(1, |F|)), 'iterations', or 'linesearch' (no step
%   along the search direction lowered F; X is then the best point found).
%
%     field              default  meaning
%     MaxIterations      200      iterations at most
%     Memory             7        correction pairs kept
%     FunctionTolerance  1e-9     relative change of F that ends the run
%     GradientTolerance  1e-6     largest gradient entry that ends it
%     Display            'off'    'iter' prints one line per iteration
%                                 (iteration, F, step length, largest
%                                 gradient entry); a function handle is
%                                 called as DISPLAY(P) after every
%                                 iteration with a struct P with fields
%                                 iteration, f, step, gradient, x
%
%   Each iteration takes the L-BFGS direction (two-loop recursion, scaled
%   by the latest correction pair) and searches along it for a step that
%   meets the weak Wolfe conditions (sufficient decrease 1e-4, curvature
%   0.9), doubling the step until it brackets one and then bisecting. A
%   value that is NaN or Inf counts as too large, so an energy may return
%   Inf where it is undefined. Correction pairs with no positive curvature
%   are skipped, so the direction always descends.
%
%   Errors (mttk:lbfgsdescent:<reason>): nargin, badOption (FUN not a
%   function handle, an unknown
%   field or a bad value), badResult (FUN returns no gradient, its first
%   value is not a finite real scalar, or its gradient is not real and
%   numeric, has the wrong number of elements, or holds NaN or Inf where
%   the value is finite).
%
%   Example:
%     rosen = @(v) deal((1 - v(1))^2 + 100*(v(2) - v(1)^2)^2, ...
%                       [-2*(1 - v(1)) - 400*v(1)*(v(2) - v(1)^2); 200*(v(2) - v(1)^2)]);
%     v = lbfgsdescent(rosen, [-1.2; 1])      % about [1; 1]
%
%   See also TRACKENERGY.
if nargin < 2
  error('mttk:lbfgsdescent:nargin', 'lbfgsdescent: need FUN and X0; got %d arguments', nargin);
end
if ~isa(fun, 'function_handle')
  error('mttk:lbfgsdescent:badOption', 'lbfgsdescent: FUN must be a function handle; got a %s', ...
        class(fun));
end
if nargin < 3
  opts = struct();
end
o = options(opts);
shape = size(x);
x = double(x(:));
% A column X goes to FUN as it is; any other shape is restored for it.
if numel(shape) == 2 && shape(2) == 1
  shape = [];
end
[f, g] = evaluate(fun, x, shape);
if ~isfinite(f)
  error('mttk:lbfgsdescent:badResult', 'lbfgsdescent: FUN(X0) is %g; need a finite value at the start', f);
end
evaluations = 1;
S = zeros(numel(x), 0);
Yc = zeros(numel(x), 0);
rho = zeros(1, 0);                   % 1/(s'*y) of each kept pair
stop = 'iterations';
it = 0;
display = o.Display;
quiet = ischar(display) && strcmp(display, 'off');
if strcmp(display, 'iter')
  fprintf('%5s %15s %11s %11s\n', 'iter', 'f', 'step', 'max|grad|');
end
maxit = o.MaxIterations; memory = o.Memory;
ftol = o.FunctionTolerance; gtol = o.GradientTolerance;
while it < maxit
  if all(abs(g) <= gtol)
    stop = 'gradient';
    break;
  end
  it = it + 1;
  d = -direction(g, S, Yc, rho);
  slope = g' * d;
  if ~(slope < 0)                    % rounding in the recursion: restart
    S = S(:, []); Yc = Yc(:, []); rho = rho([]);
    d = -g / max(1, norm(g));
    slope = g' * d;
  end
  if isempty(S)
    d = d / max(1, norm(d));         % first step at most one unit long
    slope = g' * d;
  end
  [step, fn, gn, n] = wolfe(fun, x, f, slope, d, shape);
  evaluations = evaluations + n;
  if step == 0
    stop = 'linesearch';
    break;
  end
  s = step * d;
  y = gn - g;
  if s' * y > eps * norm(s) * norm(y)
    S = [S, s]; Yc = [Yc, y]; rho = [rho, 1 / sum(y .* s)]; %#ok<AGROW>
    if size(S, 2) > memory
      S(:, 1) = []; Yc(:, 1) = []; rho(1) = [];
    end
  end
  change = abs(f - fn);
  x = x + s; f = fn; g = gn;
  if ~quiet
    report(display, it, f, norm(s), max(abs(g)), x, shape);
  end
  if change <= ftol * max(1, abs(f))
    stop = 'function';
    break;
  end
end
x = restore(x, shape);
info = struct('iterations', it, 'evaluations', evaluations, 'stop', stop);
end

function q = direction(g, S, Yc, rho)
% The two-loop recursion: q = H*g for the L-BFGS inverse Hessian H, with
% RHO(m) = 1/(S(:, m)'*Yc(:, m)) kept along with the pairs.
k = size(S, 2);
q = g;
alpha = zeros(k, 1);
for m = k:-1:1
  alpha(m) = rho(m) * (S(:, m)' * q);
  q = q - alpha(m) * Yc(:, m);
end
if k > 0
  q = q * ((S(:, k)' * Yc(:, k)) / (Yc(:, k)' * Yc(:, k)));
end
for m = 1:k
  beta = rho(m) * (Yc(:, m)' * q);
  q = q + S(:, m) * (alpha(m) - beta);
end
end

function [step, fbest, gbest, n] = wolfe(fun, x, f, slope, d, shape)
% A step along d that meets the weak Wolfe conditions, or else the step
% with the lowest value that meets sufficient decrease; 0 when none does.
c1 = 1e-4; c2 = 0.9;
lo = 0; hi = Inf; a = 1;
step = 0; fbest = f; gbest = [];
dmax = max(abs(d)); xmin = eps * max(1, max(abs(x)));
for n = 1:50
  [fa, ga] = evaluate(fun, x + a * d, shape);
  if ~(fa <= f + c1 * a * slope)     % NaN and Inf count as too large
    hi = a;
  else
    if fa < fbest || step == 0
      step = a; fbest = fa; gbest = ga;
    end
    if ga' * d < c2 * slope
      lo = a;
    else
      step = a; fbest = fa; gbest = ga;
      return;
    end
  end
  if isinf(hi)
    a = 2 * a;
  else
    a = (lo + hi) / 2;
  end
  if a * dmax <= xmin
    break;                           % the step no longer moves x
  end
end
end

function x = restore(x, shape)
% X in the shape FUN takes ([] for a column).
if ~isempty(shape)
  x = reshape(x, shape);
end
end

function [f, g] = evaluate(fun, x, shape)
if ~isempty(shape)
  x = reshape(x, shape);
end
try
  [f, g] = fun(x);
catch err
  % A function that returns its value alone fails in the host's own words
  % (Octave: "element number 2 undefined in return list"); say what is
  % missing. Any other failure is FUN's own error and goes up as it is.
  try
    fun(x);
  catch
    rethrow(err);
  end
  error('mttk:lbfgsdescent:badResult', ['lbfgsdescent: FUN returned no gradient; ' ...
        'need [F, G] = FUN(X) with the value F and the gradient G (%s)'], err.message);
end
if ~isnumeric(f) || ~isscalar(f) || ~isreal(f)
  error('mttk:lbfgsdescent:badResult', 'lbfgsdescent: FUN returned a %s value; need a real scalar', ...
        mat2str(size(f)));
end
if ~isnumeric(g) || ~isreal(g)
  error('mttk:lbfgsdescent:badResult', ...
        'lbfgsdescent: FUN returned a gradient of class %s%s; need a real numeric array', ...
        class(g), repmat(' (complex)', 1, isnumeric(g)));
end
if numel(g) ~= numel(x)
  error('mttk:lbfgsdescent:badResult', ...
        'lbfgsdescent: FUN returned a gradient of %d elements; need %d, one per element of X', ...
        numel(g), numel(x));
end
f = double(f);
g = double(g(:));
% Where the value is NaN or Inf the point is refused anyway, and so is its
% gradient; where it is finite, every gradient entry must be too.
if isfinite(f) && ~all(isfinite(g))
  bad = find(~isfinite(g), 1);
  error('mttk:lbfgsdescent:badResult', ...
        'lbfgsdescent: FUN returned the finite value %g with gradient element %d = %g; need a finite gradient', ...
        f, bad, g(bad));
end
end

function report(display, it, f, step, gmax, x, shape)
if ischar(display)
  if strcmp(display, 'iter')
    fprintf('%5d %15.6g %11.3g %11.3g\n', it, f, step, gmax);
  end
else
  display(struct('iteration', it, 'f', f, 'step', step, 'gradient', gmax, 'x', restore(x, shape)));
end
end

function o = options(given)
whole = @(v) isnumeric(v) && isscalar(v) && isreal(v) && v >= 0 && v == fix(v);
number = @(v) isnumeric(v) && isscalar(v) && isreal(v) && v >= 0;
o = struct('MaxIterations', 200, 'Memory', 7, 'FunctionTolerance', 1e-9, ...
           'GradientTolerance', 1e-6, 'Display', 'off');
rules = {whole, 'a whole number >= 0'
         whole, 'a whole number >= 0'
         number, 'a number >= 0'
         number, 'a number >= 0'
         @(v) isa(v, 'function_handle') || (ischar(v) && any(strcmp(v, {'off', 'iter'}))), ...
         '''off'', ''iter'' or a function handle'};
o = takeoptions('lbfgsdescent', 'OPTS', 'badOption', o, given, rules);
end
