function rows = bench_occlusion
%BENCH_OCCLUSION The shipped occlusion model, in evidencefit's callback mode
%   and alone: F = 1000, N = 100 targets with spans of 300 frames (about 30
%   present a frame), D = 30 slots, value and gradient as a tracker asks.
%   Rows in the bench-row format {plug-in, workload, compared with,
%   reference seconds, plug-in seconds}:
%     - evidencefit with the shipped model against the same call with a
%       model that only returns its six F-by-N arrays (the callback floor);
%     - the occlusionmodel plug-in alone against OCCLUSION_VECTORISED, the
%       same model as vectorised Octave code.
%   The variants are timed in turn, round after round, and each keeps its
%   best time, so that a busy machine slows them alike.
here = fileparts(mfilename('fullpath'));
examples = fullfile(fileparts(fileparts(here)), 'examples');
idle = fullfile(here, 'idle_model');
addpath(examples);
restore = onCleanup(@() rmpath(examples));
F = 1000; N = 100; K = 300; D = 30;
S = energy_workload(F, N, K, false);
DX = 100 * rand(F, D) .* (rand(F, D) < 0.7); DY = 100 * rand(F, D); DS = rand(F, D);
args = {S.X, S.Y, DX, DY, DS, 2, 0.5, S.spans, S.L};
q = cell(1, 6); r = cell(1, 6); v = cell(1, 6);
[q{:}] = computeOcclusions2(S.X, S.Y);
[r{:}] = occlusion_reference(S.X, S.Y, 0.4, 0.3, 0.9);
[v{:}] = occlusion_vectorised(S.X, S.Y, 0.4, 0.3, 0.9);
assert(all(cellfun(@(a, b) max(abs(a(:) - b(:))) <= 1e-12, q, r)));
assert(all(cellfun(@(a, b) max(abs(a(:) - b(:))) <= 1e-12, q, v)));
model = @() occlusionmodel(S.X, S.Y, 0.4, 0.3, 0.9);
vectorised = @() occlusion_vectorised(S.X, S.Y, 0.4, 0.3, 0.9);
t = inf(1, 5);   % (unused), idle model, shipped model, plug-in alone, vectorised
for round = 1:15
  t(3) = min(t(3), value_and_gradient(args, 1));
  addpath(idle);
  t(2) = min(t(2), value_and_gradient(args, 1));
  rmpath(idle);
  t(4) = min(t(4), six_results(model));
  t(5) = min(t(5), six_results(vectorised));
end
work = 'F=1000, N=100, spans of 300, D=30, [E, G]';
rows = {
  'evidencefit', ['callback mode, shipped model, ' work], 'callback mode, do-nothing model', ...
      t(2), t(3)
  'occlusionmodel', 'F=1000, N=100, spans of 300, six results', ...
      'vectorised .m (occlusion_vectorised)', t(5), t(4)
};
end

function t = six_results(fn)
tic;
[~, ~, ~, ~, ~, ~] = fn();
t = toc;
end

function t = value_and_gradient(args, useCallback)
tic;
[~, ~] = evidencefit(args{:}, useCallback);
t = toc;
end
