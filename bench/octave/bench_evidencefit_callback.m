function rows = bench_evidencefit_callback
%BENCH_EVIDENCEFIT_CALLBACK What the call back costs: evidencefit in callback
%   mode with an occlusion model that does nothing (bare_occlusions/) against
%   default mode, side by side, at F = 1000, N = 100 targets with spans of
%   300 frames and D = 30 slots; value only, value and gradient, and all
%   eight results (default mode then with two, since its F-by-N-by-N arrays
%   are no part of the call back's cost). Rows as bench_plugins prints them:
%   {plug-in, workload, compared with, reference seconds, plug-in seconds}.
F = 1000; N = 100; K = 300; D = 30;
S = energy_workload(F, N, K, false);
DX = 100 * rand(F, D) .* (rand(F, D) < 0.7); DY = 100 * rand(F, D); DS = rand(F, D);
args = @(mode) {S.X, S.Y, DX, DY, DS, 2, 0.5, S.spans, S.L, mode};
bare = fullfile(fileparts(mfilename('fullpath')), 'bare_occlusions');
addpath(bare);
restore = onCleanup(@() rmpath(bare));
rows = {};
for nout = [1 2 8]
  withDefaults = args(0);
  withCallback = args(1);
  t0 = Inf; t1 = Inf;
  for k = 1:20  % interleaved, so that both see the same machine
    t0 = min(t0, timed(@evidencefit, min(nout, 2), withDefaults));
    t1 = min(t1, timed(@evidencefit, nout, withCallback));
  end
  rows(end + 1, :) = {'evidencefit', ...
      sprintf('callback mode, model that does nothing, %d result(s); F=1000, N=100, D=30', nout), ...
      sprintf('default mode, %d result(s)', min(nout, 2)), t0, t1}; %#ok<AGROW>
end
end

function t = timed(fn, nout, args)
out = cell(1, nout);
tic;
[out{:}] = fn(args{:});
t = toc;
end
