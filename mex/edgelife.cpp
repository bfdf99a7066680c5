// [E, G] = edgelife(X, Y, TrackingArea, b, TrackSpans, n)
//
// The persistence energy term, which penalises trajectories that start or end
// away from the border of the tracking area, and its GradientVector.
#include "mttk/energy.hpp"
#include "mttk_gateway.hpp"

namespace gw = mttk::gateway;

namespace {
enum { IN_X, IN_Y, IN_AREA, IN_SCALE, IN_SPANS, IN_LENGTH, NUM_IN };
enum { OUT_VALUE, OUT_GRADIENT, NUM_OUT };  // as createEnergyResults fills them
const char* const kArgNames[NUM_IN] = {"X", "Y", "TrackingArea", "b", "TrackSpans", "n"};
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    const gw::Call call{"edgelife", nlhs, nrhs, prhs, kArgNames};
    gw::checkArity(call, NUM_IN, NUM_OUT);

    const gw::Tracks t = gw::trackMatrices(call, IN_X, IN_Y);
    const double* area = gw::atLeast(call, IN_AREA, 4).data;
    const double b = gw::scalar(call, IN_SCALE);
    std::size_t L = 0;
    const double* spans = gw::trackSpans(call, IN_SPANS, t.N, t.F, L);
    const bool withGradient = gw::wants(call, OUT_GRADIENT);
    const std::size_t n = gw::gradientLength(call, IN_LENGTH, withGradient, L);

    const gw::EnergyResults out = gw::createEnergyResults(call, plhs, n);
    *out.value = mttk::edgeLife(t.X.data, t.Y.data, t.F, t.N, area, b, spans, out.gradient);
}
