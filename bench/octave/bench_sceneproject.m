function rows = bench_sceneproject
%BENCH_SCENEPROJECT sceneproject against the vectorised .m projection on 1e6
%   ground-plane points, for a kappa1 on each branch of the distortion cubic.
X = 8000 * rand(1000) - 4000; Y = 14000 * rand(1000) + 1000; Z = zeros(1000);
c = cos(0.52); s = sin(0.52);
R = [1 0 0; 0 -s -c; 0 c -s];
rows = {};
kappas = [3e-3 -3e-3];            % as BM_ProjectPoints/0 and /1
for k = 1:2
  p = {0.0055, 0.0052, 1, 320, 240, 8, kappas(k), R, [0 1500 9000]};
  rows(end + 1, :) = {'sceneproject', sprintf('1e6 points, kappa1 = %g', kappas(k)), ...
    'vectorised .m', best_time(@() sceneproject_m(X, Y, Z, p{:}), 3), ...
    best_time(@() sceneproject(X, Y, Z, p{:}), 5)}; %#ok<AGROW>
end
end
