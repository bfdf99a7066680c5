// [C, names] = motevaluate('sequence', GT, RES, threshold, similarity, rules)
// [M, names, A, curves] = motevaluate('combine', C)
// motevaluate('threshold', threshold, similarity)
//
// Benchmark-style evaluation (see moteval.hpp). 'sequence' scores one
// sequence's rows and returns its raw counts as one row; 'combine' turns
// rows of counts into metrics, one row each and a last row for all of them
// together, and A(i, a, k) is curve k of row i at threshold alpha a (curve
// 1 is alpha itself); 'threshold' checks a threshold for a similarity
// (an error when it cannot be meant), before any file is read.
// names and curves label the columns and curves, so that callers read
// results by name.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "mttk/hota.hpp"
#include "mttk/moteval.hpp"
#include "mttk_gateway.hpp"

namespace gw = mttk::gateway;

namespace {
enum { IN_MODE, IN_GT, IN_RES, IN_THRESHOLD, IN_SIMILARITY, IN_RULES, NUM_IN };
enum { IN_COUNTS = 1 };
const char* const kArgNames[NUM_IN] = {"mode", "GT", "RES", "threshold", "similarity", "rules"};
const char* const kCombineNames[NUM_IN] = {"mode", "C", "", "", "", ""};
const char* const kThresholdNames[NUM_IN] = {"mode", "threshold", "similarity", "", "", ""};
const char* const kBadMode = "badMode";
const char* const kBadInput = "badInput";

using C = mttk::MotCounts;
struct CountField {
    const char* name;
    std::size_t C::*count;
};
const CountField kCounts[] = {{"sequences", &C::sequences},
                              {"frames", &C::frames},
                              {"gtDets", &C::gtDets},
                              {"resDets", &C::resDets},
                              {"gtTracks", &C::gtTracks},
                              {"resTracks", &C::resTracks},
                              {"truePositives", &C::tp},
                              {"misses", &C::fn},
                              {"falsePositives", &C::fp},
                              {"mismatches", &C::idsw},
                              {"fragmentations", &C::frag},
                              {"mostlyTracked", &C::mostlyTracked},
                              {"partiallyTracked", &C::partiallyTracked},
                              {"mostlyLost", &C::mostlyLost},
                              {"IDTP", &C::idtp},
                              {"IDFN", &C::idfn},
                              {"IDFP", &C::idfp},
                              {"removedZeroMarked", &C::removedZeroMarked},
                              {"removedNotPedestrian", &C::removedNotPedestrian},
                              {"removedDistractorMatches", &C::removedDistractorMatches}};
constexpr std::size_t kNumCounts = std::size(kCounts);
using H = mttk::HotaCounts;
struct HotaField {
    const char* name;
    double (H::*curve)[mttk::kHotaAlphas];
};
const HotaField kHota[] = {{"hotaTP", &H::TP},       {"hotaFN", &H::FN},
                           {"hotaFP", &H::FP},       {"hotaAssA", &H::AssA},
                           {"hotaAssRe", &H::AssRe}, {"hotaAssPr", &H::AssPr},
                           {"hotaLocA", &H::LocA}};
constexpr std::size_t kNumHota = std::size(kHota);
// The counts row: the counts, the similarity sum, then each HOTA curve.
constexpr std::size_t kRowLength = kNumCounts + 1 + kNumHota * mttk::kHotaAlphas;

using MetricField = mttk::MotMetricField;
constexpr const auto& kMetrics = mttk::kMotMetricFields;
constexpr std::size_t kNumMetrics = std::size(kMetrics);

void setName(mxArray* names, std::size_t k, mxArray* name) {
    mxSetCell(names, static_cast<mwIndex>(k), name);
}

void countNames(mxArray* plhs[]) {
    mxArray* names = mxCreateCellMatrix(1, kRowLength);
    std::size_t k = 0;
    for (const CountField& f : kCounts) setName(names, k++, mxCreateString(f.name));
    setName(names, k++, mxCreateString("similaritySum"));
    char buf[32];
    for (const HotaField& f : kHota)
        for (std::size_t a = 0; a < mttk::kHotaAlphas; ++a) {
            std::snprintf(buf, sizeof buf, "%s_%02zu", f.name, a + 1);
            setName(names, k++, mxCreateString(buf));
        }
    plhs[1] = names;
}

// The rows of a GT or RES argument: an n-by-k real double matrix, k >= 6.
mttk::MotRows rowsOf(const gw::Call& call, int pos, std::size_t& cols) {
    const gw::Array a = gw::realDouble(call, pos);
    cols = a.numel == 0 ? 6 : a.cols;
    if (a.numel != 0 && a.cols < 6)
        gw::fail(call, gw::reason::kBadShape,
                 "%s is %zu-by-%zu; need n-by-6 or wider: frame, id, left, top, width, height[, "
                 "conf[, class]]",
                 gw::argName(call, pos), a.rows, a.cols);
    mttk::MotRows r;
    if (a.numel == 0) return r;
    const std::size_t n = a.rows;
    r.n = n;
    r.frame = a.data;
    r.id = a.data + n;
    r.left = a.data + 2 * n;
    r.top = a.data + 3 * n;
    r.width = a.data + 4 * n;
    r.height = a.data + 5 * n;
    r.conf = a.cols >= 7 ? a.data + 6 * n : nullptr;
    r.cls = a.cols >= 8 ? a.data + 7 * n : nullptr;
    return r;
}

mttk::MotSimilarity similarityAt(const gw::Call& call, int pos) {
    char word[8] = {0};
    const mxArray* a = call.prhs[pos];
    if (mxIsChar(a) && mxGetString(a, word, sizeof word) == 0) {
        if (std::strcmp(word, "iou") == 0) return mttk::MotSimilarity::kIoU;
        if (std::strcmp(word, "bottom") == 0) return mttk::MotSimilarity::kBottomPoint;
        if (std::strcmp(word, "centre") == 0 || std::strcmp(word, "center") == 0)
            return mttk::MotSimilarity::kCentrePoint;
    }
    gw::fail(call, gw::reason::kOutOfRange, "similarity must be 'iou', 'bottom' or 'centre'");
}

mttk::MotSimilarity similarityOf(const gw::Call& call) { return similarityAt(call, IN_SIMILARITY); }

// A threshold that cannot be meant for the similarity (motThresholdProblem)
// is outOfRange.
void checkThreshold(const gw::Call& call, mttk::MotSimilarity similarity, double threshold) {
    char why[256] = {0};
    {
        const std::string problem = mttk::motThresholdProblem(similarity, threshold);
        std::snprintf(why, sizeof why, "%s", problem.c_str());
    }
    if (why[0] != '\0') gw::fail(call, gw::reason::kOutOfRange, "%s", why);
}

// 'threshold': checks a threshold for a similarity, before any file is read.
void threshold(const gw::Call& call) {
    gw::checkArity(call, 3, 0);
    const gw::Call checkCall{"motevaluate", call.nlhs, call.nrhs, call.prhs, kThresholdNames};
    checkThreshold(checkCall, similarityAt(checkCall, 2), gw::scalar(checkCall, 1));
}

struct Failure {
    const char* reason = nullptr;
    char message[512] = {0};
};

void sequence(const gw::Call& call, mxArray* plhs[]) {
    gw::checkArity(call, NUM_IN, 2);
    std::size_t gtCols = 0, resCols = 0;
    const mttk::MotRows gt = rowsOf(call, IN_GT, gtCols);
    mttk::MotRows res = rowsOf(call, IN_RES, resCols);
    res.conf = nullptr;  // a result's score is not a rule
    res.cls = nullptr;
    mttk::MotRules rules;
    rules.similarity = similarityOf(call);
    rules.threshold = gw::scalar(call, IN_THRESHOLD);
    checkThreshold(call, rules.similarity, rules.threshold);
    const gw::Array flags = gw::realDouble(call, IN_RULES);
    if (flags.numel != 3)
        gw::fail(call, gw::reason::kBadShape,
                 "rules has %zu elements; need 3: [zeroMarked pedestriansOnly distractors]",
                 flags.numel);
    for (std::size_t k = 0; k < 3; ++k)
        if (flags.data[k] != 0.0 && flags.data[k] != 1.0)
            gw::fail(call, gw::reason::kOutOfRange, "rules(%zu) is %g; need 0 or 1", k + 1,
                     flags.data[k]);
    rules.zeroMarked = flags.data[0] != 0.0;
    rules.pedestriansOnly = flags.data[1] != 0.0;
    rules.distractors = flags.data[2] != 0.0;
    if ((rules.pedestriansOnly || rules.distractors) && gt.n != 0 && gt.cls == nullptr)
        gw::fail(call, gw::reason::kBadShape,
                 "GT has %zu columns; the class rules need the class in column 8", gtCols);
    if (gt.n == 0) {  // nothing to classify
        rules.pedestriansOnly = false;
        rules.distractors = false;
    }

    Failure f;
    double* row = gw::createMatrix(plhs, 0, 1, kRowLength);
    try {
        mttk::MotCounts c;
        mttk::HotaCounts h{};
        mttk::MotInputError e;
        const mttk::Status s = mttk::evaluateMotSequence(gt, res, rules, c, &h, &e);
        if (s == mttk::Status::kBadInput) {
            f.reason = kBadInput;
            std::snprintf(f.message, sizeof f.message, "%s row %zu: %s", e.inResult ? "RES" : "GT",
                          e.row + 1, e.why);
        } else if (s == mttk::Status::kNoMemory) {
            f.reason = gw::reason::kNoMemory;
            std::snprintf(f.message, sizeof f.message,
                          "not enough memory to evaluate %zu ground-truth and %zu result rows",
                          gt.n, res.n);
        } else {
            std::size_t k = 0;
            for (const CountField& cf : kCounts) row[k++] = static_cast<double>(c.*(cf.count));
            row[k++] = c.similaritySum;
            for (const HotaField& hf : kHota)
                for (std::size_t a = 0; a < mttk::kHotaAlphas; ++a) row[k++] = (h.*(hf.curve))[a];
        }
    } catch (...) {
        f.reason = gw::reason::kNoMemory;
        std::snprintf(f.message, sizeof f.message, "not enough memory");
    }
    if (f.reason != nullptr) {
        mxDestroyArray(plhs[0]);
        gw::fail(call, f.reason, "%s", f.message);
    }
    if (gw::wants(call, 1)) countNames(plhs);
}

void combine(const gw::Call& call, mxArray* plhs[]) {
    gw::checkArity(call, 2, 4);
    const gw::Array c = gw::realDouble(call, IN_COUNTS);
    if (c.cols != kRowLength || c.rows == 0)
        gw::fail(call, gw::reason::kBadShape,
                 "C is %zu-by-%zu; need n-by-%zu rows of counts, n >= 1", c.rows, c.cols,
                 kRowLength);
    // Counts are whole numbers that a size_t holds exactly (below 2^53 and
    // below SIZE_MAX, whichever is smaller).
    const double countLimit = std::min(9007199254740992.0, static_cast<double>(SIZE_MAX / 2));
    for (std::size_t k = 0; k < c.numel; ++k)
        if (!std::isfinite(c.data[k]) ||
            (k / c.rows < kNumCounts &&
             (c.data[k] < 0.0 || c.data[k] != std::floor(c.data[k]) || c.data[k] >= countLimit)))
            gw::fail(call, gw::reason::kOutOfRange,
                     "C(%zu,%zu) is %g; need counts as MOTEVALUATE gives them", k % c.rows + 1,
                     k / c.rows + 1, c.data[k]);
    const std::size_t n = c.rows;
    mttk::MotCounts* counts = gw::workspaceOf<mttk::MotCounts>(call, n);
    mttk::HotaCounts* hota = gw::workspaceOf<mttk::HotaCounts>(call, n);
    for (std::size_t i = 0; i < n; ++i) {
        mttk::MotCounts& m = counts[i];
        m = mttk::MotCounts();
        std::size_t k = 0;
        for (const CountField& cf : kCounts)
            m.*(cf.count) = static_cast<std::size_t>(c.data[i + (k++) * n]);
        m.similaritySum = c.data[i + (k++) * n];
        for (const HotaField& hf : kHota)
            for (std::size_t a = 0; a < mttk::kHotaAlphas; ++a)
                (hota[i].*(hf.curve))[a] = c.data[i + (k++) * n];
    }
    const std::size_t cols = kNumMetrics + kNumCounts;
    double* out = gw::createMatrix(plhs, 0, n + 1, cols);
    constexpr std::size_t kNumCurves = 1 + std::size(mttk::kHotaCurveFields);  // alpha first
    double* curves = nullptr;
    if (gw::wants(call, 2)) {
        const mwSize dims[3] = {static_cast<mwSize>(n + 1), static_cast<mwSize>(mttk::kHotaAlphas),
                                static_cast<mwSize>(kNumCurves)};
        plhs[2] = mxCreateNumericArray(3, dims, mxDOUBLE_CLASS, mxREAL);
        curves = mxGetPr(plhs[2]);
    }
    mttk::MotCounts total;
    for (std::size_t i = 0; i <= n; ++i) {
        const bool all = i == n;
        if (!all) mttk::addMotCounts(total, counts[i]);
        const mttk::MotCounts& s = all ? total : counts[i];
        const mttk::MotMetrics m = mttk::motMetrics(s, all ? hota : hota + i, all ? n : 1);
        std::size_t k = 0;
        for (const MetricField& mf : kMetrics) out[i + (k++) * (n + 1)] = m.*(mf.value);
        for (const CountField& cf : kCounts)
            out[i + (k++) * (n + 1)] = static_cast<double>(s.*(cf.count));
        if (curves == nullptr) continue;
        std::size_t j = 0;
        for (std::size_t a = 0; a < mttk::kHotaAlphas; ++a)
            curves[i + (j++) * (n + 1)] = mttk::hotaAlpha(a);
        for (const mttk::HotaCurveField& f : mttk::kHotaCurveFields)
            for (std::size_t a = 0; a < mttk::kHotaAlphas; ++a)
                curves[i + (j++) * (n + 1)] = (m.perAlpha.*(f.curve))[a];
    }
    mxFree(counts);
    mxFree(hota);
    if (gw::wants(call, 1)) {
        mxArray* names = mxCreateCellMatrix(1, cols);
        std::size_t k = 0;
        for (const MetricField& mf : kMetrics) setName(names, k++, mxCreateString(mf.name));
        for (const CountField& cf : kCounts) setName(names, k++, mxCreateString(cf.name));
        plhs[1] = names;
    }
    if (gw::wants(call, 3)) {
        mxArray* names = mxCreateCellMatrix(1, kNumCurves);
        std::size_t k = 0;
        setName(names, k++, mxCreateString("alpha"));
        for (const mttk::HotaCurveField& f : mttk::kHotaCurveFields)
            setName(names, k++, mxCreateString(f.name));
        plhs[3] = names;
    }
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    const gw::Call call{"motevaluate", nlhs, nrhs, prhs, kArgNames};
    gw::checkArity(call, 2, 4);
    char mode[12] = {0};
    if (!mxIsChar(prhs[IN_MODE]) || mxGetString(prhs[IN_MODE], mode, sizeof mode) != 0 ||
        (std::strcmp(mode, "sequence") != 0 && std::strcmp(mode, "combine") != 0 &&
         std::strcmp(mode, "threshold") != 0))
        gw::fail(call, kBadMode, "mode must be 'sequence', 'combine' or 'threshold'");
    if (mode[0] == 't') {
        threshold(call);
    } else if (mode[0] == 's') {
        sequence(call, plhs);
    } else {
        const gw::Call combineCall{"motevaluate", nlhs, nrhs, prhs, kCombineNames};
        combine(combineCall, plhs);
    }
}
