// The assignment solver on the graphs it meets: the identity evaluation's
// (a few hundred ground-truth targets, thousands of result tracks, each
// target near a handful of them) and a full square matrix, each against a
// plain pass that reads every stored pair once (the floor of any method).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "mttk/assign.hpp"

namespace {

struct Graph {
    std::size_t rows, cols;
    std::vector<std::size_t> colStart{0}, rowIndex;
    std::vector<double> cost;
    mttk::SparseCost view() const {
        return {rows, cols, colStart.data(), rowIndex.data(), cost.data()};
    }
};

// rows targets, cols tracks; each track overlaps `perCol` targets, with an
// integer cost (negated frame count: the identity evaluation maximises it).
Graph identityLike(std::size_t rows, std::size_t cols, std::size_t perCol) {
    Graph g{rows, cols, {0}, {}, {}};
    std::mt19937 rng(4);
    std::uniform_int_distribution<std::size_t> row(0, rows - 1);
    std::uniform_int_distribution<int> frames(1, 200);
    for (std::size_t j = 0; j < cols; ++j) {
        std::vector<std::size_t> picked;
        for (std::size_t k = 0; k < perCol; ++k) picked.push_back(row(rng));
        std::sort(picked.begin(), picked.end());
        picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
        for (std::size_t i : picked) {
            g.rowIndex.push_back(i);
            g.cost.push_back(-static_cast<double>(frames(rng)));
        }
        g.colStart.push_back(g.rowIndex.size());
    }
    return g;
}

// A full square of costs uniform in [0, 100), or all equal (tied: 1).
Graph fullSquare(std::size_t n, bool tied) {
    Graph g{n, n, {0}, {}, {}};
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> cost(0.0, 100.0);
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t i = 0; i < n; ++i) {
            g.rowIndex.push_back(i);
            g.cost.push_back(tied ? 1.0 : cost(rng));
        }
        g.colStart.push_back(g.rowIndex.size());
    }
    return g;
}

Graph make(const benchmark::State& state) {
    return state.range(0) == 0
               ? identityLike(200, 8200, 3)
               : fullSquare(static_cast<std::size_t>(state.range(1)), state.range(0) == 2);
}

void BM_AssignSparse(benchmark::State& state) {
    const Graph g = make(state);
    std::vector<std::size_t> r(g.rows), c(g.cols);
    double total = 0.0;
    for (auto _ : state) {
        mttk::assignSparse(g.view(), state.range(0) == 0 ? 0.0 : 60.0, r.data(), c.data(), total);
        benchmark::DoNotOptimize(total);
    }
}

// Reads every stored pair once: a sum of costs per row.
void BM_AssignFloor(benchmark::State& state) {
    const Graph g = make(state);
    std::vector<double> best(g.rows);
    for (auto _ : state) {
        std::fill(best.begin(), best.end(), 0.0);
        for (std::size_t k = 0; k < g.rowIndex.size(); ++k) best[g.rowIndex[k]] += g.cost[k];
        benchmark::DoNotOptimize(best.data());
    }
}

// {0, 0}: identity-like 200 x 8200; {1, n}: full n x n; {2, n}: full n x n,
// all costs equal.
BENCHMARK(BM_AssignSparse)
    ->Args({0, 0})
    ->Args({1, 300})
    ->Args({2, 300})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AssignFloor)
    ->Args({0, 0})
    ->Args({1, 300})
    ->Args({2, 300})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
