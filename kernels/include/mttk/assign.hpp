// Optimal one-to-one assignment on a sparse bipartite graph.
#pragma once

#include <cstddef>

#include "mttk/status.hpp"

namespace mttk {

inline constexpr std::size_t kUnassigned = static_cast<std::size_t>(-1);

// A rows-by-cols cost matrix in compressed-column form: the admissible pairs
// of column j are rowIndex[colStart[j]] .. rowIndex[colStart[j+1]-1], rows
// ascending within a column, with costs cost[...]. Pairs not stored cannot
// be assigned. Every cost is finite.
struct SparseCost {
    std::size_t rows, cols;
    const std::size_t* colStart;  // cols + 1 entries, colStart[0] == 0
    const std::size_t* rowIndex;
    const double* cost;
};

// Chooses a one-to-one set of admissible pairs that minimises
//
//   sum of cost(i, j) over the chosen pairs
//   + unmatched * (rows left unassigned + columns left unassigned),
//
// exactly, by shortest augmenting paths on the sparse graph (never a dense
// square matrix). rowToCol (rows entries) and colToRow (cols entries)
// receive each side's partner, kUnassigned where there is none; total
// receives the minimum. A pair costing 2*unmatched or more is never needed.
// Where several sets are optimal, any one of them is chosen. Costs of any
// finite magnitude are handled; only where some magnitude exceeds 2^1019
// are all of them halved a few times (exact, unless that takes a cost below
// 2^-1018 into the subnormal range). Working memory is under 100 bytes per
// row and column, none per stored pair, from the heap; kNoMemory reports
// that it could not be had.
Status assignSparse(const SparseCost& c, double unmatched, std::size_t* rowToCol,
                    std::size_t* colToRow, double& total);

// A real double matrix as a host hands it over: full (column-major values,
// rowIndex and colStart null) or compressed-column (the stored entries,
// rows ascending within a column); colStart null marks a full one.
struct CostMatrix {
    std::size_t rows, cols;
    const double* values;
    const std::size_t* colStart;  // cols + 1 entries, or null when full
    const std::size_t* rowIndex;  // or null when full
};

enum class Goal { kMin, kMax };

// The first entry, in column order, that is neither finite nor the blocked
// infinity of the goal (+Inf when minimising, -Inf when maximising): its
// position and value, and true; false when there is none.
bool firstBadEntry(const CostMatrix& m, Goal goal, std::size_t& row, std::size_t& col,
                   double& value);

// Pairs the rows and columns of m: every entry but the blocked infinity can
// be chosen (a sparse matrix offers only its stored entries), and the chosen
// pairs minimise (kMin) the sum of their entries plus unmatched for every row
// and column left out, or maximise (kMax) the sum of their entries minus
// unmatched for every one left out, as assignSparse does with the entries'
// signs flipped. Returns kBadInput where firstBadEntry finds an entry or
// unmatched is not finite; otherwise as assignSparse, with total the
// optimum of the goal. m is read where it lies: the working memory is
// assignSparse's, and for a full m some 200 bytes more per column (its
// cheapest pairs, on which it is solved first), none per entry.
Status assignMatrix(const CostMatrix& m, double unmatched, Goal goal, std::size_t* rowToCol,
                    std::size_t* colToRow, double& total);

}  // namespace mttk
