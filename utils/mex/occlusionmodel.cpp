// [V, occluder, dEdx, dEdy, dVdx, dVdy] = occlusionmodel(X, Y, sigma, tau, strength)
//
// The occlusion model behind examples/computeOcclusions2.m: the visibility
// of every target, the target that hides it most, and the derivatives of
// the visibilities that make evidencefit's callback-mode gradient exact.
#include <cmath>

#include "mttk/occlusion.hpp"
#include "mttk_callback.hpp"
#include "mttk_gateway.hpp"

namespace gw = mttk::gateway;

namespace {
enum { IN_X, IN_Y, IN_SIGMA, IN_TAU, IN_STRENGTH, NUM_IN };
enum { OUT_V, OUT_OCCLUDER, OUT_DEDX, OUT_DEDY, OUT_DVDX, OUT_DVDY, NUM_OUT };
const char* const kArgNames[NUM_IN] = {"X", "Y", "sigma", "tau", "strength"};

// A width: positive, and with a square that is a positive finite double, as
// the model divides by it.
double width(const gw::Call& call, int pos) {
    const double v = gw::scalar(call, pos);
    if (std::isnan(v) || std::isinf(v))
        gw::fail(call, gw::reason::kNotFinite, "%s is %g; need a finite number",
                 gw::argName(call, pos), v);
    const double square = v * v;
    if (!(v > 0.0) || !(square > 0.0) || std::isinf(square))
        gw::fail(call, gw::reason::kOutOfRange,
                 "%s is %.17g; need a positive number whose square is a positive finite double",
                 gw::argName(call, pos), v);
    return v;
}
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    const gw::Call call{"occlusionmodel", nlhs, nrhs, prhs, kArgNames};
    gw::checkArity(call, NUM_IN, NUM_OUT);

    const gw::Tracks tracks = gw::trackMatrices(call, IN_X, IN_Y);
    mttk::OcclusionParams p;
    p.sigma = width(call, IN_SIGMA);
    p.tau = width(call, IN_TAU);
    p.strength = gw::scalar(call, IN_STRENGTH);
    if (!std::isfinite(p.strength))
        gw::fail(call, gw::reason::kNotFinite, "strength is %g; need a finite number", p.strength);

    // All six are made whether asked for or not: the model fills them
    // together. Unrequested ones are dropped at the end.
    const std::size_t F = tracks.F, N = tracks.N;
    gw::requireMemory(call, gw::addDoubles(0, NUM_OUT, F, N), "the six results");
    // The host makes them, so that they go back without being copied.
    mxArray* slots[NUM_OUT] = {};
    double* data[NUM_OUT] = {};
    for (int k = 0; k < NUM_OUT; ++k) {
        slots[k] = gw::hostZeros(F, N);
        data[k] = F * N != 0 ? mxGetPr(slots[k]) : nullptr;
    }
    mttk::OcclusionResults r;
    r.V = data[OUT_V];
    r.occluder = data[OUT_OCCLUDER];
    r.dEdx = data[OUT_DEDX];
    r.dEdy = data[OUT_DEDY];
    r.dVdx = data[OUT_DVDX];
    r.dVdy = data[OUT_DVDY];
    if (!mttk::occlusionModel(tracks.X.data, tracks.Y.data, F, N, p, r)) {
        for (mxArray* m : slots) mxDestroyArray(m);
        gw::fail(call, gw::reason::kNoMemory,
                 "not enough memory to pair up %zu targets in each of %zu frames", N, F);
    }
    for (int k = 0; k < NUM_OUT; ++k) {
        if (gw::wants(call, k))
            plhs[k] = slots[k];
        else
            mxDestroyArray(slots[k]);
    }
}
