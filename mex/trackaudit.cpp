// Kernel: kernels/src/audit.cpp, with tracks.cpp, cell_grid.hpp, distance.cpp,
// target_ids.hpp and audit_metrics.hpp (all in kernels/src).
//
// [MOTA, MOTP, ..., matchDistances] = trackaudit(Xgt, Ygt, Xres, Yres, td)
//
// Scores a tracking result against ground truth with the CLEAR MOT metrics;
// twenty results (see trackaudit.m). The tracks may be full or sparse.
#include <iterator>

#include "mttk/audit.hpp"
#include "mttk_gateway.hpp"

namespace gw = mttk::gateway;

namespace {
enum { IN_XGT, IN_YGT, IN_XRES, IN_YRES, IN_TD, NUM_IN };
const char* const kArgNames[] = {"Xgt", "Ygt", "Xres", "Yres", "td"};
static_assert(std::size(kArgNames) == NUM_IN, "one name per argument");

// The results by position: a scalar field, or a per-frame matrix with a
// row per ground-truth or per result target. Position 18 is reserved and
// always 0.
using R = mttk::AuditResult;
enum Rows { kNotMatrix, kGtRows, kResRows };
struct Result {
    double R::*scalar;
    mttk::FrameMatrix R::*matrix;
    Rows rows;
};
const Result kResults[] = {
    {&R::MOTA, nullptr, kNotMatrix},
    {&R::MOTP, nullptr, kNotMatrix},
    {&R::missRate, nullptr, kNotMatrix},
    {&R::falsePositiveRate, nullptr, kNotMatrix},
    {&R::mismatchRate, nullptr, kNotMatrix},
    {&R::mismatchesPerTargetFrame, nullptr, kNotMatrix},
    {&R::misses, nullptr, kNotMatrix},
    {&R::falsePositives, nullptr, kNotMatrix},
    {&R::mismatches, nullptr, kNotMatrix},
    {nullptr, &R::correspondences, kGtRows},
    {nullptr, &R::falsePositiveIds, kResRows},
    {&R::mostlyTracked, nullptr, kNotMatrix},
    {&R::partiallyTracked, nullptr, kNotMatrix},
    {&R::mostlyLost, nullptr, kNotMatrix},
    {&R::recall, nullptr, kNotMatrix},
    {&R::precision, nullptr, kNotMatrix},
    {&R::falseAlarmsPerFrame, nullptr, kNotMatrix},
    {nullptr, nullptr, kNotMatrix},  // reserved
    {&R::MOTAL, nullptr, kNotMatrix},
    {nullptr, &R::matchDistances, kGtRows},
};
constexpr int NUM_OUT = static_cast<int>(std::size(kResults));
constexpr std::size_t kUncounted = static_cast<std::size_t>(-1);
static_assert(NUM_OUT == 20, "twenty results");
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    const gw::Call call{"trackaudit", nlhs, nrhs, prhs, kArgNames};
    gw::checkArity(call, NUM_IN, NUM_OUT);

    const gw::Evaluation e = gw::evaluationArguments(call, IN_XGT);
    const mttk::AuditInput in{e.gt, e.res, e.td};
    const std::size_t Ng = in.gt.targets(), Nr = in.res.targets(), F = in.res.frames();

    // The per-frame matrices are made only when asked for: full from full
    // tracks, sparse when any of the tracks is sparse, with room for every
    // presence they could list (each stored entry takes a value and a row).
    const bool sparse = in.gt.x.compressed() || in.gt.y.compressed() || in.res.x.compressed() ||
                        in.res.y.compressed();
    mttk::AuditResult r{};
    std::size_t presences[2] = {kUncounted, kUncounted};  // ground truth, result
    std::size_t doubles = 0;
    for (int k = 0; k < NUM_OUT; ++k) {
        const Result& result = kResults[k];
        if (result.matrix == nullptr || !gw::wants(call, k)) continue;
        const bool gtRows = result.rows == kGtRows;
        if (!sparse) {
            doubles = gw::addDoubles(doubles, gtRows ? Ng : Nr, F);
            continue;
        }
        std::size_t& n = presences[gtRows ? 0 : 1];
        if (n == kUncounted) n = (gtRows ? in.gt : in.res).presences(F);
        (r.*result.matrix).capacity = n;
        doubles = gw::addDoubles(gw::addDoubles(doubles, 2, n), 1, F + 1);
    }
    gw::requireMemory(call, doubles, "the per-frame matrices");
    for (int k = 0; k < NUM_OUT; ++k) {
        const Result& result = kResults[k];
        if (result.matrix == nullptr || !gw::wants(call, k)) continue;
        const bool gtRows = result.rows == kGtRows;
        mttk::FrameMatrix& m = r.*result.matrix;
        if (!sparse) {
            m.full = gw::createMatrix(plhs, k, gtRows ? Ng : Nr, F);
            continue;
        }
        const gw::SparseResult s = gw::createSparse(plhs, k, gtRows ? Ng : Nr, F, m.capacity);
        m.values = s.values;
        m.rowIndex = s.rowIndex;
        m.colStart = s.colStart;
    }

    if (mttk::auditTracks(in, r) == mttk::Status::kNoMemory) {
        for (int k = 0; k < NUM_OUT; ++k)
            if (kResults[k].matrix != nullptr && gw::wants(call, k)) mxDestroyArray(plhs[k]);
        gw::fail(call, gw::reason::kNoMemory,
                 "not enough memory to evaluate %zu ground-truth and %zu result targets over "
                 "%zu frames",
                 Ng, Nr, F);
    }

    // Sparse results give back the room they did not use.
    for (int k = 0; k < NUM_OUT; ++k)
        if (sparse && kResults[k].matrix != nullptr && gw::wants(call, k))
            gw::fitSparse(plhs[k], (r.*kResults[k].matrix).colStart[F]);

    for (int k = 0; k < NUM_OUT; ++k)
        if (kResults[k].matrix == nullptr && gw::wants(call, k))
            *gw::createMatrix(plhs, k, 1, 1) =
                kResults[k].scalar != nullptr ? r.*kResults[k].scalar : 0.0;
}
