#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "mttk/hota.hpp"
#include "mttk/point_similarity.hpp"
#include "track_scenes.hpp"

namespace {

constexpr std::size_t kA = mttk::kHotaAlphas;
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A sequence written frame by frame: each frame's ground-truth and result
// track ids, and its pairs by position within the frame.
struct Scene : mttk::SimilarityStore {
    struct Pair {
        std::size_t gt, res;
        double sim;
    };
    Scene() { gtStart = resStart = pairStart = {0}; }

    Scene& frame(std::vector<std::size_t> gt, std::vector<std::size_t> res,
                 std::vector<Pair> pairs = {}) {
        const std::size_t g0 = gtId.size(), r0 = resId.size();
        for (std::size_t g : gt) gtIds = std::max(gtIds, g + 1);
        for (std::size_t r : res) resIds = std::max(resIds, r + 1);
        gtId.insert(gtId.end(), gt.begin(), gt.end());
        resId.insert(resId.end(), res.begin(), res.end());
        for (const Pair& p : pairs) {
            pairGt.push_back(g0 + p.gt);
            pairRes.push_back(r0 + p.res);
            pairSim.push_back(p.sim);
        }
        gtStart.push_back(gtId.size());
        resStart.push_back(resId.size());
        pairStart.push_back(pairGt.size());
        ++frames;
        return *this;
    }
    Scene& repeat(std::size_t n, std::vector<std::size_t> gt, std::vector<std::size_t> res,
                  std::vector<Pair> pairs = {}) {
        for (std::size_t k = 0; k < n; ++k) frame(gt, res, pairs);
        return *this;
    }
};

mttk::HotaCounts counted(const Scene& s) {
    mttk::HotaCounts c{};
    EXPECT_EQ(mttk::hotaCount(s.view(), c), mttk::Status::kOk);
    return c;
}

mttk::HotaMetrics metrics(const Scene& s) {
    const mttk::HotaCounts c = counted(s);
    return mttk::hotaMetrics(&c, 1);
}

// The curve that is `high` at the first n thresholds and `low` at the rest.
std::vector<double> step(std::size_t n, double high, double low) {
    std::vector<double> v(kA, low);
    std::fill(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n), high);
    return v;
}

void expectCurve(const double (&got)[kA], const std::vector<double>& want, const char* what) {
    for (std::size_t a = 0; a < kA; ++a)
        EXPECT_NEAR(got[a], want[a], 1e-14) << what << " at alpha " << mttk::hotaAlpha(a);
}

TEST(Hota, Thresholds) {
    EXPECT_EQ(mttk::hotaAlpha(0), 0.05);
    EXPECT_NEAR(mttk::hotaAlpha(18), 0.95, 1e-15);
    for (std::size_t a = 1; a < kA; ++a) EXPECT_GT(mttk::hotaAlpha(a), mttk::hotaAlpha(a - 1));
}

// Scenes whose every value is worked out by hand.
TEST(Hota, HandCheckedScenes) {
    {
        // One track followed perfectly over three frames, with an empty
        // frame between.
        Scene s;
        s.repeat(2, {0}, {0}, {{0, 0, 1.0}}).frame({}, {}).frame({0}, {0}, {{0, 0, 1.0}});
        const mttk::HotaMetrics m = metrics(s);
        for (double v : {m.HOTA, m.DetA, m.AssA, m.DetRe, m.DetPr, m.AssRe, m.AssPr, m.LocA, m.OWTA,
                         m.HOTA0, m.LocA0, m.HOTALocA0})
            EXPECT_DOUBLE_EQ(v, 1.0);
    }
    {
        // The same at similarity 0.5: matched at the ten thresholds up to
        // 0.5 (0.5 itself included), three misses and three false alarms
        // above; LocA is 1 where nothing is matched.
        Scene s;
        s.repeat(3, {0}, {0}, {{0, 0, 0.5}});
        const mttk::HotaCounts c = counted(s);
        const mttk::HotaMetrics m = mttk::hotaMetrics(&c, 1);
        expectCurve(c.TP, step(10, 3, 0), "TP");
        expectCurve(c.FN, step(10, 0, 3), "FN");
        expectCurve(c.FP, step(10, 0, 3), "FP");
        expectCurve(m.perAlpha.HOTA, step(10, 1, 0), "HOTA");
        expectCurve(m.perAlpha.LocA, step(10, 0.5, 1), "LocA");
        EXPECT_NEAR(m.HOTA, 10.0 / 19.0, 1e-15);
        EXPECT_NEAR(m.LocA, 14.0 / 19.0, 1e-15);
        EXPECT_EQ(m.HOTA0, 1.0);
        EXPECT_EQ(m.LocA0, 0.5);
        EXPECT_EQ(m.HOTALocA0, 0.5);
    }
    {
        // An identity swap halfway: every detection matched, each of the
        // four track pairs for 2 of 4 frames: AssA = 4 (2*2/6) / 8 = 1/3,
        // AssRe = AssPr = 4 (2*2/4) / 8 = 1/2.
        Scene s;
        s.repeat(2, {0, 1}, {0, 1}, {{0, 0, 1.0}, {1, 1, 1.0}})
            .repeat(2, {0, 1}, {0, 1}, {{0, 1, 1.0}, {1, 0, 1.0}});
        const mttk::HotaMetrics m = metrics(s);
        EXPECT_DOUBLE_EQ(m.DetA, 1.0);
        EXPECT_DOUBLE_EQ(m.AssA, 1.0 / 3.0);
        EXPECT_DOUBLE_EQ(m.AssRe, 0.5);
        EXPECT_DOUBLE_EQ(m.AssPr, 0.5);
        EXPECT_DOUBLE_EQ(m.HOTA, std::sqrt(1.0 / 3.0));
        EXPECT_DOUBLE_EQ(m.OWTA, std::sqrt(1.0 / 3.0));
        EXPECT_DOUBLE_EQ(m.LocA, 1.0);
    }
    {
        // Result 1 passes by result 0's track in the last frame, as similar
        // to it as result 0: the alignment decides. PMC(0,0) = 3 + 0.6/1.2,
        // A = 3.5/4.5; PMC(0,1) = 0.5, A = 0.5/4.5. Result 0 is matched in
        // all four frames up to alpha 0.6, then in three: AssA 1, then
        // 3*3/5/3 = 0.6; DetA 4/5, then 3/6.
        Scene s;
        s.repeat(3, {0}, {0}, {{0, 0, 1.0}}).frame({0}, {0, 1}, {{0, 0, 0.6}, {0, 1, 0.6}});
        const mttk::HotaCounts c = counted(s);
        const mttk::HotaMetrics m = mttk::hotaMetrics(&c, 1);
        expectCurve(c.TP, step(12, 4, 3), "TP");
        expectCurve(c.FP, step(12, 1, 2), "FP");
        expectCurve(m.perAlpha.AssA, step(12, 1, 0.6), "AssA");
        expectCurve(m.perAlpha.DetA, step(12, 0.8, 0.5), "DetA");
        expectCurve(m.perAlpha.LocA, step(12, 3.6 / 4, 1), "LocA");
    }
    {
        // A pair too weak to align (its frame's denominator 1e-300 is
        // below eps) adds nothing to PMC, so it cannot sway a later choice:
        // in frame 1, PMC is 0.6/1.2 for both pairs, A(0,0) = 0.5/2.5 beats
        // A(0,1) = 0.5/3.5, and AssA = 1*1/(2+1-1) = 0.5 up to alpha 0.6.
        Scene s;
        s.frame({0}, {1}, {{0, 0, 1e-300}}).frame({0}, {0, 1}, {{0, 0, 0.6}, {0, 1, 0.6}});
        const mttk::HotaCounts c = counted(s);
        expectCurve(c.TP, step(12, 1, 0), "TP");
        expectCurve(c.AssA, step(12, 0.5, 0), "AssA");
    }
    {
        // A tie that cannot change the result: two by two, all pairs 0.5,
        // both ways of matching them equally good; the assignment must
        // still match both (TP 2 up to alpha 0.5).
        Scene s;
        s.frame({0, 1}, {0, 1}, {{0, 0, 0.5}, {0, 1, 0.5}, {1, 0, 0.5}, {1, 1, 0.5}});
        const mttk::HotaCounts c = counted(s);
        const mttk::HotaMetrics m = mttk::hotaMetrics(&c, 1);
        expectCurve(c.TP, step(10, 2, 0), "TP");
        expectCurve(m.perAlpha.AssA, step(10, 1, 0), "AssA");
        EXPECT_NEAR(m.HOTA, 10.0 / 19.0, 1e-15);
    }
}

// Empty sides: misses or false alarms everywhere, LocA 1, the rest 0.
TEST(Hota, EmptySides) {
    Scene noResult, noTruth, nothing, tiny;
    noResult.repeat(2, {0, 1}, {});
    noTruth.repeat(3, {}, {0});
    nothing.repeat(2, {}, {});
    // A pair too weak to align (its PMC term has denominator <= eps) and
    // below every threshold: as if it were not listed.
    tiny.frame({0}, {0}, {{0, 0, 1e-300}});
    const struct {
        const Scene* scene;
        double FN, FP;
    } cases[] = {{&noResult, 4, 0}, {&noTruth, 0, 3}, {&nothing, 0, 0}, {&tiny, 1, 1}};
    for (const auto& c : cases) {
        const mttk::HotaCounts q = counted(*c.scene);
        const mttk::HotaMetrics m = mttk::hotaMetrics(&q, 1);
        expectCurve(q.TP, step(0, 0, 0), "TP");
        expectCurve(q.FN, step(0, 0, c.FN), "FN");
        expectCurve(q.FP, step(0, 0, c.FP), "FP");
        for (double v : {m.HOTA, m.DetA, m.AssA, m.DetRe, m.DetPr, m.AssRe, m.AssPr, m.OWTA,
                         m.HOTA0, m.HOTALocA0})
            EXPECT_EQ(v, 0.0);
        EXPECT_EQ(m.LocA, 1.0);
        EXPECT_EQ(m.LocA0, 1.0);
    }
}

// Sequences combine through their counts: detections add up, association
// is weighted by TP; per-sequence HOTA is never averaged.
TEST(Hota, SequencesCombineByTheirCounts) {
    Scene perfect, swap;
    perfect.repeat(3, {0}, {0}, {{0, 0, 1.0}});
    swap.repeat(2, {0, 1}, {0, 1}, {{0, 0, 1.0}, {1, 1, 1.0}})
        .repeat(2, {0, 1}, {0, 1}, {{0, 1, 1.0}, {1, 0, 1.0}});
    const mttk::HotaCounts both[] = {counted(perfect), counted(swap)};
    const mttk::HotaMetrics m = mttk::hotaMetrics(both, 2);
    // AssA = (1 * 3 + 1/3 * 8) / 11.
    EXPECT_DOUBLE_EQ(m.AssA, 17.0 / 33.0);
    EXPECT_DOUBLE_EQ(m.DetA, 1.0);
    EXPECT_DOUBLE_EQ(m.HOTA, std::sqrt(17.0 / 33.0));
    EXPECT_DOUBLE_EQ(m.LocA, 1.0);
    // A sequence without matches weighs nothing, but its misses count.
    Scene missed;
    missed.repeat(11, {0}, {});
    const mttk::HotaCounts withMissed[] = {counted(perfect), counted(missed)};
    const mttk::HotaMetrics w = mttk::hotaMetrics(withMissed, 2);
    EXPECT_DOUBLE_EQ(w.AssA, 1.0);
    EXPECT_DOUBLE_EQ(w.DetA, 3.0 / 14.0);
    EXPECT_DOUBLE_EQ(w.LocA, 1.0);
}

// The definition, straight: dense frame matrices, PMC and A over all pairs
// of tracks, and each frame's assignment by trying every one.
mttk::HotaCounts bruteForce(const Scene& s) {
    const std::size_t F = s.gtStart.size() - 1, G = s.gtIds, R = s.resIds;
    std::vector<double> gc(G, 0.0), rc(R, 0.0), pmc(G * R, 0.0);
    std::vector<std::vector<double>> S(F);
    for (std::size_t t = 0; t < F; ++t) {
        const std::size_t g0 = s.gtStart[t], ng = s.gtStart[t + 1] - g0;
        const std::size_t r0 = s.resStart[t], nr = s.resStart[t + 1] - r0;
        S[t].assign(ng * nr, 0.0);
        for (std::size_t p = s.pairStart[t]; p < s.pairStart[t + 1]; ++p)
            S[t][(s.pairGt[p] - g0) * nr + s.pairRes[p] - r0] = s.pairSim[p];
        for (std::size_t a = 0; a < ng; ++a) gc[s.gtId[g0 + a]] += 1.0;
        for (std::size_t b = 0; b < nr; ++b) rc[s.resId[r0 + b]] += 1.0;
        for (std::size_t a = 0; a < ng; ++a)
            for (std::size_t b = 0; b < nr; ++b) {
                double row = 0.0, col = 0.0;
                for (std::size_t k = 0; k < nr; ++k) row += S[t][a * nr + k];
                for (std::size_t k = 0; k < ng; ++k) col += S[t][k * nr + b];
                const double d = row + col - S[t][a * nr + b];
                if (d > std::numeric_limits<double>::epsilon())
                    pmc[s.gtId[g0 + a] * R + s.resId[r0 + b]] += S[t][a * nr + b] / d;
            }
    }
    std::vector<double> A(G * R);
    for (std::size_t g = 0; g < G; ++g)
        for (std::size_t r = 0; r < R; ++r)
            A[g * R + r] = pmc[g * R + r] / (gc[g] + rc[r] - pmc[g * R + r]);
    mttk::HotaCounts c{};
    std::vector<double> mc(kA * G * R, 0.0), loc(kA, 0.0);
    double nG = 0.0, nR = 0.0;
    for (std::size_t t = 0; t < F; ++t) {
        const std::size_t g0 = s.gtStart[t], ng = s.gtStart[t + 1] - g0;
        const std::size_t r0 = s.resStart[t], nr = s.resStart[t + 1] - r0;
        nG += static_cast<double>(ng);
        nR += static_cast<double>(nr);
        // Every partial injection of the frame's ground truth into its results.
        std::vector<std::size_t> to(ng), best;
        std::vector<bool> used(nr, false);
        double bestScore = -1.0;
        const auto search = [&](const auto& self, std::size_t a, double score) -> void {
            if (a == ng) {
                if (score > bestScore) {
                    bestScore = score;
                    best = to;
                }
                return;
            }
            to[a] = nr;  // unmatched
            self(self, a + 1, score);
            for (std::size_t b = 0; b < nr; ++b)
                if (!used[b] && S[t][a * nr + b] > 0.0) {
                    used[b] = true;
                    to[a] = b;
                    self(self, a + 1,
                         score + A[s.gtId[g0 + a] * R + s.resId[r0 + b]] * S[t][a * nr + b]);
                    used[b] = false;
                }
        };
        search(search, 0, 0.0);
        for (std::size_t a = 0; a < ng; ++a) {
            if (best[a] == nr) continue;
            const double sim = S[t][a * nr + best[a]];
            for (std::size_t k = 0; k < kA; ++k)
                if (sim >= mttk::hotaAlpha(k) - std::numeric_limits<double>::epsilon()) {
                    c.TP[k] += 1.0;
                    loc[k] += sim;
                    mc[(s.gtId[g0 + a] * R + s.resId[r0 + best[a]]) * kA + k] += 1.0;
                }
        }
    }
    for (std::size_t k = 0; k < kA; ++k) {
        c.FN[k] = nG - c.TP[k];
        c.FP[k] = nR - c.TP[k];
        double assA = 0.0, assRe = 0.0, assPr = 0.0;
        for (std::size_t g = 0; g < G; ++g)
            for (std::size_t r = 0; r < R; ++r) {
                const double m = mc[(g * R + r) * kA + k];
                assA += m * m / std::max(1.0, gc[g] + rc[r] - m);
                assRe += m * m / std::max(1.0, gc[g]);
                assPr += m * m / std::max(1.0, rc[r]);
            }
        c.AssA[k] = assA / std::max(1.0, c.TP[k]);
        c.AssRe[k] = assRe / std::max(1.0, c.TP[k]);
        c.AssPr[k] = assPr / std::max(1.0, c.TP[k]);
        c.LocA[k] = std::max(1e-10, loc[k]) / std::max(1e-10, c.TP[k]);
    }
    return c;
}

// Random crowded scenes (up to 5 by 5 a frame, tracks that recur, pairs
// listed at random with random similarity, some exactly at a threshold)
// against the definition.
TEST(Hota, MatchesTheDefinitionOnRandomScenes) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 300; ++trial) {
        Scene s;
        const std::size_t F = 1 + rng() % 8, G = 1 + rng() % 6, R = 1 + rng() % 6;
        for (std::size_t t = 0; t < F; ++t) {
            std::vector<std::size_t> gt, res;
            for (std::size_t g = 0; g < G; ++g)
                if (rng() % 4 != 0 && gt.size() < 5) gt.push_back(g);
            for (std::size_t r = 0; r < R; ++r)
                if (rng() % 4 != 0 && res.size() < 5) res.push_back(r);
            std::shuffle(res.begin(), res.end(), rng);
            std::vector<Scene::Pair> pairs;
            for (std::size_t a = 0; a < gt.size(); ++a)
                for (std::size_t b = 0; b < res.size(); ++b)
                    if (rng() % 2 == 0) {
                        const double sim =
                            rng() % 5 == 0 ? static_cast<double>(1 + rng() % 20) * 0.05
                                           : std::uniform_real_distribution<double>(1e-3, 1.0)(rng);
                        pairs.push_back({a, b, sim});
                    }
            std::shuffle(pairs.begin(), pairs.end(), rng);
            s.frame(gt, res, pairs);
        }
        const mttk::HotaCounts got = counted(s), want = bruteForce(s);
        for (std::size_t k = 0; k < kA; ++k) {
            ASSERT_EQ(got.TP[k], want.TP[k]) << "trial " << trial << " alpha " << k;
            ASSERT_NEAR(got.AssA[k], want.AssA[k], 1e-12) << "trial " << trial;
            ASSERT_NEAR(got.AssRe[k], want.AssRe[k], 1e-12) << "trial " << trial;
            ASSERT_NEAR(got.AssPr[k], want.AssPr[k], 1e-12) << "trial " << trial;
            ASSERT_NEAR(got.LocA[k], want.LocA[k], 1e-12) << "trial " << trial;
        }
    }
}

// Input that breaks the form's promises is refused, not read out of range.
TEST(Hota, RefusesMalformedFrames) {
    const auto broken = [](auto breakIt) {
        Scene s;
        s.frame({0, 1}, {0}, {{0, 0, 0.5}}).frame({0}, {0, 1}, {{0, 1, 0.5}});
        breakIt(s);
        mttk::HotaCounts c{};
        return mttk::hotaCount(s.view(), c);
    };
    EXPECT_EQ(broken([](Scene&) {}), mttk::Status::kOk);
    EXPECT_EQ(broken([](Scene& s) { s.gtIds = 1; }), mttk::Status::kBadInput);    // id 1 too large
    EXPECT_EQ(broken([](Scene& s) { s.gtId[1] = 0; }), mttk::Status::kBadInput);  // id twice
    EXPECT_EQ(broken([](Scene& s) { s.pairRes[1] = 0; }), mttk::Status::kBadInput);  // other frame
    EXPECT_EQ(broken([](Scene& s) { s.pairSim[0] = 0.0; }), mttk::Status::kBadInput);
    EXPECT_EQ(broken([](Scene& s) { s.pairSim[0] = 1.5; }), mttk::Status::kBadInput);
    EXPECT_EQ(broken([](Scene& s) { s.pairSim[1] = kNaN; }), mttk::Status::kBadInput);
    EXPECT_EQ(broken([](Scene& s) { s.resStart[1] = 2; }), mttk::Status::kBadInput);
    EXPECT_EQ(broken([](Scene& s) {  // the same pair twice in a frame
                  s.pairGt.push_back(0);
                  s.pairRes.push_back(0);
                  s.pairSim.push_back(0.5);
                  s.pairStart[1] = 2;
                  std::swap(s.pairGt[1], s.pairGt[2]);
                  std::swap(s.pairRes[1], s.pairRes[2]);
                  s.pairStart[2] = 3;
              }),
              mttk::Status::kBadInput);
    EXPECT_EQ(broken([](Scene& s) {  // the same pair twice, another between them
                  // frame 0: (0, 0), (1, 0), (0, 0)
                  s.pairGt.insert(s.pairGt.begin() + 1, {1, 0});
                  s.pairRes.insert(s.pairRes.begin() + 1, {0, 0});
                  s.pairSim.insert(s.pairSim.begin() + 1, {0.5, 0.5});
                  s.pairStart[1] += 2;
                  s.pairStart[2] += 2;
              }),
              mttk::Status::kBadInput);
}

// One frame's similarity from two point sets.
std::vector<mttk::PointPair> pairsOf(const std::vector<mttk::PresentTarget>& gt,
                                     const std::vector<mttk::PresentTarget>& res, double td) {
    std::vector<mttk::PointPair> out;
    mttk::PointPairFinder finder(td);
    finder.find(gt.data(), gt.size(), res.data(), res.size(), out);
    return out;
}

TEST(PointSimilarity, OnePairAtDistancesAndThresholds) {
    const struct {
        double dx, dy, td;
        bool listed;
        double sim;
    } cases[] = {
        {0.0, 0.0, 1.0, true, 1.0},          {0.6, 0.8, 1.0, true, 0.5},
        {1.2, 1.6, 1.0, false, 0},           {1.99, 0.0, 1.0, true, 0.005},
        {0.0, 0.0, 0.0, true, 1.0},          {1e-300, 0.0, 0.0, false, 0},
        {3.0, 4.0, kInf, true, 1.0},         {kInf, 0.0, kInf, false, 0},
        {kNaN, 0.0, 1.0, false, 0},          {3e300, 4e300, 5e300, true, 0.5},
        {3e-320, 4e-320, 5e-320, true, 0.5},
    };
    for (const auto& c : cases) {
        const auto p = pairsOf({{0, 0.0, 0.0}}, {{0, c.dx, c.dy}}, c.td);
        ASSERT_EQ(p.size(), c.listed ? 1u : 0u) << c.dx << " " << c.dy << " td " << c.td;
        if (c.listed) {
            EXPECT_NEAR(p[0].sim, c.sim, 1e-12) << c.dx << " " << c.dy;
        }
    }
}

// Large frames are searched through a grid: the same pairs, in the same
// order, as trying every pair.
TEST(PointSimilarity, GridFindsEveryPair) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0.0, 30.0);
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<mttk::PresentTarget> gt, res;
        for (std::size_t k = 0; k < 40; ++k) gt.push_back({k, u(rng), u(rng)});
        for (std::size_t k = 0; k < 40; ++k)
            res.push_back(k % 4 == 0 ? gt[k] : mttk::PresentTarget{k, u(rng), u(rng)});
        res[5].x = kNaN;
        const double td = 0.5 + trial * 0.1;
        std::vector<mttk::PointPair> want;
        for (std::size_t a = 0; a < gt.size(); ++a)
            for (std::size_t b = 0; b < res.size(); ++b) {
                const auto one = pairsOf({gt[a]}, {res[b]}, td);  // small: pair by pair
                if (!one.empty()) want.push_back({a, b, one[0].sim});
            }
        const auto got = pairsOf(gt, res, td);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].gt, want[k].gt);
            EXPECT_EQ(got[k].res, want[k].res);
            EXPECT_EQ(got[k].sim, want[k].sim);
        }
    }
}

// Tracks become frames of present targets, ids the target rows, and full
// and compressed tracks the same frames.
TEST(PointSimilarity, FromTracks) {
    namespace ref = mttk::testing;
    ref::Sequence s(2, 3, 3);
    s.gt(0, 0, 1.0, 1.0);
    s.gt(1, 0, 5.0, 1.0);
    s.gt(1, 2, 5.0, 1.0);
    s.res(2, 0, 1.5, 1.0);
    s.res(0, 1, 9.0, 9.0);
    s.res(1, 2, 5.0, kNaN);
    s.res(0, 2, 5.0, 1.0);
    const ref::Compressed gx(s.Xgt, 2, 3), gy(s.Ygt, 2, 3), rx(s.Xres, 3, 3), ry(s.Yres, 3, 3);
    const mttk::TrackView views[][2] = {{ref::gtView(s), ref::resView(s)},
                                        {{gx.matrix, gy.matrix}, {rx.matrix, ry.matrix}}};
    for (const auto& v : views) {
        mttk::SimilarityStore st;
        ASSERT_EQ(mttk::pointSimilarity(v[0], v[1], 1.0, st), mttk::Status::kOk);
        EXPECT_EQ(st.gtStart, (std::vector<std::size_t>{0, 2, 2, 3}));
        EXPECT_EQ(st.gtId, (std::vector<std::size_t>{0, 1, 1}));
        EXPECT_EQ(st.resStart, (std::vector<std::size_t>{0, 1, 2, 4}));
        EXPECT_EQ(st.resId, (std::vector<std::size_t>{2, 0, 0, 1}));
        EXPECT_EQ(st.pairStart, (std::vector<std::size_t>{0, 1, 1, 2}));
        EXPECT_EQ(st.pairGt, (std::vector<std::size_t>{0, 2}));
        EXPECT_EQ(st.pairRes, (std::vector<std::size_t>{0, 2}));
        EXPECT_EQ(st.pairSim, (std::vector<double>{0.75, 1.0}));
    }
}

}  // namespace
