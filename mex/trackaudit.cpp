// [MOTA, MOTP, ..., matchDistances] = trackaudit(Xgt, Ygt, Xres, Yres, td)
//
// Scores a tracking result against ground truth with the CLEAR MOT metrics;
// twenty results (see trackaudit.m).
#include "mttk/audit.hpp"
#include "mttk_gateway.hpp"

namespace gw = mttk::gateway;

namespace {
enum { IN_XGT, IN_YGT, IN_XRES, IN_YRES, IN_TD, NUM_IN };
enum {
    OUT_MOTA, OUT_MOTP, OUT_MISS_RATE, OUT_FP_RATE, OUT_MISMATCH_RATE, OUT_MISMATCHES_PER_TF,
    OUT_MISSES, OUT_FALSE_POSITIVES, OUT_MISMATCHES, OUT_CORRESPONDENCES, OUT_FP_IDS,
    OUT_MOSTLY_TRACKED, OUT_PARTIALLY_TRACKED, OUT_MOSTLY_LOST, OUT_RECALL, OUT_PRECISION,
    OUT_FALSE_ALARMS_PER_FRAME, OUT_RESERVED, OUT_MOTAL, OUT_MATCH_DISTANCES, NUM_OUT
};
const char* const kArgNames[NUM_IN] = {"Xgt", "Ygt", "Xres", "Yres", "td"};
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    const gw::Call call{"trackaudit", nlhs, nrhs, prhs, kArgNames};
    gw::checkArity(call, NUM_IN, NUM_OUT);

    const gw::Array Xgt = gw::realDouble(call, IN_XGT);
    const gw::Array Ygt = gw::atLeast(call, IN_YGT, Xgt.numel);
    const gw::Array Xres = gw::realDouble(call, IN_XRES);
    const gw::Array Yres = gw::atLeast(call, IN_YRES, Xres.numel);
    const gw::Array td = gw::matrix(call, IN_TD, 1, 1);
    if (Xgt.cols < Xres.cols)
        gw::fail(call, gw::reason::kBadShape,
                 "Xgt has %zu frames (columns) and Xres %zu; the ground truth must cover every "
                 "frame of the result",
                 Xgt.cols, Xres.cols);
    const std::size_t Ng = Xgt.rows, Fg = Xgt.cols, Nr = Xres.rows, F = Xres.cols;

    // The three matrices are made whether asked for or not: the walk fills
    // them. Unrequested ones are dropped at the end.
    mxArray* matrices[NUM_OUT] = {};
    mttk::AuditResult r{};
    r.correspondences = gw::createMatrix(matrices, OUT_CORRESPONDENCES, Ng, F);
    r.falsePositiveIds = gw::createMatrix(matrices, OUT_FP_IDS, Nr, F);
    r.matchDistances = gw::createMatrix(matrices, OUT_MATCH_DISTANCES, Ng, F);

    const mttk::AuditInput in{Xgt.data, Ygt.data, Ng, Fg, Xres.data, Yres.data, Nr, F,
                              td.data[0]};
    if (mttk::auditTracks(in, r) == mttk::AuditStatus::kNoMemory) {
        for (mxArray* m : matrices)
            if (m != nullptr) mxDestroyArray(m);
        gw::fail(call, gw::reason::kNoMemory, "not enough memory to evaluate %zu ground-truth and %zu result "
                 "targets over %zu frames", Ng, Nr, F);
    }

    const double scalars[NUM_OUT] = {
        r.MOTA, r.MOTP, r.missRate, r.falsePositiveRate, r.mismatchRate,
        r.mismatchesPerTargetFrame, r.misses, r.falsePositives, r.mismatches, 0.0, 0.0,
        r.mostlyTracked, r.partiallyTracked, r.mostlyLost, r.recall, r.precision,
        r.falseAlarmsPerFrame, r.reserved, r.MOTAL, 0.0};
    for (int k = 0; k < NUM_OUT; ++k) {
        const bool matrix = k == OUT_CORRESPONDENCES || k == OUT_FP_IDS || k == OUT_MATCH_DISTANCES;
        if (!gw::wants(call, k)) {
            if (matrix) mxDestroyArray(matrices[k]);
            continue;
        }
        if (matrix)
            plhs[k] = matrices[k];
        else
            *gw::createMatrix(plhs, k, 1, 1) = scalars[k];
    }
}
