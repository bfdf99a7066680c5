// The detection kernel on the tracker's workload: F = 1000 frames, N = 100
// targets with spans of 300 frames, D = 30 detection slots of which about
// 70 % are present, default occlusion arrays, value and gradient.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "mttk/evidence.hpp"

namespace {

void BM_EvidenceFit(benchmark::State& s) {
    const std::size_t F = 1000, N = 100, K = 300, D = 30;
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> u(1.0, 100.0), unit(0.0, 1.0);
    std::vector<double> X(F * N), Y(F * N), spans(2 * N), DX(F * D), DY(F * D), DS(F * D);
    std::size_t L = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const std::size_t first = rng() % (F - K + 1);
        spans[i] = static_cast<double>(first + 1);
        spans[N + i] = static_cast<double>(first + K);
        for (std::size_t t = first; t < first + K; ++t) {
            X[t + i * F] = u(rng);
            Y[t + i * F] = u(rng);
        }
        L += 2 * K;
    }
    for (std::size_t e = 0; e < F * D; ++e) {
        DX[e] = unit(rng) < 0.7 ? u(rng) : 0.0;
        DY[e] = u(rng);
        DS[e] = unit(rng);
    }
    std::vector<double> g(L);
    const mttk::Detections det{DX.data(), DY.data(), DS.data(), F, D};
    const mttk::Occlusions occ{nullptr, nullptr, nullptr};
    for (auto _ : s) {
        benchmark::DoNotOptimize(mttk::evidenceFit(X.data(), Y.data(), F, N, det, 2.0, 0.5,
                                                   spans.data(), occ, g.data()));
        benchmark::ClobberMemory();
    }
    s.counters["slots/s"] = benchmark::Counter(static_cast<double>(N * K * D),
                                               benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_EvidenceFit);

}  // namespace
