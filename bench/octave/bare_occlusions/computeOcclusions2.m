function [A1, A2, A3, A4, A5, A6] = computeOcclusions2(X, Y)
%COMPUTEOCCLUSIONS2 An occlusion model that does nothing: it returns six
%   F-by-N arrays that it already holds, so a call of evidencefit in
%   callback mode costs the kernel plus the call back alone.
persistent A
if ~isequal(size(A), size(X))
  A = ones(size(X));
end
A1 = A; A2 = A; A3 = A; A4 = A; A5 = A; A6 = A;
end
