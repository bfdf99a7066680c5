#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "bits.hpp"
#include "mttk/occlusion.hpp"

namespace {

const mttk::OcclusionParams kPeople{0.4, 0.3, 0.9};

// The six results of one run, F-by-N each.
struct Results {
    std::vector<double> V, occluder, dEdx, dEdy, dVdx, dVdy;
};

Results model(const std::vector<double>& X, const std::vector<double>& Y, std::size_t F,
              std::size_t N, const mttk::OcclusionParams& p = kPeople) {
    Results r;
    for (auto* v : {&r.V, &r.occluder, &r.dEdx, &r.dEdy, &r.dVdx, &r.dVdy}) v->assign(F * N, 0.0);
    const mttk::OcclusionResults out{r.V.data(),    r.occluder.data(), r.dEdx.data(),
                                     r.dEdy.data(), r.dVdx.data(),     r.dVdy.data()};
    EXPECT_EQ(mttk::occlusionModel(X.data(), Y.data(), F, N, p, out), mttk::Status::kOk);
    return r;
}

TEST(Occlusion, TwoPeopleInClosedForm) {
    // Target 1 at (1, 2) behind target 2 at (1.1, 5).
    const std::vector<double> X{1.0, 1.1}, Y{2.0, 5.0};
    const Results r = model(X, Y, 1, 2);
    const double w = 0.9 * std::exp(-0.01 / 0.32);
    const double g = 1.0 / (1.0 + std::exp(-3.0 / 0.3));  // target 2 in front of 1
    EXPECT_NEAR(r.V[0], 1.0 - w * g, 1e-15);
    EXPECT_NEAR(r.V[1], 1.0 - w * (1.0 - g), 1e-15);
    EXPECT_EQ(r.occluder[0], 2.0);
    EXPECT_EQ(r.occluder[1], 0.0);  // target 1 hides less than 1 % of 2
}

TEST(Occlusion, DerivativesMatchCentralDifferences) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0.5, 2.0);
    const std::size_t F = 3, N = 6;
    std::vector<double> X(F * N), Y(F * N);
    for (std::size_t e = 0; e < F * N; ++e) {
        X[e] = e % 4 == 1 ? 0.0 : u(rng);  // some absent
        Y[e] = u(rng);
    }
    const Results r = model(X, Y, F, N);
    const double h = 1e-6;
    // The frame's total visibility and a target's own, after one step.
    const auto total = [&](const std::vector<double>& A, const std::vector<double>& B,
                           std::size_t t) {
        const Results s = model(A, B, F, N);
        double sum = 0.0;
        for (std::size_t i = 0; i < N; ++i)
            if (A[t + i * F] != 0.0) sum += s.V[t + i * F];
        return sum;
    };
    for (std::size_t e = 0; e < F * N; ++e) {
        if (X[e] == 0.0) {
            EXPECT_EQ(r.V[e], 1.0);
            EXPECT_EQ(r.dEdx[e], 0.0);
            EXPECT_EQ(r.dVdy[e], 0.0);
            continue;
        }
        const std::size_t t = e % F;
        std::vector<double> Xp = X, Xm = X, Yp = Y, Ym = Y;
        Xp[e] += h;
        Xm[e] -= h;
        Yp[e] += h;
        Ym[e] -= h;
        EXPECT_NEAR(r.dEdx[e], (total(Xp, Y, t) - total(Xm, Y, t)) / (2 * h), 1e-8) << e;
        EXPECT_NEAR(r.dEdy[e], (total(X, Yp, t) - total(X, Ym, t)) / (2 * h), 1e-8) << e;
        EXPECT_NEAR(r.dVdx[e], (model(Xp, Y, F, N).V[e] - model(Xm, Y, F, N).V[e]) / (2 * h), 1e-8)
            << e;
        EXPECT_NEAR(r.dVdy[e], (model(X, Yp, F, N).V[e] - model(X, Ym, F, N).V[e]) / (2 * h), 1e-8)
            << e;
    }
}

TEST(Occlusion, EqualSharesGoToTheLowestIndex) {
    // Target 2 at x = 1 between two people 0.5 to either side, all at one
    // y: they hide exactly equal shares of it (g = 1/2). Its pairs are taken
    // along x, left partner first, so each row puts the lower index on
    // another side: neither the first nor the last of equals may win.
    struct Case {
        double xLeft, xRight;  // of targets 1 and 3
        double occluder;
    };
    const Case cases[] = {{0.5, 1.5, 1.0}, {1.5, 0.5, 1.0}};
    for (const Case& c : cases) {
        const Results r = model({c.xLeft, 1.0, c.xRight}, {2.0, 2.0, 2.0}, 1, 3);
        EXPECT_GT(1.0 - r.V[1], 0.02);
        EXPECT_EQ(r.occluder[1], c.occluder) << c.xLeft;
    }
}

TEST(Occlusion, FramesApartAndNonFinitePositions) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Frame 1: two people 5 m apart, beyond the cut-off. Frame 2: a NaN y
    // spoils the frame for both present targets, not for the absent one.
    const std::vector<double> X{1.0, 1.0, 6.0, 1.1, 0.0, 0.0};
    const std::vector<double> Y{2.0, 2.0, 2.0, nan, 9.0, 9.0};
    const Results r = model(X, Y, 2, 3);
    EXPECT_EQ(r.V[0], 1.0);
    EXPECT_EQ(r.V[2], 1.0);
    EXPECT_EQ(r.dEdx[0], 0.0);
    for (std::size_t e : {1u, 3u}) {
        EXPECT_TRUE(std::isnan(r.V[e]) && std::isnan(r.dEdx[e]) && std::isnan(r.dVdy[e])) << e;
        EXPECT_EQ(r.occluder[e], 0.0);
    }
    EXPECT_EQ(r.V[5], 1.0);
    EXPECT_EQ(r.dEdy[5], 0.0);
}

// The results asked for in part, and two runs in one (the moves' question:
// the visibilities with some targets, and the others' without them), give
// the bits of the full runs: crowded frames with ties along x, absent
// targets, and a NaN among the first targets or among the others.
TEST(Occlusion, PartialResultsAndTwoRunsInOneGiveTheFullRunsBits) {
    using mttk::testing::sameBits;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0.5, 3.0);
    struct Case {
        const char* what;
        std::size_t n, m, nanAt;  // nanAt n: none
    };
    const Case cases[] = {{"one target", 1, 1, 1},          {"none first", 9, 0, 9},
                          {"one first", 12, 1, 12},         {"three first", 12, 3, 12},
                          {"all first", 6, 6, 6},           {"NaN among the first", 8, 2, 1},
                          {"NaN among the others", 8, 2, 5}};
    mttk::OcclusionWork work;
    for (const Case& c : cases) {
        std::vector<double> x(c.n), y(c.n);
        for (std::size_t j = 0; j < c.n; ++j) {
            x[j] = j % 5 == 3 ? 0.0 : u(rng);  // some absent
            y[j] = u(rng);
        }
        if (c.n > 4) x[4] = x[2];  // a tie along x
        if (c.nanAt < c.n) y[c.nanAt] = nan;
        const Results full = model(x, y, 1, c.n);
        std::vector<double> V(c.n, 0.0), dEdx(c.n, 0.0), dEdy(c.n, 0.0);
        ASSERT_EQ(
            mttk::occlusionModel(x.data(), y.data(), 1, c.n, kPeople,
                                 {V.data(), nullptr, nullptr, nullptr, nullptr, nullptr}, work),
            mttk::Status::kOk);
        EXPECT_TRUE(sameBits(V, full.V)) << c.what;
        ASSERT_EQ(mttk::occlusionModel(
                      x.data(), y.data(), 1, c.n, kPeople,
                      {V.data(), nullptr, dEdx.data(), dEdy.data(), nullptr, nullptr}, work),
                  mttk::Status::kOk);
        EXPECT_TRUE(sameBits(dEdx, full.dEdx) && sameBits(dEdy, full.dEdy)) << c.what;
        std::vector<double> with(c.n), without(c.n - c.m);
        ASSERT_EQ(mttk::occlusionVisibilities(x.data(), y.data(), c.n, c.m, kPeople, with.data(),
                                              without.data(), work),
                  mttk::Status::kOk);
        const std::vector<double> xo(x.begin() + static_cast<std::ptrdiff_t>(c.m), x.end());
        const std::vector<double> yo(y.begin() + static_cast<std::ptrdiff_t>(c.m), y.end());
        EXPECT_TRUE(sameBits(with, full.V)) << c.what;
        EXPECT_TRUE(sameBits(without, model(xo, yo, 1, c.n - c.m).V)) << c.what;
    }
}

}  // namespace
