#include "mttk/identity.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

#include "cell_grid.hpp"
#include "mttk/assign.hpp"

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

IdentityStatus count(const IdentityInput& in, IdentityResult& out) {
    const std::size_t Ng = in.gt.targets(), Nr = in.res.targets(), F = in.res.frames();
    const double td = in.td;
    // At most td apart: the cheap test on each coordinate first (which also
    // fails a NaN), then the distance without overflow or underflow. With td
    // finite, a point with a coordinate that is not finite is near nothing,
    // so the grid can leave such points out; with td infinite every pair is
    // tried.
    // Where td^2 is a normal number, a squared distance clearly below or
    // above it decides without hypot: its rounding error is far smaller
    // than the margin.
    const double td2 = td * td;
    const bool squares = td2 >= 0x1p-1000 && td2 < HUGE_VAL;
    const double below = td2 * (1.0 - 0x1p-50), above = td2 * (1.0 + 0x1p-50);
    const auto within = [=](const PresentTarget& g, const PresentTarget& r) {
        const double dx = g.x - r.x, dy = g.y - r.y;
        if (!(std::fabs(dx) <= td && std::fabs(dy) <= td)) return false;
        if (squares) {
            const double d2 = dx * dx + dy * dy;
            if (d2 < below) return true;
            if (d2 > above) return false;
        }
        return std::hypot(dx, dy) <= td;
    };

    std::vector<PresentTarget> gt(in.gt.mostPresent()), res(in.res.mostPresent());
    std::vector<std::size_t> all(std::max(gt.size(), res.size()));
    for (std::size_t b = 0; b < all.size(); ++b) all[b] = b;
    PairCounts m;
    std::vector<std::size_t> hint(Ng, kNone);
    detail::CellGrid grid;
    double G = 0.0, R = 0.0;
    for (std::size_t t = 0; t < F; ++t) {
        const std::size_t ng = in.gt.present(t, gt.data());
        const std::size_t nr = in.res.present(t, res.data());
        G += static_cast<double>(ng);
        R += static_cast<double>(nr);
        if (ng == 0 || nr == 0) continue;
        if (std::isinf(td) || ng <= kAllPairsLimit / nr) {
            for (std::size_t a = 0; a < ng; ++a)
                for (std::size_t b = 0; b < nr; ++b)
                    if (within(gt[a], res[b])) m.add(gt[a].index, res[b].index, hint[gt[a].index]);
            continue;
        }
        std::vector<std::size_t>& first = all;  // positions 0 .. nr-1
        const double extent =
            detail::finiteExtent(res.data(), first.data(), nr,
                                 detail::finiteExtent(gt.data(), first.data(), ng));
        grid.build(res.data(), first.data(), nr, td, extent);
        for (std::size_t a = 0; a < ng; ++a) {
            if (!detail::finitePoint(gt[a])) continue;
            grid.near(gt[a].x, gt[a].y, [&](std::size_t b) {
                if (within(gt[a], res[b])) m.add(gt[a].index, res[b].index, hint[gt[a].index]);
                return true;
            });
        }
    }
    all = {};

    // m in compressed columns (a column per result, rows ascending): a
    // counting sort by row, then a stable one by column.
    const std::size_t E = m.size();
    std::vector<std::size_t> rowStart(Ng + 1, 0), colStart(Nr + 1, 0);
    for (const PairCounts::Entry& e : m.entries())
        if (e.gt != kNone) {
            ++rowStart[e.gt + 1];
            ++colStart[e.res + 1];
        }
    for (std::size_t i = 0; i < Ng; ++i) rowStart[i + 1] += rowStart[i];
    for (std::size_t j = 0; j < Nr; ++j) colStart[j + 1] += colStart[j];
    std::vector<const PairCounts::Entry*> byRow(E);
    for (const PairCounts::Entry& e : m.entries())
        if (e.gt != kNone) byRow[rowStart[e.gt]++] = &e;
    std::vector<std::size_t> rowIndex(E), next(colStart.begin(), colStart.end() - 1);
    std::vector<double> cost(E);
    for (const PairCounts::Entry* e : byRow) {
        const std::size_t k = next[e->res]++;
        rowIndex[k] = e->gt;
        cost[k] = -e->frames;  // the solver minimises
    }
    byRow = {};

    std::vector<std::size_t> rowToCol(Ng), colToRow(Nr);
    double total = 0.0;
    const SparseCost c{Ng, Nr, colStart.data(), rowIndex.data(), cost.data()};
    if (assignSparse(c, 0.0, rowToCol.data(), colToRow.data(), total) != Status::kOk)
        return IdentityStatus::kNoMemory;

    // IDTP from the assigned pairs' counts, which are whole numbers.
    double IDTP = 0.0;
    for (std::size_t j = 0; j < Nr; ++j)
        for (std::size_t k = colStart[j]; k < colStart[j + 1]; ++k)
            if (rowToCol[rowIndex[k]] == j) IDTP -= cost[k];
    if (out.match != nullptr)
        for (std::size_t i = 0; i < Ng; ++i)
            out.match[i] = rowToCol[i] == kUnassigned ? 0.0 : static_cast<double>(rowToCol[i]) + 1.0;
    out.IDTP = IDTP;
    out.IDFN = G - IDTP;
    out.IDFP = R - IDTP;
    out.IDP = IDTP / (IDTP + out.IDFP);
    out.IDR = IDTP / (IDTP + out.IDFN);
    out.IDF1 = 2.0 * IDTP / (2.0 * IDTP + out.IDFP + out.IDFN);
    return IdentityStatus::kOk;
}

}  // namespace

IdentityStatus identityAudit(const IdentityInput& in, IdentityResult& out) {
    try {
        return count(in, out);
    } catch (const std::bad_alloc&) {
        return IdentityStatus::kNoMemory;
    } catch (const std::length_error&) {
        return IdentityStatus::kNoMemory;
    }
}

}  // namespace mttk
