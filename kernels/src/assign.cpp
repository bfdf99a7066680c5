// Optimal one-to-one assignment with a cost for leaving a side unmatched.
//
// The columns are the left side, read straight from the compressed columns
// (no copy). With n columns, the total is
//
//   unmatched * (rows - cols) + sum over the columns of
//       (cost of its pair, or 2*unmatched when it has none),
//
// so only pairs cheaper than 2*unmatched can lower it, and the rest are
// skipped where they are read. Every column has a private "stay unmatched"
// node of cost 2*unmatched, so that every column can always be matched,
// and the rows may stay free. The pairs keep their own costs rather than
// cost - 2*unmatched, which would round away their differences when
// unmatched is much larger than they are.
//
// The dual: a potential u per column and v per row, v <= 0, with
// cost - u - v >= 0 on every pair, 2*unmatched - u >= 0 on every private
// node (whose potential stays 0), equality on the matched ones, and v = 0
// on every free row. Rows never become free again once matched, and v only
// falls on matched rows, so the last condition holds throughout; the
// matching that ends with every column matched is optimal.
//
// The phases (the first two as in Jonker and Volgenant's method):
//  1. Augmenting row reduction (an auction step): a free column takes the
//     row of least reduced cost and lowers that row's v by the gap to its
//     second best, so that the column it displaces looks elsewhere. Two
//     rounds, each with a bounded number of steps, match most columns at
//     the cost of one pass over their pairs.
//  2. Every column still free is matched along a shortest augmenting path
//     (Dijkstra over reduced costs, with an indexed heap of the matched
//     rows, or over a full matrix a flat scan of the rows not yet
//     settled). A free row or private node ends the search as soon as no
//     matched row is nearer; at equal distance the free one wins, so with
//     tied costs the paths stay short instead of sweeping every row at
//     that distance.
//  3. A full matrix is first solved as the sparse problem of each column's
//     cheapest pairs, and the answer kept where its dual holds on every
//     pair (see solveFull); only otherwise are full columns searched.
#include "mttk/assign.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

namespace mttk {

namespace {

constexpr std::size_t kNone = kUnassigned;
using Pair = std::pair<std::size_t, std::size_t>;  // (column, row)
// A column matched to its own "unmatched" node.
constexpr std::size_t kAlone = kUnassigned - 1;
// A row's heap position once the search has settled it.
constexpr std::size_t kSettled = kUnassigned;

// Magnitudes beyond 2^kLargeExponent are halved kScaleDown times (exact
// unless a cost falls into the subnormal range), so that potentials and path
// lengths, which stay within a few times the largest magnitude, stay finite.
// Below it nothing is scaled, and costs of any smallness keep every bit.
constexpr int kLargeExponent = 1019;
constexpr int kScaleDown = -5;

// What the solver reads: a cost matrix, full (column l holds every row, at
// values[l * rows + row]) or compressed-column, each value
// multiplied by factor (a sign, and a power of two). A value that is not
// below 2*unmatched after that, an infinity included, is not a pair.
struct View {
    std::size_t rows, cols;
    const std::size_t* colStart;
    const std::size_t* rowIndex;
    const double* values;
    double factor;
    bool full;

    std::size_t begin(std::size_t l) const { return full ? l * rows : colStart[l]; }
    std::size_t end(std::size_t l) const { return full ? (l + 1) * rows : colStart[l + 1]; }
    std::size_t stored() const { return full ? rows * cols : colStart[cols]; }
};

double largestMagnitude(const View& c, double unmatched) {
    double m = std::fabs(unmatched);
    const std::size_t stored = c.stored();
    for (std::size_t k = 0; k < stored; ++k)
        if (std::isfinite(c.values[k])) m = std::max(m, std::fabs(c.values[k]));
    return m;
}

// Full is true for a full matrix: the rows of column l are its positions
// in order, and a search scans the rows not yet settled as a flat array
// instead of keeping a heap.
template <bool Full>
class Solver {
public:
    Solver(const View& c, double alone)
        : c_(c), alone_(alone), u_(c.cols, 0.0), v_(c.rows, 0.0), label_(c.rows, 0.0),
          colMate_(c.cols, kNone), rowMate_(c.rows, kNone), pred_(c.rows, kNone),
          stamp_(Full ? 0 : c.rows, 0), where_(Full ? 0 : c.rows, kSettled) {
        heap_.reserve(c.rows);
        settled_.reserve(c.rows);
    }

    void run() {
        std::vector<std::size_t> free(c_.cols);
        for (std::size_t l = 0; l < c_.cols; ++l) free[l] = l;
        for (int round = 0; round < 2 && !free.empty(); ++round) reduce(free);
        for (const std::size_t l : free)
            if (colMate_[l] == kNone) augment(l);
    }

    // Whether the potentials hold on every pair of the full matrix `all`, of
    // the same rows and columns, of which c_ holds a part: then the matching
    // is optimal on all of its pairs too (the same dual, feasible there). A
    // reduced cost below zero by no more than the rounding of the three
    // terms it is computed from (as on the tight pairs themselves) counts as
    // zero; on whole numbers below 2^48 there is no such rounding. Otherwise
    // `missing` receives, for each column where the dual fails, the pair
    // (column, row) that fails it most, until there are more than `most`.
    bool feasibleOnFull(const View& all, std::vector<Pair>& missing, std::size_t most) const {
        constexpr double kSlack = 8 * std::numeric_limits<double>::epsilon();
        missing.clear();
        for (std::size_t l = 0; l < all.cols && missing.size() <= most; ++l) {
            const double* column = all.values + l * all.rows;
            const double ul = u_[l];
            std::size_t failing = 0;
            for (std::size_t r = 0; r < all.rows; ++r) {
                const double w = column[r] * all.factor;
                const double slack = kSlack * (std::fabs(w) + std::fabs(ul) + std::fabs(v_[r]));
                failing += w < alone_ && (w - ul) - v_[r] < -slack ? 1u : 0u;
            }
            if (failing == 0) continue;
            std::size_t worst = 0;
            double least = 0.0;
            for (std::size_t r = 0; r < all.rows; ++r) {
                const double w = column[r] * all.factor;
                if (w < alone_ && (w - ul) - v_[r] < least) {
                    least = (w - ul) - v_[r];
                    worst = r;
                }
            }
            missing.emplace_back(l, worst);
        }
        return missing.empty();
    }

    void results(std::size_t* rowToCol, std::size_t* colToRow) const {
        for (std::size_t r = 0; r < c_.rows; ++r) rowToCol[r] = rowMate_[r];
        for (std::size_t l = 0; l < c_.cols; ++l)
            colToRow[l] = colMate_[l] == kAlone ? kNone : colMate_[l];
    }

private:
    double cost(std::size_t k) const { return c_.values[k] * c_.factor; }
    std::size_t row(std::size_t k, std::size_t first) const {
        return Full ? k - first : c_.rowIndex[k];
    }

    // Column l's two least reduced costs: the private node first, so that a
    // row ties with it only to lose; among rows at the least, a free one.
    struct Best {
        double first, second;
        std::size_t row, next;  // a row, or kAlone for the private node
        double pairCost;        // the cost of l's pair with row
    };
    Best nearest(std::size_t l) const {
        Best b{alone_, std::numeric_limits<double>::infinity(), kAlone, kNone, alone_};
        const std::size_t first = c_.begin(l), last = c_.end(l);
        for (std::size_t k = first; k < last; ++k) {
            const double w = cost(k);
            if (!(w < alone_)) continue;
            const std::size_t r = row(k, first);
            const double d = w - v_[r];
            const bool better = d < b.first || (d == b.first && b.row != kAlone &&
                                                rowMate_[b.row] != kNone && rowMate_[r] == kNone);
            if (better) {
                b.second = b.first;
                b.next = b.row;
                b.first = d;
                b.row = r;
                b.pairCost = w;
            } else if (d < b.second) {
                b.second = d;
                b.next = r;
            }
        }
        return b;
    }

    void match(std::size_t l, std::size_t r) {
        colMate_[l] = r;
        if (r != kAlone) rowMate_[r] = l;
    }

    // One round of augmenting row reduction over the free columns in
    // `free`, which receives those still free after it.
    void reduce(std::vector<std::size_t>& free) {
        const std::size_t size = free.size();
        // A cap on the steps of a round: a displaced column may come back at
        // once, and near-equal costs could make that a long exchange.
        const std::size_t maxSteps = 4 * size + 16;
        std::size_t read = 0, kept = 0, steps = 0;
        while (read < size && steps++ < maxSteps) {
            const std::size_t l = free[read++];
            const Best b = nearest(l);
            if (b.row == kAlone) {  // alone is best: final, nothing can reach l
                match(l, kAlone);
                u_[l] = b.first;
                continue;
            }
            const std::size_t displaced = rowMate_[b.row];
            const bool strict = b.first < b.second;
            if (!strict && displaced != kNone) {
                // Tied with another matched row: no progress to be had here;
                // a shortest path will settle it.
                free[kept++] = l;
                continue;
            }
            // Lower the row's v by the gap to the second best, unless that is
            // the private node: a gap of 2*unmatched would put a magnitude
            // into v that the costs do not have.
            const bool lower = strict && b.next != kAlone;
            if (lower) v_[b.row] -= b.second - b.first;
            u_[l] = b.pairCost - v_[b.row];
            match(l, b.row);
            if (displaced == kNone) continue;
            colMate_[displaced] = kNone;
            if (lower)
                free[--read] = displaced;  // try it again at once
            else
                free[kept++] = displaced;
        }
        while (read < size) free[kept++] = free[read++];
        free.resize(kept);
    }

    // The best free end of a search so far: a free row, or the private node
    // of column left (row == kAlone).
    struct Sink {
        std::size_t row, left;
        double label;
        void offer(std::size_t r, std::size_t l, double d) {
            if (d < label) {
                row = r;
                left = l;
                label = d;
            }
        }
    };

    // Matches the free column root along a shortest augmenting path, and
    // keeps reduced costs non-negative and zero along the matching.
    void augment(std::size_t root) {
        settled_.clear();
        u_[root] = 0.0;
        Sink sink{kAlone, root, alone_};
        if constexpr (Full)
            scanSearch(root, sink);
        else
            heapSearch(root, sink);
        const double delta = sink.label;
        for (const std::size_t r : settled_) {
            const double gain = delta - label_[r];
            v_[r] -= gain;
            u_[rowMate_[r]] += gain;
        }
        u_[root] += delta;
        // Flip the path from the free end back to the root.
        std::size_t r = sink.row;
        std::size_t l = sink.left;
        for (;;) {
            const std::size_t previous = colMate_[l];
            match(l, r);
            if (l == root) break;
            r = previous;
            l = pred_[r];
        }
    }

    // Dijkstra over a full matrix: each step relaxes the newly reached
    // column over the rows not yet settled and finds the nearest of them in
    // the same pass; a free row ends the search when it is nearest, before
    // a matched row at the same distance.
    void scanSearch(std::size_t root, Sink& sink) {
        std::vector<std::size_t>& open = heap_;
        open.resize(c_.rows);
        for (std::size_t r = 0; r < c_.rows; ++r) {
            open[r] = r;
            label_[r] = std::numeric_limits<double>::infinity();
        }
        std::size_t count = c_.rows, l = root;
        double dist = 0.0;
        // Locals, so that the compiler need not reload them after each store.
        const double factor = c_.factor, alone = alone_;
        const double* v = v_.data();
        const std::size_t* mate = rowMate_.data();
        double* label = label_.data();
        std::size_t* pred = pred_.data();
        std::size_t* rows = open.data();
        for (;;) {
            const double* column = c_.values + l * c_.rows;
            const double ul = u_[l];
            std::size_t best = kNone, bestAt = 0;
            double bestLabel = std::numeric_limits<double>::infinity();
            bool bestFree = false;
            for (std::size_t p = 0; p < count; ++p) {
                const std::size_t r = rows[p];
                const double w = column[r] * factor;
                double d = label[r];
                if (w < alone) {
                    const double through = dist + ((w - ul) - v[r]);
                    if (through < d) {
                        d = through;
                        label[r] = d;
                        pred[r] = l;
                    }
                }
                if (d < bestLabel || (d == bestLabel && !bestFree && mate[r] == kNone)) {
                    best = r;
                    bestAt = p;
                    bestLabel = d;
                    bestFree = mate[r] == kNone;
                }
            }
            if (l != root) sink.offer(kAlone, l, dist + (alone_ - ul));
            if (best == kNone) return;
            if (bestFree) {  // at the private node's distance too, a free row ends it
                if (bestLabel <= sink.label) sink = Sink{best, pred_[best], bestLabel};
                return;
            }
            if (!(bestLabel < sink.label)) return;
            rows[bestAt] = rows[--count];
            settled_.push_back(best);
            dist = bestLabel;
            l = rowMate_[best];
        }
    }

    // The indexed 4-ary heap of the labelled matched rows, by label.
    void siftUp(std::size_t at) {
        const std::size_t r = heap_[at];
        const double d = label_[r];
        while (at > 0) {
            const std::size_t parent = (at - 1) / 4;
            if (label_[heap_[parent]] <= d) break;
            heap_[at] = heap_[parent];
            where_[heap_[at]] = at;
            at = parent;
        }
        heap_[at] = r;
        where_[r] = at;
    }
    std::size_t popNearest() {
        const std::size_t top = heap_[0];
        where_[top] = kSettled;
        const std::size_t last = heap_.back();
        heap_.pop_back();
        if (heap_.empty()) return top;
        const double d = label_[last];
        const std::size_t size = heap_.size();
        std::size_t at = 0;
        for (;;) {
            const std::size_t first = 4 * at + 1;
            if (first >= size) break;
            std::size_t best = first;
            const std::size_t end = std::min(first + 4, size);
            for (std::size_t k = first + 1; k < end; ++k)
                if (label_[heap_[k]] < label_[heap_[best]]) best = k;
            if (!(label_[heap_[best]] < d)) break;
            heap_[at] = heap_[best];
            where_[heap_[at]] = at;
            at = best;
        }
        heap_[at] = last;
        where_[last] = at;
        return top;
    }

    // Dijkstra over the stored pairs, with the matched rows in a heap and
    // the free ends kept aside: one at the distance of the nearest matched
    // row ends the search.
    void heapSearch(std::size_t root, Sink& sink) {
        ++search_;
        heap_.clear();
        auto relax = [&](std::size_t l, double dist) {
            const std::size_t first = c_.begin(l), last = c_.end(l);
            for (std::size_t k = first; k < last; ++k) {
                const double w = cost(k);
                if (!(w < alone_)) continue;
                const std::size_t r = row(k, first);
                const double d = dist + ((w - u_[l]) - v_[r]);
                if (rowMate_[r] == kNone) {
                    sink.offer(r, l, d);
                } else if (stamp_[r] != search_) {
                    stamp_[r] = search_;
                    label_[r] = d;
                    pred_[r] = l;
                    heap_.push_back(r);
                    siftUp(heap_.size() - 1);
                } else if (where_[r] != kSettled && d < label_[r]) {
                    label_[r] = d;
                    pred_[r] = l;
                    siftUp(where_[r]);
                }
            }
            if (l != root) sink.offer(kAlone, l, dist + (alone_ - u_[l]));
        };
        relax(root, 0.0);
        while (!heap_.empty() && label_[heap_[0]] < sink.label) {
            const std::size_t r = popNearest();
            settled_.push_back(r);
            relax(rowMate_[r], label_[r]);
        }
    }

    const View& c_;
    const double alone_;
    std::vector<double> u_, v_, label_;
    std::vector<std::size_t> colMate_, rowMate_, pred_, stamp_, where_, heap_, settled_;
    std::size_t search_ = 0;
};

// Calls visit(i, j, value) for every entry of a full matrix and every stored
// entry of a sparse one, column by column, rows ascending.
template <class Visit>
void forEachEntry(const CostMatrix& m, Visit visit) {
    for (std::size_t j = 0; j < m.cols; ++j) {
        if (m.colStart == nullptr) {
            for (std::size_t i = 0; i < m.rows; ++i) visit(i, j, m.values[i + j * m.rows]);
        } else {
            for (std::size_t k = m.colStart[j]; k < m.colStart[j + 1]; ++k)
                visit(m.rowIndex[k], j, m.values[k]);
        }
    }
}

double blockedValue(Goal goal) {
    return goal == Goal::kMax ? -std::numeric_limits<double>::infinity()
                              : std::numeric_limits<double>::infinity();
}

// A full matrix's kCandidates cheapest pairs of each column, as a sparse
// problem of the same rows and columns, with the factor applied, and more
// pairs as they are added.
constexpr std::size_t kCandidates = 12;

struct Candidates {
    std::vector<std::size_t> colStart, rowIndex;
    std::vector<double> cost;
    // Columns where a pair left out costs as much as the dearest one kept:
    // with many of them (tied costs) the choice says little.
    std::size_t tiedAtCut = 0;

    // Sorts the last pairs, from `first` on, by row: an insertion sort of
    // the few pairs of one column.
    static void sortRows(std::vector<std::size_t>& index, std::vector<double>& value,
                         std::size_t first) {
        for (std::size_t k = first + 1; k < index.size(); ++k)
            for (std::size_t j = k; j > first && index[j - 1] > index[j]; --j) {
                std::swap(index[j - 1], index[j]);
                std::swap(value[j - 1], value[j]);
            }
    }

    Candidates(const View& c, double alone) : colStart(c.cols + 1, 0) {
        const std::size_t keep = std::min(kCandidates, c.rows);
        rowIndex.reserve(keep * c.cols);
        cost.reserve(keep * c.cols);
        std::pair<double, std::size_t> best[kCandidates];  // (cost, row), ascending
        for (std::size_t l = 0; l < c.cols; ++l) {
            const double* values = c.values + l * c.rows;
            std::size_t size = 0;
            bool tied = false;
            for (std::size_t r = 0; r < c.rows; ++r) {
                const double w = values[r] * c.factor;
                if (!(w < alone)) continue;
                if (size == keep && !(w < best[keep - 1].first)) {
                    tied = tied || w == best[keep - 1].first;
                    continue;
                }
                std::size_t at = size < keep ? size++ : keep - 1;
                for (; at > 0 && w < best[at - 1].first; --at) best[at] = best[at - 1];
                best[at] = {w, r};
            }
            for (std::size_t k = 0; k < size; ++k) {
                cost.push_back(best[k].first);
                rowIndex.push_back(best[k].second);
            }
            sortRows(rowIndex, cost, colStart[l]);
            colStart[l + 1] = rowIndex.size();
            tiedAtCut += tied ? 1 : 0;
        }
    }

    // Adds the pairs `more` of c (column, row), sorted by column, none held yet.
    void add(const View& c, const std::vector<Pair>& more) {
        std::vector<std::size_t> start(colStart.size(), 0), index;
        std::vector<double> value;
        index.reserve(rowIndex.size() + more.size());
        value.reserve(rowIndex.size() + more.size());
        auto next = more.begin();
        for (std::size_t l = 0; l + 1 < colStart.size(); ++l) {
            const std::size_t first = index.size();
            for (std::size_t k = colStart[l]; k < colStart[l + 1]; ++k) {
                index.push_back(rowIndex[k]);
                value.push_back(cost[k]);
            }
            for (; next != more.end() && next->first == l; ++next) {
                index.push_back(next->second);
                value.push_back(c.values[l * c.rows + next->second] * c.factor);
            }
            sortRows(index, value, first);
            start[l + 1] = index.size();
        }
        colStart.swap(start);
        rowIndex.swap(index);
        cost.swap(value);
    }

    View view(std::size_t rows, std::size_t cols) const {
        return {rows, cols, colStart.data(), rowIndex.data(), cost.data(), 1.0, false};
    }
};

// Solves a full matrix on its candidates first: where their dual holds on
// every pair, that is the answer, found without a search over full columns
// (on random costs the optimum nearly always lies among a few cheapest
// pairs of each column). Where it fails in a few columns, their worst pairs
// join the candidates and the sparse problem is solved again; where it
// fails in many, or many columns are tied at the cut, the full solver
// starts afresh.
void solveFull(const View& c, double alone, std::size_t* rowToCol, std::size_t* colToRow) {
    if (c.rows > 4 * kCandidates) {
        Candidates candidates(c, alone);
        std::vector<Pair> missing;
        const std::size_t most = c.cols / 8 + 8;
        for (int attempt = 0; attempt < 8 && candidates.tiedAtCut <= most; ++attempt) {
            const View part = candidates.view(c.rows, c.cols);
            Solver<false> sparse(part, alone);
            sparse.run();
            if (sparse.feasibleOnFull(c, missing, most)) {
                sparse.results(rowToCol, colToRow);
                return;
            }
            if (missing.size() > most) break;
            candidates.add(c, missing);
        }
    }
    Solver<true> solver(c, alone);
    solver.run();
    solver.results(rowToCol, colToRow);
}

// Solves c with every value multiplied by c.factor (1 or -1); total is
// the minimum of the values so multiplied.
Status solve(View c, double unmatched, std::size_t* rowToCol, std::size_t* colToRow,
             double& total) {
    const double sign = c.factor;
    try {
        const int scale =
            largestMagnitude(c, unmatched) > std::ldexp(1.0, kLargeExponent) ? kScaleDown : 0;
        c.factor = std::ldexp(sign, scale);
        const double u = std::ldexp(unmatched, scale);
        if (c.full) {
            solveFull(c, u + u, rowToCol, colToRow);
        } else {
            Solver<false> solver(c, u + u);
            solver.run();
            solver.results(rowToCol, colToRow);
        }
    } catch (const std::bad_alloc&) {
        return Status::kNoMemory;
    }
    // The total from the unscaled costs of the chosen pairs, column by column.
    double sum = 0.0;
    std::size_t left = c.rows + c.cols;
    for (std::size_t j = 0; j < c.cols; ++j) {
        const std::size_t i = colToRow[j];
        if (i == kNone) continue;
        std::size_t k = j * c.rows + i;
        if (!c.full) {
            const std::size_t* first = c.rowIndex + c.colStart[j];
            const std::size_t* last = c.rowIndex + c.colStart[j + 1];
            k = static_cast<std::size_t>(std::lower_bound(first, last, i) - c.rowIndex);
        }
        sum += sign * c.values[k];
        left -= 2;
    }
    total = sum + unmatched * static_cast<double>(left);
    return Status::kOk;
}

}  // namespace

Status assignSparse(const SparseCost& c, double unmatched, std::size_t* rowToCol,
                    std::size_t* colToRow, double& total) {
    return solve({c.rows, c.cols, c.colStart, c.rowIndex, c.cost, 1.0, false}, unmatched, rowToCol,
                 colToRow, total);
}

bool firstBadEntry(const CostMatrix& m, Goal goal, std::size_t& row, std::size_t& col,
                   double& value) {
    const double blocked = blockedValue(goal);
    bool bad = false;
    forEachEntry(m, [&](std::size_t i, std::size_t j, double x) {
        if (bad || x == blocked || std::isfinite(x)) return;
        bad = true;
        row = i;
        col = j;
        value = x;
    });
    return bad;
}

Status assignMatrix(const CostMatrix& m, double unmatched, Goal goal, std::size_t* rowToCol,
                    std::size_t* colToRow, double& total) {
    std::size_t badRow = 0, badCol = 0;
    double badValue = 0.0;
    if (!std::isfinite(unmatched) || firstBadEntry(m, goal, badRow, badCol, badValue))
        return Status::kBadInput;
    // The blocked infinity, its sign flipped with the rest when maximising,
    // is +Inf: never below 2*unmatched, so never a pair.
    const double sign = goal == Goal::kMax ? -1.0 : 1.0;
    const Status status =
        solve({m.rows, m.cols, m.colStart, m.rowIndex, m.values, sign, m.colStart == nullptr},
              unmatched, rowToCol, colToRow, total);
    total *= sign;
    return status;
}

}  // namespace mttk
