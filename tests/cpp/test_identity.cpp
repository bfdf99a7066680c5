#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "assign_oracle.hpp"
#include "bits.hpp"
#include "mttk/assign.hpp"
#include "mttk/identity.hpp"
#include "track_scenes.hpp"

namespace {

namespace ref = mttk::testing;
using ref::Sequence;
const double kInf = std::numeric_limits<double>::infinity();

// m(i, j), Ng-by-Nr column-major, straight from the definition: the frames
// 0 .. F-1 in which both are present and their distance is at most td.
std::vector<double> frameCounts(const Sequence& s, double td) {
    std::vector<double> m(s.Ng * s.Nr, 0.0);
    for (std::size_t t = 0; t < s.F; ++t)
        for (std::size_t i = 0; i < s.Ng; ++i)
            for (std::size_t j = 0; j < s.Nr; ++j) {
                const std::size_t g = i + t * s.Ng, r = j + t * s.Nr;
                if (s.Xgt[g] == 0.0 || s.Xres[r] == 0.0) continue;
                const double dx = s.Xgt[g] - s.Xres[r], dy = s.Ygt[g] - s.Yres[r];
                if (std::isfinite(dx) && std::isfinite(dy) && std::hypot(dx, dy) <= td)
                    m[i + j * s.Ng] += 1.0;
            }
    return m;
}

// The pairs with m > 0 as a cost -m for the assignment solvers.
struct Graph {
    std::vector<std::size_t> colStart{0}, rowIndex;
    std::vector<double> cost;
    mttk::SparseCost c{};
    Graph(const std::vector<double>& m, std::size_t Ng, std::size_t Nr) {
        for (std::size_t j = 0; j < Nr; ++j) {
            for (std::size_t i = 0; i < Ng; ++i)
                if (m[i + j * Ng] > 0.0) {
                    rowIndex.push_back(i);
                    cost.push_back(-m[i + j * Ng]);
                }
            colStart.push_back(rowIndex.size());
        }
        c = {Ng, Nr, colStart.data(), rowIndex.data(), cost.data()};
    }
};

struct Identity {
    mttk::IdentityResult r{};
    std::vector<double> match;
};

Identity run(const mttk::IdentityInput& in) {
    Identity id;
    id.match.assign(in.gt.targets(), -1.0);
    id.r.match = id.match.data();
    EXPECT_EQ(mttk::identityAudit(in, id.r), mttk::Status::kOk);
    return id;
}

Identity run(const Sequence& s, double td) { return run({ref::gtView(s), ref::resView(s), td}); }

double presences(const std::vector<double>& x, std::size_t rows, std::size_t frames) {
    double n = 0.0;
    for (std::size_t k = 0; k < rows * frames; ++k) n += x[k] != 0.0;
    return n;
}

// The assignment in match is one-to-one, uses only pairs with m > 0, and
// adds up to IDTP; the other results follow from IDTP by their formulas.
void expectConsistent(const Identity& id, const Sequence& s, const std::vector<double>& m,
                      const std::string& where) {
    std::vector<int> used(s.Nr, 0);
    double sum = 0.0;
    for (std::size_t i = 0; i < s.Ng; ++i) {
        const double j = id.match[i];
        ASSERT_TRUE(j == std::floor(j) && j >= 0.0 && j <= static_cast<double>(s.Nr)) << where;
        if (j == 0.0) continue;
        const auto jj = static_cast<std::size_t>(j) - 1;
        ASSERT_EQ(used[jj]++, 0) << where << ": result " << j << " assigned twice";
        ASSERT_GT(m[i + jj * s.Ng], 0.0) << where;
        sum += m[i + jj * s.Ng];
    }
    const mttk::IdentityResult& r = id.r;
    EXPECT_EQ(sum, r.IDTP) << where;
    EXPECT_EQ(r.IDFN, presences(s.Xgt, s.Ng, s.F) - r.IDTP) << where;
    EXPECT_EQ(r.IDFP, presences(s.Xres, s.Nr, s.F) - r.IDTP) << where;
    EXPECT_TRUE(ref::sameBits(r.IDP, r.IDTP / (r.IDTP + r.IDFP))) << where;
    EXPECT_TRUE(ref::sameBits(r.IDR, r.IDTP / (r.IDTP + r.IDFN))) << where;
    EXPECT_TRUE(ref::sameBits(r.IDF1, 2.0 * r.IDTP / (2.0 * r.IDTP + r.IDFP + r.IDFN))) << where;
}

// The six scalar results of a and b, bit for bit.
void expectSameScalars(const Identity& a, const Identity& b, const std::string& where) {
    using R = mttk::IdentityResult;
    for (double R::*f : {&R::IDF1, &R::IDP, &R::IDR, &R::IDTP, &R::IDFN, &R::IDFP})
        EXPECT_TRUE(ref::sameBits(a.r.*f, b.r.*f)) << where;
}

TEST(IdentityAudit, TheBestAssignmentOverWholeTracks) {
    // Result 0 follows gt 0 for 3 frames and gt 1 for 1; result 1 follows
    // gt 1 for 2 frames: gt 0 - result 0 and gt 1 - result 1, 3 + 2.
    Sequence s(2, 2, 4);
    for (std::size_t t = 0; t < 4; ++t) {
        s.gt(0, t, 10, 10);
        s.gt(1, t, 20, 20);
    }
    for (std::size_t t = 0; t < 3; ++t) s.res(0, t, 10, 10.5);
    s.res(0, 3, 20, 20);
    for (std::size_t t = 0; t < 2; ++t) s.res(1, t, 20.5, 20);
    const Identity a = run(s, 1.0);
    EXPECT_EQ(a.r.IDTP, 5.0);
    EXPECT_EQ(a.match, (std::vector<double>{1, 2}));
    EXPECT_EQ(a.r.IDFN, 3.0);  // 8 presences
    EXPECT_EQ(a.r.IDFP, 1.0);  // 6 presences

    // m = [3 2; 2 0] (rows gt, columns results): taking the largest count
    // first gives 3; crossing over gives 2 + 2.
    Sequence w(2, 2, 5);
    for (std::size_t t = 0; t < 5; ++t) {
        w.gt(0, t, 10, 10);
        w.gt(1, t, 50, 10);
        if (t < 3) {
            w.res(0, t, 10, 10);
        } else {
            w.res(0, t, 50, 10);
            w.res(1, t, 10, 10);
        }
    }
    const Identity b = run(w, 1.0);
    EXPECT_EQ(b.r.IDTP, 4.0);
    EXPECT_EQ(b.match, (std::vector<double>{2, 1}));
}

TEST(IdentityAudit, ThresholdsAndEmptyScenes) {
    // {td, IDTP}: a pair 1 apart, another exactly 5 apart (3-4-5), one at
    // 1e308 and -1e308 (finite coordinates, a difference that overflows).
    struct Case {
        double td, IDTP;
    };
    const Case cases[] = {{0.0, 0}, {0.999, 0}, {1.0, 1}, {5.0, 2}, {1e300, 2}, {kInf, 3}};
    Sequence s(3, 3, 1);
    s.gt(0, 0, 1, 1);
    s.res(0, 0, 2, 1);
    s.gt(1, 0, 10, 10);
    s.res(1, 0, 13, 14);
    s.gt(2, 0, 1e308, 5);
    s.res(2, 0, -1e308, 5);
    for (const Case& c : cases) {
        const Identity a = run(s, c.td);
        EXPECT_EQ(a.r.IDTP, c.IDTP) << c.td;
    }
    // Identical positions with td = 0 are paired.
    Sequence z(1, 1, 1);
    z.gt(0, 0, 3, 4);
    z.res(0, 0, 3, 4);
    EXPECT_EQ(run(z, 0.0).r.IDTP, 1.0);
    // No presences at all: 0/0 everywhere. Only results: IDP 0, IDR NaN.
    Sequence e(2, 2, 3);
    const Identity n = run(e, 1.0);
    EXPECT_TRUE(std::isnan(n.r.IDF1) && std::isnan(n.r.IDP) && std::isnan(n.r.IDR));
    EXPECT_EQ(n.match, (std::vector<double>{0, 0}));
    e.res(1, 2, 5, 5);
    const Identity o = run(e, 1.0);
    EXPECT_EQ(o.r.IDP, 0.0);
    EXPECT_TRUE(std::isnan(o.r.IDR));
    EXPECT_EQ(o.r.IDF1, 0.0);
    // Frames of the ground truth beyond the result's do not count.
    Sequence f(1, 1, 1);
    f.Fg = 2;
    f.Xgt = {1, 1};
    f.Ygt = {1, 1};
    f.res(0, 0, 1, 1);
    EXPECT_EQ(run(f, 1.0).r.IDFN, 0.0);
}

TEST(IdentityAudit, MatchesExhaustiveSearchOnSmallScenes) {
    // Coordinates on a coarse grid, so that many pairs tie and several
    // assignments are optimal; NaN and infinite coordinates; td 0 and Inf.
    std::mt19937 rng(41);
    const double tds[] = {1.0, 2.0, 0.0, kInf, 1.5};
    for (int trial = 0; trial < 2000; ++trial) {
        const Sequence s = ref::randomSequence(rng, 5, 4.0);
        const double td = tds[static_cast<std::size_t>(trial) % 5];
        const std::vector<double> m = frameCounts(s, td);
        const Graph g(m, s.Ng, s.Nr);
        const double best = -ref::assignOracle(g.c, 0.0);
        const Identity id = run(s, td);
        const std::string where = "trial " + std::to_string(trial);
        ASSERT_EQ(id.r.IDTP, best) << where;
        expectConsistent(id, s, m, where);
    }
}

TEST(IdentityAudit, CrowdedFramesCountThePairsOfTheDefinition) {
    // Up to 90 targets a frame: the pairs come through the grid. The best
    // total over the plainly counted m is the solver's on that m.
    std::mt19937 rng(43);
    const double tds[] = {1.0, 2.0, 0.0, 1.5, 1e200};
    for (int trial = 0; trial < 60; ++trial) {
        const Sequence s = ref::randomSequence(rng, 90, trial % 2 ? 40.0 : 6.0);
        const double td = tds[static_cast<std::size_t>(trial) % 5];
        const std::vector<double> m = frameCounts(s, td);
        const Graph g(m, s.Ng, s.Nr);
        std::vector<std::size_t> rowToCol(s.Ng + 1), colToRow(s.Nr + 1);
        double total = 0.0;
        ASSERT_EQ(mttk::assignSparse(g.c, 0.0, rowToCol.data(), colToRow.data(), total),
                  mttk::Status::kOk);
        const Identity id = run(s, td);
        const std::string where = "trial " + std::to_string(trial);
        ASSERT_EQ(id.r.IDTP, -total) << where;
        expectConsistent(id, s, m, where);
    }
}

TEST(IdentityAudit, ManyPairsGiveTheAssignmentOfTheDefinition) {
    // Pairs by the hundred thousand: one frame where every pair is within
    // td; many frames whose pairs pile up across frames before they are
    // counted together; tall and wide scenes. Coordinates on a coarse grid
    // (many tied counts), a few targets absent. The solver on the plainly
    // counted m gives the same total and the same assignment, pair for pair.
    struct Case {
        std::size_t Ng, Nr, F;
        double spread, td;
    };
    const Case cases[] = {{700, 700, 1, 4.0, 10.0}, {120, 130, 40, 8.0, 3.0},
                          {40, 40, 60, 30.0, kInf}, {1500, 30, 6, 5.0, 2.0},
                          {30, 1500, 6, 5.0, 2.0},  {400, 400, 3, 20.0, 6.0}};
    std::mt19937 rng(53);
    for (const Case& c : cases) {
        Sequence s(c.Ng, c.Nr, c.F);
        const auto coord = [&] {
            return 1.0 + std::floor(static_cast<double>(rng() % 1000) / 1000.0 * c.spread);
        };
        for (std::size_t t = 0; t < c.F; ++t) {
            for (std::size_t i = 0; i < c.Ng; ++i)
                if (rng() % 20 != 0) s.gt(i, t, coord(), coord());
            for (std::size_t j = 0; j < c.Nr; ++j)
                if (rng() % 20 != 0) s.res(j, t, coord(), coord());
        }
        const std::vector<double> m = frameCounts(s, c.td);
        const Graph g(m, s.Ng, s.Nr);
        std::vector<std::size_t> rowToCol(s.Ng), colToRow(s.Nr);
        double total = 0.0;
        ASSERT_EQ(mttk::assignSparse(g.c, 0.0, rowToCol.data(), colToRow.data(), total),
                  mttk::Status::kOk);
        const Identity id = run(s, c.td);
        const std::string where = std::to_string(c.Ng) + " by " + std::to_string(c.Nr) + " over " +
                                  std::to_string(c.F) + " frames";
        ASSERT_EQ(id.r.IDTP, -total) << where;
        for (std::size_t i = 0; i < s.Ng; ++i)
            ASSERT_EQ(id.match[i],
                      rowToCol[i] == mttk::kUnassigned ? 0.0 : static_cast<double>(rowToCol[i] + 1))
                << where << ", ground truth " << i;
        expectConsistent(id, s, m, where);
    }
}

TEST(IdentityAudit, CompressedTracksGiveTheFullResults) {
    std::mt19937 rng(47);
    for (int trial = 0; trial < 800; ++trial) {
        const Sequence s = ref::randomSequence(rng, trial % 10 == 0 ? 60 : 6, 6.0);
        const double td = 1.0 + static_cast<double>(trial % 3);
        const auto mix = static_cast<unsigned>(rng());
        std::vector<ref::Compressed> keep;
        keep.reserve(4);
        const auto pick = [&](const std::vector<double>& v, std::size_t rows, std::size_t cols,
                              unsigned bit) {
            if ((mix >> bit & 1u) == 0) return ref::fullMatrix(v, rows, cols);
            keep.emplace_back(v, rows, cols, &rng);
            return keep.back().matrix;
        };
        const mttk::IdentityInput in{{pick(s.Xgt, s.Ng, s.Fg, 0), pick(s.Ygt, s.Ng, s.Fg, 1)},
                                     {pick(s.Xres, s.Nr, s.F, 2), pick(s.Yres, s.Nr, s.F, 3)},
                                     td};
        const Identity sparse = run(in), full = run(s, td);
        const std::string where = "trial " + std::to_string(trial);
        expectSameScalars(sparse, full, where);
        expectConsistent(sparse, s, frameCounts(s, td), where);
    }
}

TEST(IdentityAudit, TallSparseTracksGiveTheResultsOfTheirRows) {
    // As CompressedTracksGiveTheFullResults, with the rows spread over
    // matrices of thousands of rows: match must name the spread rows.
    constexpr std::size_t kSpacing = 1000;
    std::mt19937 rng(53);
    for (int trial = 0; trial < 400; ++trial) {
        const Sequence s = ref::randomSequence(rng, trial % 10 == 0 ? 60 : 6, 6.0);
        const double td = 1.0 + static_cast<double>(trial % 3);
        const ref::Compressed xg(s.Xgt, s.Ng, s.Fg, nullptr, kSpacing),
            yg(s.Ygt, s.Ng, s.Fg, nullptr, kSpacing), xr(s.Xres, s.Nr, s.F, nullptr, kSpacing),
            yr(s.Yres, s.Nr, s.F, nullptr, kSpacing);
        const Identity tall = run({{xg.matrix, yg.matrix}, {xr.matrix, yr.matrix}, td});
        const Identity full = run(s, td);
        const std::string where = "trial " + std::to_string(trial);
        expectSameScalars(tall, full, where);
        // Among equally good assignments the solver may pick another one
        // (a target never present has no number): match, read back on the
        // scene's rows, must be one of them.
        Identity back = tall;
        back.match.assign(s.Ng, 0.0);
        for (std::size_t r = 0; r < tall.match.size(); ++r) {
            const double j = tall.match[r];
            if (j == 0.0) continue;
            ASSERT_EQ(r % kSpacing, 1u) << where;
            ASSERT_EQ(std::fmod(j - 2.0, static_cast<double>(kSpacing)), 0.0) << where;
            back.match[r / kSpacing] = (j - 2.0) / static_cast<double>(kSpacing) + 1.0;
        }
        expectConsistent(back, s, frameCounts(s, td), where);
    }
}

}  // namespace
