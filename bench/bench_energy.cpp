// The energy kernels on the tracker's realistic workload: F = 1000 frames,
// N = 100 targets with spans of 300 frames (every target in every frame for
// the exclusion term), value and gradient. The dynamic term is set against
// the memory-traffic floor: a plain copy of the bytes it reads (the span
// coordinates) and writes (the gradient). The occlusion model works on the
// same tracks, taken as people in metres.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "mttk/energy.hpp"
#include "mttk/occlusion.hpp"

namespace {

struct Workload {
    std::size_t F, N, L = 0;
    std::vector<double> X, Y, spans, index, gradient;
    Workload(std::size_t frames, std::size_t targets, std::size_t K)
        : F(frames), N(targets), X(frames * targets), Y(frames * targets), spans(2 * targets),
          index(frames * targets) {
        std::mt19937 rng(1);
        std::uniform_real_distribution<double> u(10.0, 90.0), step(-0.5, 0.5);
        for (std::size_t i = 0; i < N; ++i) {
            const std::size_t first = rng() % (F - K + 1);
            spans[i] = static_cast<double>(first + 1);
            spans[N + i] = static_cast<double>(first + K);
            double x = u(rng), y = u(rng);
            for (std::size_t t = first; t < first + K; ++t) {
                x += step(rng);
                y += step(rng);
                X[t + i * F] = x;
                Y[t + i * F] = y;
                index[t + i * F] = static_cast<double>(L + 1);
                L += 2;
            }
        }
        gradient.assign(L, 0.0);
    }
};

void BM_SmoothPath(benchmark::State& s) {
    Workload w(1000, 100, 300);
    for (auto _ : s) {
        benchmark::DoNotOptimize(mttk::smoothPath(w.X.data(), w.Y.data(), w.F, w.N, w.spans.data(),
                                                  2.0, w.gradient.data(), w.L));
        benchmark::ClobberMemory();
    }
}

void BM_SmoothPathCopyFloor(benchmark::State& s) {
    Workload w(1000, 100, 300);
    for (auto _ : s) {
        double* g = w.gradient.data();
        for (std::size_t i = 0; i < w.N; ++i) {
            const std::size_t first = static_cast<std::size_t>(w.spans[i]) - 1;
            const std::size_t K = static_cast<std::size_t>(w.spans[w.N + i]) - first;
            std::memcpy(g, &w.X[first + i * w.F], K * sizeof(double));
            std::memcpy(g + K, &w.Y[first + i * w.F], K * sizeof(double));
            g += 2 * K;
        }
        benchmark::ClobberMemory();
    }
}

void BM_CrowdPush(benchmark::State& s) {
    Workload w(1000, 100, 1000);
    std::vector<double> scratch(mttk::crowdPushScratch(w.N));
    for (auto _ : s) {
        std::fill(w.gradient.begin(), w.gradient.end(), 0.0);
        benchmark::DoNotOptimize(mttk::crowdPush(w.X.data(), w.Y.data(), w.F, w.N, 1.5,
                                                 w.index.data(), w.gradient.data(),
                                                 scratch.data()));
        benchmark::ClobberMemory();
    }
    s.counters["pairs/s"] = benchmark::Counter(static_cast<double>(w.F * w.N * (w.N - 1)),
                                               benchmark::Counter::kIsIterationInvariantRate);
}

void BM_EdgeLife(benchmark::State& s) {
    Workload w(1000, 100, 300);
    const double area[] = {0, 100, 0, 100};
    for (auto _ : s) {
        std::fill(w.gradient.begin(), w.gradient.end(), 0.0);
        benchmark::DoNotOptimize(mttk::edgeLife(w.X.data(), w.Y.data(), w.F, w.N, area, 4.0,
                                                w.spans.data(), w.gradient.data()));
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_SmoothPath);
BENCHMARK(BM_SmoothPathCopyFloor);
BENCHMARK(BM_CrowdPush);
BENCHMARK(BM_EdgeLife);

void BM_OcclusionModel(benchmark::State& s) {
    Workload w(1000, 100, 300);
    const std::size_t n = w.F * w.N;
    std::vector<double> out(6 * n);
    const mttk::OcclusionResults r{out.data(),         out.data() + n,     out.data() + 2 * n,
                                   out.data() + 3 * n, out.data() + 4 * n, out.data() + 5 * n};
    for (auto _ : s) {
        std::fill(out.begin(), out.end(), 0.0);  // as the host hands them over
        benchmark::DoNotOptimize(
            mttk::occlusionModel(w.X.data(), w.Y.data(), w.F, w.N, {0.4, 0.3, 0.9}, r));
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_OcclusionModel);

}  // namespace
