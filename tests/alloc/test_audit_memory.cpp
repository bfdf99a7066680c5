// trackaudit's kernel when memory runs out: every allocation it makes is
// made to fail in turn. The call must report kNoMemory, never crash, and
// give back everything it took. This binary replaces the global operator
// new and delete to count and to fail allocations on demand.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <new>
#include <vector>

#include "mttk/audit.hpp"

namespace {
long gFailAt = -1;    // fail the allocation with this number (0-based); -1 never
long gAllocations = 0;
long gLive = 0;
}  // namespace

void* operator new(std::size_t n) {
    if (gFailAt >= 0 && gAllocations++ == gFailAt) throw std::bad_alloc();
    void* p = std::malloc(n != 0 ? n : 1);
    if (p == nullptr) throw std::bad_alloc();
    ++gLive;
    return p;
}
void operator delete(void* p) noexcept {
    if (p != nullptr) --gLive;
    std::free(p);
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
    const mttk::AuditInput in{X.data(), Y.data(), N, F, X.data(), Y.data(), N, F, 3.0};
    mttk::AuditResult r{};
    r.correspondences = corr.data();
    r.falsePositiveIds = fp.data();
    r.matchDistances = dist.data();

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

}  // namespace
