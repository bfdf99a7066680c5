// The kernels and their memory (the evaluations' and the assignment solver's):
// when memory runs out, every allocation a call makes is made to fail in
// turn; the call must report kNoMemory, never crash, and give back
// everything it took. And a crowded frame must be evaluated in working
// memory that grows with its targets, not with their pairs. This binary
// replaces the global operator new and delete to count, to measure and to
// fail allocations on demand.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <random>
#include <cstdlib>
#include <new>
#include <vector>

#include "mttk/assign.hpp"
#include "mttk/audit.hpp"
#include "mttk/hota.hpp"
#include "mttk/identity.hpp"
#include "mttk/point_similarity.hpp"

namespace {
long gFailAt = -1;    // fail the allocation with this number (0-based); -1 never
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

    failEachAllocationInTurn([&] { return mttk::auditTracks(in, r); }, mttk::AuditStatus::kOk,
                             mttk::AuditStatus::kNoMemory);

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
    failEachAllocationInTurn([&] { return mttk::auditTracks(crowd, rc); }, mttk::AuditStatus::kOk,
                             mttk::AuditStatus::kNoMemory);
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
        failEachAllocationInTurn([&] { return mttk::identityAudit(in, r); },
                                 mttk::IdentityStatus::kOk, mttk::IdentityStatus::kNoMemory);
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
    // Three rows and four columns, and the transpose: the solver works from
    // the rows in one and from the columns in the other.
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
        failEachAllocationInTurn([&] { return mttk::assignSparse(c, 5.0, rowToCol, colToRow, total); },
                                 mttk::AssignStatus::kOk, mttk::AssignStatus::kNoMemory);
    }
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
    const mttk::AuditInput in{{{N, 1, Xg.data()}, {N, 1, Yg.data()}},
                              {{N, 1, Xr.data()}, {N, 1, Yr.data()}}, 10.0};
    mttk::AuditResult r{};
    const std::size_t before = gBytes;
    gPeakBytes = gBytes;
    ASSERT_EQ(mttk::auditTracks(in, r), mttk::AuditStatus::kOk);
    EXPECT_EQ(r.misses, 0.0);
    EXPECT_EQ(r.falsePositives, 0.0);
    // Linear: a few hundred bytes per target at most.
    EXPECT_LT(gPeakBytes - before, 400 * 2 * N);
}

}  // namespace
