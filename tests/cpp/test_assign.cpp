#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "assign_oracle.hpp"
#include "bits.hpp"
#include "mttk/assign.hpp"

namespace {

using mttk::kUnassigned;

// A cost matrix in compressed-column form, owned.
struct Problem {
    std::size_t rows = 0, cols = 0;
    std::vector<std::size_t> colStart{0}, rowIndex;
    std::vector<double> cost;

    Problem(std::size_t r, std::size_t c) : rows(r), cols(c) {}
    // Columns are added in order, each with rows ascending.
    void add(std::size_t i, double v) {
        rowIndex.push_back(i);
        cost.push_back(v);
    }
    void endColumn() { colStart.push_back(rowIndex.size()); }
    mttk::SparseCost view() const {
        return {rows, cols, colStart.data(), rowIndex.data(), cost.data()};
    }
};

// A dense matrix (rows listed one after another); NaN marks a pair that is
// not stored.
Problem fromDense(std::size_t rows, std::size_t cols, const std::vector<double>& byRow) {
    Problem p(rows, cols);
    for (std::size_t j = 0; j < cols; ++j) {
        for (std::size_t i = 0; i < rows; ++i)
            if (!std::isnan(byRow[i * cols + j])) p.add(i, byRow[i * cols + j]);
        p.endColumn();
    }
    return p;
}

struct Solution {
    std::vector<std::size_t> rowToCol, colToRow;
    double total = 0.0;
};

// Solves p and checks that the answer is a one-to-one set of stored pairs
// whose cost, summed as the oracle sums it, is the reported total.
Solution solve(const Problem& p, double unmatched) {
    Solution s;
    s.rowToCol.assign(p.rows, 7);
    s.colToRow.assign(p.cols, 7);
    s.total = -1.0;
    const mttk::Status status =
        mttk::assignSparse(p.view(), unmatched, s.rowToCol.data(), s.colToRow.data(), s.total);
    EXPECT_EQ(status, mttk::Status::kOk);
    double sum = 0.0;
    std::size_t pairs = 0;
    for (std::size_t j = 0; j < p.cols; ++j) {
        const std::size_t i = s.colToRow[j];
        if (i == kUnassigned) continue;
        EXPECT_LT(i, p.rows) << "column " << j;
        if (i >= p.rows) return s;
        EXPECT_EQ(s.rowToCol[i], j) << "column " << j;
        bool stored = false;
        for (std::size_t k = p.colStart[j]; k < p.colStart[j + 1]; ++k)
            if (p.rowIndex[k] == i) {
                stored = true;
                sum += p.cost[k];
            }
        EXPECT_TRUE(stored) << "pair " << i << ", " << j << " is not stored";
        ++pairs;
    }
    for (std::size_t i = 0; i < p.rows; ++i) {
        const std::size_t j = s.rowToCol[i];
        EXPECT_TRUE(j == kUnassigned || (j < p.cols && s.colToRow[j] == i)) << "row " << i;
    }
    // Bit for bit: near the top of the range both sides may overflow alike.
    EXPECT_TRUE(mttk::testing::sameBits(
        s.total, sum + unmatched * static_cast<double>(p.rows + p.cols - 2 * pairs)))
        << s.total;
    return s;
}

// ---------------------------------------------------------------------------
// Against exhaustive search.

struct RandomCases {
    const char* name;
    std::size_t maxRows, maxCols;
    double density;                 // chance that a pair is stored
    long costLo, costHi;            // integer costs, offset added
    long unmatchedLo, unmatchedHi;  // integer unmatched, offset/2 added
    double offset;
    int exponent;  // costs and unmatched times 2^exponent
};

// The value of s's pairing on a problem of p's pattern with costs `cost`.
double valueOn(const Problem& p, const std::vector<double>& cost, double unmatched,
               const Solution& s) {
    double sum = 0.0;
    std::size_t pairs = 0;
    for (std::size_t j = 0; j < p.cols; ++j)
        for (std::size_t k = p.colStart[j]; k < p.colStart[j + 1]; ++k)
            if (s.colToRow[j] == p.rowIndex[k]) {
                sum += cost[k];
                ++pairs;
            }
    return sum + unmatched * static_cast<double>(p.rows + p.cols - 2 * pairs);
}

TEST(AssignSparse, MatchesExhaustiveSearch) {
    const RandomCases table[] = {
        // Few distinct values: ties and several optimal assignments.
        {"ties", 5, 5, 0.7, 0, 3, 0, 3, 0.0, 0},
        // Every cost the same, or one of two: where a search that does not
        // stop at the first free row of least distance goes astray.
        {"all equal", 7, 7, 0.8, 1, 1, 1, 3, 0.0, 0},
        {"two values", 7, 6, 0.9, 0, 1, 0, 2, 0.0, 0},
        {"two values, tall", 8, 4, 0.6, 2, 3, 1, 3, 0.0, 0},
        {"dense", 6, 6, 1.0, 0, 20, 0, 12, 0.0, 0},
        {"sparse", 6, 6, 0.3, 0, 20, 0, 12, 0.0, 0},
        {"tall", 7, 3, 0.6, 0, 20, 0, 12, 0.0, 0},
        {"wide", 3, 7, 0.6, 0, 20, 0, 12, 0.0, 0},
        // Negative costs, and a negative cost of leaving a side out.
        {"negative", 5, 5, 0.7, -20, 5, -6, 6, 0.0, 0},
        // Large magnitudes: 2^40 plus small differences, still exact.
        {"large", 5, 5, 0.7, -50, 50, -30, 30, 1099511627776.0, 0},
        // Near the top of the double range, where cost - 2*unmatched
        // overflows unless the solver scales: judged by the value of its
        // pairing on the same costs without the factor 2^1017.
        {"huge", 4, 4, 0.7, -60, 60, -40, 40, 0.0, 1017},
        // Sometimes no rows or no columns.
        {"empty", 2, 2, 0.5, 0, 9, 0, 9, 0.0, 0},
    };
    std::mt19937_64 rng(12);
    for (const RandomCases& t : table) {
        std::uniform_int_distribution<std::size_t> rowsDist(t.name == std::string("empty") ? 0 : 1,
                                                            t.maxRows),
            colsDist(t.name == std::string("empty") ? 0 : 1, t.maxCols);
        std::uniform_int_distribution<long> costDist(t.costLo, t.costHi),
            unmatchedDist(t.unmatchedLo, t.unmatchedHi);
        std::bernoulli_distribution stored(t.density);
        for (int trial = 0; trial < 300; ++trial) {
            Problem p(rowsDist(rng), colsDist(rng)), unscaled = p;
            for (std::size_t j = 0; j < p.cols; ++j) {
                for (std::size_t i = 0; i < p.rows; ++i)
                    if (stored(rng)) {
                        const double v = t.offset + static_cast<double>(costDist(rng));
                        unscaled.add(i, v);
                        p.add(i, std::ldexp(v, t.exponent));
                    }
                p.endColumn();
                unscaled.endColumn();
            }
            const double u = t.offset / 2 + static_cast<double>(unmatchedDist(rng));
            const Solution s = solve(p, std::ldexp(u, t.exponent));
            ASSERT_EQ(valueOn(unscaled, unscaled.cost, u, s),
                      mttk::testing::assignOracle(unscaled.view(), u))
                << t.name << " trial " << trial << ": " << p.rows << "-by-" << p.cols
                << ", unmatched " << u;
        }
    }
}

// ---------------------------------------------------------------------------
// Small cases with a known answer.

TEST(AssignSparse, KnownAnswers) {
    const double x = std::nan("");
    struct Case {
        const char* what;
        std::size_t rows, cols;
        std::vector<double> byRow;
        double unmatched, total;
        std::vector<std::size_t> colToRow;
    };
    const std::size_t no = kUnassigned;
    const Case table[] = {
        {"nothing at all", 0, 0, {}, 5, 0, {}},
        {"no rows", 0, 3, {}, 5, 15, {no, no, no}},
        {"no columns", 2, 0, {}, 5, 10, {}},
        {"no stored pairs", 2, 2, {x, x, x, x}, 1.5, 6, {no, no}},
        // Greedy takes the cheapest pair (0, 0) and leaves 2 + 2 for the
        // rest; the optimum pairs across.
        {"not greedy", 2, 2, {1, 2, 2, 10}, 5, 4, {1, 0}},
        // A pair costing 2*unmatched or more is never better than leaving
        // both sides out.
        {"pair at twice unmatched", 1, 1, {6}, 3, 6, {no}},
        {"pair above twice unmatched", 1, 2, {7, 9}, 3, 9, {no, no}},
        {"pair just below", 1, 1, {5.5}, 3, 5.5, {0}},
        // Negative unmatched: every stored pair costs more than leaving out.
        {"negative unmatched", 2, 2, {-1, -3, -3, -1}, -2, -8, {no, no}},
        // Rows 0-2 first take their free zero-cost columns; row 3 can only
        // have column 0, and everyone before it shifts along by one.
        {"chain", 4, 4, {0, 1, x, x, x, 0, 1, x, x, x, 0, 1, 0, x, x, x}, 9, 3, {3, 0, 1, 2}},
        // Magnitudes near the top of the double range are scaled, exactly.
        {"huge", 2, 2, {1e307, -1e307, -1e307, 1.5e307}, 1e307, -2e307, {1, 0}},
        {"huge unmatched", 2, 1, {-1.7e308, 1e308}, 8e307, -1.7e308 + 8e307, {0}},
        {"huge shift", 2, 2, {-8e307, -7e307, -8e307, x}, 8e307, -1.5e308, {1, 0}},
        // An unmatched cost far above the pairs' own: every row is matched,
        // and the pairs still decide among the complete matchings, although
        // cost - 2*unmatched would round them all to the same value.
        {"pairs far below unmatched", 2, 2, {-2, -2, -4, -3}, 1e300, -6, {1, 0}},
        // Tiny costs beside a huge unmatched cost keep every bit: scaling
        // them all down for the sake of unmatched would flush them to 0.
        {"tiny pairs, huge unmatched",
         2,
         2,
         {3e-300, 1e-300, 1e-300, 3e-300},
         1e300,
         2e-300,
         {1, 0}},
        {"tiny pairs, largest unmatched",
         2,
         2,
         {3e-300, 1e-300, 1e-300, 3e-300},
         1.7e308,
         2e-300,
         {1, 0}},
        {"subnormal pairs", 2, 2, {3e-320, 1e-320, 1e-320, 3e-320}, 1.0, 2e-320, {1, 0}},
    };
    for (const Case& c : table) {
        const Problem p = fromDense(c.rows, c.cols, c.byRow);
        const Solution s = solve(p, c.unmatched);
        EXPECT_EQ(s.total, c.total) << c.what;
        EXPECT_EQ(s.colToRow, c.colToRow) << c.what;
    }
}

TEST(AssignSparse, IntegerTotalsAreExact) {
    // Costs around 2^50 whose differences are single units: a solver that
    // rounds or compares with a tolerance loses the unit that decides.
    const double big = 1125899906842624.0;  // 2^50
    const Problem p = fromDense(3, 3,
                                {big + 1, big + 2, big + 3,  //
                                 big + 2, big + 4, big + 6,  //
                                 big + 3, big + 6, big + 8});
    const Solution s = solve(p, big);
    // Every pair costs less than two unmatched sides, so all three rows are
    // matched; of the six ways, rows 0-2, 1-1, 2-0 (3 + 4 + 3) alone is least.
    EXPECT_EQ(s.total, 3 * big + 10);
    EXPECT_EQ(s.colToRow, (std::vector<std::size_t>{2, 1, 0}));
}

TEST(AssignSparse, ScalesToLargeSparseProblems) {
    // 200,000 rows and columns, two pairs per column: a dense square method
    // would need 10^11 entries. Column j may take row j (cost 2) or row j+1
    // (cost 1); the optimum shifts everyone by one and leaves row 0 and the
    // last column out: n - 1 pairs of cost 1 plus 2 * 2.
    const std::size_t n = 200000;
    Problem p(n, n);
    for (std::size_t j = 0; j < n; ++j) {
        p.add(j, 2.0);
        if (j + 1 < n) p.add(j + 1, 1.0);
        p.endColumn();
    }
    const Solution s = solve(p, 2.0);
    EXPECT_EQ(s.total, static_cast<double>(n - 1) + 4.0);
    EXPECT_EQ(s.rowToCol[0], kUnassigned);
    EXPECT_EQ(s.colToRow[n - 1], kUnassigned);
    EXPECT_EQ(s.colToRow[0], 1u);
}

// ---------------------------------------------------------------------------
// A full or sparse matrix as a host hands it over (assignMatrix).

// The entries of a rows-by-cols matrix (column-major) as a compressed-column
// matrix of the entries for which keep(value) holds.
template <class Keep>
Problem compress(std::size_t rows, std::size_t cols, const std::vector<double>& byCol, Keep keep) {
    Problem p(rows, cols);
    for (std::size_t j = 0; j < cols; ++j) {
        for (std::size_t i = 0; i < rows; ++i)
            if (keep(byCol[i + j * rows])) p.add(i, byCol[i + j * rows]);
        p.endColumn();
    }
    return p;
}

TEST(AssignMatrix, FullAndCompressedAgreeWithTheSolverOnTheirPairs) {
    // Full matrices above a few dozen rows are solved on each column's
    // cheapest pairs first and certified on all of them; ties make that fail
    // and the full search take over; a few blocked entries (the goal's
    // infinity) and the sign flip of 'max' go through the same path. Each
    // answer must have the optimal value of the same pairs as assignSparse
    // sees them.
    struct Case {
        const char* what;
        std::size_t rows, cols;
        int values;      // costs 0 .. values-1 (whole numbers), or 0 for continuous
        double blocked;  // chance of a blocked entry
        double unmatched;
        mttk::Goal goal;
        std::size_t alike;  // columns 1 .. alike-1 repeat column 0
    };
    const Case table[] = {
        {"small, random", 6, 5, 0, 0.0, 0.7, mttk::Goal::kMin, 0},
        {"random, square", 120, 120, 0, 0.0, 1.0, mttk::Goal::kMin, 0},
        {"random, unmatched matters", 100, 90, 0, 0.0, 0.05, mttk::Goal::kMin, 0},
        {"random, wide", 60, 150, 1000, 0.0, 600.0, mttk::Goal::kMin, 0},
        {"random, tall", 150, 60, 1000, 0.0, 600.0, mttk::Goal::kMin, 0},
        // Fourteen columns want the same few cheapest rows: some of them
        // are paired beyond those, which the certificate must find.
        {"columns alike", 120, 120, 0, 0.0, 1.0, mttk::Goal::kMin, 14},
        {"all equal", 100, 100, 1, 0.0, 5.0, mttk::Goal::kMin, 0},
        {"two values", 90, 100, 2, 0.0, 1.0, mttk::Goal::kMin, 0},
        {"blocked entries", 80, 80, 50, 0.3, 40.0, mttk::Goal::kMin, 0},
        {"maximise", 80, 70, 50, 0.2, 10.0, mttk::Goal::kMax, 0},
    };
    std::mt19937_64 rng(31);
    for (const Case& t : table) {
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        std::uniform_int_distribution<int> whole(0, t.values > 0 ? t.values - 1 : 0);
        std::bernoulli_distribution block(t.blocked);
        const double blocked = t.goal == mttk::Goal::kMax ? -HUGE_VAL : HUGE_VAL;
        const double sign = t.goal == mttk::Goal::kMax ? -1.0 : 1.0;
        for (int trial = 0; trial < 3; ++trial) {
            std::vector<double> full(t.rows * t.cols);
            for (double& x : full)
                x = block(rng) ? blocked
                               : (t.values > 0 ? static_cast<double>(whole(rng)) : uniform(rng));
            for (std::size_t j = 1; j < t.alike; ++j)
                std::copy(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(t.rows),
                          full.begin() + static_cast<std::ptrdiff_t>(j * t.rows));
            const Problem sparse = compress(t.rows, t.cols, full, [](double) { return true; });
            // What assignSparse is given: the pairs that can be chosen, in
            // the sign it minimises.
            std::vector<double> flipped(full.size());
            for (std::size_t k = 0; k < full.size(); ++k) flipped[k] = sign * full[k];
            const Problem pairs =
                compress(t.rows, t.cols, flipped, [](double x) { return std::isfinite(x); });
            const Solution want = solve(pairs, t.unmatched);
            for (const bool compressed : {false, true}) {
                const mttk::CostMatrix m{t.rows, t.cols,
                                         compressed ? sparse.cost.data() : full.data(),
                                         compressed ? sparse.colStart.data() : nullptr,
                                         compressed ? sparse.rowIndex.data() : nullptr};
                Solution got;
                got.rowToCol.assign(t.rows, 7);
                got.colToRow.assign(t.cols, 7);
                ASSERT_EQ(mttk::assignMatrix(m, t.unmatched, t.goal, got.rowToCol.data(),
                                             got.colToRow.data(), got.total),
                          mttk::Status::kOk);
                const std::string where = std::string(t.what) +
                                          (compressed ? ", compressed" : ", full") + ", trial " +
                                          std::to_string(trial);
                // Its value on the pairs: a stored, unblocked pair each.
                for (std::size_t j = 0; j < t.cols; ++j) {
                    const std::size_t i = got.colToRow[j];
                    if (i == kUnassigned) continue;
                    ASSERT_LT(i, t.rows) << where;
                    ASSERT_EQ(got.rowToCol[i], j) << where;
                    ASSERT_TRUE(std::isfinite(full[i + j * t.rows])) << where;
                }
                const double value = valueOn(pairs, pairs.cost, t.unmatched, got);
                if (t.values > 0) {
                    EXPECT_EQ(value, want.total) << where;
                } else {
                    EXPECT_NEAR(value, want.total, 1e-12 * static_cast<double>(t.rows)) << where;
                }
                EXPECT_EQ(got.total, sign * value) << where;
            }
        }
    }
}

TEST(AssignMatrix, RefusesWhatCannotBeACost) {
    const double nan = std::nan("");
    struct Case {
        const char* what;
        std::vector<double> byCol;  // 2-by-2
        mttk::Goal goal;
        double unmatched;
        bool bad;
        std::size_t row, col;
    };
    const Case table[] = {
        {"NaN", {1, 2, nan, 4}, mttk::Goal::kMin, 1, true, 0, 1},
        {"-Inf when minimising", {1, -HUGE_VAL, 3, HUGE_VAL}, mttk::Goal::kMin, 1, true, 1, 0},
        {"+Inf when maximising", {1, -HUGE_VAL, 3, HUGE_VAL}, mttk::Goal::kMax, 1, true, 1, 1},
        {"the blocked infinity", {HUGE_VAL, 2, 3, HUGE_VAL}, mttk::Goal::kMin, 1, false, 0, 0},
        {"unmatched NaN", {1, 2, 3, 4}, mttk::Goal::kMin, nan, false, 0, 0},
    };
    for (const Case& t : table) {
        const mttk::CostMatrix m{2, 2, t.byCol.data(), nullptr, nullptr};
        std::size_t row = 9, col = 9, rowToCol[2], colToRow[2];
        double value = 0.0, total = 0.0;
        EXPECT_EQ(mttk::firstBadEntry(m, t.goal, row, col, value), t.bad) << t.what;
        if (t.bad) {
            EXPECT_EQ(row, t.row) << t.what;
            EXPECT_EQ(col, t.col) << t.what;
            EXPECT_TRUE(mttk::testing::sameBits(value, t.byCol[t.row + 2 * t.col])) << t.what;
        }
        const bool refused = t.bad || std::isnan(t.unmatched);
        EXPECT_EQ(mttk::assignMatrix(m, t.unmatched, t.goal, rowToCol, colToRow, total),
                  refused ? mttk::Status::kBadInput : mttk::Status::kOk)
            << t.what;
    }
}

}  // namespace
