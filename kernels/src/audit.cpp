#include "mttk/audit.hpp"
#include "mttk/platform.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <vector>

namespace mttk {

// ---------------------------------------------------------------------------
// Index lists.

double norm2dSqr(double a, double b) { return a * a + b * b; }

double norm2d(double a, double b) { return std::sqrt(a * a + b * b); }

Index countNonZero(Index n, const double* values) {
    Index count = 0;
    for (Index k = 0; k < n; ++k)
        if (values[k] != 0.0) ++count;
    return count;
}

void find(Index n, const Index* values, Index& count, Index* out, Index key) {
    // In place (out == values) the write position never passes the read one.
    count = 0;
    for (Index k = 0; k < n; ++k)
        if (values[k] != key) out[count++] = k;
}

void findD(Index n, const double* values, Index& count, Index* out) {
    count = 0;
    for (Index k = 0; k < n; ++k)
        if (values[k] != 0.0) out[count++] = k;
}

void findNotMbutXgt(const double* x, const Index* m, Index n, Index* out, Index& count) {
    count = 0;
    for (Index k = 0; k < n; ++k)
        if (m[k] == kInvalidIndex && x[k] != 0.0) out[count++] = k;
}

double sum(const Index* values, Index n) {
    double total = 0.0;
    for (Index k = 0; k < n; ++k) total += values[k];
    return total;
}

double sumD(const double* values, Index n) {
    double total = 0.0;
    for (Index k = 0; k < n; ++k) total += values[k];
    return total;
}

void setDiff(const Index* a, Index na, const Index* b, Index nb, Index* out, Index& count) {
    count = 0;
    for (Index k = 0; k < na; ++k) {
        Index l = 0;
        while (l < nb && b[l] != a[k]) ++l;
        if (l == nb) out[count++] = a[k];
    }
}

void intersect(const Index* a, Index na, const Index* b, Index nb, Index* out, Index& count) {
    count = 0;
    for (Index k = 0; k < na; ++k)
        for (Index l = 0; l < nb; ++l)
            if (b[l] == a[k]) {
                out[count++] = a[k];
                break;
            }
}

void setDiffFind(const double* x, Index n, const Index* list, Index len, Index* out, Index& count,
                 unsigned char* flags) {
    std::fill(flags, flags + n, static_cast<unsigned char>(0));
    for (Index k = 0; k < len; ++k)
        if (list[k] != kInvalidIndex) flags[list[k]] = 1;
    count = 0;
    for (Index k = 0; k < n; ++k)
        if (x[k] != 0.0 && flags[k] == 0) out[count++] = k;
}

// ---------------------------------------------------------------------------
// The evaluation.

namespace {

// A candidate pair of the greedy stage.
struct Candidate {
    double d2;
    Index gt, res;
};

inline bool closerFirst(const Candidate& a, const Candidate& b) {
    if (a.d2 != b.d2) return a.d2 < b.d2;
    if (a.gt != b.gt) return a.gt < b.gt;
    return a.res < b.res;
}

// The frame walk and the totals. Every vector is released when this
// returns, normally or by std::bad_alloc.
void walk(const AuditInput& in, AuditResult& out) {
    const std::size_t Ng = in.Ng, Nr = in.Nr, F = in.F;
    const double td = in.td, td2 = td * td;

    std::vector<Index> previous(Ng, kInvalidIndex);  // partners in frame t-1
    std::vector<Index> current(Ng, kInvalidIndex);   // partners in frame t
    std::vector<Index> last(Ng, kInvalidIndex);      // latest partner before frame t
    std::vector<std::size_t> presentFrames(Ng, 0), trackedFrames(Ng, 0);
    std::vector<unsigned char> taken(Nr, 0);         // result is a partner in frame t
    std::vector<Index> unmatched, freeResults;
    std::vector<Candidate> candidates;
    unmatched.reserve(Ng);
    freeResults.reserve(Nr);

    std::int64_t G = 0, C = 0, FN = 0, FP = 0, IDSW = 0;
    double S = 0.0;
    for (std::size_t t = 0; t < F; ++t) {
        const double* xg = in.Xgt + t * Ng;
        const double* yg = in.Ygt + t * Ng;
        const double* xr = in.Xres + t * Nr;
        const double* yr = in.Yres + t * Nr;

        // Carry-over: frame t-1's pairs that are still present and close.
        std::int64_t g = 0;
        for (std::size_t i = 0; i < Ng; ++i) {
            current[i] = kInvalidIndex;
            if (xg[i] == 0.0) continue;
            ++g;
            ++presentFrames[i];
            const Index j = previous[i];
            if (j == kInvalidIndex) continue;
            const auto jj = static_cast<std::size_t>(j);
            if (xr[jj] != 0.0 && norm2dSqr(xg[i] - xr[jj], yg[i] - yr[jj]) <= td2) {
                current[i] = j;
                taken[jj] = 1;
            }
        }

        // Greedy pairing: every remaining pair within td, closest first,
        // ties to the lower ground-truth then result index. This is the
        // order in which repeated searches for the closest pair take them.
        if (td > 0.0) {
            unmatched.clear();
            freeResults.clear();
            for (std::size_t i = 0; i < Ng; ++i)
                if (current[i] == kInvalidIndex && xg[i] != 0.0)
                    unmatched.push_back(static_cast<Index>(i));
            for (std::size_t j = 0; j < Nr; ++j)
                if (xr[j] != 0.0 && !taken[j]) freeResults.push_back(static_cast<Index>(j));
            candidates.clear();
            const double inf = HUGE_VAL;
            for (Index i : unmatched) {
                const auto ii = static_cast<std::size_t>(i);
                for (Index j : freeResults) {
                    const auto jj = static_cast<std::size_t>(j);
                    const double d2 = norm2dSqr(xg[ii] - xr[jj], yg[ii] - yr[jj]);
                    if (d2 <= td2 && d2 < inf) candidates.push_back({d2, i, j});
                }
            }
            std::sort(candidates.begin(), candidates.end(), closerFirst);
            for (const Candidate& p : candidates) {
                const auto ii = static_cast<std::size_t>(p.gt);
                const auto jj = static_cast<std::size_t>(p.res);
                if (current[ii] != kInvalidIndex || taken[jj]) continue;
                current[ii] = p.res;
                taken[jj] = 1;
            }
        }

        // Matches, their distances, identity switches.
        std::int64_t c = 0;
        const double* xgPrev = t >= 1 ? in.Xgt + (t - 1) * Ng : nullptr;
        for (std::size_t i = 0; i < Ng; ++i) {
            const Index j = current[i];
            if (j == kInvalidIndex) continue;
            const auto jj = static_cast<std::size_t>(j);
            const double d = norm2d(xg[i] - xr[jj], yg[i] - yr[jj]);
            out.matchDistances[static_cast<std::size_t>(c) + t * Ng] = d;
            out.correspondences[i + t * Ng] = static_cast<double>(j) + 1.0;
            S += d;
            ++c;
            ++trackedFrames[i];
            if (t >= 2 && xgPrev[i] != 0.0 && last[i] != kInvalidIndex && last[i] != j) ++IDSW;
            last[i] = j;
        }

        // False positives: present results that are nobody's partner.
        std::int64_t presentResults = 0;
        std::size_t k = 0;
        for (std::size_t j = 0; j < Nr; ++j) {
            if (xr[j] == 0.0) continue;
            ++presentResults;
            if (!taken[j]) out.falsePositiveIds[k++ + t * Nr] = static_cast<double>(j) + 1.0;
            taken[j] = 0;
        }

        G += g;
        C += c;
        FP += presentResults - c;
        FN += g - c;
        previous.swap(current);
    }

    auditMetrics({static_cast<double>(G), static_cast<double>(C), static_cast<double>(FN),
                  static_cast<double>(FP), static_cast<double>(IDSW), S,
                  static_cast<double>(Ng), static_cast<double>(in.Fg), td},
                 out);
    out.mostlyTracked = out.partiallyTracked = out.mostlyLost = 0.0;
    for (std::size_t i = 0; i < Ng; ++i)
        classifyTarget(static_cast<double>(trackedFrames[i]),
                       static_cast<double>(presentFrames[i]), out);
}

}  // namespace

void auditMetrics(const AuditTotals& t, AuditResult& out) {
    out.misses = t.FN;
    out.falsePositives = t.FP;
    out.mismatches = t.IDSW;
    out.MOTP = 1.0 - (t.S / t.C) / t.td;
    out.MOTAL = 1.0 - (t.FN + t.FP + std::log10(t.IDSW + 1.0)) / t.G;
    out.MOTA = 1.0 - (t.FN + t.FP + t.IDSW) / t.G;
    out.missRate = t.FN / t.G;
    out.falsePositiveRate = t.FP / t.G;
    out.mismatchRate = t.IDSW / t.G;
    out.mismatchesPerTargetFrame = (t.IDSW / t.Ng) / t.Fg;
    out.recall = t.C / t.G;
    out.precision = t.C / (t.FP + t.C);
    out.falseAlarmsPerFrame = t.FP / t.Fg;
    out.reserved = 0.0;
}

void classifyTarget(double tracked, double present, AuditResult& out) {
    const double r = tracked / present;
    if (r < 0.2)
        out.mostlyLost += 1.0;
    else if (r <= 0.8)
        out.partiallyTracked += 1.0;
    else if (r >= 0.8)  // not NaN
        out.mostlyTracked += 1.0;
}

AuditStatus auditTracks(const AuditInput& in, AuditResult& out) {
    try {
        walk(in, out);
    } catch (const std::bad_alloc&) {
        return AuditStatus::kNoMemory;
    } catch (const std::length_error&) {  // a list longer than a vector can hold
        return AuditStatus::kNoMemory;
    }
    return AuditStatus::kOk;
}

}  // namespace mttk
