#include "assign_oracle.hpp"

#include <vector>

namespace mttk::testing {

namespace {

struct Search {
    const SparseCost& c;
    double unmatched;
    std::vector<bool> rowUsed;
    double best;
    bool found;

    // Decides column j onwards, with `pairs` pairs chosen so far costing sum.
    void column(std::size_t j, std::size_t pairs, double sum) {
        if (j == c.cols) {
            const double total = sum + unmatched * static_cast<double>(c.rows + c.cols - 2 * pairs);
            if (!found || total < best) best = total;
            found = true;
            return;
        }
        column(j + 1, pairs, sum);  // column j stays unmatched
        for (std::size_t k = c.colStart[j]; k < c.colStart[j + 1]; ++k) {
            const std::size_t i = c.rowIndex[k];
            if (rowUsed[i]) continue;
            rowUsed[i] = true;
            column(j + 1, pairs + 1, sum + c.cost[k]);
            rowUsed[i] = false;
        }
    }
};

}  // namespace

double assignOracle(const SparseCost& c, double unmatched) {
    Search s{c, unmatched, std::vector<bool>(c.rows, false), 0.0, false};
    s.column(0, 0, 0.0);
    return s.best;
}

}  // namespace mttk::testing
