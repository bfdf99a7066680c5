function rows = bench_evidencefit_callback
%BENCH_EVIDENCEFIT_CALLBACK What evidencefit's callback mode costs, side by
%   side at F = 1000, N = 100 targets with spans of 300 frames and D = 30
%   slots:
%     - with the bare model (bench/octave/idle_model: it only returns its
%       six F-by-N arrays) against default mode; value only, value and
%       gradient, and all eight results (default mode then with two, since
%       its F-by-N-by-N arrays are no part of the call back's cost);
%     - with the shipped model (examples/computeOcclusions2.m) against the
%       bare one, value and gradient as a tracker asks: the goal is at most
%       twice the bare callback's time, a speed-up of at least 0.5x.
%   Both models are named computeOcclusions2, so each is put first on the
%   path in turn, and each timed variant is checked to have called the
%   model it is named after, by the file Octave resolves and by its results.
%   Rows as bench_plugins prints them:
%   {plug-in, workload, compared with, reference seconds, plug-in seconds}.
here = fileparts(mfilename('fullpath'));
bare = fullfile(here, 'idle_model');
shipped = fullfile(fileparts(fileparts(here)), 'examples');
F = 1000; N = 100; K = 300; D = 30;
S = energy_workload(F, N, K, false);
DX = 100 * rand(F, D) .* (rand(F, D) < 0.7); DY = 100 * rand(F, D); DS = rand(F, D);
args = @(mode) {S.X, S.Y, DX, DY, DS, 2, 0.5, S.spans, S.L, mode};
withDefaults = args(0);
withCallback = args(1);
work = 'F=1000, N=100, spans of 300, D=30';
rows = {};
for nout = [1 2 8]
  t0 = Inf; t1 = Inf;
  for k = 1:20  % interleaved, so that both see the same machine
    t0 = min(t0, timed(@evidencefit, min(nout, 2), withDefaults));
    restore = use_model(bare, withCallback, false); %#ok<NASGU>
    t1 = min(t1, timed(@evidencefit, nout, withCallback));
    clear restore
  end
  rows(end + 1, :) = {'evidencefit', ...
      sprintf('callback mode, bare model (idle_model: returns six arrays), %d result(s); %s', ...
              nout, work), ...
      sprintf('default mode, %d result(s)', min(nout, 2)), t0, t1}; %#ok<AGROW>
end
tb = Inf; ts = Inf;
for k = 1:20
  restore = use_model(bare, withCallback, false); %#ok<NASGU>
  tb = min(tb, timed(@evidencefit, 2, withCallback));
  restore = use_model(shipped, withCallback, true); %#ok<NASGU>
  ts = min(ts, timed(@evidencefit, 2, withCallback));
  clear restore
end
rows(end + 1, :) = {'evidencefit', ...
    sprintf('callback mode, shipped model (examples/computeOcclusions2.m), [E, G]; %s', work), ...
    'callback mode, bare model (goal: at least 0.5x)', tb, ts};
end

function restore = use_model(folder, args, hides)
% Puts FOLDER first on the path until RESTORE is cleared, and checks that
% evidencefit then calls its computeOcclusions2: the file Octave resolves,
% and the visibilities, which only the shipped model (HIDES) makes below 1.
addpath(folder);
restore = onCleanup(@() rmpath(folder));
found = which('computeOcclusions2');
if ~strcmp(fileparts(found), folder)
  error('bench_evidencefit_callback: computeOcclusions2 is %s, not the one in %s', found, folder);
end
[~, ~, V] = evidencefit(args{:});
if any(V(:) < 1) ~= hides
  error('bench_evidencefit_callback: evidencefit did not call the model in %s', folder);
end
end

function t = timed(fn, nout, args)
out = cell(1, nout);
tic;
[out{:}] = fn(args{:});
t = toc;
end
