// Optimal one-to-one assignment with a cost for leaving a side unmatched, by
// shortest augmenting paths on the sparse graph.
//
// With the cost of a pair shifted by -2*unmatched, the total is
//
//   unmatched * (rows + cols) + sum over the chosen pairs of (cost - 2*unmatched),
//
// so only pairs of negative shifted cost can lower it, and the rest are
// dropped. The smaller side is taken as the left side; every left node gets a
// private "stay unmatched" node of shifted cost 0 on the right, so that every
// left node can always be matched, and the right nodes may stay free. The
// left nodes are then matched one at a time along a shortest augmenting path
// (Dijkstra over reduced costs, with a heap, from the new left node to the
// first free right node). The potentials of free right nodes stay 0, which
// makes the final matching optimal with the right side's "at most one"
// constraint.
#include "mttk/assign.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <utility>
#include <vector>

namespace mttk {

namespace {

constexpr std::size_t kNone = kUnassigned;

// The left side's admissible pairs that can lower the total, in compressed
// form: node l's pairs are right[start[l] .. start[l+1]-1] with shifted costs
// shifted[...].
struct Adjacency {
    std::vector<std::size_t> start, right;
    std::vector<double> shifted;
};

// Costs beyond this magnitude are scaled down by a power of two (exact,
// barring underflow) so that sums of path lengths and potentials, which run
// to a small multiple of (rows + cols) times the largest cost, stay finite.
constexpr int kLargeExponent = 900;
constexpr int kScaleDown = -124;

double largestMagnitude(const SparseCost& c, double unmatched) {
    double m = std::fabs(unmatched);
    const std::size_t stored = c.colStart[c.cols];
    for (std::size_t k = 0; k < stored; ++k) m = std::max(m, std::fabs(c.cost[k]));
    return m;
}

// Builds the adjacency of the left side: the columns themselves (straight
// from the compressed columns) or the rows (their transpose).
void buildAdjacency(const SparseCost& c, double unmatched, int scale, bool leftIsRows,
                    Adjacency& adj) {
    const std::size_t stored = c.colStart[c.cols];
    auto shiftedCost = [&](std::size_t k) {
        const double v = std::ldexp(c.cost[k], scale);
        return (v - unmatched) - unmatched;
    };
    if (!leftIsRows) {
        adj.start.assign(c.cols + 1, 0);
        for (std::size_t j = 0; j < c.cols; ++j) {
            adj.start[j] = adj.right.size();
            for (std::size_t k = c.colStart[j]; k < c.colStart[j + 1]; ++k) {
                const double s = shiftedCost(k);
                if (s < 0) {
                    adj.right.push_back(c.rowIndex[k]);
                    adj.shifted.push_back(s);
                }
            }
        }
        adj.start[c.cols] = adj.right.size();
        return;
    }
    // Count the useful pairs of each row, then place them.
    adj.start.assign(c.rows + 1, 0);
    for (std::size_t k = 0; k < stored; ++k)
        if (shiftedCost(k) < 0) ++adj.start[c.rowIndex[k] + 1];
    for (std::size_t i = 0; i < c.rows; ++i) adj.start[i + 1] += adj.start[i];
    adj.right.resize(adj.start[c.rows]);
    adj.shifted.resize(adj.start[c.rows]);
    std::vector<std::size_t> next(adj.start.begin(), adj.start.end() - 1);
    for (std::size_t j = 0; j < c.cols; ++j)
        for (std::size_t k = c.colStart[j]; k < c.colStart[j + 1]; ++k) {
            const double s = shiftedCost(k);
            if (s < 0) {
                const std::size_t at = next[c.rowIndex[k]]++;
                adj.right[at] = j;
                adj.shifted[at] = s;
            }
        }
}

// Matches every left node (n of them) to a real right node (m of them) or to
// its own "unmatched" node m + l, at minimum total shifted cost.
void matchLeft(const Adjacency& adj, std::size_t n, std::size_t m, std::vector<std::size_t>& leftMate,
               std::vector<std::size_t>& rightMate) {
    const std::size_t nodes = m + n;  // right nodes, the private ones last
    std::vector<double> leftPot(n, 0.0), rightPot(nodes, 0.0), label(nodes, 0.0);
    std::vector<std::size_t> labelled(nodes, kNone), settled(nodes, kNone), pred(nodes, kNone);
    std::vector<std::size_t> settledList;
    using Entry = std::pair<double, std::size_t>;
    std::vector<Entry> heap;
    const auto later = std::greater<Entry>();
    leftMate.assign(n, kNone);
    rightMate.assign(nodes, kNone);

    for (std::size_t root = 0; root < n; ++root) {
        // Most often the root's nearest right node is free: then that is the
        // shortest path, found without the heap. (The root's potential is 0,
        // so its labels are its reduced costs.)
        std::size_t nearest = m + root;
        double nearestLabel = 0.0 - rightPot[m + root];
        for (std::size_t k = adj.start[root]; k < adj.start[root + 1]; ++k) {
            const double d = adj.shifted[k] - rightPot[adj.right[k]];
            if (d < nearestLabel) {
                nearestLabel = d;
                nearest = adj.right[k];
            }
        }
        if (rightMate[nearest] == kNone) {
            leftPot[root] += nearestLabel;
            leftMate[root] = nearest;
            rightMate[nearest] = root;
            continue;
        }
        heap.clear();
        settledList.clear();
        // Offers right node r to the search at distance d through left node l.
        auto offer = [&](std::size_t r, double d, std::size_t l) {
            if (settled[r] == root) return;
            if (labelled[r] != root || d < label[r]) {
                labelled[r] = root;
                label[r] = d;
                pred[r] = l;
                heap.emplace_back(d, r);
                std::push_heap(heap.begin(), heap.end(), later);
            }
        };
        // Relaxes the pairs of left node l, reached at distance d.
        auto relax = [&](std::size_t l, double d) {
            for (std::size_t k = adj.start[l]; k < adj.start[l + 1]; ++k) {
                const std::size_t r = adj.right[k];
                offer(r, d + (adj.shifted[k] - leftPot[l] - rightPot[r]), l);
            }
            offer(m + l, d + (0.0 - leftPot[l] - rightPot[m + l]), l);
        };
        relax(root, 0.0);
        std::size_t sink = kNone;
        double delta = 0.0;
        while (!heap.empty()) {
            std::pop_heap(heap.begin(), heap.end(), later);
            const Entry top = heap.back();
            heap.pop_back();
            const std::size_t r = top.second;
            if (settled[r] == root || top.first > label[r]) continue;  // stale
            settled[r] = root;
            settledList.push_back(r);
            if (rightMate[r] == kNone) {
                sink = r;
                delta = top.first;
                break;
            }
            relax(rightMate[r], top.first);
        }
        // The root's private node is always on offer and free, so a sink is
        // found; only a NaN cost, outside the contract, could hide it.
        if (sink == kNone) {
            sink = m + root;
            delta = 0.0;
            pred[sink] = root;
        }

        // Keep reduced costs non-negative and zero along the matching.
        leftPot[root] += delta;
        for (const std::size_t r : settledList) {
            if (r == sink) continue;
            const double gain = delta - label[r];
            rightPot[r] -= gain;
            leftPot[rightMate[r]] += gain;
        }
        // Flip the path from the sink back to the root.
        for (std::size_t r = sink;;) {
            const std::size_t l = pred[r];
            const std::size_t previous = leftMate[l];
            leftMate[l] = r;
            rightMate[r] = l;
            if (l == root) break;
            r = previous;
        }
    }
}

}  // namespace

AssignStatus assignSparse(const SparseCost& c, double unmatched, std::size_t* rowToCol,
                          std::size_t* colToRow, double& total) {
    try {
        const int scale = largestMagnitude(c, unmatched) > std::ldexp(1.0, kLargeExponent)
                              ? kScaleDown
                              : 0;
        const double u = std::ldexp(unmatched, scale);
        const bool leftIsRows = c.rows <= c.cols;
        const std::size_t n = leftIsRows ? c.rows : c.cols;
        const std::size_t m = leftIsRows ? c.cols : c.rows;
        std::vector<std::size_t> leftMate, rightMate;
        {
            Adjacency adj;
            buildAdjacency(c, u, scale, leftIsRows, adj);
            matchLeft(adj, n, m, leftMate, rightMate);
        }
        std::size_t* toRight = leftIsRows ? rowToCol : colToRow;
        std::size_t* toLeft = leftIsRows ? colToRow : rowToCol;
        for (std::size_t l = 0; l < n; ++l) toRight[l] = leftMate[l] < m ? leftMate[l] : kNone;
        for (std::size_t r = 0; r < m; ++r) toLeft[r] = rightMate[r];
    } catch (const std::bad_alloc&) {
        return AssignStatus::kNoMemory;
    }
    // The total from the unscaled costs of the chosen pairs, column by column.
    double sum = 0.0;
    std::size_t left = c.rows + c.cols;
    for (std::size_t j = 0; j < c.cols; ++j) {
        const std::size_t i = colToRow[j];
        if (i == kNone) continue;
        const std::size_t* first = c.rowIndex + c.colStart[j];
        const std::size_t* last = c.rowIndex + c.colStart[j + 1];
        sum += c.cost[static_cast<std::size_t>(std::lower_bound(first, last, i) - c.rowIndex)];
        left -= 2;
    }
    total = sum + unmatched * static_cast<double>(left);
    return AssignStatus::kOk;
}

}  // namespace mttk
