// Kernel: kernels/src/camera.cpp (projectPoints).
//
// [Xf, Yf] = sceneproject(X, Y, Z, dpx, dpy, sx, Cx, Cy, f, kappa1, R, T)
//
// Projects world points into image coordinates with the Tsai camera model
// and one radial distortion coefficient.
#include "mttk/camera.hpp"
#include "mttk_gateway.hpp"

namespace gw = mttk::gateway;

namespace {
enum { IN_X, IN_Y, IN_Z, IN_DPX, IN_DPY, IN_SX, IN_CX, IN_CY, IN_F, IN_KAPPA1, IN_R, IN_T, NUM_IN };
enum { OUT_XF, OUT_YF, NUM_OUT };
const char* const kArgNames[] = {"X",  "Y",  "Z", "dpx",    "dpy", "sx",
                                 "Cx", "Cy", "f", "kappa1", "R",   "T"};
static_assert(sizeof kArgNames / sizeof *kArgNames == NUM_IN, "one name per argument");
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    const gw::Call call{"sceneproject", nlhs, nrhs, prhs, kArgNames};
    gw::checkArity(call, NUM_IN, NUM_OUT);

    const gw::Array X = gw::realDouble(call, IN_X);
    const gw::Array Y = gw::atLeast(call, IN_Y, X.numel);
    const gw::Array Z = gw::atLeast(call, IN_Z, X.numel);
    mttk::Camera cam;
    cam.dpx = gw::scalar(call, IN_DPX);
    cam.dpy = gw::scalar(call, IN_DPY);
    cam.sx = gw::scalar(call, IN_SX);
    cam.Cx = gw::scalar(call, IN_CX);
    cam.Cy = gw::scalar(call, IN_CY);
    cam.f = gw::scalar(call, IN_F);
    cam.kappa1 = gw::scalar(call, IN_KAPPA1);
    const gw::Array R = gw::atLeast(call, IN_R, 9);
    const gw::Array T = gw::atLeast(call, IN_T, 3);
    for (int k = 0; k < 9; ++k) cam.R[k] = R.data[k];
    for (int k = 0; k < 3; ++k) cam.T[k] = T.data[k];

    // Yf is computed alongside Xf even when only Xf is asked for; then it
    // lives in a slot of its own and is dropped afterwards.
    gw::requireMemory(call, gw::addDoubles(0, 2, X.numel), "Xf and Yf");
    mxArray* slots[NUM_OUT] = {nullptr, nullptr};
    double* xf = gw::createMatrix(slots, OUT_XF, X.rows, X.cols);
    double* yf = gw::createMatrix(slots, OUT_YF, X.rows, X.cols);
    mttk::projectPoints(cam, X.data, Y.data, Z.data, X.numel, xf, yf);
    plhs[OUT_XF] = slots[OUT_XF];
    if (gw::wants(call, OUT_YF))
        plhs[OUT_YF] = slots[OUT_YF];
    else
        mxDestroyArray(slots[OUT_YF]);
}
