#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "audit_oracle.hpp"
#include "bits.hpp"
#include "mttk/audit.hpp"

namespace {

using mttk::Index;
using mttk::kInvalidIndex;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---------------------------------------------------------------------------
// Index lists.

TEST(IndexLists, FindInPlaceAndWithKeys) {
    const Index column[] = {-1, -1, -1};
    Index out[3], count = 99;
    mttk::find(3, column, count, out, kInvalidIndex);
    EXPECT_EQ(count, 0);
    Index flags[] = {0, 1, 1, 0, 1};
    mttk::find(5, flags, count, flags, 0);  // in place
    ASSERT_EQ(count, 3);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 2);
    EXPECT_EQ(flags[2], 4);
}

TEST(IndexLists, PresenceCountsNaNAndNotNegativeZero) {
    const double x[] = {kNaN, -0.0, 0.0, 3.0};
    Index out[4], count = 0;
    mttk::findD(4, x, count, out);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 3);
    EXPECT_EQ(mttk::countNonZero(4, x), 2);
    // findNotMbutXgt skips a present position whose m is anything but -1.
    const Index m[] = {-1, -1, 0, 5};
    mttk::findNotMbutXgt(x, m, 4, out, count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(out[0], 0);
}

TEST(IndexLists, SetOperationsKeepRepetitions) {
    const Index a[] = {3, 1, 3}, b1[] = {1}, b2[] = {3, 3};
    Index out[3], count = 0;
    mttk::setDiff(a, 3, b1, 1, out, count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 3);
    mttk::intersect(a, 3, b2, 2, out, count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 3);
    // setDiffFind ignores -1 entries of its list.
    const double x[] = {5, 0, 7, 2};
    const Index list[] = {2, -1};
    unsigned char flags[4];
    mttk::setDiffFind(x, 4, list, 2, out, count, flags);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 3);
    const Index s[] = {-1, 2};
    EXPECT_EQ(mttk::sum(s, 2), 1.0);
    // Indices past the old 16-bit range survive.
    const Index big[] = {70000, -1};
    mttk::find(2, big, count, out, kInvalidIndex);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(mttk::sum(big, 2), 69999.0);
}

// ---------------------------------------------------------------------------
// The evaluation.

// Ground truth and result, target-major (row = target, column = frame).
struct Sequence {
    std::size_t Ng, Nr, F, Fg;
    std::vector<double> Xgt, Ygt, Xres, Yres;
    Sequence(std::size_t ng, std::size_t nr, std::size_t f)
        : Ng(ng), Nr(nr), F(f), Fg(f), Xgt(ng * f), Ygt(ng * f), Xres(nr * f), Yres(nr * f) {}
    void gt(std::size_t i, std::size_t t, double x, double y) {
        Xgt[i + t * Ng] = x;
        Ygt[i + t * Ng] = y;
    }
    void res(std::size_t j, std::size_t t, double x, double y) {
        Xres[j + t * Nr] = x;
        Yres[j + t * Nr] = y;
    }
};

// The twenty results with their matrices held here.
struct Audit {
    mttk::AuditResult r{};
    std::vector<double> corr, fpIds, dist;
    double scalar(int k) const {
        const double* s[] = {&r.MOTA,  &r.MOTP,  &r.missRate,    &r.falsePositiveRate,
                             &r.mismatchRate, &r.mismatchesPerTargetFrame, &r.misses,
                             &r.falsePositives, &r.mismatches, nullptr, nullptr,
                             &r.mostlyTracked, &r.partiallyTracked, &r.mostlyLost, &r.recall,
                             &r.precision, &r.falseAlarmsPerFrame, &r.reserved, &r.MOTAL};
        return *s[k - 1];
    }
    Index partner(const Sequence& s, std::size_t i, std::size_t t) const {
        return static_cast<Index>(corr[i + t * s.Ng]) - 1;
    }
};

Audit run(const Sequence& s, double td, bool oracle = false) {
    Audit a;
    a.corr.assign(s.Ng * s.F, 0.0);
    a.dist.assign(s.Ng * s.F, 0.0);
    a.fpIds.assign(s.Nr * s.F, 0.0);
    a.r.correspondences = a.corr.data();
    a.r.matchDistances = a.dist.data();
    a.r.falsePositiveIds = a.fpIds.data();
    const mttk::AuditInput in{s.Xgt.data(), s.Ygt.data(), s.Ng, s.Fg,
                              s.Xres.data(), s.Yres.data(), s.Nr, s.F, td};
    if (oracle)
        mttk::testing::auditTracksOracle(in, a.r);
    else
        EXPECT_EQ(mttk::auditTracks(in, a.r), mttk::AuditStatus::kOk);
    return a;
}

using mttk::testing::sameBits;

TEST(AuditTracks, CarryOverAndGreedyRules) {
    // Frame 0: gt 0 and result 0 exactly td = 2 apart are paired; frame 1
    // keeps them at exactly td. Gt 1 and gt 2 are equally far from result 1:
    // the lower index wins.
    Sequence s(3, 2, 2);
    s.gt(0, 0, 10, 10);
    s.res(0, 0, 12, 10);
    s.gt(0, 1, 10, 10);
    s.res(0, 1, 10, 12);
    s.gt(1, 0, 30, 30);
    s.gt(2, 0, 32, 30);
    s.res(1, 0, 31, 30);
    const Audit a = run(s, 2.0);
    EXPECT_EQ(a.partner(s, 0, 0), 0);
    EXPECT_EQ(a.partner(s, 0, 1), 0);
    EXPECT_EQ(a.partner(s, 1, 0), 1);
    EXPECT_EQ(a.partner(s, 2, 0), kInvalidIndex);
    // A result with x = 0 and y != 0 is absent: neither paired nor false.
    Sequence z(1, 1, 1);
    z.gt(0, 0, 1, 1);
    z.res(0, 0, 0, 1);
    const Audit b = run(z, 5.0);
    EXPECT_EQ(b.r.misses, 1.0);
    EXPECT_EQ(b.r.falsePositives, 0.0);
    // td = 0.5 and the closest pair 0.6 apart: a miss and a false positive.
    Sequence w(1, 1, 1);
    w.gt(0, 0, 1, 1);
    w.res(0, 0, 1.6, 1);
    const Audit c = run(w, 0.5);
    EXPECT_EQ(c.r.misses, 1.0);
    EXPECT_EQ(c.r.falsePositives, 1.0);
    EXPECT_EQ(c.fpIds[0], 1.0);
}

TEST(AuditTracks, ThresholdAboveAThousandUnitsIsNotCapped) {
    // td = 1500 (millimetres): a first meeting 1200 apart is paired.
    Sequence s(1, 1, 2);
    s.gt(0, 0, 1000, 0.5);
    s.res(0, 0, 2200, 0.5);
    s.gt(0, 1, 1000, 0.5);
    s.res(0, 1, 2200, 0.5);
    const Audit a = run(s, 1500.0);
    EXPECT_EQ(a.partner(s, 0, 0), 0);
    EXPECT_EQ(a.r.misses, 0.0);
    EXPECT_DOUBLE_EQ(a.r.MOTP, 1.0 - 1200.0 / 1500.0);
}

TEST(AuditTracks, PairsExactlyAtTheThresholdAllGetMade) {
    // Two pairs, each exactly td apart: both are made in the same frame.
    Sequence s(2, 2, 1);
    s.gt(0, 0, 10, 10);
    s.res(0, 0, 13, 10);
    s.gt(1, 0, 50, 10);
    s.res(1, 0, 53, 10);
    const Audit a = run(s, 3.0);
    EXPECT_EQ(a.r.misses, 0.0);
    EXPECT_EQ(a.r.falsePositives, 0.0);
}

TEST(AuditTracks, IdentitySwitchRules) {
    // {partner of gt 0 in frames 0..3 (-1 none, -2 gt absent), switches}
    struct Case {
        int partner[4];
        double switches;
    };
    const Case cases[] = {
        {{0, 0, 1, 1}, 1},    // a change in frame 2 counts
        {{0, 1, 1, 1}, 0},    // a change in frame 1 never counts
        {{0, 0, -2, 1}, 0},   // absent in the frame before: no switch
        {{0, -1, -1, 1}, 1},  // present but unpaired in between: compared with 0
        {{0, -1, -1, 0}, 0},  // paired with the same result again
    };
    for (const Case& c : cases) {
        Sequence s(1, 2, 4);
        for (std::size_t t = 0; t < 4; ++t) {
            const int p = c.partner[t];
            if (p != -2) s.gt(0, t, 10, 10);
            // The partner sits on the target; the other result stays far away.
            for (std::size_t j = 0; j < 2; ++j)
                s.res(j, t, static_cast<int>(j) == p ? 10.0 : 100.0 + static_cast<double>(j), 10);
        }
        const Audit a = run(s, 1.0);
        for (std::size_t t = 0; t < 4; ++t)
            EXPECT_EQ(a.partner(s, 0, t), c.partner[t] < 0 ? -1 : c.partner[t]);
        EXPECT_EQ(a.r.mismatches, c.switches) << c.partner[0] << c.partner[1] << c.partner[2]
                                              << c.partner[3];
        // MOTAL takes log10(IDSW + 1) in place of IDSW.
        double G = 0.0;
        for (int p : c.partner) G += p != -2;
        EXPECT_TRUE(sameBits(a.r.MOTAL, 1.0 - (a.r.misses + a.r.falsePositives +
                                               std::log10(c.switches + 1.0)) / G));
    }
}

TEST(AuditTracks, AggregatesAndClasses) {
    // A perfect result.
    Sequence s(2, 2, 3);
    for (std::size_t t = 0; t < 3; ++t) {
        s.gt(0, t, 1.0 + static_cast<double>(t), 2);
        s.res(0, t, 1.0 + static_cast<double>(t), 2);
    }
    s.gt(1, 1, 7, 7);
    s.res(1, 1, 7, 7);
    const Audit a = run(s, 1.0);
    for (int k : {1, 2, 15, 16, 19}) EXPECT_EQ(a.scalar(k), 1.0) << k;
    for (int k : {3, 4, 5, 6, 7, 8, 9, 17, 18}) EXPECT_EQ(a.scalar(k), 0.0) << k;
    EXPECT_EQ(a.r.mostlyTracked, 2.0);
    // An empty result.
    Sequence e = s;
    std::fill(e.Xres.begin(), e.Xres.end(), 0.0);
    const Audit b = run(e, 1.0);
    EXPECT_EQ(b.r.misses, 4.0);
    EXPECT_EQ(b.r.MOTA, 0.0);
    EXPECT_EQ(b.r.recall, 0.0);
    EXPECT_TRUE(std::isnan(b.r.precision) && std::isnan(b.r.MOTP));
    EXPECT_EQ(b.r.mostlyLost, 2.0);
    // No frames: NaN rates, zero counts; Fg from the ground truth.
    Sequence n(2, 1, 0);
    n.Fg = 4;
    n.Xgt.assign(8, 1.0);
    n.Ygt.assign(8, 1.0);
    const Audit c = run(n, 1.0);
    for (int k : {1, 2, 3, 4, 5, 15, 16, 19}) EXPECT_TRUE(std::isnan(c.scalar(k))) << k;
    for (int k : {6, 7, 8, 9, 12, 13, 14, 17}) EXPECT_EQ(c.scalar(k), 0.0) << k;
    // Tracked ratios 0.8, 1, 0.2 and 0 over five present frames.
    Sequence r(4, 4, 5);
    const int paired[] = {4, 5, 1, 0};
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t t = 0; t < 5; ++t) {
            const double x = 10.0 * static_cast<double>(i + 1);
            r.gt(i, t, x, 0.5);
            if (static_cast<int>(t) < paired[i]) r.res(i, t, x, 0.5);
        }
    const Audit d = run(r, 1.0);
    EXPECT_EQ(d.r.mostlyTracked, 1.0);
    EXPECT_EQ(d.r.partiallyTracked, 2.0);
    EXPECT_EQ(d.r.mostlyLost, 1.0);
}

TEST(AuditTracks, LongSequencesBeyondSixteenBits) {
    // 40,000 frames: one target tracked throughout, then swapped to another
    // result for the last frames.
    const std::size_t F = 40000;
    Sequence s(1, 2, F);
    for (std::size_t t = 0; t < F; ++t) {
        s.gt(0, t, 5, 5);
        s.res(t < F - 10 ? 0 : 1, t, 5, 5);
    }
    const Audit a = run(s, 1.0);
    EXPECT_EQ(a.r.misses, 0.0);
    EXPECT_EQ(a.r.mismatches, 1.0);
    EXPECT_EQ(a.partner(s, 0, F - 1), 1);
    EXPECT_EQ(a.r.falseAlarmsPerFrame, 0.0);
    EXPECT_EQ(a.r.mostlyTracked, 1.0);
}

// Random scenes built to hit the corners: coordinates on a coarse grid (so
// distances tie, also exactly at td), NaN coordinates, x = 0 with y != 0,
// targets that vanish and return, results that swap.
Sequence randomSequence(std::mt19937& rng) {
    const std::size_t Ng = rng() % 7, Nr = rng() % 7, F = rng() % 12;
    Sequence s(Ng, Nr, F);
    s.Fg = F + rng() % 2;
    s.Xgt.resize(Ng * s.Fg);
    s.Ygt.resize(Ng * s.Fg);
    const auto coord = [&] {
        if (rng() % 20 == 0) return kNaN;
        return static_cast<double>(rng() % 5);  // 0 is absent
    };
    for (double& v : s.Xgt) v = coord();
    for (double& v : s.Ygt) v = coord();
    for (double& v : s.Xres) v = coord();
    for (double& v : s.Yres) v = coord();
    return s;
}

TEST(AuditTracks, FastWalkGivesTheOraclesResultsExactly) {
    std::mt19937 rng(17);
    const double tds[] = {1.0, 2.0, 1.4142135623730951, 0.0, -1.0, kNaN, 3.0, 1e9};
    for (int trial = 0; trial < 3000; ++trial) {
        const Sequence s = randomSequence(rng);
        const double td = tds[static_cast<std::size_t>(trial) % 8];
        const Audit fast = run(s, td), oracle = run(s, td, true);
        for (int k = 1; k <= 19; ++k) {
            if (k == 10 || k == 11) continue;
            ASSERT_TRUE(sameBits(fast.scalar(k), oracle.scalar(k)))
                << "trial " << trial << " result " << k << ": " << fast.scalar(k) << " vs "
                << oracle.scalar(k);
        }
        ASSERT_EQ(fast.corr, oracle.corr) << "trial " << trial;
        ASSERT_EQ(fast.fpIds, oracle.fpIds) << "trial " << trial;
        ASSERT_TRUE(sameBits(fast.dist, oracle.dist)) << "trial " << trial;
    }
}

}  // namespace
