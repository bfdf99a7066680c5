"""Times SciPy's assignment solvers on problems that bench_assignpairs.m wrote.

    python3 scipy_assign.py FILE REPEATS [FILE REPEATS ...]

Each FILE holds one cost matrix: three little-endian int64 (kind, rows,
cols), then for kind 0 (full) rows*cols doubles in column-major order, or
for kind 1 (sparse) an int64 count nnz followed by nnz 0-based rows, nnz
0-based columns (int64) and nnz values (double). A full matrix goes to
scipy.optimize.linear_sum_assignment, a sparse one to
scipy.sparse.csgraph.min_weight_full_bipartite_matching (SciPy's solver for
sparse costs; the full one would need rows*cols doubles). For each file one
line is printed: the shortest of its REPEATS timed calls in seconds and the
minimum total cost, which the caller compares with its own. Reading the file
and building the matrix are not timed.
"""
import sys
import time

import numpy as np
from scipy.optimize import linear_sum_assignment
from scipy.sparse import csr_matrix
from scipy.sparse.csgraph import min_weight_full_bipartite_matching


def load(path):
    with open(path, 'rb') as f:
        kind, rows, cols = np.fromfile(f, dtype='<i8', count=3)
        if kind == 0:
            values = np.fromfile(f, dtype='<f8', count=rows * cols)
            return values.reshape((rows, cols), order='F')
        nnz = int(np.fromfile(f, dtype='<i8', count=1)[0])
        i = np.fromfile(f, dtype='<i8', count=nnz)
        j = np.fromfile(f, dtype='<i8', count=nnz)
        v = np.fromfile(f, dtype='<f8', count=nnz)
        return csr_matrix((v, (i, j)), shape=(rows, cols))


def solve(cost):
    if isinstance(cost, np.ndarray):
        r, c = linear_sum_assignment(cost)
        return float(cost[r, c].sum())
    r, c = min_weight_full_bipartite_matching(cost)
    return float(np.asarray(cost[r, c]).sum())


def main():
    args = sys.argv[1:]
    for path, repeats in zip(args[0::2], args[1::2]):
        repeats = int(repeats)
        cost = load(path)
        best = float('inf')
        total = 0.0
        for _ in range(repeats):
            start = time.perf_counter()
            total = solve(cost)
            best = min(best, time.perf_counter() - start)
        print('%.9g %.17g' % (best, total), flush=True)


if __name__ == '__main__':
    main()
