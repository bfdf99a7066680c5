#include "mttk/identity.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

#include "cell_grid.hpp"
#include "target_ids.hpp"
#include "mttk/assign.hpp"
#include "mttk/distance.hpp"

namespace mttk {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The frame counts m(i, j) of the pairs met so far, in an open-addressing
// hash table keyed by (i, j).
class PairCounts {
public:
    struct Entry {
        std::size_t gt = kNone, res = 0;
        double frames = 0.0;
    };

    // Adds a frame to m(i, j). hint is where (i, j) was last found, if it
    // still holds it: most pairs of a frame were pairs the frame before.
    void add(std::size_t i, std::size_t j, std::size_t& hint) {
        if (hint < table_.size() && table_[hint].gt == i && table_[hint].res == j) {
            table_[hint].frames += 1.0;
            return;
        }
        if (2 * (size_ + 1) > table_.size()) grow();
        Entry& e = find(table_, i, j);
        if (e.gt == kNone) {
            e = {i, j, 0.0};
            ++size_;
        }
        e.frames += 1.0;
        hint = static_cast<std::size_t>(&e - table_.data());
    }
    std::size_t size() const { return size_; }
    const std::vector<Entry>& entries() const { return table_; }

private:
    static std::size_t hash(std::size_t i, std::size_t j) {
        std::uint64_t h = static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull ^
                          (static_cast<std::uint64_t>(j) + 0x632BE59BD9B4E019ull);
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }
    static Entry& find(std::vector<Entry>& table, std::size_t i, std::size_t j) {
        const std::size_t mask = table.size() - 1;
        for (std::size_t k = hash(i, j) & mask;; k = (k + 1) & mask)
            if (table[k].gt == kNone || (table[k].gt == i && table[k].res == j)) return table[k];
    }
    void grow() {
        std::vector<Entry> bigger(table_.empty() ? 1024 : 2 * table_.size());
        for (const Entry& e : table_)
            if (e.gt != kNone) find(bigger, e.gt, e.res) = e;
        table_.swap(bigger);
    }

    std::vector<Entry> table_;
    std::size_t size_ = 0;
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
    std::vector<std::size_t> hint(gtIds.count(), kNone);
    const auto add = [&](std::size_t a, std::size_t b) { m.add(gtId[a], resId[b], hint[gtId[a]]); };
    detail::CellGrid grid;
    Presences p;
    for (std::size_t t = 0; t < F; ++t) {
        const std::size_t ng = in.gt.present(t, gt.data());
        const std::size_t nr = in.res.present(t, res.data());
        p.G += static_cast<double>(ng);
        p.R += static_cast<double>(nr);
        if (ng == 0 || nr == 0) continue;
        for (std::size_t a = 0; a < ng; ++a) gtId[a] = gtIds.of(gt[a].index);
        for (std::size_t b = 0; b < nr; ++b) resId[b] = resIds.of(res[b].index);
        if (std::isinf(td) || ng <= kAllPairsLimit / nr) {
            for (std::size_t a = 0; a < ng; ++a)
                for (std::size_t b = 0; b < nr; ++b)
                    if (within(gt[a], res[b])) add(a, b);
            continue;
        }
        const std::vector<std::size_t>& first = all;  // positions 0 .. nr-1
        const double extent =
            detail::finiteExtent(res.data(), first.data(), nr,
                                 detail::finiteExtent(gt.data(), first.data(), ng));
        grid.build(res.data(), first.data(), nr, td, extent);
        for (std::size_t a = 0; a < ng; ++a) {
            if (!detail::finitePoint(gt[a])) continue;
            grid.near(gt[a].x, gt[a].y, [&](std::size_t b) {
                if (within(gt[a], res[b])) add(a, b);
                return true;
            });
        }
    }
    return p;
}

// The counts m as a sparse cost matrix, nGt-by-nRes in compressed columns
// (rows ascending), cost -m(i, j): the solver minimises.
struct PairGraph {
    std::vector<std::size_t> colStart, rowIndex;
    std::vector<double> cost;
};

// Builds the graph by a counting sort by row, then a stable one by column,
// and empties m on the way (its table is no longer needed).
PairGraph toColumns(PairCounts& m, std::size_t nGt, std::size_t nRes) {
    const std::size_t E = m.size();
    PairGraph g;
    std::vector<std::size_t> rowStart(nGt + 1, 0);
    g.colStart.assign(nRes + 1, 0);
    for (const PairCounts::Entry& e : m.entries())
        if (e.gt != kNone) {
            ++rowStart[e.gt + 1];
            ++g.colStart[e.res + 1];
        }
    for (std::size_t i = 0; i < nGt; ++i) rowStart[i + 1] += rowStart[i];
    for (std::size_t j = 0; j < nRes; ++j) g.colStart[j + 1] += g.colStart[j];
    std::vector<const PairCounts::Entry*> byRow(E);
    for (const PairCounts::Entry& e : m.entries())
        if (e.gt != kNone) byRow[rowStart[e.gt]++] = &e;
    rowStart = {};
    std::vector<std::size_t> next(g.colStart.begin(), g.colStart.end() - 1);
    g.rowIndex.resize(E);
    g.cost.resize(E);
    for (const PairCounts::Entry* e : byRow) {
        const std::size_t k = next[e->res]++;
        g.rowIndex[k] = e->gt;
        g.cost[k] = -e->frames;
    }
    m = PairCounts();
    return g;
}

// The identity metrics from the assignment rowToCol of the graph, and
// match (the assigned result row, 1-based, of each ground-truth row).
void writeResults(const PairGraph& g, const std::vector<std::size_t>& rowToCol, Presences p,
                  const detail::TargetIds& gtIds, const detail::TargetIds& resIds,
                  std::size_t Ng, IdentityResult& out) {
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
    PairCounts m;
    const Presences p = countPairs(in, gtIds, resIds, m);
    const PairGraph g = toColumns(m, nGt, nRes);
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
