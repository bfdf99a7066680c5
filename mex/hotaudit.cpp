// [metrics, counts] = hotaudit(Xgt, Ygt, Xres, Yres, td)
//
// HOTA of a tracking result against ground truth (see hotaudit.m): points
// within 2*td of one another are similar, 1 - d/(2*td). The tracks may be
// full or sparse.
#include <algorithm>
#include <iterator>

#include "mttk/hota.hpp"
#include "mttk/point_similarity.hpp"
#include "mttk_gateway.hpp"

namespace gw = mttk::gateway;

namespace {
enum { IN_XGT, IN_YGT, IN_XRES, IN_YRES, IN_TD, NUM_IN };
const char* const kArgNames[] = {"Xgt", "Ygt", "Xres", "Yres", "td"};
static_assert(std::size(kArgNames) == NUM_IN, "one name per argument");
enum { OUT_METRICS, OUT_COUNTS, NUM_OUT };

constexpr std::size_t kA = mttk::kHotaAlphas;

// The fields of each result, in order.
struct Scalar {
    const char* name;
    double mttk::HotaMetrics::*value;
};
using M = mttk::HotaMetrics;
const Scalar kScalars[] = {
    {"HOTA", &M::HOTA},   {"DetA", &M::DetA},   {"AssA", &M::AssA},   {"DetRe", &M::DetRe},
    {"DetPr", &M::DetPr}, {"AssRe", &M::AssRe}, {"AssPr", &M::AssPr}, {"LocA", &M::LocA},
    {"OWTA", &M::OWTA},   {"HOTA0", &M::HOTA0}, {"LocA0", &M::LocA0}, {"HOTALocA0", &M::HOTALocA0}};
// A per-alpha field: 1-by-19 in the result.
template <class S>
struct Row {
    const char* name;
    double (S::*values)[kA];
};
using C = mttk::HotaCurve;
const Row<C> kCurves[] = {{"HOTA", &C::HOTA},   {"DetA", &C::DetA},   {"AssA", &C::AssA},
                          {"DetRe", &C::DetRe}, {"DetPr", &C::DetPr}, {"AssRe", &C::AssRe},
                          {"AssPr", &C::AssPr}, {"LocA", &C::LocA},   {"OWTA", &C::OWTA}};
using Q = mttk::HotaCounts;
const Row<Q> kCounts[] = {{"TP", &Q::TP},     {"FN", &Q::FN},       {"FP", &Q::FP},
                          {"AssA", &Q::AssA}, {"AssRe", &Q::AssRe}, {"AssPr", &Q::AssPr},
                          {"LocA", &Q::LocA}};

// A 1-by-kA row vector holding v.
mxArray* row(const double* v) {
    mxArray* a = mxCreateDoubleMatrix(1, kA, mxREAL);
    std::copy(v, v + kA, mxGetPr(a));
    return a;
}

mxArray* scalar(double v) {
    mxArray* a = mxCreateDoubleMatrix(1, 1, mxREAL);
    *mxGetPr(a) = v;
    return a;
}

// A 1-by-1 struct with the fields `first`, those of `fields`, then `last`
// and `after` (each one left out where null), all empty. The names live on
// the stack: the host may raise here.
template <class Field, std::size_t N>
mxArray* structOf(const char* first, const Field (&fields)[N], const char* last = nullptr,
                  const char* after = nullptr) {
    const char* names[N + 3];
    std::size_t n = 0;
    if (first != nullptr) names[n++] = first;
    for (const Field& f : fields) names[n++] = f.name;
    if (last != nullptr) names[n++] = last;
    if (after != nullptr) names[n++] = after;
    return mxCreateStructMatrix(1, 1, static_cast<int>(n), names);
}
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    const gw::Call call{"hotaudit", nlhs, nrhs, prhs, kArgNames};
    gw::checkArity(call, NUM_IN, NUM_OUT);

    const gw::Evaluation e = gw::evaluationArguments(call, IN_XGT);
    const std::size_t Ng = e.gt.targets(), Nr = e.res.targets(), F = e.res.frames();

    mttk::HotaCounts counts{};
    mttk::Status status = mttk::Status::kOk;
    {
        mttk::SimilarityStore store;
        status = mttk::pointSimilarity(e.gt, e.res, e.td, store);
        if (status == mttk::Status::kOk) status = mttk::hotaCount(store.view(), counts);
    }
    // The similarity built here keeps every promise of its form, so only
    // kNoMemory can come back.
    if (status != mttk::Status::kOk)
        gw::fail(call, gw::reason::kNoMemory,
                 "not enough memory to match %zu ground-truth and %zu result targets over %zu "
                 "frames",
                 Ng, Nr, F);
    const mttk::HotaMetrics m = mttk::hotaMetrics(&counts, 1);

    double alpha[kA];
    for (std::size_t a = 0; a < kA; ++a) alpha[a] = mttk::hotaAlpha(a);

    mxArray* metrics = structOf(nullptr, kScalars, "alpha", "perAlpha");
    for (const Scalar& s : kScalars) mxSetField(metrics, 0, s.name, scalar(m.*s.value));
    mxArray* perAlpha = structOf(nullptr, kCurves);
    for (const Row<C>& c : kCurves) mxSetField(perAlpha, 0, c.name, row(m.perAlpha.*c.values));
    mxSetField(metrics, 0, "alpha", row(alpha));
    mxSetField(metrics, 0, "perAlpha", perAlpha);
    plhs[OUT_METRICS] = metrics;

    if (gw::wants(call, OUT_COUNTS)) {
        mxArray* raw = structOf("alpha", kCounts);
        mxSetField(raw, 0, "alpha", row(alpha));
        for (const Row<Q>& c : kCounts) mxSetField(raw, 0, c.name, row(counts.*c.values));
        plhs[OUT_COUNTS] = raw;
    }
}
