// Kernel: kernels/src/energy.cpp (edgeLife), spans checked by kernels/src/state.cpp.
//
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
const char* const kArgNames[] = {"X", "Y", "TrackingArea", "b", "TrackSpans", "n"};
static_assert(sizeof kArgNames / sizeof *kArgNames == NUM_IN, "one name per argument");

// The TrackingArea [xmin xmax ymin ymax ...]: a vector (a 2-by-2 matrix
// would be read column-wise, a wrong area) of at least four elements, with
// xmin <= xmax and ymin <= ymax.
const double* trackingArea(const gw::Call& call) {
    const gw::Array a = gw::atLeast(call, IN_AREA, 4);
    if (a.rows != 1 && a.cols != 1)
        gw::fail(call, gw::reason::kBadShape,
                 "TrackingArea is %zu-by-%zu; need a vector [xmin xmax ymin ymax]", a.rows, a.cols);
    for (int axis = 0; axis < 2; ++axis)
        if (a.data[2 * axis] > a.data[2 * axis + 1])
            gw::fail(call, gw::reason::kOutOfRange, "TrackingArea has %s = %.17g > %s = %.17g",
                     axis ? "ymin" : "xmin", a.data[2 * axis], axis ? "ymax" : "xmax",
                     a.data[2 * axis + 1]);
    return a.data;
}
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    const gw::Call call{"edgelife", nlhs, nrhs, prhs, kArgNames};
    gw::checkArity(call, NUM_IN, NUM_OUT);

    const gw::Tracks t = gw::trackMatrices(call, IN_X, IN_Y);
    const double* area = trackingArea(call);
    const double b = gw::scalar(call, IN_SCALE);
    std::size_t L = 0;
    const double* spans = gw::trackSpans(call, IN_SPANS, t.N, t.F, L);
    const bool withGradient = gw::wants(call, OUT_GRADIENT);
    const std::size_t n = gw::gradientLength(call, IN_LENGTH, withGradient, L);

    const gw::EnergyResults out = gw::createEnergyResults(call, plhs, n);
    *out.value = mttk::edgeLife(t.X.data, t.Y.data, t.F, t.N, area, b, spans, out.gradient);
}
