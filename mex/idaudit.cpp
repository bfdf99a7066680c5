// Kernel: kernels/src/identity.cpp, with tracks.cpp, cell_grid.hpp, distance.cpp,
// target_ids.hpp and assign.cpp (all in kernels/src).
//
// [IDF1, IDP, IDR, IDTP, IDFN, IDFP, match] = idaudit(Xgt, Ygt, Xres, Yres, td)
//
// Identity metrics of a tracking result against ground truth, from the best
// one-to-one assignment of result tracks to ground-truth tracks (see
// idaudit.m). The tracks may be full or sparse.
#include <iterator>

#include "mttk/identity.hpp"
#include "mttk_gateway.hpp"

namespace gw = mttk::gateway;

namespace {
enum { IN_XGT, IN_YGT, IN_XRES, IN_YRES, IN_TD, NUM_IN };
const char* const kArgNames[] = {"Xgt", "Ygt", "Xres", "Yres", "td"};
static_assert(std::size(kArgNames) == NUM_IN, "one name per argument");

// The scalar results by position; match, Ng-by-1, comes last.
using R = mttk::IdentityResult;
double R::*const kScalars[] = {&R::IDF1, &R::IDP, &R::IDR, &R::IDTP, &R::IDFN, &R::IDFP};
constexpr int OUT_MATCH = static_cast<int>(std::size(kScalars));
constexpr int NUM_OUT = OUT_MATCH + 1;
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    const gw::Call call{"idaudit", nlhs, nrhs, prhs, kArgNames};
    gw::checkArity(call, NUM_IN, NUM_OUT);

    const gw::Evaluation e = gw::evaluationArguments(call, IN_XGT);
    const mttk::IdentityInput in{e.gt, e.res, e.td};
    const std::size_t Ng = in.gt.targets(), Nr = in.res.targets(), F = in.res.frames();

    R r{};
    if (gw::wants(call, OUT_MATCH)) {
        gw::requireMemory(call, Ng, "match");
        r.match = gw::createMatrix(plhs, OUT_MATCH, Ng, 1);
    }
    if (mttk::identityAudit(in, r) == mttk::Status::kNoMemory) {
        if (gw::wants(call, OUT_MATCH)) mxDestroyArray(plhs[OUT_MATCH]);
        gw::fail(call, gw::reason::kNoMemory,
                 "not enough memory to assign %zu ground-truth and %zu result targets over %zu "
                 "frames",
                 Ng, Nr, F);
    }
    for (int k = 0; k < OUT_MATCH; ++k)
        if (gw::wants(call, k)) *gw::createMatrix(plhs, k, 1, 1) = r.*kScalars[k];
}
