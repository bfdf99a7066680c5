#include "mttk/identity.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "cell_grid.hpp"
#include "mttk/assign.hpp"
#include "mttk/distance.hpp"
#include "sorted_keys.hpp"
#include "target_ids.hpp"

namespace mttk {

namespace {

// The solver's input: the counts m as a sparse cost matrix, nGt-by-nRes in
// compressed columns (rows ascending), cost -m(i, j): the solver minimises.
struct PairGraph {
    std::vector<std::size_t> colStart, rowIndex;
    std::vector<double> cost;
};

// The frame counts m(i, j) of the pairs met so far. A pair met in a frame
// is appended as the key j*nGt + i, so that sorted keys run column by
// column with rows ascending, as the solver reads them; once the appended
// keys outnumber the distinct pairs counted (and a minimum), they are
// sorted and merged into those. A merge costs at most twice what it takes
// in, so time is linear in the pairs met over all frames (times the sort's
// few passes), with no look-up per pair, and memory stays within a small
// multiple of the distinct pairs or of one frame's pairs.
class PairCounts {
public:
    // Throws std::length_error where keys would not fit 64 bits (targets in
    // the billions on both sides, which no memory holds anyway).
    PairCounts(std::size_t nGt, std::size_t nRes) : nGt_(nGt) {
        const std::uint64_t cells = static_cast<std::uint64_t>(nGt) * nRes;
        if (nGt != 0 && cells / nGt != nRes) throw std::length_error("pair keys");
        bits_ = detail::bitsBelow(cells);
    }

    // Adds a frame to m(i, j); each pair at most once a frame.
    void add(std::size_t i, std::size_t j) {
        pending_.push_back(static_cast<std::uint64_t>(j) * nGt_ + i);
    }
    // Closes a frame.
    void endFrame() {
        if (pending_.size() >= std::max(keys_.size(), kMinMerge)) merge();
    }

    // The counts as the solver's graph, with nRes columns; empties m.
    PairGraph toColumns(std::size_t nRes) && {
        merge();
        pending_ = {};
        scratch_ = {};
        PairGraph g;
        g.colStart.assign(nRes + 1, 0);
        g.rowIndex.resize(keys_.size());
        std::size_t j = 0;
        std::uint64_t columnEnd = nGt_;  // first key past column j
        for (std::size_t k = 0; k < keys_.size(); ++k) {
            while (keys_[k] >= columnEnd) {
                g.colStart[++j] = k;
                columnEnd += nGt_;
            }
            g.rowIndex[k] = static_cast<std::size_t>(keys_[k] - (columnEnd - nGt_));
        }
        while (j < nRes) g.colStart[++j] = keys_.size();
        keys_ = {};
        for (double& f : frames_) f = -f;
        g.cost = std::move(frames_);
        return g;
    }

private:
    // Appended keys below this many are not merged before a frame closes.
    static constexpr std::size_t kMinMerge = std::size_t{1} << 16;

    // Sorts the appended keys, counts their repeats and merges them into
    // keys_ and frames_.
    void merge() {
        if (pending_.empty()) return;
        // One frame's keys come sorted (see countPairs).
        if (!std::is_sorted(pending_.begin(), pending_.end()))
            detail::sortKeys(pending_, scratch_, bits_);
        // The distinct appended keys to the front of pending_, their counts
        // in runs.
        std::vector<double> runs;
        runs.reserve(pending_.size());
        std::size_t n = 0;
        for (std::size_t k = 0; k < pending_.size(); ++k) {
            if (n > 0 && pending_[n - 1] == pending_[k]) {
                runs.back() += 1.0;
                continue;
            }
            pending_[n++] = pending_[k];
            runs.push_back(1.0);
        }
        pending_.resize(n);
        if (keys_.empty()) {
            keys_.swap(pending_);
            frames_.swap(runs);
            return;
        }
        std::vector<std::uint64_t> keys;
        std::vector<double> frames;
        keys.reserve(keys_.size() + n);
        frames.reserve(keys_.size() + n);
        std::size_t a = 0, b = 0;
        while (a < keys_.size() || b < n) {
            if (b == n || (a < keys_.size() && keys_[a] < pending_[b])) {
                keys.push_back(keys_[a]);
                frames.push_back(frames_[a++]);
            } else if (a == keys_.size() || pending_[b] < keys_[a]) {
                keys.push_back(pending_[b]);
                frames.push_back(runs[b++]);
            } else {
                keys.push_back(keys_[a]);
                frames.push_back(frames_[a++] + runs[b++]);
            }
        }
        keys_.swap(keys);
        frames_.swap(frames);
        pending_.clear();
    }

    std::uint64_t nGt_;
    unsigned bits_ = 0;                             // keys are below 2^bits_
    std::vector<std::uint64_t> pending_, scratch_;  // appended keys, the sort's room
    std::vector<std::uint64_t> keys_;               // distinct pairs counted, ascending
    std::vector<double> frames_;                    // their counts
};

// Frames whose pairs are at most this many are searched pair by pair;
// larger ones through a grid of the results.
constexpr std::size_t kAllPairsLimit = 256;

// The presences of ground truth (G) and result (R) in the frames counted.
struct Presences {
    double G = 0.0, R = 0.0;
};

// Walks the frames and adds each pair of targets within td to m, keyed by
// their numbers in gtIds and resIds; returns the presences.
Presences countPairs(const IdentityInput& in, const detail::TargetIds& gtIds,
                     const detail::TargetIds& resIds, PairCounts& m) {
    const std::size_t F = in.res.frames();
    const double td = in.td;
    // With td finite, a point with a coordinate that is not finite is near
    // nothing, so the grid can leave such points out; with td infinite every
    // pair is tried.
    const DistanceLimit limit(td);
    const auto within = [&limit](const PresentTarget& g, const PresentTarget& r) {
        return limit.contains(g.x - r.x, g.y - r.y);
    };

    std::vector<PresentTarget> gt(in.gt.mostPresent()), res(in.res.mostPresent());
    std::vector<std::size_t> gtId(gt.size()), resId(res.size());  // numbers, by position
    std::vector<std::size_t> all(std::max(gt.size(), res.size()));
    for (std::size_t b = 0; b < all.size(); ++b) all[b] = b;
    const auto add = [&](std::size_t a, std::size_t b) { m.add(gtId[a], resId[b]); };
    detail::CellGrid grid;
    std::vector<std::size_t> near;  // ground truth within td of one result
    Presences p;
    for (std::size_t t = 0; t < F; ++t) {
        const std::size_t ng = in.gt.present(t, gt.data());
        const std::size_t nr = in.res.present(t, res.data());
        p.G += static_cast<double>(ng);
        p.R += static_cast<double>(nr);
        if (ng == 0 || nr == 0) continue;
        for (std::size_t a = 0; a < ng; ++a) gtId[a] = gtIds.of(gt[a].index);
        for (std::size_t b = 0; b < nr; ++b) resId[b] = resIds.of(res[b].index);
        // Pairs go to m result by result, ground truth ascending within
        // each: as the solver's columns run, so that a frame's keys come
        // sorted and a merge need not sort them again.
        if (std::isinf(td) || ng <= kAllPairsLimit / nr) {
            for (std::size_t b = 0; b < nr; ++b)
                for (std::size_t a = 0; a < ng; ++a)
                    if (within(gt[a], res[b])) add(a, b);
        } else {
            const std::vector<std::size_t>& first = all;  // positions 0 .. ng-1
            const double extent = detail::finiteExtent(
                gt.data(), first.data(), ng, detail::finiteExtent(res.data(), first.data(), nr));
            grid.build(gt.data(), first.data(), ng, td, extent);
            for (std::size_t b = 0; b < nr; ++b) {
                if (!detail::finitePoint(res[b])) continue;
                near.clear();
                grid.near(res[b].x, res[b].y, [&](std::size_t a) {
                    if (within(gt[a], res[b])) near.push_back(a);
                    return true;
                });
                // Each cell lists its members ascending; a query may see
                // several.
                if (!std::is_sorted(near.begin(), near.end())) std::sort(near.begin(), near.end());
                for (const std::size_t a : near) add(a, b);
            }
        }
        m.endFrame();
    }
    return p;
}

// The identity metrics from the assignment rowToCol of the graph, and
// match (the assigned result row, 1-based, of each ground-truth row).
void writeResults(const PairGraph& g, const std::vector<std::size_t>& rowToCol, Presences p,
                  const detail::TargetIds& gtIds, const detail::TargetIds& resIds, std::size_t Ng,
                  IdentityResult& out) {
    // IDTP from the assigned pairs' counts, which are whole numbers.
    double IDTP = 0.0;
    for (std::size_t j = 0; j + 1 < g.colStart.size(); ++j)
        for (std::size_t k = g.colStart[j]; k < g.colStart[j + 1]; ++k)
            if (rowToCol[g.rowIndex[k]] == j) IDTP -= g.cost[k];
    if (out.match != nullptr) {
        std::fill(out.match, out.match + Ng, 0.0);
        for (std::size_t i = 0; i < rowToCol.size(); ++i)
            if (rowToCol[i] != kUnassigned)
                out.match[gtIds.row(i)] = static_cast<double>(resIds.row(rowToCol[i])) + 1.0;
    }
    out.IDTP = IDTP;
    out.IDFN = p.G - IDTP;
    out.IDFP = p.R - IDTP;
    out.IDP = IDTP / (IDTP + out.IDFP);
    out.IDR = IDTP / (IDTP + out.IDFN);
    out.IDF1 = 2.0 * IDTP / (2.0 * IDTP + out.IDFP + out.IDFN);
}

// The evaluation: pair counts, their graph, the assignment, the results.
// Targets are numbered by TargetIds, so that working memory grows with the
// targets that appear, not with the rows.
Status evaluate(const IdentityInput& in, IdentityResult& out) {
    const std::size_t F = in.res.frames();
    detail::TargetIds gtIds, resIds;
    gtIds.build(in.gt, F);
    resIds.build(in.res, F);
    const std::size_t nGt = gtIds.count(), nRes = resIds.count();
    PairCounts m(nGt, nRes);
    const Presences p = countPairs(in, gtIds, resIds, m);
    const PairGraph g = std::move(m).toColumns(nRes);
    std::vector<std::size_t> rowToCol(nGt), colToRow(nRes);
    double total = 0.0;
    const SparseCost c{nGt, nRes, g.colStart.data(), g.rowIndex.data(), g.cost.data()};
    if (assignSparse(c, 0.0, rowToCol.data(), colToRow.data(), total) != Status::kOk)
        return Status::kNoMemory;
    writeResults(g, rowToCol, p, gtIds, resIds, in.gt.targets(), out);
    return Status::kOk;
}

}  // namespace

Status identityAudit(const IdentityInput& in, IdentityResult& out) {
    try {
        return evaluate(in, out);
    } catch (const std::bad_alloc&) {
        return Status::kNoMemory;
    } catch (const std::length_error&) {
        return Status::kNoMemory;
    }
}

}  // namespace mttk
