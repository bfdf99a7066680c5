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

// The global alignment A of each listed pair's pair of tracks (see
// hotaCount): with rowSum and colSum each detection's similarity summed
// over its frame's pairs (global detection positions), the potential
// matches PMC of a pair of track ids sum, over its listed pairs in the order
// they are listed, S / (rowSum + colSum - S) where that denominator exceeds
// DBL_EPSILON; then A = PMC / (gc + rc - PMC). align[p] receives the A of
// listed pair p. The pairs are grouped by their pair of ids by sorting them,
// as 64-bit keys (the ids above the position) where those fit and by
// comparison otherwise, so that no pair needs a look-up and nothing is kept
// per distinct pair of ids.
void alignments(const SimilarityFrames& f, std::size_t P, const std::vector<double>& rowSum,
                const std::vector<double>& colSum, const std::vector<double>& gc,
                const std::vector<double>& rc, std::vector<double>& align) {
    const double eps = DBL_EPSILON;
    // One run of listed pairs with the same pair of ids, in listed order:
    // position(i) for i < n.
    const auto run = [&](std::size_t gt, std::size_t res, std::size_t n, auto position) {
        double pmc = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t p = position(i);
            const double s = f.pairSim[p];
            const double denom = colSum[f.pairRes[p]] + rowSum[f.pairGt[p]] - s;
            if (denom > eps) pmc += s / denom;
        }
        const double a = pmc / (gc[gt] + rc[res] - pmc);
        for (std::size_t i = 0; i < n; ++i) align[position(i)] = a;
    };
    const std::uint64_t cells = static_cast<std::uint64_t>(f.gtIds) * f.resIds;
    const unsigned idBits = detail::bitsBelow(cells), positionBits = detail::bitsBelow(P);
    if ((f.gtIds == 0 || cells / f.gtIds == f.resIds) && positionBits < 64 &&
        idBits + positionBits <= 64) {
        // Key: the pair of ids above the position, appended by position, so
        // that a run lists its pairs in order. Pairs listed by ground truth,
        // then result, with ids ascending with positions (as point
        // similarity lists them), come sorted.
        std::vector<std::uint64_t> keys(P);
        for (std::size_t p = 0; p < P; ++p)
            keys[p] =
                (static_cast<std::uint64_t>(f.gtId[f.pairGt[p]]) * f.resIds + f.resId[f.pairRes[p]])
                    << positionBits |
                p;
        if (!std::is_sorted(keys.begin(), keys.end())) {
            std::vector<std::uint64_t> scratch;
            detail::sortKeys(keys, scratch, idBits + positionBits, positionBits);
        }
        align.resize(P);
        const std::uint64_t mask = (std::uint64_t{1} << positionBits) - 1;
        for (std::size_t k = 0; k < P;) {
            const std::uint64_t ids = keys[k] >> positionBits;
            std::size_t e = k + 1;
            while (e < P && keys[e] >> positionBits == ids) ++e;
            run(static_cast<std::size_t>(ids / f.resIds), static_cast<std::size_t>(ids % f.resIds),
                e - k, [&](std::size_t i) { return static_cast<std::size_t>(keys[k + i] & mask); });
            k = e;
        }
        return;
    }
    // Pairs of ids too many to key with positions: sorted by comparison.
    std::vector<std::size_t> order(P);
    for (std::size_t p = 0; p < P; ++p) order[p] = p;
    const auto gt = [&f](std::size_t p) { return f.gtId[f.pairGt[p]]; };
    const auto res = [&f](std::size_t p) { return f.resId[f.pairRes[p]]; };
    std::sort(order.begin(), order.end(), [&](std::size_t p, std::size_t q) {
        return gt(p) != gt(q) ? gt(p) < gt(q) : res(p) != res(q) ? res(p) < res(q) : p < q;
    });
    align.resize(P);
    for (std::size_t k = 0; k < P;) {
        const std::size_t g = gt(order[k]), r = res(order[k]);
        std::size_t e = k + 1;
        while (e < P && gt(order[e]) == g && res(order[e]) == r) ++e;
        run(g, r, e - k, [&](std::size_t i) { return order[k + i]; });
        k = e;
    }
}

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
// where it has one. Its working memory is two numbers per pair handed to
// the solver (a third where the frame's pairs are not listed by ground
// truth) and a few per detection; weights are recomputed, not kept.
class FrameAssignment {
public:
    // Fills matched with the listed pairs p (global numbers) of frame t that
    // an assignment of greatest total weight(p) chooses: first those whose
    // two detections have no other pair, in listed order, then the solver's
    // by result column.
    template <class Weight>
    void solve(const SimilarityFrames& f, std::size_t t, Weight weight,
               std::vector<std::size_t>& matched) {
        matched.clear();
        const std::size_t p0 = f.pairStart[t], np = f.pairStart[t + 1] - p0;
        const std::size_t g0 = f.gtStart[t], ng = f.gtStart[t + 1] - g0;
        const std::size_t r0 = f.resStart[t], nr = f.resStart[t + 1] - r0;
        gtDegree_.assign(ng, 0);
        resDegree_.assign(nr, 0);
        std::size_t kept = 0;
        bool byGt = true;  // pairs listed with ground truth ascending
        for (std::size_t q = 0; q < np; ++q) {
            if (q > 0 && f.pairGt[p0 + q] < f.pairGt[p0 + q - 1]) byGt = false;
            if (weight(p0 + q) > 0.0) {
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
        const auto toSolver = [&](std::size_t q) {
            return weight(p0 + q) > 0.0 && !(gtDegree_[f.pairGt[p0 + q] - g0] == 1 &&
                                             resDegree_[f.pairRes[p0 + q] - r0] == 1);
        };
        rowStart_.assign(ng + 1, 0);
        for (std::size_t q = 0; q < np; ++q) {
            if (!(weight(p0 + q) > 0.0)) continue;
            if (toSolver(q))
                ++rowStart_[f.pairGt[p0 + q] - g0 + 1];
            else
                matched.push_back(p0 + q);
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
        if (!byGt) byRow_.resize(n);
        colStart_.assign(nr + 1, 0);
        for (std::size_t q = 0; q < np; ++q) {
            if (!toSolver(q)) continue;
            const std::size_t a = f.pairGt[p0 + q] - g0, b = f.pairRes[p0 + q] - r0;
            if (!byGt) byRow_[rowStart_[a]++] = q;
            if (colOf_[b] == kNone) colOf_[b] = cols++;
            ++colStart_[colOf_[b] + 1];
        }
        for (std::size_t c = 0; c < cols; ++c) colStart_[c + 1] += colStart_[c];
        next_.assign(colStart_.begin(), colStart_.begin() + static_cast<std::ptrdiff_t>(cols));
        rowIndex_.resize(n);
        cost_.resize(n);
        const auto place = [&](std::size_t q) {
            const std::size_t k = next_[colOf_[f.pairRes[p0 + q] - r0]]++;
            rowIndex_[k] = rowOf_[f.pairGt[p0 + q] - g0];
            cost_[k] = -weight(p0 + q);
        };
        if (byGt) {
            for (std::size_t q = 0; q < np; ++q)
                if (toSolver(q)) place(q);
        } else {
            for (std::size_t q : byRow_) place(q);
        }
        rowToCol_.resize(rows);
        colToRow_.resize(cols);
        const SparseCost c{rows, cols, colStart_.data(), rowIndex_.data(), cost_.data()};
        if (assign(c) != Status::kOk) throw std::bad_alloc();
        // The assigned pair of each column, found among the frame's pairs.
        std::vector<std::size_t>& chosen = next_;
        std::fill(chosen.begin(), chosen.end(), kNone);
        for (std::size_t q = 0; q < np; ++q) {
            if (!toSolver(q)) continue;
            const std::size_t j = colOf_[f.pairRes[p0 + q] - r0];
            if (colToRow_[j] == rowOf_[f.pairGt[p0 + q] - g0]) chosen[j] = p0 + q;
        }
        for (std::size_t j = 0; j < cols; ++j)
            if (chosen[j] != kNone) matched.push_back(chosen[j]);
    }

private:
    // The exact sparse solver, with nothing left unmatched at a cost.
    Status assign(const SparseCost& c) {
        double total = 0.0;
        return assignSparse(c, 0.0, rowToCol_.data(), colToRow_.data(), total);
    }

    std::vector<std::size_t> gtDegree_, resDegree_, rowStart_, rowOf_, colOf_, byRow_, colStart_;
    std::vector<std::size_t> next_, rowIndex_, rowToCol_, colToRow_;
    std::vector<double> cost_;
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

    // Each track's detections, each detection's similarity summed over its
    // frame's pairs, and then each listed pair's global alignment A.
    std::vector<double> gc(f.gtIds, 0.0), rc(f.resIds, 0.0);
    const std::size_t Ng = F == 0 ? 0 : f.gtStart[F], Nr = F == 0 ? 0 : f.resStart[F];
    std::vector<double> rowSum(Ng, 0.0), colSum(Nr, 0.0);
    for (std::size_t a = 0; a < Ng; ++a) gc[f.gtId[a]] += 1.0;
    for (std::size_t b = 0; b < Nr; ++b) rc[f.resId[b]] += 1.0;
    const double G = static_cast<double>(Ng), R = static_cast<double>(Nr);
    for (std::size_t p = 0; p < P; ++p) {
        rowSum[f.pairGt[p]] += f.pairSim[p];
        colSum[f.pairRes[p]] += f.pairSim[p];
    }
    std::vector<double> align;
    alignments(f, P, rowSum, colSum, gc, rc, align);
    rowSum = {};
    colSum = {};

    // Each frame's best assignment by A * S. A matched pair counts at the
    // thresholds its S reaches, alphas 0 .. n-1 (see reached); the counts
    // are kept by n and summed over n > a at the end. Each match that
    // counts is noted with its pair of tracks, for the association scores.
    double threshold[kA];
    for (std::size_t a = 0; a < kA; ++a) threshold[a] = hotaAlpha(a) - DBL_EPSILON;
    struct Match {
        std::size_t gt, res, reach;
    };
    std::vector<Match> matches;
    matches.reserve(std::min(Ng, Nr));  // at most one a detection
    std::vector<std::size_t> matched;
    double tpByReach[kA] = {}, locByReach[kA] = {};
    FrameAssignment frame;
    const auto weight = [&](std::size_t p) { return align[p] * f.pairSim[p]; };
    for (std::size_t t = 0; t < F; ++t) {
        frame.solve(f, t, weight, matched);
        for (std::size_t p : matched) {
            const double s = f.pairSim[p];
            const std::size_t n = reached(s, threshold);
            if (n == 0) continue;
            tpByReach[n - 1] += 1.0;
            locByReach[n - 1] += s;
            matches.push_back({f.gtId[f.pairGt[p]], f.resId[f.pairRes[p]], n});
        }
    }
    align = {};

    // The matches grouped by pair of tracks, the groups in the order of
    // their first match.
    std::vector<std::size_t> order(matches.size());
    const std::size_t M = matches.size();
    const std::uint64_t cells = static_cast<std::uint64_t>(f.gtIds) * f.resIds;
    const unsigned idBits = detail::bitsBelow(cells), matchBits = detail::bitsBelow(M);
    if ((f.gtIds == 0 || cells / f.gtIds == f.resIds) && idBits + matchBits <= 64 &&
        matchBits < 64) {
        // Keys: the pair of tracks above the match's number, radix-sorted.
        std::vector<std::uint64_t> keys(M), scratch;
        for (std::size_t k = 0; k < M; ++k)
            keys[k] = (static_cast<std::uint64_t>(matches[k].gt) * f.resIds + matches[k].res)
                          << matchBits |
                      k;
        detail::sortKeys(keys, scratch, idBits + matchBits, matchBits);
        const std::uint64_t mask = (std::uint64_t{1} << matchBits) - 1;
        for (std::size_t k = 0; k < M; ++k) order[k] = static_cast<std::size_t>(keys[k] & mask);
    } else {
        for (std::size_t k = 0; k < M; ++k) order[k] = k;
        std::sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
            const Match &x = matches[i], &y = matches[j];
            return x.gt != y.gt ? x.gt < y.gt : x.res != y.res ? x.res < y.res : i < j;
        });
    }
    std::vector<std::pair<std::size_t, std::size_t>> groups;  // (first match, its place in order)
    for (std::size_t k = 0; k < order.size(); ++k) {
        const Match& x = matches[order[k]];
        if (k == 0 || x.gt != matches[order[k - 1]].gt || x.res != matches[order[k - 1]].res)
            groups.emplace_back(order[k], k);
    }
    std::sort(groups.begin(), groups.end());

    double TP[kA], loc[kA], assA[kA] = {}, assRe[kA] = {}, assPr[kA] = {};
    atOrAbove(tpByReach, TP);
    atOrAbove(locByReach, loc);
    for (const auto& group : groups) {
        const Match& first = matches[group.first];
        double byReach[kA] = {}, mc[kA];
        for (std::size_t k = group.second; k < order.size(); ++k) {
            const Match& x = matches[order[k]];
            if (x.gt != first.gt || x.res != first.res) break;
            byReach[x.reach - 1] += 1.0;
        }
        atOrAbove(byReach, mc);
        const double g = gc[first.gt], r = rc[first.res];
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
