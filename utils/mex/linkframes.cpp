// Kernel: kernels/src/track/linker.cpp (linkFrames, over the engine's
// linker).
//
// [L, N] = linkframes(DX, DY, DS, H, opts)
//
// The tracking engine's linker over F-by-D detection tables: L holds one
// row per linked detection of a kept track, [frame slot track], and N the
// number of tracks. H is [] or the detections' heights; opts is [Gate
// MaxGap MinLength MinScore Smoothing HeightRatio]. linkdetections is the
// user's front end over this plug-in.
#include <cstdio>
#include <cstring>

#include "mttk/track.hpp"
#include "mttk_gateway.hpp"

namespace gw = mttk::gateway;

namespace {
enum { IN_DX, IN_DY, IN_DS, IN_H, IN_OPTS, NUM_IN };
enum { OUT_L, OUT_N, NUM_OUT };
const char* const kArgNames[NUM_IN] = {"DX", "DY", "DS", "H", "opts"};
constexpr std::size_t kOptions = 6;

// Why a call failed, held on the stack so that it is raised after every
// owning object is gone.
struct Failure {
    const char* reason = nullptr;
    char message[512] = {0};
};

void run(std::size_t F, std::size_t D, const double* x, const double* y, const double* s,
         const double* h, const double* v, int nlhs, mxArray* plhs[], Failure& f) {
    mttk::FrameLinkOptions o;
    o.gate = v[0];
    o.maxGap = v[1];
    o.minLength = v[2];
    o.minScore = v[3];
    o.smoothing = v[4];
    o.heightRatio = v[5];
    try {
        const mttk::FrameLinks links = mttk::linkFrames(F, D, x, y, s, h, o);
        const std::size_t n = links.frame.size();
        double* L = gw::createMatrix(plhs, OUT_L, n, 3);
        if (n != 0) {
            std::memcpy(L, links.frame.data(), n * sizeof(double));
            std::memcpy(L + n, links.slot.data(), n * sizeof(double));
            std::memcpy(L + 2 * n, links.track.data(), n * sizeof(double));
        }
        if (nlhs > OUT_N)
            gw::createMatrix(plhs, OUT_N, 1, 1)[0] = static_cast<double>(links.tracks);
    } catch (const mttk::TrackError& e) {
        f.reason = "badOption";
        std::snprintf(f.message, sizeof f.message, "opts: %s", e.what());
    } catch (...) {
        f.reason = gw::reason::kNoMemory;
        std::snprintf(f.message, sizeof f.message,
                      "linking %zu-by-%zu detection tables: not enough memory", F, D);
    }
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    const gw::Call call{"linkframes", nlhs, nrhs, prhs, kArgNames};
    gw::checkArity(call, NUM_IN, NUM_OUT);
    const gw::Array dx = gw::realDouble(call, IN_DX);
    const std::size_t F = dx.rows, D = dx.cols;
    const gw::Array dy = gw::matrix(call, IN_DY, F, D);
    const gw::Array ds = gw::matrix(call, IN_DS, F, D);
    const gw::Array h = gw::realDouble(call, IN_H);
    if (h.numel != 0 && (h.rows != F || h.cols != D))
        gw::fail(call, gw::reason::kBadShape, "H is %zu-by-%zu; need [] or %zu-by-%zu (as DX)",
                 h.rows, h.cols, F, D);
    const gw::Array opts = gw::realDouble(call, IN_OPTS);
    if (opts.numel != kOptions)
        gw::fail(call, gw::reason::kBadShape,
                 "opts has %zu elements; need %zu: [Gate MaxGap MinLength MinScore Smoothing "
                 "HeightRatio]",
                 opts.numel, kOptions);
    Failure f;
    run(F, D, dx.data, dy.data, ds.data, h.numel != 0 ? h.data : nullptr, opts.data, nlhs, plhs, f);
    if (f.reason != nullptr) gw::fail(call, f.reason, "%s", f.message);
}
