function cases = test_sweep
% The bad-input sweep: every plug-in called with each of its arguments
% mangled in turn (wrong class, complex, sparse, empty, NaN, Inf, huge,
% negative, too short, transposed), with too few arguments and with too
% many results asked for. Every call must either return or raise an error
% whose identifier starts with "mttk:"; Octave must survive, and no argument
% may change. With every result asked for (so that every argument is read),
% a scalar argument given two elements and any argument made 3-D must raise
% mttk:<plug-in>:badShape.
cases = {@sweep_unpackstate, @sweep_energy_terms, @sweep_evidencefit, ...
         @sweep_evidencefit_callbacks, @sweep_sceneproject, @sweep_occlusionmodel, ...
         @sweep_trackaudit, @sweep_assignpairs, @sweep_mot_plugins, @sweep_trackengine, ...
         @sweep_linkframes};
end

function sweep_unpackstate
sweep(@unpackstate, 2, {[10 20 30 40 50 60], [1 0; 3 5], 2, 2});
end

function sweep_energy_terms
S = scene();
sweep(@smoothpath, 2, {S.X, S.Y, 2, S.spans, S.L});
sweep(@crowdpush, 2, {S.X, S.Y, 1.5, S.index, S.L});
sweep(@edgelife, 2, {S.X, S.Y, [0 30 0 30], 2, S.spans, S.L});
end

function sweep_evidencefit
S = scene();
sweep(@evidencefit, 8, {S.X, S.Y, S.DX, S.DY, S.DS, 1.5, 0.3, S.spans, S.L, 0});
end

function sweep_evidencefit_callbacks
% computeOcclusions2 that raises, returns too few results, or returns a
% mangled result 1, 3 or 4.
global OCCLUSION_STUB
S = scene();
[F, N] = size(S.X);
stub = fullfile(fileparts(mfilename('fullpath')), 'stub');
addpath(stub);
restore = onCleanup(@() rmpath(stub));
args = {S.X, S.Y, S.DX, S.DY, S.DS, 1.5, 0.3, S.spans, S.L, 1};
good = ones(F, N);
calls = 0;
OCCLUSION_STUB = @(X, Y) error('stub:failed', 'the occlusion model failed');
calls = calls + check_call(@evidencefit, 2, args, 'stub:failed');
OCCLUSION_STUB = @(X, Y) deal(good, good);
calls = calls + check_call(@evidencefit, 2, args, '');
for m = manglers(good)
  for slot = [1 3 4]
    r = {good, 0, good, good, 0, 0};
    r{slot} = m{1};
    OCCLUSION_STUB = @(X, Y) deal(r{:});
    calls = calls + check_call(@evidencefit, 8, args, '');
  end
end
fprintf('        evidencefit with failing callbacks: %d calls\n', calls);
clear restore
end

function sweep_occlusionmodel
X = [1 1.2 0; 2 2.1 2.3]; Y = [1 2 5; 0 3 1];
sweep(@occlusionmodel, 6, {X, Y, 0.4, 0.3, 0.9});
end

function sweep_sceneproject
X = [2 0; 1 3]; Y = [4 7; 0 1]; Z = [2 9; 2 2];
sweep(@sceneproject, 2, {X, Y, Z, 0.01, 0.02, 1, 100, 50, 1, -0.01, eye(3), [0 0 1]});
end

function sweep_trackaudit
X = [1 2 3; 0 5 6]; Y = [1 1 1; 0 2 2];
sweep(@trackaudit, 20, {X, Y, X + 0.1, Y, 0.5});
sweep(@idaudit, 7, {X, Y, X + 0.1, Y, 0.5});
sweep(@hotaudit, 2, {X, Y, X + 0.1, Y, 0.5});
end

function sweep_assignpairs
sweep(@assignpairs, 3, {[1 2 Inf; 3 4 5], 2.5, 'min'});
sweep(@assignpairs, 3, {sparse([1 0 2; 3 4 0]), 2.5, 'max'});
end

function sweep_mot_plugins
gt = [1 1 0 0 10 10 1 1; 2 1 0 0 10 10 1 1; 2 2 4 0 10 10 0 8];
res = [1 5 0 0 10 10; 2 5 2 0 10 10; 2 6 4 0 10 10];
sweep(@motio, 2, {'read', sprintf('1,1,0,0,10,10\n2 1 2 0 10 10 1 -1 -1 -1\n'), 'gt.txt'});
sweep(@motio, 1, {'write', [1 3 0.5 2 10 20 0.9; 2 3 1.5 2 10 20 1]});
sweep(@motevaluate, 2, {'sequence', gt, res, 0.5, 'iou', [1 1 1]});
sweep(@motevaluate, 2, {'sequence', gt, res, 4, 'bottom', [1 0 0]});
C = motevaluate('sequence', gt, res, 0.5, 'iou', [1 1 1]);
sweep(@motevaluate, 2, {'combine', [C; C]});
end

function sweep_linkframes
DX = [1 5; 1.5 0; 2 5.5];
DY = [1 1; 1 0; 1 1];
sweep(@linkframes, 2, {DX, DY, ones(3, 2), 2 * ones(3, 2), [1 Inf 2 -1 1 1]});
% Without heights (H empty), each other argument mangled.
args = {DX, DY, [1 0.5; 1 0; 1 0.5], [], [1 3 1 0 0.5 Inf]};
for k = [1 2 3 5]
  for m = manglers(args{k})
    bad = args;
    bad{k} = m{1};
    check_call(@linkframes, 2, bad, '');
  end
end
end

function sweep_trackengine
% The tracking engine on a small file in a fresh folder, which is also the
% working folder: every file name a mangled argument makes lands there.
folder = tempname();
mkdir(folder);
here = pwd();
cd(folder);
cleanup = onCleanup(@() leave(here, folder));
fid = fopen('det.txt', 'w');
fprintf(fid, '%d,-1,%g,100,20,50,0.9\n', [1:6; 10 * (1:6)]);
fclose(fid);
sweep(@trackengine, 5, {'det.txt', 'out.txt', {'Rounds', 1, 'maxgap', 0.5}, 0});
for m = manglers(2)
  check_call(@trackengine, 5, {'det.txt', '', {'MissCost', m{1}}, 0}, '');
end
end

function leave(here, folder)
cd(here);
confirm_recursive_rmdir(false, 'local');
rmdir(folder, 's');
end

% ---------------------------------------------------------------------------

function S = scene()
rand('seed', 41); randn('seed', 41); %#ok<RAND>
S = random_scene(6, 3, [0 30 0 30]);
S.DX = 30 * rand(6, 4); S.DY = 30 * rand(6, 4); S.DS = rand(6, 4);
end

function list = manglers(a)
% The ways an argument can be wrong (those of a sparse one from its full
% form).
if iscell(a)  % a cell of name-value pairs: not a cell, an odd one, names that are no text
  list = {'abc', [], struct('a', 1), {1}, {'x'}, {1, 2}, a'};
  return;
end
a = full(a);
list = {int32(a), single(a), a ~= 0, 'abc', {a}, struct('a', a), complex(double(a), 1), ...
        sparse(double(a)), [], zeros(0, 3), NaN(size(a)), Inf(size(a)), -Inf(size(a)), ...
        1e300 * ones(size(a)), -5 * ones(size(a)), a(1), a', [a a], ...
        @sin, true, uint8(200), cat(3, a, a)};
end

function list = bad_shapes(a)
% The manglings of a numeric argument that must raise badShape: a second
% element for a scalar, a third dimension for any argument.
list = {};
if isnumeric(a) && ~isempty(a)
  if isscalar(a)
    list = {[a a], [a; a]};
  end
  list{end + 1} = cat(3, full(a), full(a));
end
end

function sweep(fn, nmax, args)
% Every argument mangled every way, too few arguments, and too many
% results; with one result and with all of them.
calls = 0;
for nout = unique([1 nmax])
  calls = calls + check_call(fn, nout, args, '');
  for k = 1:numel(args)
    for m = manglers(args{k})
      bad = args;
      bad{k} = m{1};
      calls = calls + check_call(fn, nout, bad, '');
    end
  end
end
badShape = sprintf('mttk:%s:badShape', func2str(fn));
for k = 1:numel(args)
  for m = bad_shapes(args{k})
    bad = args;
    bad{k} = m{1};
    try
      expect_error(badShape, nmax, fn, bad{:});
    catch err
      error('test_sweep:shape', '%s argument %d as %s: %s', func2str(fn), k, ...
            mat2str(size(m{1})), err.message);
    end
    calls = calls + 1;
  end
end
for n = 0:numel(args) - 1
  calls = calls + check_call(fn, 1, args(1:n), '');
end
calls = calls + check_call(fn, nmax + 1, args, '');
fprintf('        %s: %d calls\n', func2str(fn), calls);
end

function n = check_call(fn, nout, args, allowedId)
% One call: it returns, or raises an mttk: error (or allowedId), and it
% leaves its arguments as they were.
saved = cellfun(@unshared_copy, args, 'UniformOutput', false);
out = cell(1, nout);
try
  [out{:}] = fn(args{:});
catch err
  ok = strncmp(err.identifier, 'mttk:', 5) || ...
       (~isempty(allowedId) && ~isempty(strfind(err.message, allowedId)));
  assert(ok, '%s(%s) raised "%s": %s', func2str(fn), describe(args), err.identifier, ...
         err.message);
end
for k = 1:numel(args)
  assert(isequaln(saved{k}, args{k}) && strcmp(class(saved{k}), class(args{k})), ...
         '%s changed argument %d', func2str(fn), k);
end
n = 1;
end

function s = describe(args)
parts = cellfun(@(a) sprintf('%s %s', mat2str(size(a)), class(a)), args, ...
                'UniformOutput', false);
s = strjoin(parts, ', ');
end
