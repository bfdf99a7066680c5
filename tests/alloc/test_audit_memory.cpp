// The kernels and their memory (the evaluations', the assignment solver's,
// the occlusion model's and the tracking engine's):
// when memory runs out, every allocation a call makes is made to fail in
// turn; the call must report kNoMemory, never crash, and give back
// everything it took. And a crowded frame must be evaluated in working
// memory that grows with its targets, not with their pairs. This binary
// replaces the global operator new and delete to count, to measure and to
// fail allocations on demand.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <vector>

#include "mttk/assign.hpp"
#include "mttk/audit.hpp"
#include "mttk/hota.hpp"
#include "mttk/identity.hpp"
#include "mttk/occlusion.hpp"
#include "mttk/point_similarity.hpp"
#include "mttk/track.hpp"

namespace {
long gFailAt = -1;  // fail the allocation with this number (0-based); -1 never
long gAllocations = 0;
long gLive = 0;
std::size_t gBytes = 0, gPeakBytes = 0;  // live bytes, and their peak
}  // namespace

// Each block carries its size in front of it. GCC, inlining a delete of a
// known array, takes the step back to that header for an overrun.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* operator new(std::size_t n) {
    if (gFailAt >= 0 && gAllocations++ == gFailAt) throw std::bad_alloc();
    auto* p = static_cast<unsigned char*>(std::malloc(n + kHeader));
    if (p == nullptr) throw std::bad_alloc();
    std::memcpy(p, &n, sizeof n);
    ++gLive;
    gBytes += n;
    if (gBytes > gPeakBytes) gPeakBytes = gBytes;
    return p + kHeader;
}
void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
    std::size_t n = 0;
    std::memcpy(&n, block, sizeof n);
    --gLive;
    gBytes -= n;
    std::free(block);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
// The nothrow form (std::stable_sort's temporary buffer takes it) goes
// through the counted one too, as the standard library's own does; a
// sanitizer's runtime would otherwise hand out blocks without the header.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return operator new(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }

namespace {

// Runs `call` once, counting its allocations (more than three), then once
// with each of them failing in turn: every run must give back all it took,
// and the failing ones must return noMemory.
template <class Call, class Status>
void failEachAllocationInTurn(Call call, Status ok, Status noMemory) {
    gAllocations = 0;
    gFailAt = LONG_MAX;  // counts, but never fails
    const long live = gLive;
    ASSERT_EQ(call(), ok);
    const long total = gAllocations;
    gFailAt = -1;
    ASSERT_GT(total, 3);
    EXPECT_EQ(gLive, live);
    for (long k = 0; k < total; ++k) {
        gAllocations = 0;
        gFailAt = k;
        const Status status = call();
        gFailAt = -1;
        EXPECT_EQ(status, noMemory) << "allocation " << k;
        EXPECT_EQ(gLive, live) << "allocation " << k << " leaked";
    }
}

TEST(OcclusionModelMemory, EveryFailedAllocationIsReportedAndNothingLeaks) {
    // Two frames of eight people within a footprint of each other, so that
    // the list of pairs grows several times.
    const std::size_t F = 2, N = 8;
    std::vector<double> X(F * N), Y(F * N);
    for (std::size_t e = 0; e < F * N; ++e) {
        X[e] = 1.0 + 0.05 * static_cast<double>(e % 7);
        Y[e] = 1.0 + 0.1 * static_cast<double>(e % 5);
    }
    std::vector<double> out(6 * F * N);
    double* o = out.data();
    const mttk::OcclusionResults r{
        o, o + F * N, o + 2 * F * N, o + 3 * F * N, o + 4 * F * N, o + 5 * F * N};
    failEachAllocationInTurn(
        [&] {
            return mttk::occlusionModel(X.data(), Y.data(), F, N, {0.4, 0.3, 0.9}, r);
        },
        mttk::Status::kOk, mttk::Status::kNoMemory);
}

TEST(AuditTracksMemory, EveryFailedAllocationIsReportedAndNothingLeaks) {
    // A small crowd over a few frames, so that the walk allocates its
    // candidate lists too.
    const std::size_t N = 6, F = 5;
    std::vector<double> X(N * F), Y(N * F), corr(N * F), fp(N * F), dist(N * F);
    for (std::size_t e = 0; e < N * F; ++e) {
        X[e] = 1.0 + static_cast<double>(e % 7);
        Y[e] = 1.0 + static_cast<double>(e % 5);
    }
    const mttk::TrackMatrix x{N, F, X.data()}, y{N, F, Y.data()};
    const mttk::AuditInput in{{x, y}, {x, y}, 3.0};
    mttk::AuditResult r{};
    r.correspondences.full = corr.data();
    r.falsePositiveIds.full = fp.data();
    r.matchDistances.full = dist.data();

    failEachAllocationInTurn([&] { return mttk::auditTracks(in, r); }, mttk::Status::kOk,
                             mttk::Status::kNoMemory);

    // One frame crowded enough for the heap and the grid of the greedy stage.
    const std::size_t M = 80;
    std::vector<double> Xc(M), Yc(M);
    for (std::size_t i = 0; i < M; ++i) {
        Xc[i] = 1.0 + static_cast<double>(i % 9);
        Yc[i] = 1.0 + static_cast<double>(i / 9);
    }
    const mttk::TrackMatrix xc{M, 1, Xc.data()}, yc{M, 1, Yc.data()};
    const mttk::AuditInput crowd{{xc, yc}, {xc, yc}, 1.5};
    mttk::AuditResult rc{};
    failEachAllocationInTurn([&] { return mttk::auditTracks(crowd, rc); }, mttk::Status::kOk,
                             mttk::Status::kNoMemory);
}

TEST(IdentityAuditMemory, EveryFailedAllocationIsReportedAndNothingLeaks) {
    // A few frames of a small crowd, and one frame crowded enough for the
    // grid, both with pairs enough to grow the table of pair counts.
    for (const std::size_t N : {std::size_t(6), std::size_t(60)}) {
        const std::size_t F = N < 10 ? 5 : 1;
        std::vector<double> X(N * F), Y(N * F), match(N);
        for (std::size_t e = 0; e < N * F; ++e) {
            X[e] = 1.0 + static_cast<double>(e % 7);
            Y[e] = 1.0 + static_cast<double>(e % 5);
        }
        const mttk::TrackMatrix x{N, F, X.data()}, y{N, F, Y.data()};
        const mttk::IdentityInput in{{x, y}, {x, y}, 3.0};
        mttk::IdentityResult r{};
        r.match = match.data();
        failEachAllocationInTurn([&] { return mttk::identityAudit(in, r); }, mttk::Status::kOk,
                                 mttk::Status::kNoMemory);
    }
}

TEST(HotaMemory, EveryFailedAllocationIsReportedAndNothingLeaks) {
    // Points to similarity, then HOTA: a few frames of a small crowd whose
    // frames need the solver, and one frame crowded enough for the grid.
    for (const std::size_t N : {std::size_t(6), std::size_t(60)}) {
        const std::size_t F = N < 10 ? 5 : 1;
        std::vector<double> X(N * F), Y(N * F), Xr(N * F);
        for (std::size_t e = 0; e < N * F; ++e) {
            X[e] = 1.0 + static_cast<double>(e % 7);
            Y[e] = 1.0 + static_cast<double>(e % 5);
            Xr[e] = X[e] + 0.25 * static_cast<double>(e % 3);
        }
        const mttk::TrackMatrix x{N, F, X.data()}, xr{N, F, Xr.data()}, y{N, F, Y.data()};
        const auto run = [&] {
            mttk::SimilarityStore store;
            const mttk::Status s = mttk::pointSimilarity({x, y}, {xr, y}, 1.5, store);
            if (s != mttk::Status::kOk) return s;
            mttk::HotaCounts c{};
            return mttk::hotaCount(store.view(), c);
        };
        failEachAllocationInTurn(run, mttk::Status::kOk, mttk::Status::kNoMemory);
    }
}

TEST(AssignSparseMemory, EveryFailedAllocationIsReportedAndNothingLeaks) {
    // Three rows and four columns, and the transpose: more columns than
    // rows in one, fewer in the other.
    const std::size_t colStart[] = {0, 2, 3, 5, 6};
    const std::size_t rowIndex[] = {0, 2, 1, 0, 1, 2};
    const double cost[] = {1, 2, 3, 0, 1, 2};
    for (const bool transpose : {false, true}) {
        // The transpose's columns are the rows above: 4 rows, 3 columns.
        const std::size_t tStart[] = {0, 2, 4, 6};
        const std::size_t tIndex[] = {0, 2, 1, 2, 0, 3};
        const double tCost[] = {1, 0, 3, 1, 2, 2};
        const mttk::SparseCost c = transpose ? mttk::SparseCost{4, 3, tStart, tIndex, tCost}
                                             : mttk::SparseCost{3, 4, colStart, rowIndex, cost};
        std::size_t rowToCol[4], colToRow[4];
        double total = 0.0;
        failEachAllocationInTurn(
            [&] { return mttk::assignSparse(c, 5.0, rowToCol, colToRow, total); },
            mttk::Status::kOk, mttk::Status::kNoMemory);
    }
}

TEST(AssignSparseMemory, WorkingMemoryGrowsWithRowsAndColumnsNotPairs) {
    // 2,000 rows and columns with 400 pairs each (800,000 pairs), then a
    // full matrix of the same size, and full ones: the solver reads the
    // pairs where they lie, so its working memory is a few hundred bytes per
    // row and column, whatever the number of pairs.
    const std::size_t n = 2000, perCol = 400;
    std::vector<std::size_t> colStart{0}, rowIndex;
    std::vector<double> cost;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> value(0.0, 10.0);
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t i = j % 5; i < n; i += 5) {
            rowIndex.push_back(i);
            cost.push_back(value(rng));
        }
        colStart.push_back(rowIndex.size());
    }
    ASSERT_EQ(rowIndex.size(), n * perCol);
    std::vector<double> full(n * n), ones(n * n, 1.0);
    for (double& x : full) x = value(rng);
    std::vector<std::size_t> rowToCol(n), colToRow(n);
    double total = 0.0;
    const auto peakOf = [&](auto call) {
        const std::size_t before = gBytes;
        gPeakBytes = gBytes;
        EXPECT_EQ(call(), mttk::Status::kOk);
        return gPeakBytes - before;
    };
    const mttk::SparseCost c{n, n, colStart.data(), rowIndex.data(), cost.data()};
    const std::size_t sparse = peakOf(
        [&] { return mttk::assignSparse(c, 20.0, rowToCol.data(), colToRow.data(), total); });
    const mttk::CostMatrix m{n, n, full.data(), nullptr, nullptr},
        m1{n, n, ones.data(), nullptr, nullptr};
    const std::size_t dense = peakOf([&] {
        return mttk::assignMatrix(m, 20.0, mttk::Goal::kMin, rowToCol.data(), colToRow.data(),
                                  total);
    });
    const std::size_t tied = peakOf([&] {
        return mttk::assignMatrix(m1, 20.0, mttk::Goal::kMax, rowToCol.data(), colToRow.data(),
                                  total);
    });
    EXPECT_LT(sparse, 400 * 2 * n);
    EXPECT_LT(dense, 400 * 2 * n);
    EXPECT_LT(tied, 400 * 2 * n);
}

TEST(AssignMatrixMemory, EveryFailedAllocationIsReportedAndNothingLeaks) {
    // A full matrix large enough to be solved on its candidates first, and
    // with ties, so that the full search follows.
    const std::size_t n = 60;
    std::vector<double> cost(n * n);
    for (std::size_t k = 0; k < cost.size(); ++k) cost[k] = static_cast<double>(k % 3);
    const mttk::CostMatrix m{n, n, cost.data(), nullptr, nullptr};
    std::vector<std::size_t> rowToCol(n), colToRow(n);
    double total = 0.0;
    failEachAllocationInTurn(
        [&] {
            return mttk::assignMatrix(m, 2.0, mttk::Goal::kMin, rowToCol.data(), colToRow.data(),
                                      total);
        },
        mttk::Status::kOk, mttk::Status::kNoMemory);
}

TEST(AuditTracksMemory, CrowdedFrameNeedsMemoryForItsTargetsNotTheirPairs) {
    // One frame, 4000 ground-truth and 4000 result targets, every pair
    // within td: 16 million candidate pairs, which a sorted list of all of
    // them would hold in some 400 MB.
    const std::size_t N = 4000;
    std::vector<double> Xg(N), Yg(N), Xr(N), Yr(N);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> place(1.0, 2.0);
    for (std::size_t i = 0; i < N; ++i) {
        Xg[i] = place(rng);
        Yg[i] = place(rng);
        Xr[i] = place(rng);
        Yr[i] = place(rng);
    }
    const mttk::AuditInput in{
        {{N, 1, Xg.data()}, {N, 1, Yg.data()}}, {{N, 1, Xr.data()}, {N, 1, Yr.data()}}, 10.0};
    mttk::AuditResult r{};
    const std::size_t before = gBytes;
    gPeakBytes = gBytes;
    ASSERT_EQ(mttk::auditTracks(in, r), mttk::Status::kOk);
    EXPECT_EQ(r.misses, 0.0);
    EXPECT_EQ(r.falsePositives, 0.0);
    // Linear: a few hundred bytes per target at most.
    EXPECT_LT(gPeakBytes - before, 400 * 2 * N);
}

TEST(HotaMemory, CrowdedFrameNeedsAFewNumbersPerPair) {
    // One frame of N coincident ground-truth and result points: N^2 listed
    // pairs, each of them held by the similarity (24 bytes). HOTA may add
    // two numbers per pair for the frame's assignment and one for the
    // pair's alignment, nothing per alpha and no list of distinct pairs
    // beside them; idaudit needs some 24 bytes per pair on the same frame.
    const std::size_t N = 1000;
    std::vector<double> X(N, 1.0), Y(N, 1.0);
    const mttk::TrackMatrix x{N, 1, X.data()}, y{N, 1, Y.data()};
    const std::size_t before = gBytes;
    gPeakBytes = gBytes;
    {
        mttk::SimilarityStore store;
        ASSERT_EQ(mttk::pointSimilarity({x, y}, {x, y}, 1.0, store), mttk::Status::kOk);
        mttk::HotaCounts c{};
        ASSERT_EQ(mttk::hotaCount(store.view(), c), mttk::Status::kOk);
        EXPECT_EQ(c.TP[mttk::kHotaAlphas - 1], static_cast<double>(N));
    }
    EXPECT_LT(gPeakBytes - before, 49 * N * N);
}

TEST(EvaluationMemory, SparseTracksNeedMemoryForTheirEntriesNotTheirRows) {
    // Ten million rows and three frames with one ground-truth and one
    // result entry each: working memory must follow the entries (a few
    // kilobytes), not the rows (hundreds of megabytes).
    const std::size_t rows = 10000000, F = 3;
    const std::size_t colStart[] = {0, 1, 1, 2}, gtRow[] = {17, 17}, resRow[] = {rows - 1, 4};
    const double x[] = {5, 6}, y[] = {1, 1}, xr[] = {5.5, 6}, yr[] = {1, 2};
    const mttk::TrackMatrix Xg{rows, F, x, gtRow, colStart}, Yg{rows, F, y, gtRow, colStart};
    const mttk::TrackMatrix Xr{rows, F, xr, resRow, colStart}, Yr{rows, F, yr, resRow, colStart};
    const std::size_t limit = 64 * 1024;

    mttk::AuditResult a{};
    std::size_t before = gBytes;
    gPeakBytes = gBytes;
    ASSERT_EQ(mttk::auditTracks({{Xg, Yg}, {Xr, Yr}, 1.0}, a), mttk::Status::kOk);
    EXPECT_LT(gPeakBytes - before, limit);
    EXPECT_EQ(a.misses, 0.0);
    EXPECT_EQ(a.mismatches, 0.0);  // frame 2 is the third only by number

    mttk::IdentityResult id{};
    before = gBytes;
    gPeakBytes = gBytes;
    ASSERT_EQ(mttk::identityAudit({{Xg, Yg}, {Xr, Yr}, 1.0}, id), mttk::Status::kOk);
    EXPECT_LT(gPeakBytes - before, limit);
    EXPECT_EQ(id.IDTP, 1.0);  // either pair, not both: two result targets
}

// MOT rows of `people` walking for `frames` frames from frame `first` on,
// two of them close enough for the exclusion and occlusion terms to matter.
mttk::MotTable walkers(double first, std::size_t frames, std::size_t people) {
    mttk::MotTable t;
    t.fields = 7;
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t k = 0; k < people; ++k) {
            const double F = static_cast<double>(f), K = static_cast<double>(k);
            const double v[7] = {first + F,   -1,     40 + 90 * K + 4 * F + (k == 1 ? -60 : 0),
                                 100 + 8 * K, 30 + K, 80 + 2 * K,
                                 0.9};
            for (std::size_t c = 0; c < 7; ++c) t.field[c].push_back(v[c]);
            ++t.rows;
        }
    return t;
}

TEST(TrackEngineMemory, FarFrameNumbersCostWhatNearOnesCost) {
    mttk::TrackOptions o;
    o.frameRate = 10;
    o.imageSize[0] = 640;
    o.imageSize[1] = 480;
    std::size_t peak[3];
    const double first[3] = {100, 1e8, 2147483647.0 - 20};
    for (int k = 0; k < 3; ++k) {
        const mttk::MotTable t = walkers(first[k], 20, 4);
        const std::size_t before = gBytes;
        gPeakBytes = gBytes;
        const mttk::TrackResult r = mttk::trackDetections(t, o);
        peak[k] = gPeakBytes - before;
        EXPECT_EQ(r.tracks, 4u);
    }
    EXPECT_EQ(peak[1], peak[0]);
    EXPECT_EQ(peak[2], peak[0]);
    EXPECT_LT(peak[0], 1u << 20);
}

TEST(TrackEngineMemory, CrowdedFramesNeedMemoryForTheirDetectionsNotTheirPairs) {
    // Two frames of n random boxes each: memory grows with n, not n^2.
    std::size_t peak[2];
    const std::size_t n[2] = {500, 2000};
    for (int k = 0; k < 2; ++k) {
        mttk::MotTable t;
        t.fields = 7;
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> x(0, 1900), y(0, 1030), s(0.5, 1);
        for (std::size_t i = 0; i < 2 * n[k]; ++i) {
            const double v[7] = {i < n[k] ? 1.0 : 2.0, -1, x(rng), y(rng), 20, 50, s(rng)};
            for (std::size_t c = 0; c < 7; ++c) t.field[c].push_back(v[c]);
            ++t.rows;
        }
        mttk::TrackOptions o;
        o.frameRate = 25;
        o.imageSize[0] = 1920;
        o.imageSize[1] = 1080;
        const std::size_t before = gBytes;
        gPeakBytes = gBytes;
        mttk::trackDetections(t, o);
        peak[k] = gPeakBytes - before;
    }
    EXPECT_LT(peak[1], 6 * peak[0]);  // 4 times the detections
    EXPECT_LT(peak[1], 2000 * 2 * n[1]);
}

TEST(TrackEngineMemory, FailedAllocationsAreReportedAndNothingLeaks) {
    mttk::TrackOptions o;
    o.frameRate = 10;
    o.imageSize[0] = 640;
    o.imageSize[1] = 480;
    for (const bool occlusion : {false, true}) {
        o.occlusion = occlusion;
        const mttk::MotTable t = walkers(1, 12, 3);
        std::vector<double> left;
        const long live = gLive;
        gAllocations = 0;
        gFailAt = LONG_MAX;
        left = mttk::trackDetections(t, o).left;
        const long total = gAllocations;
        gFailAt = -1;
        ASSERT_GT(total, 100);
        // Every allocation of the first hundred, then every 37th. A call
        // either reports noMemory or, where the allocation was optional
        // (a sort's scratch buffer), gives the same tracks.
        for (long k = 0; k < total; k += k < 100 ? 1 : 37) {
            std::string failure;
            gAllocations = 0;
            gFailAt = k;
            try {
                if (mttk::trackDetections(t, o).left != left) failure = "other tracks";
            } catch (const mttk::TrackError& e) {
                if (e.reason() != "noMemory") failure = e.what();
            }
            gFailAt = -1;
            const long now = gLive;
            EXPECT_EQ(failure, "") << "allocation " << k;
            EXPECT_EQ(now, live + 1) << "allocation " << k << " leaked";  // + left
        }
    }
}

}  // namespace
