// [E, G, A1, A2, A3, A4, A5, A6] =
//     evidencefit(X, Y, DX, DY, DS, s, lambda, TrackSpans, n, useCallback)
//
// The detection energy term, its GradientVector and the six occlusion
// arrays, taken from the MATLAB function computeOcclusions2 or built as
// defaults.
#include <cstdio>

#include "mttk/evidence.hpp"
#include "mttk_gateway.hpp"

namespace gw = mttk::gateway;

namespace {
enum {
    IN_X, IN_Y, IN_DX, IN_DY, IN_DS, IN_SCALE, IN_WEIGHT, IN_SPANS, IN_LENGTH, IN_SWITCH, NUM_IN
};
enum { OUT_VALUE, OUT_GRADIENT, OUT_OCCLUSION, NUM_OUT = OUT_OCCLUSION + 6 };
const char* const kArgNames[NUM_IN] = {"X", "Y", "DX", "DY", "DS", "s", "lambda",
                                       "TrackSpans", "n", "useCallback"};
const char* const kCallback = "computeOcclusions2";
using gw::reason::kBadOcclusion;
using gw::reason::kCallbackFailed;

// "2x3x4 int32" into buf: the size and class of a host array.
void describe(const mxArray* a, char* buf, std::size_t size) {
    const mwSize nd = mxGetNumberOfDimensions(a);
    const mwSize* dims = mxGetDimensions(a);
    std::size_t used = 0;
    for (mwSize d = 0; d < nd && used < size; ++d)
        used += static_cast<std::size_t>(std::snprintf(buf + used, size - used, d ? "x%llu" : "%llu",
                                                       static_cast<unsigned long long>(dims[d])));
    if (used < size)
        std::snprintf(buf + used, size - used, " %s%s%s", mxIsSparse(a) ? "sparse " : "",
                      mxIsComplex(a) ? "complex " : "", mxGetClassName(a));
}

// Field `name` of the error that mexCallMATLABWithTrap returned, as text in
// buf: MATLAB hands back an MException object, Octave a struct.
void errorField(const mxArray* ex, const char* name, char* buf, std::size_t size) {
    buf[0] = '\0';
    const mxArray* f = nullptr;
    mxArray* owned = nullptr;
    if (mxIsStruct(ex))
        f = mxGetField(ex, 0, name);
    else
        f = owned = mxGetProperty(ex, 0, name);
    if (f != nullptr && mxIsChar(f)) {
        char* text = mxArrayToString(f);
        if (text != nullptr) {
            std::snprintf(buf, size, "%s", text);
            mxFree(text);
        }
    }
    if (owned != nullptr) mxDestroyArray(owned);
}

// An ErrorHandler for cellfun that marks the error it receives, so that a
// failure of the callback comes back with its own message and identifier.
// (mexCallMATLABWithTrap alone loses them in Octave.)
const char* const kHandler =
    "@(err, varargin) deal(struct('mttk_callback_error', err), [], [], [], [], [])";

mxArray* callForOne(const char* fn, mxArray* arg) {
    mxArray* out = nullptr;
    mxArray* ex = mexCallMATLABWithTrap(1, &out, 1, &arg, fn);
    mxDestroyArray(arg);
    if (ex != nullptr) {
        mxDestroyArray(ex);
        return nullptr;
    }
    return out;
}

mxArray* cellOf(mxArray* a) {
    mxArray* c = mxCreateCellMatrix(1, 1);
    mxSetCell(c, 0, a);
    return c;
}

// Calls computeOcclusions2 on copies of X and Y, through cellfun with an
// error handler, and fills res with its six results (each owned by the cell
// in cells[k]). Raises a clear error when the callback fails or when its
// results 1, 3 and 4 cannot be read as F-by-N doubles.
void callOcclusions(const gw::Call& call, std::size_t FN, mxArray* cells[6], const mxArray* res[6]) {
    mxArray* handler = callForOne("str2func", mxCreateString(kHandler));
    mxArray* callback = callForOne("str2func", mxCreateString(kCallback));
    if (handler == nullptr || callback == nullptr)
        gw::fail(call, kCallbackFailed, "could not make a function handle for %s", kCallback);
    mxArray* args[7] = {callback,
                        cellOf(mxDuplicateArray(call.prhs[IN_X])),
                        cellOf(mxDuplicateArray(call.prhs[IN_Y])),
                        mxCreateString("ErrorHandler"),
                        handler,
                        mxCreateString("UniformOutput"),
                        mxCreateLogicalScalar(false)};
    mxArray* ex = mexCallMATLABWithTrap(6, cells, 7, args, "cellfun");
    for (mxArray* a : args) mxDestroyArray(a);
    char id[128], message[320];
    if (ex != nullptr) {
        errorField(ex, "identifier", id, sizeof id);
        errorField(ex, "message", message, sizeof message);
        mxDestroyArray(ex);
        gw::fail(call, kCallbackFailed, "%s failed: %s%s%s%s", kCallback, message,
                 id[0] ? " (" : "", id, id[0] ? ")" : "");
    }
    for (int k = 0; k < 6; ++k)
        res[k] = cells[k] != nullptr && mxIsCell(cells[k]) && mxGetNumberOfElements(cells[k]) == 1
                     ? mxGetCell(cells[k], 0)
                     : nullptr;
    const mxArray* marked = res[0] != nullptr && mxIsStruct(res[0])
                                ? mxGetField(res[0], 0, "mttk_callback_error")
                                : nullptr;
    if (marked != nullptr) {
        errorField(marked, "identifier", id, sizeof id);
        errorField(marked, "message", message, sizeof message);
        gw::fail(call, kCallbackFailed, "%s failed: %s%s%s%s", kCallback, message,
                 id[0] ? " (" : "", id, id[0] ? ")" : "");
    }
    // All six are handed back, so all six must exist; 1, 3 and 4 are read.
    for (int k = 0; k < 6; ++k)
        if (res[k] == nullptr)
            gw::fail(call, kBadOcclusion, "%s returned no result %d", kCallback, k + 1);
    const int read[3] = {0, 2, 3};
    for (int r : read) {
        const mxArray* a = res[r];
        if (!mxIsDouble(a) || mxIsComplex(a) || mxIsSparse(a) ||
            static_cast<std::size_t>(mxGetNumberOfElements(a)) < FN) {
            char what[160];
            describe(a, what, sizeof what);
            gw::fail(call, kBadOcclusion,
                     "%s result %d is %s; need a real double array of at least F*N = %zu "
                     "elements",
                     kCallback, r + 1, what, FN);
        }
    }
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    const gw::Call call{"evidencefit", nlhs, nrhs, prhs, kArgNames};
    gw::checkArity(call, NUM_IN, NUM_OUT);

    const gw::Tracks t = gw::trackMatrices(call, IN_X, IN_Y);
    const gw::Array DX = gw::realDouble(call, IN_DX);
    const gw::Array DY = gw::atLeast(call, IN_DY, DX.numel);
    const gw::Array DS = gw::atLeast(call, IN_DS, DX.numel);
    const double s = gw::scalar(call, IN_SCALE);
    const double lambda = gw::scalar(call, IN_WEIGHT);

    const gw::Array spans = gw::trackSpansArray(call, IN_SPANS, t.N);
    std::size_t walk = 0;
    const std::size_t bad = mttk::findBadDetectionSpan(spans.data, t.N, t.F, DX.rows, walk);
    if (bad != mttk::kAllValid)
        gw::fail(call, gw::reason::kBadSpan,
                 "TrackSpans row %zu is [%.17g %.17g]; need first > last (no frames) or "
                 "1 <= first <= last <= min(F, rows of DX) = %zu",
                 bad + 1, spans.data[bad], spans.data[t.N + bad], t.F < DX.rows ? t.F : DX.rows);
    // The walk writes its gradient whatever the caller asks for.
    const std::size_t n = gw::gradientLength(call, IN_LENGTH, true, walk);
    const bool useCallback = gw::integer(call, IN_SWITCH, INT32_MIN, INT32_MAX) != 0;

    if (!useCallback) {
        // The default occlusion arrays the caller asked for: F-by-N, then F-by-N-by-N.
        std::size_t size = 0;
        for (int k = 0; k < 6; ++k)
            if (gw::wants(call, OUT_OCCLUSION + k))
                size = gw::addDoubles(size, t.F, t.N, k < 4 ? 1 : t.N);
        gw::requireMemory(call, size, "the default occlusion arrays");
    }

    const gw::EnergyResults out = gw::createEnergyResults(call, plhs, n);
    mttk::Occlusions occ{nullptr, nullptr, nullptr};
    if (useCallback) {
        mxArray* cells[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
        const mxArray* res[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
        callOcclusions(call, t.F * t.N, cells, res);
        occ.A1 = mxGetPr(res[0]);
        occ.A3 = mxGetPr(res[2]);
        occ.A4 = mxGetPr(res[3]);
        *out.value = mttk::evidenceFit(t.X.data, t.Y.data, t.F, t.N,
                                       {DX.data, DY.data, DS.data, DX.rows, DX.cols}, s, lambda,
                                       spans.data, occ, out.gradient);
        // Copies of the callback's results for the slots the caller asked for.
        for (int k = 0; k < 6; ++k) {
            if (gw::wants(call, OUT_OCCLUSION + k))
                plhs[OUT_OCCLUSION + k] = mxDuplicateArray(res[k]);
            mxDestroyArray(cells[k]);
        }
        return;
    }

    // Default arrays: 1 and 2 all ones, 3 and 4 zeros (F-by-N), 5 and 6
    // zeros (F-by-N-by-N). The accumulation reads 1, 3 and 4 as constants,
    // so only the requested ones are made.
    *out.value = mttk::evidenceFit(t.X.data, t.Y.data, t.F, t.N,
                                   {DX.data, DY.data, DS.data, DX.rows, DX.cols}, s, lambda,
                                   spans.data, occ, out.gradient);
    for (int k = 0; k < 4; ++k) {
        if (!gw::wants(call, OUT_OCCLUSION + k)) continue;
        double* a = gw::createMatrix(plhs, OUT_OCCLUSION + k, t.F, t.N);
        if (k < 2)
            for (std::size_t e = 0; e < t.F * t.N; ++e) a[e] = 1.0;
    }
    for (int k = 4; k < 6; ++k) {
        if (!gw::wants(call, OUT_OCCLUSION + k)) continue;
        const mwSize dims[3] = {static_cast<mwSize>(t.F), static_cast<mwSize>(t.N),
                                static_cast<mwSize>(t.N)};
        plhs[OUT_OCCLUSION + k] = mxCreateNumericArray(3, dims, mxDOUBLE_CLASS, mxREAL);
    }
}
