// [E, G, A1, A2, A3, A4, A5, A6] =
//     evidencefit(X, Y, DX, DY, DS, s, lambda, TrackSpans, n, useCallback, params)
//
// The detection energy term, its GradientVector and the six occlusion
// arrays, taken from the MATLAB function computeOcclusions2 or built as
// defaults. The optional params, any value, goes to computeOcclusions2 as
// its third argument; without it the call is computeOcclusions2(X, Y).
#include "mttk/evidence.hpp"
#include "mttk_callback.hpp"
#include "mttk_gateway.hpp"

namespace gw = mttk::gateway;

namespace {
enum {
    IN_X,
    IN_Y,
    IN_DX,
    IN_DY,
    IN_DS,
    IN_SCALE,
    IN_WEIGHT,
    IN_SPANS,
    IN_LENGTH,
    IN_SWITCH,
    IN_PARAMS,
    NUM_ARGS,
    NUM_IN = IN_PARAMS  // the required ones
};
enum { OUT_VALUE, OUT_GRADIENT, OUT_OCCLUSION, NUM_OCCLUSION = 6, NUM_OUT = OUT_OCCLUSION + 6 };
const char* const kArgNames[] = {"X",      "Y",          "DX", "DY",          "DS",    "s",
                                 "lambda", "TrackSpans", "n",  "useCallback", "params"};
static_assert(sizeof kArgNames / sizeof *kArgNames == NUM_ARGS, "one name per argument");
const char* const kCallback = "computeOcclusions2";

// Occlusion array k (0-based) of the callback's results as read data: a real
// full double array of at least F*N elements.
const double* readOcclusion(const gw::Call& call, const mxArray* a, int k, std::size_t FN) {
    if (!mxIsDouble(a) || mxIsComplex(a) || mxIsSparse(a) ||
        static_cast<std::size_t>(mxGetNumberOfElements(a)) < FN) {
        char what[160];
        gw::describe(a, what, sizeof what);
        gw::fail(call, gw::reason::kBadOcclusion,
                 "%s result %d is %s; need a real double array of at least F*N = %zu elements",
                 kCallback, k + 1, what, FN);
    }
    return mxGetPr(a);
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
    const std::size_t n = gw::gradientLength(call, IN_LENGTH, gw::wants(call, OUT_GRADIENT), walk);
    const bool useCallback = gw::integer(call, IN_SWITCH, INT32_MIN, INT32_MAX) != 0;

    // Default occlusion arrays: 1 and 2 all ones, 3 and 4 zeros (F-by-N), 5
    // and 6 zeros (F-by-N-by-N). The kernel reads 1, 3 and 4 as constants
    // (null), so only those the caller asked for are made.
    bool wanted[NUM_OCCLUSION];
    std::size_t size = 0;
    for (int k = 0; k < NUM_OCCLUSION; ++k) {
        wanted[k] = gw::wants(call, OUT_OCCLUSION + k);
        if (wanted[k] && !useCallback) size = gw::addDoubles(size, t.F, t.N, k < 4 ? 1 : t.N);
    }
    gw::requireMemory(call, size, "the default occlusion arrays");

    const gw::EnergyResults out = gw::createEnergyResults(call, plhs, n);
    mttk::Occlusions occ{nullptr, nullptr, nullptr};
    mxArray* results[NUM_OCCLUSION] = {};
    if (useCallback) {
        // A model's parameters reach it only when the caller gives them, so
        // a two-argument model of the user's own keeps working.
        const mxArray* args[3] = {prhs[IN_X], prhs[IN_Y], nullptr};
        int nargs = 2;
        if (nrhs > IN_PARAMS) args[nargs++] = prhs[IN_PARAMS];
        gw::callBack(call, kCallback, nargs, args, NUM_OCCLUSION, results);
        occ.A1 = readOcclusion(call, results[0], 0, t.F * t.N);
        occ.A3 = readOcclusion(call, results[2], 2, t.F * t.N);
        occ.A4 = readOcclusion(call, results[3], 3, t.F * t.N);
    }
    *out.value = mttk::evidenceFit(t.X.data, t.Y.data, t.F, t.N,
                                   {DX.data, DY.data, DS.data, DX.rows, DX.cols}, s, lambda,
                                   spans.data, occ, out.gradient);

    for (int k = 0; k < NUM_OCCLUSION; ++k) {
        const int slot = OUT_OCCLUSION + k;
        if (useCallback) {
            // The callback's own arrays go to the caller as they are.
            if (wanted[k])
                plhs[slot] = results[k];
            else
                mxDestroyArray(results[k]);
        } else if (wanted[k] && k < 4) {
            double* a = gw::createMatrix(plhs, slot, t.F, t.N);
            if (k < 2)
                for (std::size_t e = 0; e < t.F * t.N; ++e) a[e] = 1.0;
        } else if (wanted[k]) {
            const mwSize dims[3] = {static_cast<mwSize>(t.F), static_cast<mwSize>(t.N),
                                    static_cast<mwSize>(t.N)};
            plhs[slot] = mxCreateNumericArray(3, dims, mxDOUBLE_CLASS, mxREAL);
        }
    }
}
