// trackaudit's kernel and its memory: when memory runs out, every
// allocation it makes is made to fail in turn; the call must report
// kNoMemory, never crash, and give back everything it took. And a crowded
// frame must be evaluated in working memory that grows with its targets,
// not with their pairs. This binary replaces the global operator new and
// delete to count, to measure and to fail allocations on demand.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <random>
#include <cstdlib>
#include <new>
#include <vector>

#include "mttk/audit.hpp"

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

    // Count the allocations of one good call.
    gAllocations = 0;
    gFailAt = LONG_MAX;  // counts, but never fails
    const long live = gLive;
    ASSERT_EQ(mttk::auditTracks(in, r), mttk::AuditStatus::kOk);
    const long total = gAllocations;
    gFailAt = -1;
    ASSERT_GT(total, 3);
    EXPECT_EQ(gLive, live);

    for (long k = 0; k < total; ++k) {
        gAllocations = 0;
        gFailAt = k;
        const mttk::AuditStatus status = mttk::auditTracks(in, r);
        gFailAt = -1;
        EXPECT_EQ(status, mttk::AuditStatus::kNoMemory) << "allocation " << k;
        EXPECT_EQ(gLive, live) << "allocation " << k << " leaked";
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
