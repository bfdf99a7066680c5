// The evaluation on crowded scenes: n targets in every one of F frames, a
// result with noise, about 5 % misses and 5 % false alarms, and two tracks
// that swap identities every 50 frames. The fast walk against the oracle
// walk (the step-by-step definition, with a full search after every pair)
// on the same scenes.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "audit_oracle.hpp"
#include "mttk/audit.hpp"

namespace {

struct Crowd {
    std::size_t N, F;
    std::vector<double> Xgt, Ygt, Xres, Yres, corr, fp, dist;
    Crowd(std::size_t n, std::size_t frames)
        : N(n), F(frames), Xgt(n * frames), Ygt(n * frames), Xres(n * frames), Yres(n * frames),
          corr(n * frames), fp(n * frames), dist(n * frames) {
        std::mt19937 rng(8);
        std::uniform_real_distribution<double> place(1.0, 1000.0), unit(0.0, 1.0);
        std::normal_distribution<double> walk(0.0, 1.0), noise(0.0, 2.0);
        std::vector<double> x(n), y(n);
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = place(rng);
            y[i] = place(rng);
        }
        for (std::size_t t = 0; t < frames; ++t)
            for (std::size_t i = 0; i < n; ++i) {
                x[i] += walk(rng);
                y[i] += walk(rng);
                Xgt[i + t * n] = x[i];
                Ygt[i + t * n] = y[i];
                // Result track j follows target j, but tracks 0 and 1 swap
                // every 50 frames.
                std::size_t j = i;
                if (i < 2 && (t / 50) % 2 == 1) j = 1 - i;
                const double r = unit(rng);
                if (r < 0.05) continue;  // missed
                if (r < 0.10) {          // a false alarm somewhere else
                    Xres[j + t * n] = place(rng);
                    Yres[j + t * n] = place(rng);
                    continue;
                }
                Xres[j + t * n] = x[i] + noise(rng);
                Yres[j + t * n] = y[i] + noise(rng);
            }
    }
    mttk::AuditInput input() const {
        const auto full = [this](const std::vector<double>& v) {
            return mttk::TrackMatrix{N, F, v.data()};
        };
        return {{full(Xgt), full(Ygt)}, {full(Xres), full(Yres)}, 10.0};
    }
    mttk::AuditResult result() {
        std::fill(corr.begin(), corr.end(), 0.0);
        std::fill(fp.begin(), fp.end(), 0.0);
        std::fill(dist.begin(), dist.end(), 0.0);
        mttk::AuditResult r{};
        r.correspondences.full = corr.data();
        r.falsePositiveIds.full = fp.data();
        r.matchDistances.full = dist.data();
        return r;
    }
};

void BM_AuditTracks(benchmark::State& s) {
    Crowd c(static_cast<std::size_t>(s.range(0)), static_cast<std::size_t>(s.range(1)));
    for (auto _ : s) {
        mttk::AuditResult r = c.result();
        benchmark::DoNotOptimize(mttk::auditTracks(c.input(), r));
    }
    s.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(c.F), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_AuditTracksOracle(benchmark::State& s) {
    Crowd c(static_cast<std::size_t>(s.range(0)), static_cast<std::size_t>(s.range(1)));
    for (auto _ : s) {
        mttk::AuditResult r = c.result();
        mttk::testing::auditTracksOracle(c.input(), r);
        benchmark::DoNotOptimize(r.MOTA);
    }
    s.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(c.F), benchmark::Counter::kIsIterationInvariantRate);
}

// One frame of n ground-truth and n result targets, every pair within td:
// the greedy stage with its chain of nearest partners, and no matrices
// asked for.
void BM_AuditCrowdedFrame(benchmark::State& s) {
    const auto n = static_cast<std::size_t>(s.range(0));
    std::vector<double> Xg(n), Yg(n), Xr(n), Yr(n);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> place(1.0, 2.0);
    for (std::size_t i = 0; i < n; ++i) {
        Xg[i] = place(rng);
        Yg[i] = place(rng);
        Xr[i] = place(rng);
        Yr[i] = place(rng);
    }
    const mttk::AuditInput in{
        {{n, 1, Xg.data()}, {n, 1, Yg.data()}}, {{n, 1, Xr.data()}, {n, 1, Yr.data()}}, 10.0};
    for (auto _ : s) {
        mttk::AuditResult r{};
        benchmark::DoNotOptimize(mttk::auditTracks(in, r));
    }
}

// One frame of n ground-truth targets at one point and n results on a line
// through it, all within td: every target has the same nearest free result
// until it is taken.
void BM_AuditSharedNearestFrame(benchmark::State& s) {
    const auto n = static_cast<std::size_t>(s.range(0));
    std::vector<double> Xg(n, 1.0), Yg(n, 1.0), Xr(n), Yr(n, 1.0);
    for (std::size_t j = 0; j < n; ++j)
        Xr[j] = 1.0 + static_cast<double>(j + 1) / static_cast<double>(n);
    const mttk::AuditInput in{
        {{n, 1, Xg.data()}, {n, 1, Yg.data()}}, {{n, 1, Xr.data()}, {n, 1, Yr.data()}}, 1.0};
    for (auto _ : s) {
        mttk::AuditResult r{};
        benchmark::DoNotOptimize(mttk::auditTracks(in, r));
    }
}

BENCHMARK(BM_AuditCrowdedFrame)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AuditSharedNearestFrame)->Arg(2000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AuditTracks)
    ->Args({50, 1000})
    ->Args({200, 1000})
    ->Args({400, 1000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AuditTracksOracle)
    ->Args({50, 1000})
    ->Args({200, 1000})
    ->Args({400, 1000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
