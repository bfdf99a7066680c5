#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "audit_oracle.hpp"
#include "bits.hpp"
#include "index_lists.hpp"
#include "mttk/audit.hpp"
#include "track_scenes.hpp"

namespace {

namespace ref = mttk::testing;
using ref::Index;
using ref::kInvalidIndex;
using R = mttk::AuditResult;
using ref::Compressed;
using ref::fullMatrix;
using ref::randomSequence;
using ref::Sequence;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// ---------------------------------------------------------------------------
// The index-list routines of the oracle walk.

TEST(IndexLists, PositionsInPlaceAndWithKeys) {
    const Index column[] = {-1, -1, -1};
    Index out[3], count = 99;
    ref::positionsNotEqual(3, column, kInvalidIndex, out, count);
    EXPECT_EQ(count, 0);
    Index flags[] = {0, 1, 1, 0, 1};
    ref::positionsNotEqual(5, flags, 0, flags, count);  // in place
    ASSERT_EQ(count, 3);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 2);
    EXPECT_EQ(flags[2], 4);
}

TEST(IndexLists, PresenceCountsNaNAndNotNegativeZero) {
    const double x[] = {kNaN, -0.0, 0.0, 3.0};
    Index out[4], count = 0;
    ref::presentPositions(4, x, out, count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 3);
    EXPECT_EQ(ref::countPresent(4, x), 2);
    // A present position whose partner is anything but -1 is left out.
    const Index m[] = {-1, -1, 0, 5};
    ref::presentWithoutPartner(4, x, m, out, count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(out[0], 0);
}

TEST(IndexLists, SetOperationsKeepRepetitions) {
    const Index a[] = {3, 1, 3}, b1[] = {1}, b2[] = {3, 3};
    Index out[3], count = 0;
    ref::elementsNotIn(a, 3, b1, 1, out, count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 3);
    ref::elementsAlsoIn(a, 3, b2, 2, out, count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 3);
    // -1 entries of the list are ignored.
    const double x[] = {5, 0, 7, 2};
    const Index list[] = {2, -1};
    unsigned char flags[4];
    ref::presentPositionsNotListed(4, x, list, 2, out, count, flags);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 3);
    const Index s[] = {-1, 2};
    EXPECT_EQ(ref::sumInOrder(s, 2), 1.0);
}

// ---------------------------------------------------------------------------
// The evaluation.

// The results, with their matrices held here (full unless compressed).
struct Audit {
    R r{};
    std::vector<double> corr, fpIds, dist;
    Index partner(const Sequence& s, std::size_t i, std::size_t t) const {
        return static_cast<Index>(corr[i + t * s.Ng]) - 1;
    }
};

void holdFull(Audit& a, const Sequence& s) {
    a.corr.assign(s.Ng * s.F, 0.0);
    a.dist.assign(s.Ng * s.F, 0.0);
    a.fpIds.assign(s.Nr * s.F, 0.0);
    a.r.correspondences.full = a.corr.data();
    a.r.matchDistances.full = a.dist.data();
    a.r.falsePositiveIds.full = a.fpIds.data();
}

mttk::AuditInput fullInput(const Sequence& s, double td) {
    mttk::AuditInput in;
    in.gt = ref::gtView(s);
    in.res = ref::resView(s);
    in.td = td;
    return in;
}

Audit run(const Sequence& s, double td, bool oracle = false) {
    Audit a;
    holdFull(a, s);
    if (oracle)
        ref::auditTracksOracle(fullInput(s, td), a.r);
    else
        EXPECT_EQ(mttk::auditTracks(fullInput(s, td), a.r), mttk::Status::kOk);
    return a;
}

TEST(AuditTracks, NoTargetsWithAnEmptyCompressedY) {
    // No ground-truth targets over three frames, their y a 0-by-0
    // compressed matrix (it has all the elements x has: none).
    Sequence s(0, 1, 3);
    s.res(0, 1, 4, 4);
    const std::vector<std::size_t> start{0};
    mttk::TrackMatrix y;
    y.colStart = start.data();
    mttk::AuditInput in = fullInput(s, 1.0);
    in.gt.y = y;
    mttk::AuditResult r{};
    ASSERT_EQ(mttk::auditTracks(in, r), mttk::Status::kOk);
    EXPECT_EQ(r.falsePositives, 1.0);
    EXPECT_EQ(r.MOTA, -kInf);  // 1 - 1/0
}

// A compressed per-frame result, unpacked to full.
struct CompressedResult {
    std::vector<double> values;
    std::vector<std::size_t> rowIndex, colStart;
    void attach(mttk::FrameMatrix& m, std::size_t capacity, std::size_t cols) {
        values.assign(capacity, 0.0);
        rowIndex.assign(capacity, 0);
        colStart.assign(cols + 1, 99);
        m.values = values.data();
        m.rowIndex = rowIndex.data();
        m.colStart = colStart.data();
        m.capacity = capacity;
    }
    std::vector<double> full(std::size_t rows, std::size_t cols) const {
        std::vector<double> f(rows * cols, 0.0);
        EXPECT_EQ(colStart[0], 0u);
        for (std::size_t t = 0; t < cols; ++t)
            for (std::size_t k = colStart[t]; k < colStart[t + 1]; ++k) {
                EXPECT_NE(values[k], 0.0);
                if (k > colStart[t]) {
                    EXPECT_LT(rowIndex[k - 1], rowIndex[k]);
                }
                f[rowIndex[k] + t * rows] = values[k];
            }
        return f;
    }
};

const std::vector<double R::*>& scalarResults() {
    static const std::vector<double R::*> all = {&R::MOTA,
                                                 &R::MOTP,
                                                 &R::missRate,
                                                 &R::falsePositiveRate,
                                                 &R::mismatchRate,
                                                 &R::mismatchesPerTargetFrame,
                                                 &R::misses,
                                                 &R::falsePositives,
                                                 &R::mismatches,
                                                 &R::mostlyTracked,
                                                 &R::partiallyTracked,
                                                 &R::mostlyLost,
                                                 &R::recall,
                                                 &R::precision,
                                                 &R::falseAlarmsPerFrame,
                                                 &R::MOTAL};
    return all;
}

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
        EXPECT_EQ(a.r.mismatches, c.switches)
            << c.partner[0] << c.partner[1] << c.partner[2] << c.partner[3];
        // MOTAL takes log10(IDSW + 1) in place of IDSW.
        double G = 0.0;
        for (int p : c.partner) G += p != -2;
        EXPECT_TRUE(ref::sameBits(
            a.r.MOTAL, 1.0 - (a.r.misses + a.r.falsePositives + std::log10(c.switches + 1.0)) / G));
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
    for (double R::*f : {&R::MOTA, &R::MOTP, &R::recall, &R::precision, &R::MOTAL})
        EXPECT_EQ(a.r.*f, 1.0);
    for (double R::*f :
         {&R::missRate, &R::falsePositiveRate, &R::mismatchRate, &R::mismatchesPerTargetFrame,
          &R::misses, &R::falsePositives, &R::mismatches, &R::falseAlarmsPerFrame})
        EXPECT_EQ(a.r.*f, 0.0);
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
    for (double R::*f : {&R::MOTA, &R::MOTP, &R::missRate, &R::falsePositiveRate, &R::mismatchRate,
                         &R::recall, &R::precision, &R::MOTAL})
        EXPECT_TRUE(std::isnan(c.r.*f));
    for (double R::*f :
         {&R::mismatchesPerTargetFrame, &R::misses, &R::falsePositives, &R::mismatches,
          &R::mostlyTracked, &R::partiallyTracked, &R::mostlyLost, &R::falseAlarmsPerFrame})
        EXPECT_EQ(c.r.*f, 0.0);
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

TEST(AuditTracks, MatricesAreWrittenOnlyWhereAskedFor) {
    Sequence s(2, 2, 2);
    s.gt(0, 0, 1, 1);
    s.res(1, 0, 1, 1.5);
    s.res(0, 1, 9, 9);
    Audit all = run(s, 1.0);
    Audit none;
    ASSERT_EQ(mttk::auditTracks(fullInput(s, 1.0), none.r), mttk::Status::kOk);
    for (double R::*f : scalarResults()) EXPECT_TRUE(ref::sameBits(none.r.*f, all.r.*f));
    // Only the false positives.
    Audit some;
    some.fpIds.assign(s.Nr * s.F, 0.0);
    some.r.falsePositiveIds.full = some.fpIds.data();
    ASSERT_EQ(mttk::auditTracks(fullInput(s, 1.0), some.r), mttk::Status::kOk);
    EXPECT_EQ(some.fpIds, all.fpIds);
    EXPECT_EQ(all.fpIds, (std::vector<double>{0, 0, 1, 0}));
}

void expectSameAsOracle(const Sequence& s, double td, const std::string& where) {
    const Audit fast = run(s, td), oracle = run(s, td, true);
    for (double R::*f : scalarResults())
        ASSERT_TRUE(ref::sameBits(fast.r.*f, oracle.r.*f))
            << where << ": " << fast.r.*f << " vs " << oracle.r.*f;
    ASSERT_EQ(fast.corr, oracle.corr) << where;
    ASSERT_EQ(fast.fpIds, oracle.fpIds) << where;
    ASSERT_TRUE(ref::sameBits(fast.dist, oracle.dist)) << where;
}

TEST(AuditTracks, FastWalkGivesTheOraclesResultsExactly) {
    std::mt19937 rng(17);
    const double tds[] = {1.0, 2.0, 1.4142135623730951, 0.0, -1.0, kNaN, 3.0, 1e9, kInf};
    for (int trial = 0; trial < 3000; ++trial) {
        const Sequence s = randomSequence(rng, 6, 5.0);
        expectSameAsOracle(s, tds[static_cast<std::size_t>(trial) % 9],
                           "trial " + std::to_string(trial));
    }
}

TEST(AuditTracks, CrowdedFramesGiveTheOraclesResultsExactly) {
    std::mt19937 rng(23);
    const double tds[] = {1.0, 2.0, 1.5, 0.0, kInf, 1e-200, 1e200, 4.0};
    for (int trial = 0; trial < 120; ++trial) {
        const double spread = trial % 3 == 0 ? 4.0 : 40.0;
        const Sequence s = randomSequence(rng, 90, spread);
        expectSameAsOracle(s, tds[static_cast<std::size_t>(trial) % 8],
                           "trial " + std::to_string(trial));
    }
}

TEST(AuditTracks, TargetsSharingANearestPartnerGiveTheOraclesResults) {
    // Crowds of ground truth at a few points with the results on a line
    // through them, some at equal distances: most targets have the same
    // nearest partner, and each pair made changes the nearest of the rest.
    std::mt19937 rng(29);
    const double tds[] = {2.0, kInf, 0.75, 1e200};
    for (int trial = 0; trial < 24; ++trial) {
        const std::size_t Ng = 60 + rng() % 80, Nr = 60 + rng() % 80;
        Sequence s(Ng, Nr, 2);
        const double step = trial % 2 ? 1.0 / 64.0 : 0.01;
        for (std::size_t k = 0; k < s.Xgt.size(); ++k) {
            s.Xgt[k] = 10.0 + static_cast<double>(rng() % 3);
            s.Ygt[k] = 0.0;
        }
        for (std::size_t k = 0; k < s.Xres.size(); ++k) {
            s.Xres[k] = 10.0 + static_cast<double>(rng() % 120) * step;
            s.Yres[k] = rng() % 5 == 0 ? kNaN : 0.0;
        }
        expectSameAsOracle(s, tds[static_cast<std::size_t>(trial) % 4],
                           "trial " + std::to_string(trial));
    }
}

TEST(AuditTracks, CompressedTracksGiveTheFullResultsExactly) {
    // Any mix of full and compressed tracks, some compressed ones with
    // stored zeros, y of another shape (one long column): the same results
    // as full tracks, with compressed matrices that unpack to the full ones.
    std::mt19937 rng(5);
    for (int trial = 0; trial < 1500; ++trial) {
        const Sequence s = randomSequence(rng, trial % 10 == 0 ? 60 : 6, 6.0);
        const double td = trial % 7 == 0 ? 0.0 : 1.0 + static_cast<double>(trial % 3);
        const Audit full = run(s, td);
        const auto mix = static_cast<unsigned>(rng());
        const auto pick = [&](const std::vector<double>& v, std::size_t rows, std::size_t cols,
                              unsigned bit, std::vector<Compressed>& keep) {
            if ((mix >> bit & 1u) == 0) return fullMatrix(v, rows, cols);
            const bool column = (mix >> (bit + 8) & 1u) != 0 && bit % 2 == 1;  // y only
            keep.emplace_back(v, column ? rows * cols : rows, column ? 1 : cols, &rng);
            return keep.back().matrix;
        };
        std::vector<Compressed> keep;
        keep.reserve(4);
        mttk::AuditInput in;
        in.gt = {pick(s.Xgt, s.Ng, s.Fg, 0, keep), pick(s.Ygt, s.Ng, s.Fg, 1, keep)};
        in.res = {pick(s.Xres, s.Nr, s.F, 2, keep), pick(s.Yres, s.Nr, s.F, 3, keep)};
        in.td = td;
        Audit sparse;
        CompressedResult corr, fpIds, dist;
        corr.attach(sparse.r.correspondences, in.gt.presences(s.F), s.F);
        dist.attach(sparse.r.matchDistances, in.gt.presences(s.F), s.F);
        fpIds.attach(sparse.r.falsePositiveIds, in.res.presences(s.F), s.F);
        ASSERT_EQ(mttk::auditTracks(in, sparse.r), mttk::Status::kOk);
        for (double R::*f : scalarResults())
            ASSERT_TRUE(ref::sameBits(sparse.r.*f, full.r.*f)) << "trial " << trial;
        ASSERT_EQ(corr.full(s.Ng, s.F), full.corr) << "trial " << trial;
        ASSERT_EQ(fpIds.full(s.Nr, s.F), full.fpIds) << "trial " << trial;
        ASSERT_TRUE(ref::sameBits(dist.full(s.Ng, s.F), full.dist)) << "trial " << trial;
    }
}

TEST(AuditTracks, TallSparseTracksGiveTheResultsOfTheirRows) {
    // The rows of a scene spread over compressed matrices of thousands of
    // rows, far more than the presences: the targets are numbered apart
    // from their rows, and every result must be the scene's, row for row.
    constexpr std::size_t kSpacing = 1000;
    std::mt19937 rng(31);
    for (int trial = 0; trial < 400; ++trial) {
        const Sequence s = randomSequence(rng, trial % 10 == 0 ? 60 : 6, 6.0);
        const double td = 1.0 + static_cast<double>(trial % 3);
        const Audit full = run(s, td);
        const ref::Compressed xg(s.Xgt, s.Ng, s.Fg, nullptr, kSpacing),
            yg(s.Ygt, s.Ng, s.Fg, nullptr, kSpacing), xr(s.Xres, s.Nr, s.F, nullptr, kSpacing),
            yr(s.Yres, s.Nr, s.F, nullptr, kSpacing);
        const mttk::AuditInput in{{xg.matrix, yg.matrix}, {xr.matrix, yr.matrix}, td};
        Audit tall;
        CompressedResult corr;
        corr.attach(tall.r.correspondences, in.gt.presences(s.F), s.F);
        ASSERT_EQ(mttk::auditTracks(in, tall.r), mttk::Status::kOk);
        for (double R::*f : scalarResults()) {
            if (f == &R::mismatchesPerTargetFrame) continue;  // divides by the rows
            ASSERT_TRUE(ref::sameBits(tall.r.*f, full.r.*f)) << "trial " << trial;
        }
        const std::vector<double> c = corr.full(xg.matrix.rows, s.F);
        for (std::size_t t = 0; t < s.F; ++t)
            for (std::size_t i = 0; i < s.Ng; ++i) {
                const double j = full.corr[i + t * s.Ng];
                ASSERT_EQ(c[i * kSpacing + 1 + t * xg.matrix.rows],
                          j == 0.0 ? 0.0 : (j - 1.0) * kSpacing + 2.0)
                    << "trial " << trial;
            }
    }
}

}  // namespace
