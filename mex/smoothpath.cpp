// Kernel: kernels/src/energy.cpp (smoothPath), spans checked by kernels/src/state.cpp.
//
// [E, G] = smoothpath(X, Y, c, TrackSpans, n)
//
// The dynamic (constant-velocity) energy term and its GradientVector.
#include "mttk/energy.hpp"
#include "mttk_gateway.hpp"

namespace gw = mttk::gateway;

namespace {
enum { IN_X, IN_Y, IN_DIVISOR, IN_SPANS, IN_LENGTH, NUM_IN };
enum { OUT_VALUE, OUT_GRADIENT, NUM_OUT };  // as createEnergyResults fills them
const char* const kArgNames[] = {"X", "Y", "c", "TrackSpans", "n"};
static_assert(sizeof kArgNames / sizeof *kArgNames == NUM_IN, "one name per argument");
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    const gw::Call call{"smoothpath", nlhs, nrhs, prhs, kArgNames};
    gw::checkArity(call, NUM_IN, NUM_OUT);

    const gw::Tracks t = gw::trackMatrices(call, IN_X, IN_Y);
    const double c = gw::scalar(call, IN_DIVISOR);
    std::size_t L = 0;
    const double* spans = gw::trackSpans(call, IN_SPANS, t.N, t.F, L);
    const bool withGradient = gw::wants(call, OUT_GRADIENT);
    const std::size_t n = gw::gradientLength(call, IN_LENGTH, withGradient, L);

    const gw::EnergyResults out = gw::createEnergyResults(call, plhs, n);
    *out.value = mttk::smoothPath(t.X.data, t.Y.data, t.F, t.N, spans, c, out.gradient, n);
}
