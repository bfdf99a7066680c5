function rows = bench_occlusion
%BENCH_OCCLUSION The shipped occlusion model alone: the occlusionmodel
%   plug-in against OCCLUSION_VECTORISED, the same model as vectorised
%   Octave code, at F = 1000, N = 100 targets with spans of 300 frames
%   (about 30 present a frame), six results. The shipped model inside
%   evidencefit's callback mode is bench_evidencefit_callback's. A row in
%   the bench-row format {plug-in, workload, compared with, reference
%   seconds, plug-in seconds}. The variants are timed in turn, round after
%   round, and each keeps its best time, so that a busy machine slows them
%   alike.
here = fileparts(mfilename('fullpath'));
examples = fullfile(fileparts(fileparts(here)), 'examples');
addpath(examples);
restore = onCleanup(@() rmpath(examples));
F = 1000; N = 100; K = 300;
S = energy_workload(F, N, K, false);
q = cell(1, 6); r = cell(1, 6); v = cell(1, 6);
[q{:}] = computeOcclusions2(S.X, S.Y);
[r{:}] = occlusion_reference(S.X, S.Y, 0.4, 0.3, 0.9);
[v{:}] = occlusion_vectorised(S.X, S.Y, 0.4, 0.3, 0.9);
assert(all(cellfun(@(a, b) max(abs(a(:) - b(:))) <= 1e-12, q, r)));
assert(all(cellfun(@(a, b) max(abs(a(:) - b(:))) <= 1e-12, q, v)));
model = @() occlusionmodel(S.X, S.Y, 0.4, 0.3, 0.9);
vectorised = @() occlusion_vectorised(S.X, S.Y, 0.4, 0.3, 0.9);
t = inf(1, 2);   % plug-in, vectorised
for round = 1:15
  t(1) = min(t(1), six_results(model));
  t(2) = min(t(2), six_results(vectorised));
end
rows = {'occlusionmodel', 'F=1000, N=100, spans of 300, six results', ...
        'vectorised .m (occlusion_vectorised)', t(2), t(1)};
end

function t = six_results(fn)
tic;
[~, ~, ~, ~, ~, ~] = fn();
t = toc;
end
