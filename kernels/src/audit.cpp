#include "mttk/audit.hpp"

#include "audit_metrics.hpp"
#include "cell_grid.hpp"
#include "mttk/distance.hpp"
#include "target_ids.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

namespace mttk {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// One frame's present targets, in a buffer sized once for the largest frame.
struct Present {
    std::vector<PresentTarget> buffer;
    std::size_t n = 0;
    void read(const TrackView& v, std::size_t t) { n = v.present(t, buffer.data()); }
    std::size_t size() const { return n; }
    const PresentTarget& operator[](std::size_t k) const { return buffer[k]; }
};

// A pair the greedy stage can take: positions in the frame's lists of
// present ground truth and present results (both ascending by target
// index, so positions order like indices).
struct Candidate {
    double d2;
    std::size_t gt, res;
};

inline bool closerFirst(const Candidate& a, const Candidate& b) {
    if (a.d2 != b.d2) return a.d2 < b.d2;
    if (a.gt != b.gt) return a.gt < b.gt;
    return a.res < b.res;
}

// Frames whose unmatched-by-free pairs are at most this many are paired
// from one sorted list of all of them; larger ones through a chain of
// nearest partners.
constexpr std::size_t kAllPairsLimit = 4096;

// The greedy pairing of one frame: takes pairs within td (DistanceLimit) in
// the order (squared distance, ground-truth index, result index) while both
// targets are free. gtPartner and taken
// (one per present ground-truth target and result) mark the pairs already
// made by the carry-over and receive the new ones.
class GreedyPairing {
public:
    void run(const Present& gt, const Present& res, double td, std::vector<std::size_t>& gtPartner,
             std::vector<unsigned char>& taken) {
        td_ = td;
        limit_ = DistanceLimit(td);
        unmatched_.clear();
        free_.clear();
        for (std::size_t a = 0; a < gt.size(); ++a)
            if (gtPartner[a] == kNone) unmatched_.push_back(a);
        for (std::size_t b = 0; b < res.size(); ++b)
            if (!taken[b]) free_.push_back(b);
        if (unmatched_.empty() || free_.empty()) return;
        if (unmatched_.size() <= kAllPairsLimit / free_.size())
            allPairs(gt, res, gtPartner, taken);
        else
            nearestFirst(gt, res, gtPartner, taken);
    }

private:
    void allPairs(const Present& gt, const Present& res, std::vector<std::size_t>& gtPartner,
                  std::vector<unsigned char>& taken) {
        // The free results' coordinates side by side, so that a row of
        // squared distances is one plain loop.
        const std::size_t nf = free_.size();
        fx_.resize(nf);
        fy_.resize(nf);
        row_.resize(nf);
        for (std::size_t k = 0; k < nf; ++k) {
            fx_[k] = res[free_[k]].x;
            fy_[k] = res[free_[k]].y;
        }
        candidates_.clear();
        const double ceiling = limit_.keyCeiling();
        for (std::size_t a : unmatched_) {
            const double x = gt[a].x, y = gt[a].y;
            for (std::size_t k = 0; k < nf; ++k) {
                const double dx = x - fx_[k], dy = y - fy_[k];
                row_[k] = dx * dx + dy * dy;
            }
            for (std::size_t k = 0; k < nf; ++k)
                if (row_[k] <= ceiling) candidates_.push_back({row_[k], a, free_[k]});
        }
        // The few pairs near td are decided exactly here, out of the loop.
        const auto outside = [&](const Candidate& p) {
            return !limit_.decide(p.d2, gt[p.gt].x - res[p.res].x, gt[p.gt].y - res[p.res].y);
        };
        candidates_.erase(std::remove_if(candidates_.begin(), candidates_.end(), outside),
                          candidates_.end());
        std::sort(candidates_.begin(), candidates_.end(), closerFirst);
        for (const Candidate& p : candidates_) {
            if (gtPartner[p.gt] != kNone || taken[p.res]) continue;
            gtPartner[p.gt] = p.res;
            taken[p.res] = 1;
        }
    }

    // The order (squared distance, ground-truth index, result index) is
    // strict, so the greedy pairing is also what taking, in any order, a
    // pair of mutual nearest partners gives (such a pair comes first among
    // all pairs of either target). A chain finds them: from an unmatched
    // target step to its nearest free partner, from there to that one's,
    // and so on, until two targets are each other's nearest; pair them and
    // go on from the rest of the chain. A target joins the chain once, so a
    // frame takes O(targets) grid look-ups, also where many targets share
    // one nearest partner.
    void nearestFirst(const Present& gt, const Present& res, std::vector<std::size_t>& gtPartner,
                      std::vector<unsigned char>& taken) {
        const double extent = detail::finiteExtent(
            &res[0], free_.data(), free_.size(),
            detail::finiteExtent(&gt[0], unmatched_.data(), unmatched_.size()));
        resGrid_.build(&res[0], free_.data(), free_.size(), td_, extent);
        gtGrid_.build(&gt[0], unmatched_.data(), unmatched_.size(), td_, extent);
        // chain_[k] is a ground-truth position for even k, a result one for
        // odd k; each one's nearest free partner is the next.
        for (std::size_t start : unmatched_) {
            if (gtPartner[start] != kNone) continue;
            chain_.assign(1, start);
            while (!chain_.empty()) {
                const std::size_t k = chain_.size() - 1, top = chain_[k];
                const bool fromGt = k % 2 == 0;
                std::size_t next = kNone;
                const bool found = fromGt ? nearestFreeResult(gt[top], res, taken, next)
                                          : nearestFreeTruth(res[top], gt, gtPartner, next);
                if (!found) {  // only the first can have none: it is near the second
                    chain_.pop_back();
                } else if (k > 0 && next == chain_[k - 1]) {
                    const std::size_t a = fromGt ? top : next, b = fromGt ? next : top;
                    gtPartner[a] = b;
                    taken[b] = 1;
                    chain_.resize(k - 1);
                } else {
                    chain_.push_back(next);
                }
            }
        }
    }

    // The free result nearest to g (squared distance, then position) within
    // td, into best; false when there is none. Taken results met on the way
    // leave the grid.
    bool nearestFreeResult(const PresentTarget& g, const Present& res,
                           const std::vector<unsigned char>& taken, std::size_t& best) {
        if (!detail::finitePoint(g)) return false;
        double bestD2 = 0.0;
        resGrid_.near(g.x, g.y, [&](std::size_t b) {
            if (taken[b]) return false;
            consider(g, res[b], b, bestD2, best);
            return true;
        });
        return best != kNone;
    }

    // The unmatched ground-truth target nearest to r (squared distance,
    // then position) within td; as nearestFreeResult.
    bool nearestFreeTruth(const PresentTarget& r, const Present& gt,
                          const std::vector<std::size_t>& gtPartner, std::size_t& best) {
        if (!detail::finitePoint(r)) return false;
        double bestD2 = 0.0;
        gtGrid_.near(r.x, r.y, [&](std::size_t a) {
            if (gtPartner[a] != kNone) return false;
            consider(gt[a], r, a, bestD2, best);
            return true;
        });
        return best != kNone;
    }

    // Makes k (the position of g or r) the best so far when g and r are
    // within td and closer than the best, or as close and k lower.
    void consider(const PresentTarget& g, const PresentTarget& r, std::size_t k, double& bestD2,
                  std::size_t& best) const {
        const double dx = g.x - r.x, dy = g.y - r.y, d2 = dx * dx + dy * dy;
        if ((best == kNone || d2 < bestD2 || (d2 == bestD2 && k < best)) &&
            limit_.decide(d2, dx, dy)) {
            bestD2 = d2;
            best = k;
        }
    }

    double td_ = 0.0;
    DistanceLimit limit_{0.0};
    std::vector<std::size_t> unmatched_, free_;
    std::vector<double> fx_, fy_, row_;
    std::vector<Candidate> candidates_;
    std::vector<std::size_t> chain_;
    detail::CellGrid resGrid_, gtGrid_;
};

// Writes value v at (row, t) of an optional per-frame matrix with `rows`
// rows; a compressed column t takes its entries in increasing row order
// after openColumn.
inline void put(FrameMatrix& m, std::size_t rows, std::size_t row, std::size_t t, double v) {
    if (m.full != nullptr) {
        m.full[row + t * rows] = v;
    } else if (m.colStart != nullptr && v != 0.0) {
        const std::size_t k = m.colStart[t + 1]++;
        if (k < m.capacity) {
            m.rowIndex[k] = row;
            m.values[k] = v;
        }
    }
}

inline void openColumn(FrameMatrix& m, std::size_t t) {
    if (m.colStart != nullptr) m.colStart[t + 1] = m.colStart[t];
}

// The frame walk and the totals. Every vector is released when this
// returns, normally or by an exception.
void walk(const AuditInput& in, AuditResult& out) {
    const std::size_t Ng = in.gt.targets(), Nr = in.res.targets(), F = in.res.frames();
    const double td = in.td;
    // The carry-over keeps pairs within |td|; the sign of td does not count.
    const DistanceLimit carry(std::fabs(td));

    // Per ground-truth target that appears: the frame (+1) in which it was
    // last present and last matched, its partner then (a result number),
    // and its counts of present and matched frames. Per result that
    // appears: the frame (+1) in which it was last present and its position
    // in that frame's list. Targets are numbered by TargetIds, so that
    // this grows with the targets that appear, not with the rows.
    struct GtState {
        std::size_t seen = 0, paired = 0, lastPartner = kNone, presentFrames = 0, trackedFrames = 0;
    };
    struct ResState {
        std::size_t seen = 0, slot = 0;
    };
    detail::TargetIds gtIds, resIds;
    gtIds.build(in.gt, F);
    resIds.build(in.res, F);
    std::vector<GtState> gtState(gtIds.count());
    std::vector<ResState> resState(resIds.count());
    Present gt, res;
    gt.buffer.resize(in.gt.mostPresent());
    res.buffer.resize(in.res.mostPresent());
    std::vector<std::size_t> gtPartner;  // positions in res, by position in gt
    std::vector<unsigned char> taken;    // by position in res
    GreedyPairing greedy;

    FrameMatrix* const matrices[] = {&out.correspondences, &out.falsePositiveIds,
                                     &out.matchDistances};
    for (FrameMatrix* m : matrices)
        if (m->colStart != nullptr) m->colStart[0] = 0;

    std::int64_t G = 0, C = 0, FN = 0, FP = 0, IDSW = 0;
    double S = 0.0;
    for (std::size_t t = 0; t < F; ++t) {
        const std::size_t frame = t + 1;
        gt.read(in.gt, t);
        res.read(in.res, t);
        for (std::size_t b = 0; b < res.size(); ++b) resState[resIds.of(res[b].index)] = {frame, b};
        gtPartner.assign(gt.size(), kNone);
        taken.assign(res.size(), 0);

        // Carry-over: frame t-1's pairs that are still present and close.
        for (std::size_t a = 0; a < gt.size(); ++a) {
            const GtState& g = gtState[gtIds.of(gt[a].index)];
            if (g.paired != t || t == 0) continue;
            const ResState& r = resState[g.lastPartner];
            if (r.seen != frame) continue;
            const std::size_t b = r.slot;
            if (carry.contains(gt[a].x - res[b].x, gt[a].y - res[b].y)) {
                gtPartner[a] = b;
                taken[b] = 1;
            }
        }

        if (td > 0.0) greedy.run(gt, res, td, gtPartner, taken);

        // Matches, their distances, identity switches.
        for (FrameMatrix* m : matrices) openColumn(*m, t);
        std::int64_t c = 0;
        for (std::size_t a = 0; a < gt.size(); ++a) {
            const std::size_t i = gt[a].index;
            GtState& g = gtState[gtIds.of(i)];
            const bool presentBefore = g.seen == t && t > 0;
            g.seen = frame;
            ++g.presentFrames;
            const std::size_t b = gtPartner[a];
            if (b == kNone) continue;
            const std::size_t j = res[b].index;
            const double d = DistanceLimit::distance(gt[a].x - res[b].x, gt[a].y - res[b].y);
            put(out.matchDistances, Ng, static_cast<std::size_t>(c), t, d);
            put(out.correspondences, Ng, i, t, static_cast<double>(j) + 1.0);
            S += d;
            ++c;
            ++g.trackedFrames;
            const std::size_t partner = resIds.of(j);
            if (t >= 2 && presentBefore && g.paired != 0 && g.lastPartner != partner) ++IDSW;
            g.paired = frame;
            g.lastPartner = partner;
        }

        // False positives: present results that are nobody's partner.
        std::size_t k = 0;
        for (std::size_t b = 0; b < res.size(); ++b)
            if (!taken[b])
                put(out.falsePositiveIds, Nr, k++, t, static_cast<double>(res[b].index) + 1.0);

        const auto present = static_cast<std::int64_t>(gt.size());
        G += present;
        C += c;
        FP += static_cast<std::int64_t>(res.size()) - c;
        FN += present - c;
    }

    detail::auditMetrics({static_cast<double>(G), static_cast<double>(C), static_cast<double>(FN),
                          static_cast<double>(FP), static_cast<double>(IDSW), S,
                          static_cast<double>(Ng), static_cast<double>(in.gt.frames()), td},
                         out);
    out.mostlyTracked = out.partiallyTracked = out.mostlyLost = 0.0;
    for (const GtState& g : gtState)
        detail::classifyTarget(static_cast<double>(g.trackedFrames),
                               static_cast<double>(g.presentFrames), out);
}

}  // namespace

Status auditTracks(const AuditInput& in, AuditResult& out) {
    try {
        walk(in, out);
    } catch (const std::bad_alloc&) {
        return Status::kNoMemory;
    } catch (const std::length_error&) {  // a list longer than a vector can hold
        return Status::kNoMemory;
    }
    return Status::kOk;
}

}  // namespace mttk
