// Kernel: kernels/src/assign.cpp (assignSparse).
//
// [M, uR, uC] = assignpairs(Cost, costUnmatched, goal)
//
// Optimal one-to-one pairing of the rows and columns of a cost matrix, full
// or sparse, where leaving a row or a column unpaired costs costUnmatched.
#include <cctype>

#include "mttk/assign.hpp"
#include "mttk_gateway.hpp"

namespace gw = mttk::gateway;

namespace {
enum { IN_COST, IN_UNMATCHED, IN_GOAL, NUM_IN };
enum { OUT_M, OUT_UR, OUT_UC, NUM_OUT };
const char* const kArgNames[NUM_IN] = {"Cost", "costUnmatched", "goal"};

// Calls visit(i, j, value) for every entry of a full matrix and every stored
// entry of a sparse one, column by column, rows ascending.
template <class Visit>
void forEachEntry(const gw::MaybeSparse& c, Visit visit) {
    for (std::size_t j = 0; j < c.cols; ++j) {
        if (c.jc == nullptr) {
            for (std::size_t i = 0; i < c.rows; ++i) visit(i, j, c.data[i + j * c.rows]);
        } else {
            const auto last = static_cast<std::size_t>(c.jc[j + 1]);
            for (auto k = static_cast<std::size_t>(c.jc[j]); k < last; ++k)
                visit(static_cast<std::size_t>(c.ir[k]), j, c.data[k]);
        }
    }
}

// The goal: true to maximise, false to minimise (the default).
bool readGoal(const gw::Call& call) {
    if (call.nrhs <= IN_GOAL) return false;
    const mxArray* a = call.prhs[IN_GOAL];
    int goal = -1;  // 0 min, 1 max, -1 neither
    if (mxIsChar(a)) {
        char* text = mxArrayToString(a);
        if (text != nullptr) {
            char word[4] = {0, 0, 0, 0};
            std::size_t n = 0;
            for (; n < 4 && text[n] != '\0'; ++n)
                word[n] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[n])));
            if (n == 3 && word[0] == 'm' && word[1] == 'i' && word[2] == 'n') goal = 0;
            if (n == 3 && word[0] == 'm' && word[1] == 'a' && word[2] == 'x') goal = 1;
        }
        mxFree(text);
    }
    if (goal < 0)
        gw::fail(call, gw::reason::kOutOfRange, "goal must be 'min' or 'max'; got a %zu-by-%zu %s",
                 static_cast<std::size_t>(mxGetM(a)), static_cast<std::size_t>(mxGetN(a)),
                 mxGetClassName(a));
    return goal == 1;
}

// The pairs that can be chosen, as the solver reads them: every entry but
// the blocked infinity (+Inf when minimising, -Inf when maximising), with the
// sign flipped when maximising.
struct Admissible {
    std::size_t* colStart;
    std::size_t* rowIndex;
    double* cost;
};

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    const gw::Call call{"assignpairs", nlhs, nrhs, prhs, kArgNames};
    gw::checkArity(call, NUM_IN - 1, NUM_OUT);

    const gw::MaybeSparse C = gw::realDoubleOrSparse(call, IN_COST);
    const double unmatched = gw::scalar(call, IN_UNMATCHED);
    if (!std::isfinite(unmatched))
        gw::fail(call, gw::reason::kNotFinite, "costUnmatched is %s; need a finite number",
                 std::isnan(unmatched) ? "NaN" : (unmatched > 0 ? "Inf" : "-Inf"));
    const bool maximise = readGoal(call);
    const double blocked = maximise ? -HUGE_VAL : HUGE_VAL;

    // Check every entry and count the admissible ones before taking memory.
    std::size_t count = 0, badRow = 0, badCol = 0;
    double badValue = 0.0;
    bool bad = false;
    forEachEntry(C, [&](std::size_t i, std::size_t j, double v) {
        if (v == blocked) return;
        if (!std::isfinite(v) && !bad) {
            bad = true;
            badRow = i;
            badCol = j;
            badValue = v;
        }
        ++count;
    });
    if (bad)
        gw::fail(call, gw::reason::kNotFinite,
                 "Cost(%zu,%zu) is %s; need a number, or %s for a pair that cannot be chosen",
                 badRow + 1, badCol + 1,
                 std::isnan(badValue) ? "NaN" : (badValue > 0 ? "Inf" : "-Inf"),
                 maximise ? "-Inf" : "Inf");

    Admissible a;
    a.colStart = gw::workspaceOf<std::size_t>(call, C.cols + 1);
    a.rowIndex = gw::workspaceOf<std::size_t>(call, count);
    a.cost = gw::workspace(call, count);
    std::size_t* rowToCol = gw::workspaceOf<std::size_t>(call, C.rows);
    std::size_t* colToRow = gw::workspaceOf<std::size_t>(call, C.cols);
    for (std::size_t j = 0; j <= C.cols; ++j) a.colStart[j] = 0;
    std::size_t k = 0;
    forEachEntry(C, [&](std::size_t i, std::size_t j, double v) {
        if (v == blocked) return;
        a.rowIndex[k] = i;
        a.cost[k] = maximise ? -v : v;
        a.colStart[j + 1] = ++k;
    });
    // Columns without an admissible entry start where the one before ends.
    for (std::size_t j = 0; j < C.cols; ++j)
        if (a.colStart[j + 1] < a.colStart[j]) a.colStart[j + 1] = a.colStart[j];

    const mttk::SparseCost cost{C.rows, C.cols, a.colStart, a.rowIndex, a.cost};
    double total = 0.0;
    const mttk::AssignStatus status =
        mttk::assignSparse(cost, unmatched, rowToCol, colToRow, total);
    mxFree(a.colStart);
    mxFree(a.rowIndex);
    mxFree(a.cost);
    if (status != mttk::AssignStatus::kOk) {
        mxFree(rowToCol);
        mxFree(colToRow);
        gw::fail(call, gw::reason::kNoMemory, "Cost is %zu-by-%zu with %zu admissible pairs; "
                 "working memory for them could not be had", C.rows, C.cols, count);
    }

    std::size_t pairs = 0;
    for (std::size_t j = 0; j < C.cols; ++j)
        if (colToRow[j] != mttk::kUnassigned) ++pairs;
    double* M = gw::createMatrix(plhs, OUT_M, pairs, 2);
    std::size_t p = 0;
    for (std::size_t j = 0; j < C.cols; ++j)
        if (colToRow[j] != mttk::kUnassigned) {
            M[p] = static_cast<double>(colToRow[j] + 1);
            M[p + pairs] = static_cast<double>(j + 1);
            ++p;
        }
    if (gw::wants(call, OUT_UR)) {
        double* uR = gw::createMatrix(plhs, OUT_UR, C.rows - pairs, 1);
        for (std::size_t i = 0, n = 0; i < C.rows; ++i)
            if (rowToCol[i] == mttk::kUnassigned) uR[n++] = static_cast<double>(i + 1);
    }
    if (gw::wants(call, OUT_UC)) {
        double* uC = gw::createMatrix(plhs, OUT_UC, C.cols - pairs, 1);
        for (std::size_t j = 0, n = 0; j < C.cols; ++j)
            if (colToRow[j] == mttk::kUnassigned) uC[n++] = static_cast<double>(j + 1);
    }
    mxFree(rowToCol);
    mxFree(colToRow);
}
