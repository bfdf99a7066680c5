// The optimal assignment by exhaustive search: every one-to-one set of
// stored pairs is tried. Exponential, for a handful of rows and columns.
#pragma once

#include "mttk/assign.hpp"

namespace mttk::testing {

// The least value of sum of cost(i, j) over the chosen pairs plus unmatched
// for every row and column left out, over all one-to-one sets of stored
// pairs, summed pair by pair in column order and then the unmatched count
// times unmatched (exact for integer data).
double assignOracle(const SparseCost& c, double unmatched);

}  // namespace mttk::testing
