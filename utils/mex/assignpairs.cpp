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

// Whether `bytes` of results or working memory can be had, probed at any
// size: under an address-space limit even a small block may fail, and the
// host's own error for that has no identifier.
void requireBlock(const gw::Call& call, std::size_t bytes, const char* what) {
    if (bytes != 0 && !gw::canAllocate(bytes))
        gw::fail(call, gw::reason::kNoMemory, "%s needs %zu bytes, more memory than can be had now",
                 what, bytes);
}

// Each row's and each column's partner, rows first, in one block of working
// memory (null when there are neither).
std::size_t* partners(const gw::Call& call, std::size_t rows, std::size_t cols) {
    std::size_t bytes = 0;
    if (rows + cols < rows || !mttk::checkedProduct(rows + cols, sizeof(std::size_t), bytes))
        gw::fail(call, gw::reason::kNoMemory, "Cost is %zu-by-%zu, more than can be addressed",
                 rows, cols);
    requireBlock(call, bytes, "the working memory");
    return bytes == 0 ? nullptr : static_cast<std::size_t*>(mxMalloc(bytes));
}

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
    const mttk::Goal goal = maximise ? mttk::Goal::kMax : mttk::Goal::kMin;
    const mttk::CostMatrix cost{C.rows, C.cols, C.data, gw::sparseIndices(C.jc),
                                gw::sparseIndices(C.ir)};

    std::size_t badRow = 0, badCol = 0;
    double badValue = 0.0;
    if (mttk::firstBadEntry(cost, goal, badRow, badCol, badValue))
        gw::fail(call, gw::reason::kNotFinite,
                 "Cost(%zu,%zu) is %s; need a number, or %s for a pair that cannot be chosen",
                 badRow + 1, badCol + 1,
                 std::isnan(badValue) ? "NaN" : (badValue > 0 ? "Inf" : "-Inf"),
                 maximise ? "-Inf" : "Inf");

    std::size_t* rowToCol = partners(call, C.rows, C.cols);
    std::size_t* colToRow = rowToCol == nullptr ? nullptr : rowToCol + C.rows;
    double total = 0.0;
    const mttk::Status status =
        mttk::assignMatrix(cost, unmatched, goal, rowToCol, colToRow, total);
    if (status != mttk::Status::kOk) {
        mxFree(rowToCol);
        gw::fail(call, gw::reason::kNoMemory,
                 "Cost is %zu-by-%zu; working memory for its "
                 "pairs could not be had",
                 C.rows, C.cols);
    }

    std::size_t pairs = 0;
    for (std::size_t j = 0; j < C.cols; ++j)
        if (colToRow[j] != mttk::kUnassigned) ++pairs;
    // M, and uR and uC where asked for: at most rows + cols doubles in all.
    const std::size_t results = 2 * pairs + (gw::wants(call, OUT_UR) ? C.rows - pairs : 0) +
                                (gw::wants(call, OUT_UC) ? C.cols - pairs : 0);
    requireBlock(call, results * sizeof(double), "the results");  // the host frees rowToCol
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
}
