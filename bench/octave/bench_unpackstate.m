function rows = bench_unpackstate
%BENCH_UNPACKSTATE unpackstate against the vectorised unpack, dense scene.
F = 1000; N = 1000;
index = reshape(1:2:2 * F * N, F, N);
state = randn(2 * F * N, 1);
[X1, Y1] = unpackstate(state, index, F, N);
[X2, Y2] = unpack_vectorised(state, index, F, N);
assert(isequal(X1, X2) && isequal(Y1, Y2));
tm = best_time(@() unpack_vectorised(state, index, F, N), 5);
tp = best_time(@() unpackstate(state, index, F, N), 5);
rows = {'unpackstate', sprintf('F=%d, N=%d, all present', F, N), 'vectorised .m', tm, tp};
end

function [X, Y] = unpack_vectorised(state, index, F, N)
X = zeros(F, N);
Y = zeros(F, N);
present = index >= 1;
p = fix(index(present));
X(present) = state(p);
Y(present) = state(p + 1);
end
