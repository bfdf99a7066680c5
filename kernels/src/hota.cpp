#include "mttk/hota.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "mttk/assign.hpp"
#include "sorted_keys.hpp"

namespace mttk {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
constexpr std::size_t kA = kHotaAlphas;

// The distinct (ground-truth id, result id) pairs of the listed pairs,
// numbered in the order of (ground-truth id, result id), and for each listed
// pair the number of its pair of ids. The listed pairs are sorted by their
// pair of ids, radix-sorted as 64-bit keys where the ids and positions fit,
// so that no pair needs a look-up.
class IdPairs {
public:
    // Numbers the pairs of ids of f's P listed pairs.
    void build(const SimilarityFrames& f, std::size_t P) {
        number_.resize(P);
        const std::uint64_t cells = static_cast<std::uint64_t>(f.gtIds) * f.resIds;
        const unsigned idBits = detail::bitsBelow(cells), positionBits = detail::bitsBelow(P);
        if ((f.gtIds == 0 || cells / f.gtIds == f.resIds) && positionBits < 64 &&
            idBits + positionBits <= 64) {
            // Key: the pair of ids above the position, appended by position.
            std::vector<std::uint64_t> keys(P), scratch;
            for (std::size_t p = 0; p < P; ++p)
                keys[p] = (static_cast<std::uint64_t>(f.gtId[f.pairGt[p]]) * f.resIds +
                           f.resId[f.pairRes[p]])
                              << positionBits |
                          p;
            detail::sortKeys(keys, scratch, idBits + positionBits, positionBits);
            scratch = {};
            const std::uint64_t mask = (std::uint64_t{1} << positionBits) - 1;
            for (std::size_t k = 0; k < P; ++k) {
                const std::uint64_t ids = keys[k] >> positionBits;
                if (k == 0 || ids != keys[k - 1] >> positionBits) {
                    gt_.push_back(static_cast<std::size_t>(ids / f.resIds));
                    res_.push_back(static_cast<std::size_t>(ids % f.resIds));
                }
                number_[static_cast<std::size_t>(keys[k] & mask)] = gt_.size() - 1;
            }
            return;
        }
        // Pairs of ids too many to key with positions: sorted by comparison.
        std::vector<std::size_t> order(P);
        for (std::size_t p = 0; p < P; ++p) order[p] = p;
        const auto gt = [&f](std::size_t p) { return f.gtId[f.pairGt[p]]; };
        const auto res = [&f](std::size_t p) { return f.resId[f.pairRes[p]]; };
        std::sort(order.begin(), order.end(), [&](std::size_t p, std::size_t q) {
            return gt(p) != gt(q) ? gt(p) < gt(q) : res(p) < res(q);
        });
        for (std::size_t k = 0; k < P; ++k) {
            const std::size_t p = order[k];
            if (k == 0 || gt_.back() != gt(p) || res_.back() != res(p)) {
                gt_.push_back(gt(p));
                res_.push_back(res(p));
            }
            number_[p] = gt_.size() - 1;
        }
    }
    std::size_t size() const { return gt_.size(); }
    std::size_t gt(std::size_t k) const { return gt_[k]; }
    std::size_t res(std::size_t k) const { return res_[k]; }
    // The number of listed pair p's pair of ids.
    std::size_t of(std::size_t p) const { return number_[p]; }

private:
    std::vector<std::size_t> gt_, res_, number_;
};

// The input's promises, which the counting relies on: ordered starts, ids
// in range and at most once a frame, pairs inside their frame with
// similarities in (0, 1], each pair of detections listed at most once a
// frame. A frame whose pairs come ordered by ground truth, then result (as
// point similarity lists them) is seen to hold no pair twice as it is read;
// another's pairs are sorted apart.
bool valid(const SimilarityFrames& f) {
    const std::size_t F = f.frames;
    if (F == 0) return true;
    if (f.gtStart[0] != 0 || f.resStart[0] != 0 || f.pairStart[0] != 0) return false;
    std::vector<std::size_t> gtSeen(f.gtIds, kNone), resSeen(f.resIds, kNone);
    std::vector<std::pair<std::size_t, std::size_t>> listed;
    for (std::size_t t = 0; t < F; ++t) {
        if (f.gtStart[t + 1] < f.gtStart[t] || f.resStart[t + 1] < f.resStart[t] ||
            f.pairStart[t + 1] < f.pairStart[t])
            return false;
        for (std::size_t a = f.gtStart[t]; a < f.gtStart[t + 1]; ++a) {
            if (f.gtId[a] >= f.gtIds || gtSeen[f.gtId[a]] == t) return false;
            gtSeen[f.gtId[a]] = t;
        }
        for (std::size_t b = f.resStart[t]; b < f.resStart[t + 1]; ++b) {
            if (f.resId[b] >= f.resIds || resSeen[f.resId[b]] == t) return false;
            resSeen[f.resId[b]] = t;
        }
        bool ordered = true;
        for (std::size_t p = f.pairStart[t]; p < f.pairStart[t + 1]; ++p) {
            if (f.pairGt[p] < f.gtStart[t] || f.pairGt[p] >= f.gtStart[t + 1] ||
                f.pairRes[p] < f.resStart[t] || f.pairRes[p] >= f.resStart[t + 1] ||
                !(f.pairSim[p] > 0.0 && f.pairSim[p] <= 1.0))
                return false;
            if (p > f.pairStart[t])
                ordered = ordered &&
                          (f.pairGt[p - 1] < f.pairGt[p] ||
                           (f.pairGt[p - 1] == f.pairGt[p] && f.pairRes[p - 1] < f.pairRes[p]));
        }
        if (ordered) continue;
        listed.clear();
        for (std::size_t p = f.pairStart[t]; p < f.pairStart[t + 1]; ++p)
            listed.emplace_back(f.pairGt[p], f.pairRes[p]);
        std::sort(listed.begin(), listed.end());
        if (std::adjacent_find(listed.begin(), listed.end()) != listed.end()) return false;
    }
    return true;
}

// The matching of one frame: its pairs of positive weight, found by the
// sparse solver where a detection has more than one of them and directly
// where it has one.
class FrameAssignment {
public:
    // Fills matched with the listed pairs p (global numbers) of frame t that
    // an assignment of greatest total weight(p) chooses.
    template <class Weight>
    void solve(const SimilarityFrames& f, std::size_t t, Weight weight,
               std::vector<std::size_t>& matched) {
        matched.clear();
        const std::size_t p0 = f.pairStart[t], np = f.pairStart[t + 1] - p0;
        const std::size_t g0 = f.gtStart[t], ng = f.gtStart[t + 1] - g0;
        const std::size_t r0 = f.resStart[t], nr = f.resStart[t + 1] - r0;
        weight_.resize(np);
        gtDegree_.assign(ng, 0);
        resDegree_.assign(nr, 0);
        std::size_t kept = 0;
        for (std::size_t q = 0; q < np; ++q) {
            weight_[q] = weight(p0 + q);
            if (weight_[q] > 0.0) {
                ++gtDegree_[f.pairGt[p0 + q] - g0];
                ++resDegree_[f.pairRes[p0 + q] - r0];
                ++kept;
            }
        }
        if (kept == 0) return;
        // A pair whose two detections have no other pair is chosen in every
        // optimal assignment. The rest go to the solver, their detections
        // numbered apart in order, in compressed columns with rows ascending
        // (a counting sort by row, then a stable one by column).
        rowStart_.assign(ng + 1, 0);
        for (std::size_t q = 0; q < np; ++q) {
            if (!(weight_[q] > 0.0)) continue;
            const std::size_t a = f.pairGt[p0 + q] - g0, b = f.pairRes[p0 + q] - r0;
            if (gtDegree_[a] == 1 && resDegree_[b] == 1)
                matched.push_back(p0 + q);
            else
                ++rowStart_[a + 1];
        }
        if (matched.size() == kept) return;
        std::size_t rows = 0, cols = 0;
        rowOf_.assign(ng, kNone);
        colOf_.assign(nr, kNone);
        for (std::size_t a = 0; a < ng; ++a) {
            if (rowStart_[a + 1] != 0) rowOf_[a] = rows++;
            rowStart_[a + 1] += rowStart_[a];
        }
        const std::size_t n = kept - matched.size();
        byRow_.resize(n);
        colStart_.assign(nr + 1, 0);
        for (std::size_t q = 0; q < np; ++q) {
            const std::size_t a = f.pairGt[p0 + q] - g0, b = f.pairRes[p0 + q] - r0;
            if (!(weight_[q] > 0.0) || (gtDegree_[a] == 1 && resDegree_[b] == 1)) continue;
            byRow_[rowStart_[a]++] = q;
            if (colOf_[b] == kNone) colOf_[b] = cols++;
            ++colStart_[colOf_[b] + 1];
        }
        for (std::size_t c = 0; c < cols; ++c) colStart_[c + 1] += colStart_[c];
        next_.assign(colStart_.begin(), colStart_.begin() + static_cast<std::ptrdiff_t>(cols));
        rowIndex_.resize(n);
        cost_.resize(n);
        pairOf_.resize(n);
        for (std::size_t q : byRow_) {
            const std::size_t k = next_[colOf_[f.pairRes[p0 + q] - r0]]++;
            rowIndex_[k] = rowOf_[f.pairGt[p0 + q] - g0];
            cost_[k] = -weight_[q];
            pairOf_[k] = p0 + q;
        }
        rowToCol_.resize(rows);
        colToRow_.resize(cols);
        const SparseCost c{rows, cols, colStart_.data(), rowIndex_.data(), cost_.data()};
        if (assign(c) != Status::kOk) throw std::bad_alloc();
        for (std::size_t j = 0; j < cols; ++j)
            for (std::size_t k = colStart_[j]; k < colStart_[j + 1]; ++k)
                if (colToRow_[j] == rowIndex_[k]) matched.push_back(pairOf_[k]);
    }

private:
    // The exact sparse solver, with nothing left unmatched at a cost.
    Status assign(const SparseCost& c) {
        double total = 0.0;
        return assignSparse(c, 0.0, rowToCol_.data(), colToRow_.data(), total);
    }

    std::vector<std::size_t> gtDegree_, resDegree_, rowStart_, rowOf_, colOf_, byRow_, colStart_;
    std::vector<std::size_t> next_, rowIndex_, pairOf_, rowToCol_, colToRow_;
    std::vector<double> weight_, cost_;
};

// How many thresholds a similarity reaches: n such that
// s >= alpha_a - DBL_EPSILON exactly for a < n.
// threshold[a] is alpha_a - DBL_EPSILON.
std::size_t reached(double s, const double* threshold) {
    std::size_t n = std::min(kA, static_cast<std::size_t>(s * 20.0));  // off by one at most
    while (n > 0 && s < threshold[n - 1]) --n;
    while (n < kA && s >= threshold[n]) ++n;
    return n;
}

// out[a] = sum of byReach[n - 1] over n > a.
void atOrAbove(const double* byReach, double* out) {
    double sum = 0.0;
    for (std::size_t a = kA; a-- > 0;) {
        sum += byReach[a];
        out[a] = sum;
    }
}

Status count(const SimilarityFrames& f, HotaCounts& out) {
    if (!valid(f)) return Status::kBadInput;
    const std::size_t F = f.frames;
    const std::size_t P = F == 0 ? 0 : f.pairStart[F];
    const double eps = DBL_EPSILON;

    // The pairs of tracks. Ids are unique within a frame, so a pair listed
    // twice meets its pair of tracks twice in one frame.
    IdPairs ids;
    ids.build(f, P);

    // Pass 1: each track's detections, and the potential matches of each
    // pair of tracks, PMC.
    std::vector<double> gc(f.gtIds, 0.0), rc(f.resIds, 0.0);
    std::vector<double> rowSum, colSum, pmc(ids.size(), 0.0);
    double G = 0.0, R = 0.0;
    for (std::size_t t = 0; t < F; ++t) {
        const std::size_t g0 = f.gtStart[t], ng = f.gtStart[t + 1] - g0;
        const std::size_t r0 = f.resStart[t], nr = f.resStart[t + 1] - r0;
        for (std::size_t a = g0; a < g0 + ng; ++a) gc[f.gtId[a]] += 1.0;
        for (std::size_t b = r0; b < r0 + nr; ++b) rc[f.resId[b]] += 1.0;
        G += static_cast<double>(ng);
        R += static_cast<double>(nr);
        rowSum.assign(ng, 0.0);
        colSum.assign(nr, 0.0);
        for (std::size_t p = f.pairStart[t]; p < f.pairStart[t + 1]; ++p) {
            rowSum[f.pairGt[p] - g0] += f.pairSim[p];
            colSum[f.pairRes[p] - r0] += f.pairSim[p];
        }
        for (std::size_t p = f.pairStart[t]; p < f.pairStart[t + 1]; ++p) {
            const double s = f.pairSim[p];
            const double denom = colSum[f.pairRes[p] - r0] + rowSum[f.pairGt[p] - g0] - s;
            if (denom > eps) pmc[ids.of(p)] += s / denom;
        }
    }
    // The global alignment A of each pair of tracks, in place of PMC.
    std::vector<double>& align = pmc;
    for (std::size_t k = 0; k < align.size(); ++k)
        align[k] = align[k] / (gc[ids.gt(k)] + rc[ids.res(k)] - align[k]);

    // Pass 2: each frame's best assignment by A * S. A matched pair counts
    // at the thresholds its S reaches, alphas 0 .. n-1 (see reached); the
    // counts are kept by n and summed over n > a at the end.
    double threshold[kA];
    for (std::size_t a = 0; a < kA; ++a) threshold[a] = hotaAlpha(a) - eps;
    std::vector<std::size_t> slot(ids.size(), kNone), matched;
    std::vector<double> byReach;  // kA counts, by n - 1, for each pair of tracks ever matched
    std::vector<std::size_t> slotPair;
    double tpByReach[kA] = {}, locByReach[kA] = {};
    FrameAssignment frame;
    const auto weight = [&](std::size_t p) { return align[ids.of(p)] * f.pairSim[p]; };
    for (std::size_t t = 0; t < F; ++t) {
        frame.solve(f, t, weight, matched);
        for (std::size_t p : matched) {
            const double s = f.pairSim[p];
            const std::size_t n = reached(s, threshold);
            if (n == 0) continue;
            std::size_t& k = slot[ids.of(p)];
            if (k == kNone) {
                k = slotPair.size();
                slotPair.push_back(ids.of(p));
                byReach.resize(byReach.size() + kA, 0.0);
            }
            tpByReach[n - 1] += 1.0;
            locByReach[n - 1] += s;
            byReach[k * kA + n - 1] += 1.0;
        }
    }
    slot = {};

    double TP[kA], loc[kA], assA[kA] = {}, assRe[kA] = {}, assPr[kA] = {};
    atOrAbove(tpByReach, TP);
    atOrAbove(locByReach, loc);
    for (std::size_t k = 0; k < slotPair.size(); ++k) {
        const double g = gc[ids.gt(slotPair[k])], r = rc[ids.res(slotPair[k])];
        double mc[kA];
        atOrAbove(&byReach[k * kA], mc);
        for (std::size_t a = 0; a < kA; ++a) {
            const double m = mc[a];
            assA[a] += m * (m / std::max(1.0, g + r - m));
            assRe[a] += m * (m / std::max(1.0, g));
            assPr[a] += m * (m / std::max(1.0, r));
        }
    }
    for (std::size_t a = 0; a < kA; ++a) {
        out.TP[a] = TP[a];
        out.FN[a] = G - TP[a];
        out.FP[a] = R - TP[a];
        out.AssA[a] = assA[a] / std::max(1.0, TP[a]);
        out.AssRe[a] = assRe[a] / std::max(1.0, TP[a]);
        out.AssPr[a] = assPr[a] / std::max(1.0, TP[a]);
        out.LocA[a] = std::max(1e-10, loc[a]) / std::max(1e-10, TP[a]);
    }
    return Status::kOk;
}

double mean(const double (&v)[kA]) {
    double s = 0.0;
    for (double x : v) s += x;
    return s / static_cast<double>(kA);
}

}  // namespace

double hotaAlpha(std::size_t k) { return 0.05 + static_cast<double>(k) * 0.05; }

Status hotaCount(const SimilarityFrames& frames, HotaCounts& out) {
    try {
        return count(frames, out);
    } catch (const std::bad_alloc&) {
        return Status::kNoMemory;
    } catch (const std::length_error&) {
        return Status::kNoMemory;
    }
}

HotaMetrics hotaMetrics(const HotaCounts* seqs, std::size_t n) {
    HotaMetrics m{};
    HotaCurve& c = m.perAlpha;
    for (std::size_t a = 0; a < kA; ++a) {
        double TP = 0.0, FN = 0.0, FP = 0.0, assA = 0.0, assRe = 0.0, assPr = 0.0, loc = 0.0;
        for (std::size_t s = 0; s < n; ++s) {
            const HotaCounts& q = seqs[s];
            TP += q.TP[a];
            FN += q.FN[a];
            FP += q.FP[a];
            assA += q.AssA[a] * q.TP[a];
            assRe += q.AssRe[a] * q.TP[a];
            assPr += q.AssPr[a] * q.TP[a];
            loc += q.LocA[a] * q.TP[a];
        }
        if (n == 1) {
            c.AssA[a] = seqs[0].AssA[a];
            c.AssRe[a] = seqs[0].AssRe[a];
            c.AssPr[a] = seqs[0].AssPr[a];
            c.LocA[a] = seqs[0].LocA[a];
        } else {
            const double w = std::max(1e-10, TP);
            c.AssA[a] = assA / w;
            c.AssRe[a] = assRe / w;
            c.AssPr[a] = assPr / w;
            c.LocA[a] = std::max(1e-10, loc) / w;
        }
        c.DetRe[a] = TP / std::max(1.0, TP + FN);
        c.DetPr[a] = TP / std::max(1.0, TP + FP);
        c.DetA[a] = TP / std::max(1.0, TP + FN + FP);
        c.HOTA[a] = std::sqrt(c.DetA[a] * c.AssA[a]);
        c.OWTA[a] = std::sqrt(c.DetRe[a] * c.AssA[a]);
    }
    m.HOTA = mean(c.HOTA);
    m.DetA = mean(c.DetA);
    m.AssA = mean(c.AssA);
    m.DetRe = mean(c.DetRe);
    m.DetPr = mean(c.DetPr);
    m.AssRe = mean(c.AssRe);
    m.AssPr = mean(c.AssPr);
    m.LocA = mean(c.LocA);
    m.OWTA = mean(c.OWTA);
    m.HOTA0 = c.HOTA[0];
    m.LocA0 = c.LocA[0];
    m.HOTALocA0 = m.HOTA0 * m.LocA0;
    return m;
}

}  // namespace mttk
