#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "bits.hpp"
#include "mttk/energy.hpp"

namespace {

using mttk::testing::sameBits;

// A scene of targets on random spans: X, Y (F-by-N) and TrackSpans (N-by-2).
struct Scene {
    std::size_t F, N, L = 0;
    std::vector<double> X, Y, spans;
};

Scene randomScene(std::mt19937& rng, std::size_t F, std::size_t N) {
    Scene s{F,
            N,
            0,
            std::vector<double>(F * N),
            std::vector<double>(F * N),
            std::vector<double>(2 * N)};
    std::uniform_real_distribution<double> u(-100.0, 100.0);
    for (std::size_t i = 0; i < N; ++i) {
        std::size_t a = rng() % F, b = rng() % F;
        if (a > b) std::swap(a, b);
        s.spans[i] = static_cast<double>(a + 1);
        s.spans[N + i] = static_cast<double>(b + 1);
        for (std::size_t t = a; t <= b; ++t) {
            s.X[t + i * F] = u(rng);
            s.Y[t + i * F] = u(rng);
        }
        s.L += 2 * (b - a + 1);
    }
    return s;
}

// The dynamic term's gradient written as the triple-by-triple scatter: each
// triple adds 2a, -4a, 2a to its three frames, then every entry is divided
// by c. The kernel's single pass must give the same bits.
std::vector<double> scatterGradient(const Scene& s, double c, std::size_t n) {
    std::vector<double> g(n, 0.0);
    std::size_t off = 0;
    for (std::size_t i = 0; i < s.N; ++i) {
        const std::size_t first = static_cast<std::size_t>(s.spans[i]);
        const std::size_t last = static_cast<std::size_t>(s.spans[s.N + i]);
        const double* x = &s.X[i * s.F];
        const double* y = &s.Y[i * s.F];
        for (std::size_t l = first; l + 2 <= last; ++l) {
            const double ax = x[l - 1] - 2.0 * x[l] + x[l + 1];
            const double ay = y[l - 1] - 2.0 * y[l] + y[l + 1];
            const std::size_t p = off + 2 * (l - first);
            g[p] += 2.0 * ax;
            g[p + 1] += 2.0 * ay;
            g[p + 2] += -4.0 * ax;
            g[p + 3] += -4.0 * ay;
            g[p + 4] += 2.0 * ax;
            g[p + 5] += 2.0 * ay;
        }
        off += 2 * (last - first + 1);
    }
    for (double& v : g) v /= c;
    return g;
}

TEST(SmoothPath, GradientHasTheBitsOfTheTripleScatter) {
    std::mt19937 rng(5);
    for (int trial = 0; trial < 50; ++trial) {
        const Scene s = randomScene(rng, 1 + rng() % 12, rng() % 6);
        const std::size_t n = s.L + rng() % 3;
        const double c = trial % 5 == 0 ? 0.0 : 0.5 + trial;
        std::vector<double> g(n, 0.0);
        const double E =
            mttk::smoothPath(s.X.data(), s.Y.data(), s.F, s.N, s.spans.data(), c, g.data(), n);
        const std::vector<double> ref = scatterGradient(s, c, n);
        ASSERT_TRUE(sameBits(g, ref)) << "trial " << trial;
        const double Evalue =
            mttk::smoothPath(s.X.data(), s.Y.data(), s.F, s.N, s.spans.data(), c, nullptr, 0);
        EXPECT_TRUE(sameBits(E, Evalue)) << "value depends on the gradient";
    }
}

TEST(CrowdPush, WorkedExampleAndCancellation) {
    // (1, 2) and (4, 6), s = 5: D = 25, E = 2.
    const double X[] = {1, 4}, Y[] = {2, 6}, I[] = {1, 3};
    double g[4] = {0, 0, 0, 0};
    std::vector<double> scratch(mttk::crowdPushScratch(2));
    EXPECT_EQ(mttk::crowdPush(X, Y, 1, 2, 5.0, I, g, scratch.data()), 2.0);
    EXPECT_NEAR(g[0], 0.48, 1e-15);
    EXPECT_NEAR(g[1], 0.64, 1e-15);
    EXPECT_NEAR(g[2], -0.48, 1e-15);
    EXPECT_NEAR(g[3], -0.64, 1e-15);
    // 1e-3 apart at x = 1e6: the expanded form of D cancels to garbage.
    const double Xf[] = {1e6, 1e6 + 1e-3}, Yf[] = {3, 3};
    const double d = Xf[1] - Xf[0];
    EXPECT_DOUBLE_EQ(mttk::crowdPush(Xf, Yf, 1, 2, 1.0, nullptr, nullptr, scratch.data()),
                     2.0 / (d * d));
}

// The exclusion term as the plain triple loop over frames, first and second
// targets, adding into the gradient pair by pair.
double crowdPushReference(const Scene& s, double scale, const std::vector<double>& index,
                          std::vector<double>& g) {
    const double s2 = scale * scale;
    double E = 0.0;
    for (std::size_t t = 0; t < s.F; ++t)
        for (std::size_t i = 0; i < s.N; ++i) {
            if (s.X[t + i * s.F] == 0.0) continue;
            for (std::size_t j = 0; j < s.N; ++j) {
                if (j == i || s.X[t + j * s.F] == 0.0) continue;
                const double dx = s.X[t + i * s.F] - s.X[t + j * s.F];
                const double dy = s.Y[t + i * s.F] - s.Y[t + j * s.F];
                const double D = dx * dx + dy * dy;
                E += s2 / D;
                const double w = s2 / (D * D);
                const std::size_t p = static_cast<std::size_t>(index[t + i * s.F]) - 1;
                g[p] += -4.0 * dx * w;
                g[p + 1] += -4.0 * dy * w;
            }
        }
    return E;
}

TEST(CrowdPush, SameBitsAsThePairByPairLoop) {
    std::mt19937 rng(9);
    for (int trial = 0; trial < 44; ++trial) {
        // The last trials have frames of more targets than the table of
        // shared quotients holds, which are worked out pair by pair.
        const std::size_t N = trial < 40 ? rng() % 9 : mttk::kCrowdPushShared + rng() % 40;
        const Scene s = randomScene(rng, 1 + rng() % 15, N);
        std::vector<double> index(s.F * s.N, 0.0);
        std::size_t next = 1;
        for (std::size_t i = 0; i < s.N; ++i)
            for (std::size_t t = 0; t < s.F; ++t)
                if (s.X[t + i * s.F] != 0.0) {
                    index[t + i * s.F] = static_cast<double>(next);
                    next += 2;
                }
        std::vector<double> g(next, 0.0), ref(next, 0.0);
        std::vector<double> scratch(mttk::crowdPushScratch(s.N));
        const double E = mttk::crowdPush(s.X.data(), s.Y.data(), s.F, s.N, 1.5, index.data(),
                                         g.data(), scratch.data());
        const double Eref = crowdPushReference(s, 1.5, index, ref);
        EXPECT_TRUE(sameBits(E, Eref)) << "trial " << trial;
        EXPECT_TRUE(sameBits(g, ref)) << "trial " << trial;
    }
}

TEST(MinDistances, NearestBorderAndTies) {
    const double area[] = {0, 10, 0, 20};
    struct Case {
        double x, y, d;
        int code;
    };
    const Case cases[] = {
        {2, 15, 2, 0}, {8, 15, 2, 1},  {5, 18, 2, 3},  // x tie to xmax, ymax nearer
        {2, 2, 2, 2},                                  // x/y tie goes to y
        {5, 10, 5, 1},                                 // x tie (5, 5) beats y (10, 10)
        {0, 10, 0, 0}, {-2, 15, 2, 0}, {12, 1, 1, 2},
    };
    for (const Case& c : cases) {
        const mttk::BorderDistance b = mttk::minDistances(area, c.x, c.y);
        EXPECT_EQ(b.distance, c.d) << c.x << "," << c.y;
        EXPECT_EQ(b.code, c.code) << c.x << "," << c.y;
    }
}

TEST(EdgeLife, OnABorderLineTheSignIsTheInsideOne) {
    // A track that starts in frame 2 exactly on one border line (d = 0, so
    // q = e), nearest that line: the entry gets gamma with the sign of a
    // point just inside, +1 on the xmin and ymin lines, -1 on xmax and ymax.
    const double area[] = {0, 10, 0, 20}, spans[] = {2, 3};
    struct Case {
        double x, y;
        std::size_t entry;  // 0 for x, 1 for y
        double sign;
    };
    const Case cases[] = {
        {0, 10, 0, 1.0},
        {10, 10, 0, -1.0},
        {5, 0, 1, 1.0},
        {5, 20, 1, -1.0},
    };
    const double q = std::exp(1.0), gamma = 0.5 * q / ((q + 1) * (q + 1));
    for (const Case& c : cases) {
        const double X[] = {0, c.x, 1}, Y[] = {0, c.y, 1};
        double g[4] = {0, 0, 0, 0};
        mttk::edgeLife(X, Y, 3, 1, area, 2.0, spans, g);
        EXPECT_DOUBLE_EQ(g[c.entry], c.sign * gamma) << c.x << "," << c.y;
        EXPECT_EQ(g[1 - c.entry], 0.0) << c.x << "," << c.y;
    }
}

TEST(EdgeLife, SignFollowsTheChosenBordersLine) {
    // (12, 1): beyond xmax but nearest ymin, above it: dphi/dy > 0.
    const double area[] = {0, 10, 0, 20};
    const double X[] = {0, 12, 1}, Y[] = {0, 1, 1}, spans[] = {2, 3};
    double g[4] = {0, 0, 0, 0};
    const double E = mttk::edgeLife(X, Y, 3, 1, area, 2.0, spans, g);
    const double q = std::exp(0.5);
    EXPECT_DOUBLE_EQ(E, 1.0 / (1.0 + q));
    EXPECT_DOUBLE_EQ(g[1], 0.5 * q / ((q + 1) * (q + 1)));
    EXPECT_EQ(g[0], 0.0);
}

}  // namespace
