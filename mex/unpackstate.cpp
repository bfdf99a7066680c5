// Kernel: kernels/src/state.cpp (unpackState, findBadStateIndex).
//
// [X, Y] = unpackstate(state, index, frames, targets)
//
// Turns a StateVector into F-by-N TrackMatrices through a StateIndexMatrix.
#include "mttk/state.hpp"
#include "mttk_gateway.hpp"

namespace gw = mttk::gateway;

namespace {
enum { IN_STATE, IN_INDEX, IN_FRAMES, IN_TARGETS, NUM_IN };
enum { OUT_X, OUT_Y, NUM_OUT };
const char* const kArgNames[] = {"state", "index", "frames", "targets"};
static_assert(sizeof kArgNames / sizeof *kArgNames == NUM_IN, "one name per argument");
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    const gw::Call call{"unpackstate", nlhs, nrhs, prhs, kArgNames};
    gw::checkArity(call, NUM_IN, NUM_OUT);

    const gw::Array state = gw::realDouble(call, IN_STATE);
    const gw::Array index = gw::realDouble(call, IN_INDEX);
    const std::size_t F = gw::count(call, IN_FRAMES);
    const std::size_t N = gw::count(call, IN_TARGETS);

    std::size_t FN = 0;
    if (!mttk::checkedProduct(F, N, FN) || index.numel < FN)
        gw::fail(call, gw::reason::kBadShape,
                 "index has %zu elements; need frames*targets = %zu*%zu", index.numel, F, N);
    const std::size_t bad = mttk::findBadStateIndex(index.data, FN, state.numel);
    if (bad != mttk::kAllValid)
        gw::fail(call, gw::reason::kBadIndex,
                 "index(%zu) is %.17g; need 0 (absent) or a position 1 <= p <= %zu, "
                 "so that x and y both lie in a state of %zu elements",
                 bad + 1, index.data[bad], state.numel > 0 ? state.numel - 1 : 0, state.numel);

    gw::requireMemory(call, gw::addDoubles(0, gw::wants(call, OUT_Y) ? 2 : 1, FN), "X and Y");
    double* X = gw::createMatrix(plhs, OUT_X, F, N);
    double* Y = gw::wants(call, OUT_Y) ? gw::createMatrix(plhs, OUT_Y, F, N) : nullptr;
    mttk::unpackState(state.data, index.data, FN, X, Y);
}
