// The kernels when memory runs out (trackaudit's and the assignment solver):
// every allocation a call makes is made to fail in turn. The call must
// report kNoMemory, never crash, and give back everything it took. This
// binary replaces the global operator new and delete to count and to fail
// allocations on demand.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <new>
#include <vector>

#include "mttk/assign.hpp"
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
    const mttk::AuditInput in{X.data(), Y.data(), N, F, X.data(), Y.data(), N, F, 3.0};
    mttk::AuditResult r{};
    r.correspondences = corr.data();
    r.falsePositiveIds = fp.data();
    r.matchDistances = dist.data();

    failEachAllocationInTurn([&] { return mttk::auditTracks(in, r); }, mttk::AuditStatus::kOk,
                             mttk::AuditStatus::kNoMemory);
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

}  // namespace
