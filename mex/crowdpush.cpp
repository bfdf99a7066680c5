// Kernel: kernels/src/energy.cpp (crowdPush), positions checked by kernels/src/state.cpp.
//
// [E, G] = crowdpush(X, Y, s, StateIndexMatrix, n)
//
// The exclusion energy term, which keeps targets of the same frame apart, and
// its GradientVector.
#include "mttk/energy.hpp"
#include "mttk_gateway.hpp"

namespace gw = mttk::gateway;

namespace {
enum { IN_X, IN_Y, IN_SCALE, IN_INDEX, IN_LENGTH, NUM_IN };
enum { OUT_VALUE, OUT_GRADIENT, NUM_OUT };  // as createEnergyResults fills them
const char* const kArgNames[] = {"X", "Y", "s", "StateIndexMatrix", "n"};
static_assert(sizeof kArgNames / sizeof *kArgNames == NUM_IN, "one name per argument");
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    const gw::Call call{"crowdpush", nlhs, nrhs, prhs, kArgNames};
    gw::checkArity(call, NUM_IN, NUM_OUT);

    const gw::Tracks t = gw::trackMatrices(call, IN_X, IN_Y);
    const double s = gw::scalar(call, IN_SCALE);
    const std::size_t n = gw::count(call, IN_LENGTH);
    const bool withGradient = gw::wants(call, OUT_GRADIENT);
    const double* index = nullptr;
    if (withGradient) {
        // Only the gradient reads the StateIndexMatrix.
        index = gw::matrix(call, IN_INDEX, t.F, t.N).data;
        const std::size_t bad = mttk::findBadPresentIndex(t.X.data, index, t.F * t.N, n);
        if (bad != mttk::kAllValid)
            gw::fail(call, gw::reason::kBadIndex,
                     "StateIndexMatrix(%zu, %zu) is %.17g where the target is present; need a "
                     "position 1 <= p <= n - 1 = %zu",
                     bad % t.F + 1, bad / t.F + 1, index[bad], n > 0 ? n - 1 : 0);
    }

    const gw::EnergyResults out = gw::createEnergyResults(call, plhs, n);
    double* scratch = gw::workspace(call, mttk::crowdPushScratch(t.N));
    *out.value = mttk::crowdPush(t.X.data, t.Y.data, t.F, t.N, s, index, out.gradient, scratch);
    mxFree(scratch);
}
