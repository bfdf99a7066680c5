// The unpack kernel against the memory-traffic floor: a plain copy of the
// 2*F*N doubles that it moves from the StateVector into X and Y.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "mttk/state.hpp"

namespace {

// Every target present in every frame: the StateIndexMatrix of a dense
// F-by-N scene, with positions in the StateVector's target-major order.
struct DenseScene {
    std::size_t F, N;
    std::vector<double> state, index, X, Y;
    DenseScene(std::size_t frames, std::size_t targets)
        : F(frames), N(targets), state(2 * frames * targets, 1.5), index(frames * targets),
          X(frames * targets), Y(frames * targets) {
        for (std::size_t e = 0; e < F * N; ++e) index[e] = static_cast<double>(2 * e + 1);
    }
};

void BM_UnpackState(benchmark::State& s) {
    DenseScene d(static_cast<std::size_t>(s.range(0)), static_cast<std::size_t>(s.range(1)));
    for (auto _ : s) {
        mttk::unpackState(d.state.data(), d.index.data(), d.F * d.N, d.X.data(), d.Y.data());
        benchmark::ClobberMemory();
    }
}

void BM_UnpackStateValidated(benchmark::State& s) {
    DenseScene d(static_cast<std::size_t>(s.range(0)), static_cast<std::size_t>(s.range(1)));
    for (auto _ : s) {
        benchmark::DoNotOptimize(
            mttk::findBadStateIndex(d.index.data(), d.F * d.N, d.state.size()));
        mttk::unpackState(d.state.data(), d.index.data(), d.F * d.N, d.X.data(), d.Y.data());
        benchmark::ClobberMemory();
    }
}

void BM_UnpackStateCopyFloor(benchmark::State& s) {
    DenseScene d(static_cast<std::size_t>(s.range(0)), static_cast<std::size_t>(s.range(1)));
    const std::size_t n = d.F * d.N;
    for (auto _ : s) {
        std::memcpy(d.X.data(), d.state.data(), n * sizeof(double));
        std::memcpy(d.Y.data(), d.state.data() + n, n * sizeof(double));
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_UnpackState)->Args({1000, 1000});
BENCHMARK(BM_UnpackStateValidated)->Args({1000, 1000});
BENCHMARK(BM_UnpackStateCopyFloor)->Args({1000, 1000});

}  // namespace
