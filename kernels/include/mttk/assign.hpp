// Optimal one-to-one assignment on a sparse bipartite graph.
#pragma once

#include <cstddef>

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

enum class AssignStatus { kOk, kNoMemory };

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
// finite magnitude are handled: near the top of the double range they are
// scaled internally by a power of two, which is exact. Working memory is
// linear in rows + cols + stored pairs and comes from the heap; kNoMemory
// reports that it could not be had.
AssignStatus assignSparse(const SparseCost& c, double unmatched, std::size_t* rowToCol,
                          std::size_t* colToRow, double& total);

}  // namespace mttk
