#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "bits.hpp"
#include "mttk/evidence.hpp"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(DetectionSpans, EachRowIsValidatedOrWalked) {
    // F = 5 frames, R = 4 rows of detections: a span must end by frame 4.
    // Entries are truncated toward zero; bad is the first bad row, walk the
    // walk length (2 per frame) when every row is good.
    const std::size_t F = 5, R = 4, kGood = mttk::kAllValid;
    struct Case {
        const char* what;
        std::vector<double> first, last;
        std::size_t bad, walk;
    };
    const Case cases[] = {
        {"no targets", {}, {}, kGood, 0},
        {"one frame, and all of them", {2, 1}, {2, 4}, kGood, 2 + 8},
        {"truncated toward zero", {1.9, -0.5}, {2.2, -1.5}, kGood, 4},
        {"last < first takes no frames, wherever it lies", {3, 2e9, -7}, {2, 0, -9}, kGood, 0},
        {"first 0", {1, 0}, {2, 2}, 1, 0},
        {"first -0.5 truncates to 0", {-0.5}, {0.5}, 0, 0},
        {"last F + 1", {1}, {6}, 0, 0},
        {"last R + 1, inside F", {1, 2}, {4, 5}, 1, 0},
        {"NaN first", {kNaN}, {2}, 0, 0},
        {"NaN last", {1, 1}, {2, kNaN}, 1, 0},
        {"2^31 does not fit in 32 bits", {1, 1}, {3, 2147483648.0}, 1, 0},
        {"-2^31 - 1 neither", {-2147483649.0}, {-2147483650.0}, 0, 0},
        {"infinite first", {-std::numeric_limits<double>::infinity()}, {1}, 0, 0},
    };
    for (const Case& c : cases) {
        const std::size_t N = c.first.size();
        std::vector<double> spans(c.first);
        spans.insert(spans.end(), c.last.begin(), c.last.end());
        std::size_t walk = 12345;
        const std::size_t bad = mttk::findBadDetectionSpan(spans.data(), N, F, R, walk);
        EXPECT_EQ(bad, c.bad) << c.what;
        // The walk length is written only when every row is good.
        EXPECT_EQ(walk, c.bad == kGood ? c.walk : 12345) << c.what;
    }
}

TEST(EvidenceFit, ValueAndGradientInClosedForm) {
    // F = 2 frames, N = 2 targets, R = 2 rows of D = 2 slots. Target 1 has
    // frame 2 only, target 2 frames 1 and 2. Frame 1 holds one present
    // detection at (3, 4) with score 2 (slot 2 is absent: its DY and DS must
    // not count); frame 2 none. Target 2 stands at (0, 0) in frame 1, so
    // with s = 1: W = 3^2 + 4^2 + 1 = 26.
    const double X[] = {7, 7, 0, 9}, Y[] = {7, 7, 0, 9};
    const double DX[] = {3, 0, 0, 0}, DY[] = {4, 0, 99, 0}, DS[] = {2, 0, 99, 0};
    const double A1[] = {0.5, 0.25, 0.75, 0.125}, A3[] = {1, 2, 3, 4}, A4[] = {-1, -2, -3, -4};
    const double spans[] = {2, 1, 2, 2};
    const double lambda = 0.5;
    double g[6] = {0, 0, 0, 0, 0, 0};
    const double E =
        mttk::evidenceFit(X, Y, 2, 2, {DX, DY, DS, 2, 2}, 1.0, lambda, spans, {A1, A3, A4}, g);
    EXPECT_DOUBLE_EQ(E, lambda * (0.25 + 0.75 + 0.125) - 2.0 / 26.0);
    // The walk: target 1 frame 2, then target 2 frames 1 and 2; x then y.
    const double expected[] = {lambda * 2,
                               lambda * -2,
                               -2.0 * 2 * 3 / (26.0 * 26.0) + lambda * 3,
                               -2.0 * 2 * 4 / (26.0 * 26.0) + lambda * -3,
                               lambda * 4,
                               lambda * -4};
    for (std::size_t p = 0; p < 6; ++p) EXPECT_DOUBLE_EQ(g[p], expected[p]) << p;
    // The default arrays (null) are ones and zeros, and only s^2 counts.
    double g0[6] = {0, 0, 0, 0, 0, 0};
    const double E0 = mttk::evidenceFit(X, Y, 2, 2, {DX, DY, DS, 2, 2}, -1.0, lambda, spans,
                                        {nullptr, nullptr, nullptr}, g0);
    EXPECT_DOUBLE_EQ(E0, lambda * 3 - 2.0 / 26.0);
    EXPECT_DOUBLE_EQ(g0[2], -12.0 / 676.0);
    EXPECT_DOUBLE_EQ(g0[3], -16.0 / 676.0);
    EXPECT_EQ(g0[0], 0.0);
    EXPECT_EQ(g0[5], 0.0);
}

// A frame's targets side by side (the engine's whole energy) give each
// target's value and gradient pair bit for bit as evidenceFit gives them
// one target-frame at a time, absent slots, NaN slots and occlusion arrays
// included.
TEST(EvidenceFrame, TargetsSideBySideGiveEachOnesBits) {
    using mttk::testing::sameBits;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    for (std::size_t n : {1u, 2u, 3u, 7u, 17u}) {
        for (const bool occluded : {false, true}) {
            const std::size_t D = 1 + rng() % 12;
            std::vector<double> DX(D), DY(D), DS(D), x(n), y(n), A1(n), A3(n), A4(n);
            for (std::size_t k = 0; k < D; ++k) {
                DX[k] = k % 4 == 2 ? 0.0 : u(rng);  // some slots absent
                DY[k] = u(rng);
                DS[k] = std::fabs(u(rng));
            }
            if (D > 5) DX[5] = kNaN;  // present, and spoils every target
            for (std::size_t j = 0; j < n; ++j) {
                x[j] = u(rng);
                y[j] = u(rng);
                A1[j] = std::fabs(u(rng));
                A3[j] = u(rng);
                A4[j] = u(rng);
            }
            const mttk::Occlusions occ = occluded
                                             ? mttk::Occlusions{A1.data(), A3.data(), A4.data()}
                                             : mttk::Occlusions{nullptr, nullptr, nullptr};
            std::vector<double> value(n), gx(n), gy(n), alone(n);
            mttk::evidenceFrame(x.data(), y.data(), n, DX.data(), DY.data(), DS.data(), D, 1, 0.7,
                                0.15, occ, value.data(), gx.data(), gy.data());
            mttk::evidenceFrame(x.data(), y.data(), n, DX.data(), DY.data(), DS.data(), D, 1, 0.7,
                                0.15, occ, alone.data(), nullptr, nullptr);
            EXPECT_TRUE(sameBits(value, alone)) << "the value depends on the gradient, n " << n;
            for (std::size_t j = 0; j < n; ++j) {
                const double spans[2] = {1.0, 1.0};
                const mttk::Occlusions one =
                    occluded ? mttk::Occlusions{&A1[j], &A3[j], &A4[j]} : occ;
                double g[2] = {0.0, 0.0};
                const double E =
                    mttk::evidenceFit(&x[j], &y[j], 1, 1, {DX.data(), DY.data(), DS.data(), 1, D},
                                      0.7, 0.15, spans, one, g);
                EXPECT_TRUE(sameBits(value[j], E)) << "n " << n << " target " << j;
                EXPECT_TRUE(sameBits(gx[j], g[0]) && sameBits(gy[j], g[1]))
                    << "n " << n << " target " << j;
            }
        }
    }
}

}  // namespace
