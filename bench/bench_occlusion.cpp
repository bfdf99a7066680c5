// The occlusion model on the tracker's workload: F = 1000 frames, N = 100
// people with spans of 300 frames (about 30 present a frame) walking in a
// 50 m square, the default parameters for people in metres.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "mttk/occlusion.hpp"

namespace {

void BM_OcclusionModel(benchmark::State& s) {
    const std::size_t F = 1000, N = 100, K = 300;
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> start(50.0, 90.0);
    std::normal_distribution<double> step(0.0, 0.3);
    std::vector<double> X(F * N), Y(F * N);
    for (std::size_t i = 0; i < N; ++i) {
        const std::size_t first = rng() % (F - K + 1);
        double x = start(rng), y = start(rng);
        for (std::size_t t = first; t < first + K; ++t) {
            x += step(rng);
            y += step(rng);
            X[t + i * F] = x;
            Y[t + i * F] = y;
        }
    }
    std::vector<double> out(6 * F * N);
    const mttk::OcclusionResults r{out.data(),         out.data() + F * N,     out.data() + 2 * F * N,
                                   out.data() + 3 * F * N, out.data() + 4 * F * N, out.data() + 5 * F * N};
    for (auto _ : s) {
        std::fill(out.begin(), out.end(), 0.0);  // as the host hands them over
        benchmark::DoNotOptimize(mttk::occlusionModel(X.data(), Y.data(), F, N, {0.4, 0.3, 0.9}, r));
        benchmark::ClobberMemory();
    }
    s.counters["targets/s"] = benchmark::Counter(static_cast<double>(N * K),
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_OcclusionModel);

}  // namespace
