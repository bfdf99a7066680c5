// sceneproject's kernel on 1e6 ground-plane points seen by a tilted camera,
// for a kappa1 > 0 (Cardano's one-root branch) and a kappa1 < 0 (the
// three-root branch), against the straightforward per-point loop and against
// the memory-traffic floor: a loop that only reads the three inputs and
// writes the two outputs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "ground_camera.hpp"
#include "mttk/camera.hpp"
#include "project_one_by_one.hpp"

namespace {

struct Scene {
    mttk::Camera cam;
    std::vector<double> X, Y, Z, xf, yf;
    explicit Scene(double kappa1)
        : X(1000000), Y(1000000), Z(1000000, 0.0), xf(1000000), yf(1000000) {
        cam = mttk::testing::groundCamera(kappa1);
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> u(-4000.0, 4000.0), v(1000.0, 15000.0);
        for (std::size_t e = 0; e < X.size(); ++e) {
            X[e] = u(rng);
            Y[e] = v(rng);
        }
    }
};

// kappa1 in 1/mm^2 for a 1/3" sensor: strong barrel (negative) or pincushion.
const double kKappa[] = {3e-3, -3e-3};

void BM_ProjectPoints(benchmark::State& s) {
    Scene sc(kKappa[s.range(0)]);
    for (auto _ : s) {
        mttk::projectPoints(sc.cam, sc.X.data(), sc.Y.data(), sc.Z.data(), sc.X.size(),
                            sc.xf.data(), sc.yf.data());
        benchmark::ClobberMemory();
    }
    s.SetItemsProcessed(s.iterations() * static_cast<benchmark::IterationCount>(sc.X.size()));
}

void BM_ProjectPointsOneByOne(benchmark::State& s) {
    Scene sc(kKappa[s.range(0)]);
    for (auto _ : s) {
        mttk::testing::projectPointsOneByOne(sc.cam, sc.X.data(), sc.Y.data(), sc.Z.data(),
                                             sc.X.size(), sc.xf.data(), sc.yf.data());
        benchmark::ClobberMemory();
    }
    s.SetItemsProcessed(s.iterations() * static_cast<benchmark::IterationCount>(sc.X.size()));
}

void BM_ProjectFloor(benchmark::State& s) {
    Scene sc(0.0);
    for (auto _ : s) {
        for (std::size_t e = 0; e < sc.X.size(); ++e) {
            sc.xf[e] = sc.X[e] + sc.Z[e];
            sc.yf[e] = sc.Y[e];
        }
        benchmark::ClobberMemory();
    }
    s.SetItemsProcessed(s.iterations() * static_cast<benchmark::IterationCount>(sc.X.size()));
}

BENCHMARK(BM_ProjectPoints)->Arg(0)->Arg(1);
BENCHMARK(BM_ProjectPointsOneByOne)->Arg(0)->Arg(1);
BENCHMARK(BM_ProjectFloor);

}  // namespace
