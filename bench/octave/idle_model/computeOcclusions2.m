function [V, occluder, dEdx, dEdy, dVdx, dVdy] = computeOcclusions2(X, Y)
% An occlusion model that reasons about nothing: it only hands back its six
% F-by-N results, so that evidencefit's callback mode with it costs what
% the call itself costs.
[F, N] = size(X);
V = ones(F, N); occluder = zeros(F, N); dEdx = zeros(F, N); dEdy = zeros(F, N);
dVdx = zeros(F, N); dVdy = zeros(F, N);
end
